#include "BancoLogin.h"
#include "data/USenha.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

namespace {

TEST(SenhaTest, AHashIsSaltedArgon2idAndMatchesOnlyTheWholePassword) {
    const QString senhas[] = {QString(), QStringLiteral("ção € senha de mais de quinze caracteres")};
    for (const QString& senha : senhas) {
        SCOPED_TRACE(senha.toStdString());
        const QString hash = GeraHashSenha(senha);
        EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
        EXPECT_FALSE(hash.contains(senha.isEmpty() ? QStringLiteral("ção") : senha));
        EXPECT_NE(GeraHashSenha(senha), hash);
        EXPECT_TRUE(ConfereHashSenha(hash, senha));
        EXPECT_FALSE(ConfereHashSenha(hash, senha + " "));
        EXPECT_FALSE(ConfereHashSenha(hash, senha.left(15) + (senha.isEmpty() ? "x" : "")));
    }
    for (const QString& lixo : {QString(), QStringLiteral("ção"),
                                QStringLiteral("$argon2id$v=19$m=1,t=1,p=1$x$y"), QString(300, u'a')})
        EXPECT_FALSE(ConfereHashSenha(lixo, "ção")) << lixo.toStdString();
}

using FirstOperatorTest = BancoLogin;

TEST_F(FirstOperatorTest, NothingIsCreatedOnceAnOperatorExists) {
    InsereOperador(3, "ana", "x");
    EXPECT_EQ(CriaPrimeiroOperador(*dm->ZConnection, "admin", "y", "-1"), 0);
    dm->ZConnection->Commit();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM operadores"), "1");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM grupos"), "0");
}

TEST_F(FirstOperatorTest, AFailureKeepsNeitherTheGroupNorTheOperator) {
    // The server refuses a login longer than its column, after the group went in.
    try {
        CriaPrimeiroOperador(*dm->ZConnection, QString(16, u'a'), "y", "-1");
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Erro ao criar o primeiro operador.\r")))
            << e.what();
    }
    dm->ZConnection->Commit();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM grupos"), "0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM operadores"), "0");
    // The lock went with the failure: a second try works.
    EXPECT_GT(CriaPrimeiroOperador(*dm->ZConnection, "admin", "y", "-1"), 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM grupos"), "1");
}

// A plain password moved to a hash at login goes with its history row or not at all: a history
// that cannot be written leaves nothing open on the shared session for a later commit (a
// window's save) to take without it.
TEST_F(FirstOperatorTest, APasswordMovedAtLoginIsCommittedWithItsHistoryOrNotAtAll) {
    InsereOperador(30, "velho", "antiga-clara");
    const QString estado = QStringLiteral(
        "SELECT CONCAT_WS('|', COALESCE(pas, '<null>'), COALESCE(senhaHash LIKE '$argon2id$%', 0), "
        "(SELECT COUNT(*) FROM historico WHERE tabela = 'operadores' AND chave = '30')) "
        "FROM operadores WHERE idOperador = 30");
    testsupport::exec(raw(), "RENAME TABLE historico TO historico_fora");
    EXPECT_THROW(MigraSenhaOperador(*dm->ZConnection, 30, "antiga-clara"), Exception);
    EXPECT_FALSE(dm->ZConnection->UncommittedWrites());
    dm->ZConnection->Commit();
    testsupport::exec(raw(), "RENAME TABLE historico_fora TO historico");
    EXPECT_EQ(Valor(estado), "antiga-clara|0|0") << "the plain password stays, without a hash";

    // Once the history can be written, the move and its two history rows go together.
    MigraSenhaOperador(*dm->ZConnection, 30, "antiga-clara");
    EXPECT_FALSE(dm->ZConnection->UncommittedWrites());
    EXPECT_EQ(Valor(estado), "<null>|1|2");
}

} // namespace
