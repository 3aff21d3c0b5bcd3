// Progressive reads: the first rows at once, the rest from a thread on a session of its own.
#include "DbFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <mysqld_error.h>
#include <numeric>

namespace {

constexpr int Linhas = 3000;

class ProgressiveTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE linhas (id INT PRIMARY KEY, nome VARCHAR(40) NOT NULL)"));
        exec(QStringLiteral("INSERT INTO linhas SELECT seq, MD5(seq) FROM seq_1_to_%1").arg(Linhas));
    }
    void TearDown() override { TDataSet::SetReadDelayForTests(0); }

    std::unique_ptr<TZQuery> progressive(const QString& select = QStringLiteral("SELECT id, nome")) {
        auto q = query({select, QString(), QStringLiteral("FROM linhas"), QString(), QString(), QString(),
                        QStringLiteral("ORDER BY id"), QString()});
        q->SetProgressive(true);
        return q;
    }
    // Statements of the program still running on the server whose text holds `marker`.
    int running(const QString& marker) { return onServer(QStringLiteral("COUNT(*)"), marker).toInt(); }
    // The session running it.
    int sessionOf(const QString& marker) { return onServer(QStringLiteral("MIN(ID)"), marker).toInt(); }
    QString onServer(const QString& what, const QString& marker) {
        // The pattern is split so that this statement's own text does not hold it.
        return scalar(QStringLiteral("SELECT %1 FROM information_schema.PROCESSLIST WHERE "
                                     "INFO LIKE CONCAT('%%', '%2', '%3', '%%')")
                          .arg(what, marker.left(marker.size() / 2), marker.mid(marker.size() / 2)));
    }
    static QList<int> ids(TDataSet& q) {
        QList<int> out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.ValueAt(r, q.FieldByName(QStringLiteral("id"))).toInt();
        return out;
    }
};

TEST_F(ProgressiveTest, OpensOnItsFirstRowsAndTheSharedSessionStaysFree) {
    TDataSet::SetReadDelayForTests(300); // about a second for the whole read
    auto q = progressive();
    QElapsedTimer relogio;
    relogio.start();
    q->Open();
    EXPECT_LT(relogio.elapsed(), 500);
    ASSERT_TRUE(q->Loading());
    EXPECT_GE(q->RecordCount(), 50);
    EXPECT_LT(q->RecordCount(), Linhas);
    const TBookmark primeiro = q->GetBookmark();

    // The shared session answers at once while the list goes on arriving.
    auto contagem = query({QStringLiteral("SELECT COUNT(*) AS n FROM linhas")});
    relogio.restart();
    contagem->Open();
    EXPECT_EQ(contagem->FieldByName(QStringLiteral("n")).AsInteger(), Linhas);
    EXPECT_LT(relogio.elapsed(), 300);
    EXPECT_TRUE(q->Loading());

    // Rows still to come are waited for: a search, a step past the last row held.
    EXPECT_TRUE(q->Locate(QStringLiteral("id"), Linhas - 1));
    EXPECT_EQ(q->FieldByName(QStringLiteral("id")).AsInteger(), Linhas - 1);
    q->Next();
    q->Next();
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldByName(QStringLiteral("id")).AsInteger(), Linhas);

    ASSERT_TRUE(q->WaitLoaded());
    EXPECT_TRUE(q->LoadComplete());
    QList<int> esperados(Linhas);
    std::iota(esperados.begin(), esperados.end(), 1);
    EXPECT_EQ(ids(*q), esperados);
    q->GotoBookmark(primeiro);
    EXPECT_EQ(q->RecNo(), 1);
}

TEST_F(ProgressiveTest, RowsArrivingWhileARecordIsEditedWaitUntilItIsPosted) {
    TDataSet::SetReadDelayForTests(300);
    auto q = progressive();
    q->Open();
    ASSERT_TRUE(q->Loading());
    q->Edit();
    q->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("editado"));
    const int antes = q->RecordCount();
    QTest::qWait(200); // the thread reads on; the record keeps its place
    EXPECT_EQ(q->RecordCount(), antes);
    EXPECT_EQ(q->ViewRow(), 0);
    q->Post();
    conn.Commit();
    ASSERT_TRUE(q->WaitLoaded());
    EXPECT_EQ(q->RecordCount(), Linhas);
    EXPECT_EQ(q->ValueAt(0, q->FieldByName(QStringLiteral("nome"))).toString(), "editado");
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM linhas WHERE id = 1")), "editado");
    const QList<int> lidos = ids(*q);
    EXPECT_EQ(lidos.size(), QSet<int>(lidos.begin(), lidos.end()).size()) << "a row came twice";
}

// However the read ends early, the statement is gone from the server within a second and the
// rows held stay as they were read.
TEST_F(ProgressiveTest, StoppingKillsTheStatementOnTheServer) {
    const struct {
        const char* como;
        std::function<void(TDataSet&)> para;
        bool fica; // the dataset stays open with its rows
    } casos[] = {
        {"StopLoading", [](TDataSet& q) { q.StopLoading(); }, true},
        {"Close", [](TDataSet& q) { q.Close(); }, false},
        {"new statement",
         [](TDataSet& q) {
             QStringList linhas = q.SQL().Lines();
             linhas[5] = QStringLiteral("WHERE id < 10");
             q.SQL() = linhas;
         },
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        // Slow on the server itself: two milliseconds a row, six seconds in all.
        auto q = progressive(QStringLiteral("SELECT id, nome, SLEEP(0.002) AS lento"));
        q->Open();
        ASSERT_TRUE(q->Loading());
        ASSERT_EQ(running(QStringLiteral("SLEEP(0.002)")), 1);
        const int sessao = sessionOf(QStringLiteral("SLEEP(0.002)"));
        c.para(*q);
        EXPECT_FALSE(q->Loading());
        QTRY_COMPARE_WITH_TIMEOUT(running(QStringLiteral("SLEEP(0.002)")), 0, 1000);
        // Its session, sound after the KILL, serves the next read whole: a list read again
        // (a title click on a list still arriving) need not connect and warm up another.
        conn.WaitForReadingThreads();
        auto seguinte = progressive(QStringLiteral("SELECT id, nome, CONNECTION_ID() AS sessao"));
        seguinte->Open();
        ASSERT_TRUE(seguinte->WaitLoaded());
        EXPECT_EQ(seguinte->RecordCount(), Linhas);
        EXPECT_EQ(seguinte->ValueAt(0, seguinte->FieldByName(QStringLiteral("sessao"))).toInt(), sessao);
        EXPECT_EQ(q->Active(), c.fica);
        if (c.fica) {
            EXPECT_TRUE(q->LoadStopped());
            EXPECT_FALSE(q->LoadComplete());
            EXPECT_GE(q->RecordCount(), 50);
            EXPECT_LT(q->RecordCount(), Linhas);
            EXPECT_EQ(q->ValueAt(q->RecordCount() - 1, q->FieldByName(QStringLiteral("id"))).toInt(),
                      q->RecordCount());
        }
    }
}

TEST_F(ProgressiveTest, AnInMemorySortTakesInTheRowsStillArriving) {
    TDataSet::SetReadDelayForTests(200);
    auto q = progressive();
    q->SetSortedFields(QStringLiteral("nome"));
    q->Open();
    ASSERT_TRUE(q->Loading());
    ASSERT_TRUE(q->WaitLoaded());
    QStringList nomes;
    for (int r = 0; r < q->RecordCount(); ++r)
        nomes << q->TextAt(r, q->FieldByName(QStringLiteral("nome")));
    EXPECT_EQ(nomes.size(), Linhas);
    EXPECT_TRUE(std::is_sorted(nomes.begin(), nomes.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
}

// Another session would not see what this one wrote and has not committed: such a read stays
// on the shared session, whole.
TEST_F(ProgressiveTest, AReadAfterUncommittedWritesStaysOnTheSharedSession) {
    conn.ExecuteDirect(QStringLiteral("UPDATE linhas SET nome = 'meu' WHERE id = 1"));
    auto q = progressive();
    q->Open();
    EXPECT_FALSE(q->Loading());
    EXPECT_EQ(q->RecordCount(), Linhas);
    EXPECT_EQ(q->FieldByName(QStringLiteral("nome")).AsString(), "meu");
    conn.Rollback();
}

TEST_F(ProgressiveTest, AStatementThatFailsFailsTheOpenWithTheServersWords) {
    auto q = query({QStringLiteral("SELECT * FROM nao_existe")});
    q->SetProgressive(true);
    // The reading thread's own failure, its number kept across threads.
    const Failure f = failureOf([&] { q->Open(); });
    EXPECT_EQ(f.message, QStringLiteral("Table '%1.nao_existe' doesn't exist").arg(db.name()));
    EXPECT_EQ(f.number, unsigned(ER_NO_SUCH_TABLE));
    EXPECT_FALSE(q->Active());
    EXPECT_FALSE(q->Loading());
}

} // namespace
