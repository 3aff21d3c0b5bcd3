/*
 * Drives the main window and its login form for tests, and gathers the texts found in two tables,
 * the program folder and the recorded message boxes so that a test can search them.
 */
#include "BancoLogin.h"

#include "platform/db/MysqlHandle.h"
#include "shell/UfrmLogin.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

using namespace testsupport;

namespace {

// Returns the non-null values of all rows in one flat list. tabela becomes part of the statement,
// so it must be a plain table name.
QStringList TodasAsColunas(MYSQL* m, const QString& tabela) {
    const QByteArray q = QStringLiteral("SELECT * FROM %1").arg(tabela).toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(mysql_error(m));
    const ResultPtr r = StoreResult(m);
    QStringList textos;
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        // The lengths belong to the row just fetched, so they are read again each time.
        const unsigned long* tamanhos = mysql_fetch_lengths(r.get());
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                textos << QString::fromUtf8(row[i], static_cast<qsizetype>(tamanhos[i]));
    }
    return textos;
}

} // namespace

TfrmLogin* BancoLogin::AbrePrincipal() {
    // The new window is built before reset destroys the previous one.
    principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
    principal->show();
    return Login();
}

TfrmLogin* BancoLogin::Login() const {
    // Looked up by object name on each call; null when there is no such form.
    return principal->findChild<TfrmLogin*>(QStringLiteral("TfrmLogin"));
}

void BancoLogin::Entra(const QString& usuario, const QString& senha) {
    TfrmLogin* login = Login();
    // On failure this leaves only Entra, and the calling test goes on.
    ASSERT_NE(login, nullptr);
    login->edtUsuario->setText(usuario);
    login->edtSenha->setText(senha);
    login->BtnOk->click();
    ProcessaLiberacoes();
}

QStringList BancoLogin::OndeHaTexto() {
    QStringList textos =
        TodasAsColunas(raw(), QStringLiteral("operadores")) + TodasAsColunas(raw(), QStringLiteral("grupos"));
    for (QDirIterator it(PastaExe(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile arquivo(it.next());
        if (arquivo.open(QIODevice::ReadOnly))
            textos << QString::fromUtf8(arquivo.readAll());
    }
    for (const ScriptedMessageBox::Box& caixa : std::as_const(caixas.boxes))
        textos << caixa.text << caixa.caption;
    return textos;
}
