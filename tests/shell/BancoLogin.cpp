#include "BancoLogin.h"
#include "support/ConexaoTeste.h"

#include "platform/ui/UAplicacao.h"
#include "shell/MainMenuEx.h"
#include "platform/ui/UMDI.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmLogin.h"
#include "support/CatalogoTeste.h"
#include "util/UArquivo.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace testsupport;

namespace {

QString TextoOuNulo(MYSQL* m, const QString& texto) {
    if (texto.isNull())
        return QStringLiteral("NULL");
    QByteArray bruto = texto.toUtf8(), escapado(bruto.size() * 2 + 1, '\0');
    escapado.resize(static_cast<qsizetype>(mysql_real_escape_string(
        m, escapado.data(), bruto.constData(), static_cast<unsigned long>(bruto.size()))));
    return QLatin1Char('\'') + QString::fromUtf8(escapado) + QLatin1Char('\'');
}

QStringList TodasAsColunas(MYSQL* m, const QString& tabela) {
    const QByteArray q = QStringLiteral("SELECT * FROM %1").arg(tabela).toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(mysql_error(m));
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> r(mysql_store_result(m), mysql_free_result);
    QStringList textos;
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        const unsigned long* tamanhos = mysql_fetch_lengths(r.get());
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                textos << QString::fromUtf8(row[i], static_cast<qsizetype>(tamanhos[i]));
    }
    return textos;
}

} // namespace

void ProcessaLiberacoes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BancoLogin::SetUp() {
    SetStatusPause(0);
    ASSERT_TRUE(pasta_.isValid());
    SetPastaExecutavel(pasta_.path() + QLatin1Char('/'));
    CriaTabelasDoCatalogo(db_.raw(), db_.name());
    dm = std::make_unique<TDM1>();
    ASSERT_EQ(DM1, dm.get());
    ConectaDM1(*dm, db_.name());
    MDI = std::make_unique<TMDI>();
    TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
    IdOperadorLogado.clear();
}

void BancoLogin::TearDown() {
    principal.reset();
    ProcessaLiberacoes();
    MDI.reset();
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
    ResetTerminated();
    SetPastaExecutavel({});
}

void BancoLogin::InsereGrupo(int idGrupo, const QString& descricao, const QString& dados) {
    exec(raw(), QStringLiteral("INSERT INTO grupos (idGrupo, descricao, dados) VALUES (%1, %2, %3)")
                    .arg(idGrupo)
                    .arg(TextoOuNulo(raw(), descricao), TextoOuNulo(raw(), dados)));
}

void BancoLogin::InsereOperador(int idOperador, const QString& log, const QString& pas,
                                const QString& senhaHash, int idGrupo) {
    exec(raw(), QStringLiteral("INSERT INTO operadores (idOperador, idGrupo, log, pas, senhaHash) "
                               "VALUES (%1, %2, %3, %4, %5)")
                    .arg(idOperador)
                    .arg(idGrupo ? QString::number(idGrupo) : QStringLiteral("NULL"), TextoOuNulo(raw(), log),
                         TextoOuNulo(raw(), pas), TextoOuNulo(raw(), senhaHash)));
}

TfrmLogin* BancoLogin::AbrePrincipal() {
    principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
    principal->show();
    return Login();
}

TfrmLogin* BancoLogin::Login() const {
    return principal->findChild<TfrmLogin*>(QStringLiteral("TfrmLogin"));
}

void BancoLogin::Entra(const QString& usuario, const QString& senha) {
    TfrmLogin* login = Login();
    ASSERT_NE(login, nullptr);
    login->edtUsuario->setText(usuario);
    login->edtSenha->setText(senha);
    login->BtnOk->click();
    ProcessaLiberacoes();
}

QList<bool> BancoLogin::Habilitados() const {
    QList<bool> estados;
    for (const TMenuItemEx* menu : principal->MainMenu()->Items())
        for (const TMenuItemEx* item : menu->Items())
            estados << item->isEnabled();
    return estados;
}

QStringList BancoLogin::OndeHaTexto() {
    QStringList textos =
        TodasAsColunas(raw(), QStringLiteral("operadores")) + TodasAsColunas(raw(), QStringLiteral("grupos"));
    for (QDirIterator it(pasta_.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile arquivo(it.next());
        if (arquivo.open(QIODevice::ReadOnly))
            textos << QString::fromUtf8(arquivo.readAll());
    }
    for (const ScriptedMessageBox::Box& caixa : std::as_const(caixas.boxes))
        textos << caixa.text << caixa.caption;
    return textos;
}
