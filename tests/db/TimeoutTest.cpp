// A server that stops answering never holds the program forever: connecting, reading and writing
// have limits, after which the operation fails as with a lost or unreachable server.
#include "DbFixture.h"
#include "support/ServidorMudo.h"

#include <chrono>
#include <errmsg.h>
#include <future>
#include <mysql.h>

using namespace testsupport;
using Relogio = std::chrono::steady_clock;

namespace {

double Segundos(Relogio::time_point desde) {
    return std::chrono::duration<double>(Relogio::now() - desde).count();
}

} // namespace

// The limits each connection is made with: the program's defaults, or the properties' values.
TEST_F(DbTest, ConnectionsAreMadeWithConnectReadAndWriteTimeouts) {
    struct Caso {
        const char* nome;
        QStringList propriedades;
        unsigned conexao, leitura, escrita;
    };
    const Caso casos[] = {
        {"defaults", {QStringLiteral("compress=yes")}, 10, 600, 60},
        {"given",
         {QStringLiteral("connect_timeout=3"), QStringLiteral("read_timeout=7"),
          QStringLiteral("write_timeout=9")},
         3,
         7,
         9},
        {"not a number",
         {QStringLiteral("read_timeout=abc"), QStringLiteral("connect_timeout=0")},
         10,
         600,
         60},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conn.Disconnect();
        conn.SetProperties(c.propriedades);
        conn.Connect();
        unsigned conexao = 0, leitura = 0, escrita = 0;
        ASSERT_EQ(mysql_get_optionv(conn.Handle(), MYSQL_OPT_CONNECT_TIMEOUT, &conexao), 0);
        ASSERT_EQ(mysql_get_optionv(conn.Handle(), MYSQL_OPT_READ_TIMEOUT, &leitura), 0);
        ASSERT_EQ(mysql_get_optionv(conn.Handle(), MYSQL_OPT_WRITE_TIMEOUT, &escrita), 0);
        EXPECT_EQ(conexao, c.conexao);
        EXPECT_EQ(leitura, c.leitura);
        EXPECT_EQ(escrita, c.escrita);
    }
}

// A server that accepts the connection and never sends its greeting: the connection gives up
// after its limit with the unreachable server's message, instead of waiting for hours.
TEST(ConnectionTimeouts, ServerThatNeverAnswersIsGivenUp) {
    ServidorMudo mudo;
    TZConnection conn;
    conn.SetHostName(QStringLiteral("127.0.0.1"));
    conn.SetPort(mudo.Porta());
    conn.SetUser(QStringLiteral("ninguem"));
    conn.SetProperties({QStringLiteral("connect_timeout=1")});
    const auto inicio = Relogio::now();
    auto tentativa = std::async(std::launch::async, [&conn] { return errorOf([&conn] { conn.Connect(); }); });
    if (tentativa.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "still waiting for the greeting after 20 s";
        mudo.Fecha(); // resets the connection, so the attempt ends and the test can finish
    }
    const QString erro = tentativa.get();
    const double segundos = Segundos(inicio);
    EXPECT_TRUE(erro.startsWith(TZConnection::UnreachableMessage(QStringLiteral("127.0.0.1"), mudo.Porta()) +
                                QChar(13)))
        << erro.toStdString();
    EXPECT_GE(segundos, 0.9);
    EXPECT_LT(segundos, 5.0);
    EXPECT_FALSE(conn.Connected());
}

// A statement the server answers only after the read limit: it fails as a lost connection does,
// and the next one connects again.
TEST_F(DbTest, StatementOutlastingTheReadTimeoutFailsAndNextReconnects) {
    conn.SetProperties({QStringLiteral("read_timeout=1")});
    auto lenta = query<TZReadOnlyQuery>({QStringLiteral("SELECT SLEEP(4) AS s")});
    const auto inicio = Relogio::now();
    const Failure erro = failureOf([&] { lenta->Open(); });
    const double segundos = Segundos(inicio);
    EXPECT_TRUE(erro.lost) << erro.message.toStdString();
    EXPECT_EQ(erro.number, unsigned(CR_SERVER_LOST)) << erro.message.toStdString();
    EXPECT_LT(segundos, 3.5);
    EXPECT_FALSE(conn.Connected());
    auto rapida = query<TZReadOnlyQuery>({QStringLiteral("SELECT 1 AS um")});
    rapida->Open();
    EXPECT_EQ(rapida->FieldByName(QStringLiteral("um")).AsString(), "1");
}
