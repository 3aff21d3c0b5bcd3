/*
 * Logs in through the main window, opens the about box by keyboard and compares its lines with
 * what the client library and the server report. Encryption belongs to a single session, so the
 * expected protocol has to come from the program's own connection.
 */
#include "BancoLogin.h"
#include "data/UDM1.h"
#include "data/USenha.h"
#include "platform/db/ZConnection.h"
#include "shell/UPrincipal.h"
#include "support/Pessoa.h"

#include <QMenu>
#include <mysql.h>

using namespace testsupport;

namespace {

using SobreTest = BancoLogin;

// "Ajuda" > "Sobre o Vantoro" after a login: the server the program's session reached and what
// protects that session, as the server itself reports them.
TEST_F(SobreTest, AboutNamesTheServerAndTheSessionsEncryption) {
    InsereGrupo(2, "CADASTRO", "0\r\n0\r\n-1\r\n-1\r\n-1\r\n-1\r\n0");
    // The plain password is left empty and just the hash is stored; the last argument puts the
    // operator in the group inserted above.
    InsereOperador(1, "ana", {}, GeraHashSenha("x"), 2);
    AbrePrincipal();
    Entra("ana", "x");
    ASSERT_TRUE(DM1->ZConnection->Connected());
    ASSERT_TRUE(AtivaJanela(principal.get()));
    ASSERT_TRUE(Tecla(Qt::Key_U, Qt::AltModifier));
    auto* ajuda = principal->findChild<QMenu*>("mnuAjuda");
    ASSERT_NE(ajuda, nullptr);
    ASSERT_TRUE(ajuda->isVisible());
    ASSERT_TRUE(Tecla(Qt::Key_S));
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    const QStringList linhas = caixas.boxes[0].text.split('\n');
    // A connected session gives one line more than the box without a server: the server at index 4
    // and the encryption at index 5.
    ASSERT_EQ(linhas.size(), 6) << caixas.boxes[0].text.toStdString();
    EXPECT_EQ(linhas[3], QStringLiteral("Biblioteca cliente: ") + mysql_get_client_info());
    EXPECT_EQ(
        linhas[4],
        QStringLiteral("Servidor: %1 (%2)").arg(Valor("SELECT VERSION()"), DM1->ZConnection->HostName()));
    // Read on the program's own session, not the test's.
    const QString protocolo = DM1->ZConnection->TlsVersion();
    MYSQL* sessao = DM1->ZConnection->Handle();
    ASSERT_EQ(mysql_query(sessao, "SHOW SESSION STATUS LIKE 'Ssl_version'"), 0);
    MYSQL_RES* r = mysql_store_result(sessao);
    MYSQL_ROW l = mysql_fetch_row(r);
    // Copied before the result is freed, since the row points into it. An empty value, a NULL or
    // no row at all count as no encryption.
    const QString doServidor = l && l[1] ? QString::fromLatin1(l[1]) : QString();
    mysql_free_result(r);
    EXPECT_EQ(protocolo, doServidor);
    EXPECT_EQ(linhas[5], doServidor.isEmpty()
                             ? QStringLiteral("Conexão: sem criptografia")
                             : QStringLiteral("Conexão: criptografada (%1)").arg(doServidor));
}

} // namespace
