// Several programs on one server at the same time, each a process of its own.
#include "Verificacoes.h"
#include "schema/UCatalogo.h"

namespace {

using namespace escritorios;

// GoogleTest builds a new fixture object for every test, so each one works in a database name of
// its own and finds nothing another test left.
class OneServer : public ::testing::Test {
protected:
    testsupport::ServerSettings servidor = testsupport::serverSettings();
    QString banco = testsupport::uniqueName(QStringLiteral("esc"));

    // Runs even after a failed ASSERT has ended the test body; IF EXISTS covers a test that
    // stopped before its database was made.
    void TearDown() override {
        testsupport::exec(testsupport::connectRaw().get(),
                          QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(banco));
    }
};

// Both find no database and bring it up to date at once: neither fails on what the other made.
TEST_F(OneServer, TwoProgramsStartTheNewDatabaseTogether) {
    Programa a(servidor, banco, {QStringLiteral("inicia")});
    Programa b(servidor, banco, {QStringLiteral("inicia")});
    // Both children already run in the background, so waiting for a first does not delay b.
    for (Resultado r : {a.Espera(), b.Espera()})
        EXPECT_EQ(r.codigo, 0) << r.saida.join('\n').toStdString() << r.erros.toStdString();
    const auto m = testsupport::connectRaw(servidor, banco);
    EXPECT_EQ(testsupport::scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                                          "WHERE TABLE_SCHEMA = '%1'")
                                               .arg(banco)),
              QString::number(Catalogo().Tabelas.size()));
}

TEST_F(OneServer, TwoProgramsSaveWithoutFailure) {
    // The schema is finished first, so the two programs compete only in their saves.
    ASSERT_EQ(Executa(servidor, banco, {QStringLiteral("inicia")}).codigo, 0);
    // One moment, three seconds ahead, is computed once and given to both, so the later launch
    // does not start saving later.
    const QString inicio = DaquiA(3000);
    Programa a(servidor, banco,
               {QStringLiteral("grava"), QStringLiteral("500"), QStringLiteral("A"), inicio});
    Programa b(servidor, banco,
               {QStringLiteral("grava"), QStringLiteral("500"), QStringLiteral("B"), inicio});
    const std::vector<Resultado> r{a.Espera(), b.Espera()};
    // With 500 saves each, 1000 distinct person keys and 1000 distinct licence keys must be read
    // back.
    ConfereGravacoes(r, 500, testsupport::connectRaw(servidor, banco).get());
}

TEST_F(OneServer, TwoFirstOperatorsMakeOnlyOne) {
    ASSERT_EQ(Executa(servidor, banco, {QStringLiteral("inicia")}).codigo, 0);
    // Both programs get the same server here; the check empties operadores and grupos after each
    // round, so the next round again begins without an operator.
    ConfereUmPrimeiroOperador(servidor, servidor, banco, testsupport::connectRaw(servidor, banco).get());
}

} // namespace
