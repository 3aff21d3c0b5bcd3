#include "DbFixture.h"
#include "util/UErro.h"

#include <errmsg.h>
#include <mysqld_error.h>

TEST_F(DbTest, WritesStayInTheTransactionUntilCommitAndRollbackDropsThem) {
    createMachines();
    auto q = machinesOf(2);
    const QString before = committedMachines();

    q->Edit();
    q->FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("desfeita"));
    q->Post();
    EXPECT_EQ(committedMachines(), before);
    conn.Rollback();
    EXPECT_EQ(committedMachines(), before);

    q->Edit();
    q->FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("feita"));
    q->Post();
    EXPECT_EQ(committedMachines(), before);
    conn.Commit();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/feita"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT @@global.tx_isolation")).isEmpty(), false);

    auto iso =
        query<TZReadOnlyQuery>({QStringLiteral("SELECT @@session.tx_isolation AS i, @@autocommit AS a, "
                                               "@@character_set_connection AS c")});
    iso->Open();
    EXPECT_EQ(iso->FieldByName(QStringLiteral("i")).AsString(), QStringLiteral("READ-COMMITTED"));
    EXPECT_EQ(iso->FieldByName(QStringLiteral("a")).AsInteger(), 0);
    EXPECT_EQ(iso->FieldByName(QStringLiteral("c")).AsString(), QStringLiteral("utf8mb4"));
}

// Each failure carries the number the server or the client library gave it, which is what the
// program decides by, under the library's own text.
TEST_F(DbTest, FailuresCarryTheClientLibrarysNumberAndMessage) {
    TZConnection bad;
    bad.SetHostName(QStringLiteral("127.0.0.1"));
    bad.SetPort(1);
    bad.SetUser(QStringLiteral("x"));
    const Failure unreachable = failureOf([&] { bad.Connect(); });
    // The library says a refused TCP connection with either number, as its versions go.
    EXPECT_TRUE(unreachable.number == CR_CONNECTION_ERROR || unreachable.number == CR_CONN_HOST_ERROR)
        << unreachable.number << " " << unreachable.message.toStdString();
    // The program's line first, the library's own text under it.
    const QString primeira = TZConnection::UnreachableMessage(QStringLiteral("127.0.0.1"), 1) + CR;
    EXPECT_TRUE(unreachable.message.startsWith(primeira) && unreachable.message.size() > primeira.size())
        << unreachable.message.toStdString();
    EXPECT_FALSE(unreachable.lost) << "nothing was connected to be lost";
    EXPECT_FALSE(bad.Connected());

    TZConnection wrong;
    wrong.SetHostName(conn.HostName());
    wrong.SetPort(conn.Port());
    wrong.SetUser(conn.User());
    wrong.SetPassword(QStringLiteral("errada"));
    const Failure refused = failureOf([&] { wrong.Commit(); }); // connects first
    EXPECT_EQ(refused.number, unsigned(ER_ACCESS_DENIED_ERROR)) << refused.message.toStdString();

    auto q = query({QStringLiteral("SELECT * FROM tabela_que_nao_existe")});
    const Failure missing = failureOf([&] { q->Open(); });
    EXPECT_EQ(missing.number, unsigned(ER_NO_SUCH_TABLE));
    EXPECT_EQ(missing.message,
              QStringLiteral("Table '%1.tabela_que_nao_existe' doesn't exist").arg(db.name()));
    EXPECT_FALSE(missing.lost || missing.undone);
}

TEST_F(DbTest, QuotingHelpersMakeLiteralsThatReadBackAsTheValue) {
    const QString texts[] = {QStringLiteral("O'Brien"), QStringLiteral("fim\\"), QStringLiteral("a\"b"),
                             QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("😀")};
    for (const QString& t : texts) {
        auto q = query<TZReadOnlyQuery>(
            {QStringLiteral("SELECT ") + conn.QuotedString(t) + QStringLiteral(" AS v")});
        q->Open();
        EXPECT_EQ(q->FieldByName(QStringLiteral("v")).AsString(), t);
    }
    EXPECT_EQ(TZConnection::QuotedIdentifier(QStringLiteral("a`b")), QStringLiteral("`a``b`"));
    EXPECT_EQ(conn.Literal(QVariant()), QStringLiteral("NULL"));
    EXPECT_EQ(conn.Literal(QDate(2024, 2, 29)), QStringLiteral("'2024-02-29'"));
    EXPECT_EQ(conn.Literal(QVariant::fromValue<qlonglong>(-5)), QStringLiteral("-5"));
    EXPECT_EQ(conn.Literal(true), QStringLiteral("1"));

    // Bytes are sent as they are, also those that are no UTF-8 at all.
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(static_cast<char>(b));
    EXPECT_EQ(conn.Literal(QByteArray("\x00\xff", 2)), QStringLiteral("X'00ff'"));
    exec(QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, v BLOB)"));
    auto insert = query({QStringLiteral("INSERT INTO b VALUES (1, :v)")});
    insert->ParamByName(QStringLiteral("v")).SetValue(bytes);
    insert->ExecSQL();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT HEX(v) FROM b")), QString::fromLatin1(bytes.toHex().toUpper()));
}

// A private server that this test may restart: the shared scratch server must keep running for
// the other tests.
class RestartTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<testsupport::PrivateServer>(serverOptions());
        const testsupport::ServerSettings& settings = server->settings();
        conn.SetHostName(settings.host);
        conn.SetPort(static_cast<int>(settings.port));
        conn.SetUser(settings.user);
        conn.SetPassword(settings.password);
        conn.SetProperties({QStringLiteral("compress=yes")});
        conn.SetAutoCommit(false);
        conn.ExecuteDirect(QStringLiteral("CREATE DATABASE r"));
        conn.ExecuteDirect(QStringLiteral("CREATE TABLE r.t (id INT PRIMARY KEY, v VARCHAR(10))"));
        conn.ExecuteDirect(QStringLiteral("INSERT INTO r.t VALUES (1, 'antes')"));
        conn.Commit();
        conn.Disconnect();
        conn.SetDatabase(QStringLiteral("r"));
    }
    void TearDown() override { server.reset(); }
    virtual QStringList serverOptions() const { return {}; }

    void restart() { server->restart(); }
    QString committed() {
        TZConnection other;
        other.SetHostName(conn.HostName());
        other.SetPort(conn.Port());
        other.SetUser(conn.User());
        other.SetPassword(conn.Password());
        TZReadOnlyQuery q;
        q.SetConnection(&other);
        q.SQL() = QStringList{QStringLiteral("SELECT v FROM r.t WHERE id = 1")};
        q.Open();
        return q.FieldByName(QStringLiteral("v")).AsString();
    }
    std::unique_ptr<TZQuery> edited(const QString& value) {
        auto q = std::make_unique<TZQuery>();
        q->SetConnection(&conn);
        q->SQL() = QStringList{QStringLiteral("SELECT * FROM t")};
        q->Open();
        q->Edit();
        q->FieldByName(QStringLiteral("v")).SetAsString(value);
        q->Post();
        return q;
    }

    std::unique_ptr<testsupport::PrivateServer> server;
    TZConnection conn;
};

TEST_F(RestartTest, LostConnectionFailsOnceReconnectsNoFalseSave) {
    // The commit itself finds the connection gone.
    auto q = edited(QStringLiteral("perdida"));
    restart();
    EXPECT_THROW(conn.Commit(), Exception);
    EXPECT_FALSE(conn.Connected());
    EXPECT_EQ(committed(), QStringLiteral("antes"));
    conn.Commit(); // the next operation connects again
    EXPECT_TRUE(conn.Connected());

    // Another statement finds it gone first: the error is the client library's, and the commit
    // that follows still says the changes were lost.
    q = edited(QStringLiteral("perdida2"));
    restart();
    auto other = std::make_unique<TZReadOnlyQuery>();
    other->SetConnection(&conn);
    other->SQL() = QStringList{QStringLiteral("SELECT 1")};
    EXPECT_NE(errorOf([&] { other->Open(); }), QStringLiteral("(no error)"));
    other->Open();
    EXPECT_EQ(other->RecordCount(), 1);
    EXPECT_EQ(errorOf([&] { conn.Commit(); }), TZConnection::LostChangesMessage());
    EXPECT_EQ(committed(), QStringLiteral("antes"));

    // And work goes on normally afterwards.
    q = edited(QStringLiteral("depois"));
    conn.Commit();
    EXPECT_EQ(committed(), QStringLiteral("depois"));
}

// The unit of work across a lost connection: what was written after the reconnection is the
// second half of a unit whose first half the server dropped, so the refused Commit drops it
// too; a Rollback that meets the dead connection is what the caller asked for, and the next
// Commit has nothing lost to report.
TEST_F(RestartTest, CommitDropsWritesAfterLossAndDeadRollbackClears) {
    auto q = edited(QStringLiteral("perdida"));
    restart();
    auto other = std::make_unique<TZReadOnlyQuery>();
    other->SetConnection(&conn);
    other->SQL() = QStringList{QStringLiteral("SELECT 1")};
    EXPECT_NE(errorOf([&] { other->Open(); }), QStringLiteral("(no error)")); // finds the loss
    auto after = edited(QStringLiteral("metade"));                            // reconnects
    EXPECT_EQ(errorOf([&] { conn.Commit(); }), TZConnection::LostChangesMessage());
    conn.Commit();
    EXPECT_EQ(committed(), QStringLiteral("antes")) << "the second half of the unit was saved alone";

    q = edited(QStringLiteral("descartada"));
    restart();
    EXPECT_NO_THROW(conn.Rollback());
    EXPECT_NO_THROW(conn.Commit());
    EXPECT_EQ(committed(), QStringLiteral("antes"));
}

// Post, then the server restarts before the commit: the commit is refused, nothing of it is in
// the database, and the same dataset goes on working, also on the record it had posted.
TEST_F(RestartTest, RestartAfterPostFailsCommitAndDatasetGoesOn) {
    auto q = edited(QStringLiteral("perdida"));
    restart();
    EXPECT_THROW(conn.Commit(), Exception);
    EXPECT_EQ(committed(), QStringLiteral("antes"));
    q->Edit(); // the record still shows what was posted; editing it again is no conflict
    q->FieldByName(QStringLiteral("v")).SetAsString(QStringLiteral("de novo"));
    q->Post();
    conn.Commit();
    EXPECT_EQ(committed(), QStringLiteral("de novo"));
    q->Refresh();
    EXPECT_EQ(q->FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("de novo"));
}

// A server configured without strict mode would cut a long text, or put "?" for a character
// its column cannot hold, and report success; every session of the program is strict.
class LenientServerTest : public RestartTest {
protected:
    QStringList serverOptions() const override { return {QStringLiteral("--sql-mode=")}; }
};

TEST_F(LenientServerTest, ValuesTheColumnCannotHoldAreRefusedNotCut) {
    EXPECT_EQ(committed(), QStringLiteral("antes"));
    conn.ExecuteDirect(QStringLiteral("CREATE TABLE curta (id INT PRIMARY KEY, v VARCHAR(5)) CHARSET=utf8"));
    conn.ExecuteDirect(QStringLiteral("INSERT INTO curta VALUES (1, 'a')"));
    conn.Commit();
    auto check = std::make_unique<TZReadOnlyQuery>();
    check->SetConnection(&conn);
    check->SQL() = QStringList{QStringLiteral("SELECT @@GLOBAL.sql_mode AS g, @@SESSION.sql_mode AS s")};
    check->Open();
    EXPECT_EQ(check->FieldByName(QStringLiteral("g")).AsString(), QString()) << "the server is lenient";
    EXPECT_EQ(check->FieldByName(QStringLiteral("s")).AsString(), QStringLiteral("STRICT_TRANS_TABLES"));

    TZQuery q;
    q.SetConnection(&conn);
    q.SQL() = QStringList{QStringLiteral("SELECT * FROM curta")};
    q.AddField<TIntegerField>(QStringLiteral("id"));
    q.AddField<TMemoField>(QStringLiteral("v")); // a field that does not cut to the column
    q.Open();
    for (const QString& value : {QStringLiteral("abcdefgh"), QStringLiteral("a😀")}) {
        SCOPED_TRACE(value.toStdString());
        q.Edit();
        q.FieldByName(QStringLiteral("v")).SetAsString(value);
        EXPECT_NE(errorOf([&] { q.Post(); }), QStringLiteral("(no error)"));
        EXPECT_EQ(q.State(), dsEdit);
        q.Cancel();
    }
    conn.Commit();
    TZReadOnlyQuery stored;
    stored.SetConnection(&conn);
    stored.SQL() = QStringList{QStringLiteral("SELECT v FROM curta")};
    stored.Open();
    EXPECT_EQ(stored.FieldByName(QStringLiteral("v")).AsString(), QStringLiteral("a"));
}

// INSERT ... RETURNING writes and returns rows: it is a write of the open transaction, so a plain
// read meanwhile neither ends that transaction (committing half a unit of work) nor takes it for
// an idle one. The same through the pipelined halves (SendQuery, ReadQueryResult).
TEST_F(DbTest, AStatementThatReturnsRowsAndWritesIsAWrite) {
    exec(QStringLiteral("CREATE TABLE t (id BIGINT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10))"));
    const auto linhas = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM t")); };
    for (const bool emDuasMetades : {false, true}) {
        SCOPED_TRACE(emDuasMetades ? "SendQuery + ReadQueryResult" : "RealQuery");
        const QByteArray insert = "INSERT INTO t (v) VALUES ('a'), ('b') RETURNING id";
        if (emDuasMetades) {
            conn.SendQuery(insert);
            conn.ReadQueryResult();
        } else {
            conn.RealQuery(insert);
        }
        EXPECT_EQ(mysql_num_rows(StoreResult(conn.Handle()).get()), 2u);
        EXPECT_TRUE(conn.UncommittedWrites());

        auto leitura = query<TZReadOnlyQuery>({QStringLiteral("SELECT COUNT(*) AS n FROM t")});
        leitura->Open();
        EXPECT_EQ(leitura->FieldByName(QStringLiteral("n")).AsInteger(), 2)
            << "the transaction sees its rows";
        conn.EndReadTransaction();
        EXPECT_EQ(linhas(), QStringLiteral("0")) << "a read committed the rows written before it";
        conn.Rollback();
        EXPECT_EQ(linhas(), QStringLiteral("0"));
    }
    EXPECT_TRUE(TZConnection::MayWrite("  delete from t returning id"));
    EXPECT_FALSE(TZConnection::MayWrite("\n SELECT * FROM t"));
    EXPECT_FALSE(TZConnection::MayWrite("show tables"));
}

// A server whose sessions start with auto-commit off: the reading sessions, kept between reads,
// are set up as the shared one is told to be, auto-commit on. Otherwise a kept session held one
// old snapshot for good, and the metadata lock of the table it had read.
class AutocommitOffServerTest : public RestartTest {
protected:
    QStringList serverOptions() const override { return {QStringLiteral("--autocommit=0")}; }
};

TEST_F(AutocommitOffServerTest, KeptReadingSessionsSeeNewRowsAndHoldNoLock) {
    conn.SetTransactIsolationLevel(tiReadCommitted);
    const auto le = [&] {
        TZReadOnlyQuery q;
        q.SetConnection(&conn);
        q.SetProgressive(true);
        q.SQL() = QStringList{QStringLiteral("SELECT v FROM t ORDER BY id")};
        q.Open();
        EXPECT_TRUE(q.WaitLoaded());
        QStringList v;
        for (q.First(); !q.Eof(); q.Next())
            v << q.FieldByName(QStringLiteral("v")).AsString();
        return v;
    };
    EXPECT_EQ(le(), QStringList{QStringLiteral("antes")});

    const testsupport::MysqlPtr outra = testsupport::connectRaw(server->settings(), QStringLiteral("r"));
    testsupport::exec(outra.get(), QStringLiteral("INSERT INTO t VALUES (2, 'depois')"));
    testsupport::exec(outra.get(), QStringLiteral("COMMIT"));
    EXPECT_EQ(le(), (QStringList{QStringLiteral("antes"), QStringLiteral("depois")}))
        << "a kept session read an old snapshot";
    EXPECT_EQ(
        testsupport::scalar(outra.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                        "WHERE DB = 'r' AND COMMAND = 'Sleep'"))
                .toInt() > 0,
        true)
        << "the read's session was not kept, so nothing was tried";

    // Another program's start-up changes the table while this one's sessions sit idle.
    testsupport::exec(outra.get(), QStringLiteral("SET SESSION lock_wait_timeout = 3"));
    EXPECT_NO_THROW(testsupport::exec(outra.get(), QStringLiteral("ALTER TABLE t ADD COLUMN w INT")));
}
