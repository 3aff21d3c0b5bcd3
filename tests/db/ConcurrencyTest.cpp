// Two programs on one database, each with its own connection and its own copy of the rows: no
// save of one silently undoes the other's, no row is ever half of each, and the save that loses
// is reported with its record kept in edit, as typed, for the user to decide.
#include "DbFixture.h"

#include <QThread>
#include <mysqld_error.h>
#include <thread>

namespace {

class TwoProgramsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        createMachines();
        for (TZConnection* c : {&conn, &other}) {
            c->SetHostName(conn.HostName());
            c->SetPort(conn.Port());
            c->SetUser(conn.User());
            c->SetPassword(conn.Password());
            c->SetDatabase(conn.Database());
            c->SetProperties(conn.Properties());
            c->SetAutoCommit(false);
            c->SetTransactIsolationLevel(tiReadCommitted);
        }
        // A save that waits for the other program's lock gives up after a second, not fifty.
        other.ExecuteDirect(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
        other.Commit(); // the connection counts any statement without rows as a write
    }

    // The machines of person 2 on the other program's connection.
    std::unique_ptr<TZQuery> theirs() {
        auto q = machines(theirUpdate);
        q->SetConnection(&other);
        q->ParamByName(QStringLiteral("idPessoa")).SetAsLargeInt(2);
        q->Open();
        return q;
    }

    // A save the server undid whole, with the program's message and the server's reason.
    static void expectUndone(const Failure& f, unsigned reason) {
        EXPECT_TRUE(f.undone) << f.message.toStdString();
        EXPECT_EQ(f.number, reason) << f.message.toStdString();
        EXPECT_EQ(f.message, TZConnection::RolledBackChangesMessage());
    }

    static void type(TZQuery& q, const QString& descricao) {
        if (q.State() == dsBrowse)
            q.Edit();
        q.FieldByName(QStringLiteral("descricao")).SetAsString(descricao);
    }

    TZConnection other;
    TZUpdateSQL theirUpdate;
};

const QString kChanged = QStringLiteral(
    "zqTeste: O registro não foi encontrado no banco de dados: foi alterado ou apagado por outro usuário.");

TEST_F(TwoProgramsTest, LaterSaveOfOneRecordIsRefusedAndKeptInEdit) {
    auto mine = machinesOf(2);
    auto their = theirs();
    type(*mine, QStringLiteral("minha"));
    type(*their, QStringLiteral("deles"));

    mine->Post();
    // Not committed yet: the other save waits for the row and gives up, still in edit, with the
    // program's own message; its transaction is undone whole.
    expectUndone(failureOf([&] { their->Post(); }), ER_LOCK_WAIT_TIMEOUT);
    EXPECT_EQ(their->State(), dsEdit);
    conn.Commit();
    // Committed: the other save would overwrite a value it never saw.
    EXPECT_EQ(errorOf([&] { their->Post(); }), kChanged);
    EXPECT_EQ(their->State(), dsEdit);
    EXPECT_EQ(their->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("deles"));
    other.Commit();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/minha"));

    // The user reads the record again and saves on top of what is there now.
    their->Cancel();
    their->Refresh();
    EXPECT_EQ(their->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("minha"));
    type(*their, QStringLiteral("deles"));
    their->Post();
    other.Commit();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/deles"));

    // A record the other program deleted is refused the same way.
    type(*mine, QStringLiteral("apagada?"));
    their->Delete();
    other.Commit();
    EXPECT_EQ(errorOf([&] { mine->Post(); }), kChanged);
    EXPECT_EQ(mine->State(), dsEdit);
    conn.Rollback();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão"));
}

TEST_F(TwoProgramsTest, TwoInsertsAtOnceKeepBothOrRefuseDuplicate) {
    // The same key typed in both programs: the second waits, then is refused, still inserting.
    auto mine = machinesOf(2);
    auto their = theirs();
    for (TZQuery* q : {mine.get(), their.get()}) {
        q->Append();
        q->FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(2);
        q->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("S9"));
    }
    type(*mine, QStringLiteral("minha"));
    type(*their, QStringLiteral("deles"));
    mine->Post();
    expectUndone(failureOf([&] { their->Post(); }), ER_LOCK_WAIT_TIMEOUT);
    conn.Commit();
    const Failure duplicate = failureOf([&] { their->Post(); });
    EXPECT_EQ(duplicate.message, QStringLiteral("idPessoa / Serial \"2 / S9\" já existe."));
    EXPECT_EQ(duplicate.number, unsigned(ER_DUP_ENTRY)) << "the server's number under the program's words";
    EXPECT_EQ(their->State(), dsInsert);
    EXPECT_EQ(their->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("S9"));
    EXPECT_EQ(their->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("deles"));
    their->Cancel();
    other.Commit();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/escritório;2/S9/minha"));

    // Keys drawn by the server: both rows are kept, each program reads back its own key.
    std::unique_ptr<TZQuery> people[2];
    TZConnection* connections[2] = {&conn, &other};
    for (int i = 0; i < 2; ++i) {
        people[i] = std::make_unique<TZQuery>();
        people[i]->SetConnection(connections[i]);
        people[i]->SQL() = QStringList{QStringLiteral("SELECT idPessoa, razaoSocial FROM pessoas")};
        people[i]->Open();
        people[i]->Append();
        people[i]->FieldByName(QStringLiteral("razaoSocial")).SetAsString(i == 0 ? "Nova" : "Outra");
    }
    people[0]->Post();
    people[1]->Post(); // an auto-increment key waits for no one
    conn.Commit();
    other.Commit();
    const qint64 ids[2] = {people[0]->FieldByName(QStringLiteral("idPessoa")).AsLargeInt(),
                           people[1]->FieldByName(QStringLiteral("idPessoa")).AsLargeInt()};
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(scalar(QStringLiteral("SELECT razaoSocial FROM pessoas WHERE idPessoa = %1").arg(ids[0])),
              "Nova");
    EXPECT_EQ(scalar(QStringLiteral("SELECT razaoSocial FROM pessoas WHERE idPessoa = %1").arg(ids[1])),
              "Outra");
}

// A window left open on a list holds no transaction: another program's start-up can change the
// table (an ALTER waits for every open transaction that read it), and the reads queued behind
// that ALTER are not held up either.
TEST_F(TwoProgramsTest, AnOpenListLetsAnotherProgramAlterItsTable) {
    auto mine = machinesOf(1);
    ASSERT_TRUE(mine->Active());
    testsupport::MysqlPtr raw = testsupport::connectRaw(db.name());
    testsupport::exec(raw.get(), QStringLiteral("SET SESSION lock_wait_timeout = 2"));
    EXPECT_NO_THROW(
        testsupport::exec(raw.get(), QStringLiteral("ALTER TABLE maquinas ADD COLUMN nova INT NULL")));
}

// A deadlock makes the server undo the whole transaction of the program it picks, not only the
// statement that met it: a save posted earlier in that transaction is gone, and the Commit that
// follows must say so instead of reporting it saved.
TEST_F(TwoProgramsTest, DeadlockUndoingEarlierSavesFailsTheCommit) {
    auto mine = machinesOf(1);
    type(*mine, QStringLiteral("desfeita"));
    mine->Post(); // holds 1/S1, not committed

    // The other program holds 1/S2 and more rows, so that the server picks this one to undo.
    testsupport::MysqlPtr raw = testsupport::connectRaw(db.name());
    testsupport::exec(raw.get(), QStringLiteral("SET autocommit = 0"));
    testsupport::exec(raw.get(), QStringLiteral("UPDATE pessoas SET limite = IFNULL(limite, 0) + 1"));
    testsupport::exec(
        raw.get(),
        QStringLiteral("UPDATE maquinas SET descricao = 'deles' WHERE idPessoa = 1 AND serial = 'S2'"));
    std::thread waiting([&] {
        try {
            testsupport::exec(raw.get(),
                              QStringLiteral("UPDATE maquinas SET descricao = 'deles' WHERE idPessoa = 1 "
                                             "AND serial = 'S1'"));
        } catch (const std::exception&) {
            // Had the server picked the other program, this side would stop here.
        }
    });
    QThread::msleep(300); // the other program now waits for 1/S1

    mine->Next();
    type(*mine, QStringLiteral("também desfeita"));
    expectUndone(failureOf([&] { mine->Post(); }), ER_LOCK_DEADLOCK);
    EXPECT_EQ(mine->State(), dsEdit);
    waiting.join();
    testsupport::exec(raw.get(), QStringLiteral("ROLLBACK"));
    mine->Cancel();

    // The refused commit says what undid the earlier saves.
    expectUndone(failureOf([&] { conn.Commit(); }), ER_LOCK_DEADLOCK);
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/escritório"));
    conn.Commit(); // once
}

} // namespace
