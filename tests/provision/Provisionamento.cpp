/*
 * Supplies the surroundings in which the provisioning tests run and the calls that provision a
 * database. Two guard objects replace process-wide settings (status line, pause, executable's
 * folder, current directory) and restore them when destroyed, so they must be nested, not
 * interleaved. A run builds a driver from the scratch server's settings, registers the catalog,
 * creates the schema and returns the statements observed.
 */
#include "Provisionamento.h"

#include "schema/UDefVantoro.h"

#include <QFile>
#include <stdexcept>

namespace provtest {

StatusGravado::StatusGravado() : anterior_(StatusControl()), pausaAnterior_(StatusPause()) {
    SetStatusControl(this);
    SetStatusPause(0);
}

StatusGravado::~StatusGravado() {
    SetStatusControl(anterior_);
    SetStatusPause(pausaAnterior_);
}

Ambiente::Ambiente() : cwdAnterior_(QDir::currentPath()) {
    if (!raiz_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    QDir().mkpath(PastaExe());
    QDir().mkpath(PastaAtual());
    SetPastaExecutavel(PastaExe());
    QDir::setCurrent(PastaAtual());
}

Ambiente::~Ambiente() {
    // Leaves the temporary folder before the member that owns it is destroyed and removes it.
    QDir::setCurrent(cwdAnterior_);
    SetPastaExecutavel(QString());
}

void Ambiente::EscreveAtual(const QString& nome, const QByteArray& texto) const {
    QFile f(PastaAtual() + nome);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size())
        throw std::runtime_error("cannot write " + nome.toStdString());
}

std::unique_ptr<Execucao> NovaExecucao(const QString& banco) {
    auto e = std::make_unique<Execucao>();
    const testsupport::ServerSettings s = testsupport::serverSettings();
    e->db->Host = s.host;
    e->db->Porta = static_cast<quint16>(s.port);
    e->db->Usuario = s.user;
    e->db->Senha = s.password;
    e->db->Banco = banco;
    // The observer keeps a pointer into the Execucao, which stays valid when the unique_ptr is
    // moved because the object itself stays on the heap.
    e->db->Observador = [sql = &e->sql](const QString& texto) { sql->append(texto); };
    return e;
}

QStringList Provisiona(const QString& banco) {
    auto e = NovaExecucao(banco);
    RegistraVantoro(*e->db);
    e->db->CriarDB();
    return e->sql;
}

QStringList PrimeirasLinhas(const QStringList& sql) {
    QStringList r;
    // "A\r\nB" gives "A"; a statement without a break is kept whole.
    for (const QString& s : sql)
        r << s.section(QStringLiteral("\r\n"), 0, 0);
    return r;
}

QString LeArquivo(const QString& caminho) {
    QFile f(caminho);
    // A file that cannot be opened reads as empty text, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace provtest
