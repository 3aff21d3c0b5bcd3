// A thread cut off from the server at once, whatever it waits for (a greeting that never comes, a
// statement the server is still running, over TLS or in clear text), and a disconnection that
// ends the reads still running and waits for their threads.
#include "DbFixture.h"
#include "platform/db/SessionInterrupt.h"
#include "support/ServidorMudo.h"
#include "support/Threads.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Relogio = std::chrono::steady_clock;

double SegundosDesde(Relogio::time_point inicio) {
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

int ReadingThreads() {
    return testsupport::ThreadsNamed(TDataSet::ReadingThreadName);
}

TEST_F(DbTest, AnInterruptEndsAThreadsWaitOnTheServerAtOnce) {
    testsupport::ServidorMudo mudo;
    const struct {
        const char* nome;
        QString host;
        int port;
        QString tls;
        QString sql; // empty: the wait is the connection's
    } casos[] = {
        {"the greeting of a server that never answers", QStringLiteral("127.0.0.1"), mudo.Porta(), {}, {}},
        {"a statement still running, encrypted when the server offers it", conn.HostName(), conn.Port(),
         QStringLiteral("preferido"), QStringLiteral("SELECT SLEEP(20) AS interrompida_cifrada")},
        {"a statement still running, in clear text", conn.HostName(), conn.Port(),
         QStringLiteral("desligado"), QStringLiteral("SELECT SLEEP(20) AS interrompida_clara")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TSessionInterrupt interrupt;
        Failure f;
        std::atomic<bool> running{false};
        std::thread thread([&] {
            const TSessionInterrupt::Scope scope(interrupt);
            TZConnection other;
            other.SetHostName(c.host);
            other.SetPort(c.port);
            other.SetUser(conn.User());
            other.SetPassword(conn.Password());
            // Limits far beyond the test's patience: only the interrupt ends the wait in time.
            other.SetProperties({QStringLiteral("connect_timeout=20"), QStringLiteral("read_timeout=20"),
                                 QStringLiteral("tls=") + c.tls});
            f = failureOf([&] {
                if (c.sql.isEmpty()) {
                    running = true;
                    other.Connect();
                    return;
                }
                other.Connect();
                const TSessionInterrupt::Watch watch(interrupt, other.Handle());
                running = true;
                other.ExecuteDirect(c.sql);
            });
        });
        // The server's session running the statement (split, so that this one's text does not hold it).
        const QString marca = c.sql.section(QLatin1Char(' '), -1);
        const auto sessao = [&] {
            return scalar(QStringLiteral("SELECT MIN(ID) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                                         "CONCAT('%', '%1', '%2')")
                              .arg(marca.left(4), marca.mid(4)));
        };
        // Once the wait has begun: the greeting's at once, the statement's once the server runs it.
        const auto esperando = [&] { return running.load() && (c.sql.isEmpty() || !sessao().isEmpty()); };
        for (int i = 0; i < 100 && !esperando(); ++i)
            QTest::qWait(50);
        EXPECT_TRUE(esperando());
        QTest::qWait(200);
        const auto inicio = Relogio::now();
        interrupt.Interrupt();
        thread.join();
        EXPECT_LT(SegundosDesde(inicio), 5.0) << "the wait went on to the connection's limit";
        EXPECT_TRUE(f.thrown);
        EXPECT_EQ(f.lost, !c.sql.isEmpty()) << f.message.toStdString();
        EXPECT_TRUE(interrupt.Interrupted());
        // The cut ends the client's wait only; the server's statement goes as the program kills it.
        if (const QString s = c.sql.isEmpty() ? QString() : sessao(); !s.isEmpty())
            exec(QStringLiteral("KILL QUERY %1").arg(s));
    }
}

// A read still arriving (the server sends its rows slowly) when its connection disconnects: the
// disconnection ends it and waits for its thread, so that none is left when it returns, and the
// statement is gone from the server.
TEST_F(DbTest, DisconnectingEndsAReadStillArrivingAndLeavesNoThread) {
    exec(QStringLiteral("CREATE TABLE largas (id INT PRIMARY KEY, texto TEXT)"));
    exec(QStringLiteral("INSERT INTO largas SELECT seq, REPEAT('x', 8000) FROM seq_1_to_400"));
    // Rows of 8 KB come two in the server's 16 KB buffer; past the first hundred, a second each.
    auto q = query(
        {QStringLiteral("SELECT id, texto, IF(id > 100, SLEEP(1), 0) AS devagar FROM largas ORDER BY id")});
    q->SetProgressive(true);
    q->Open();
    ASSERT_TRUE(q->Loading());
    ASSERT_EQ(ReadingThreads(), 1);

    const auto inicio = Relogio::now();
    conn.Disconnect();
    EXPECT_LT(SegundosDesde(inicio), 5.0);
    EXPECT_EQ(ReadingThreads(), 0) << "a reading thread outlived the disconnection";
    EXPECT_FALSE(q->Active());
    QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                    "WHERE INFO LIKE CONCAT('%', 'deva', 'gar', '%')")),
                              QStringLiteral("0"), 1000);

    // The connection works as before: the next read connects again and is whole.
    q->SQL() = QStringList{QStringLiteral("SELECT id FROM largas")};
    q->Open();
    ASSERT_TRUE(q->WaitLoaded());
    EXPECT_EQ(q->RecordCount(), 400);
}

} // namespace
