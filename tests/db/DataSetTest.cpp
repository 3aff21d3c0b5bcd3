/*
 * Drives the dataset classes against a live database: opening, moving, searching, sorting,
 * editing, and master and detail. A typical test creates its tables through the fixture, opens a
 * query, works on the records held in memory, and compares them with what the server holds. Post
 * and Delete write inside the transaction of conn, so a test commits before it expects
 * committedMachines or scalar to see the change. Changes made through exec play the part of
 * another user: an open dataset does not notice them until it refreshes or fails to find its row.
 */
#include "DbFixture.h"
#include "util/UErro.h"

#include <QSignalSpy>

namespace {

// Moves the dataset's own cursor and leaves it on the last record with Eof set, so a caller that
// goes on to edit must position it again. An empty dataset gives an empty list.
QStringList values(TDataSet& q, const QString& field) {
    QStringList out;
    for (q.First(); !q.Eof(); q.Next())
        out << q.FieldByName(field).AsString();
    return out;
}

} // namespace

// Fields are built from the result's column types and live only while the query is open, which is
// why the counts are checked on both sides of Close.
TEST_F(DbTest, OpenNavigatesAndMakesFieldsFromTheResultColumns) {
    createMachines();
    auto q = query<TZReadOnlyQuery>({QStringLiteral("SELECT * FROM pessoas ORDER BY idPessoa")});
    q->Open();
    ASSERT_EQ(q->FieldCount(), 4);
    EXPECT_EQ(q->Fields(0)->DataType(), ftLargeint);
    EXPECT_EQ(q->Fields(1)->DataType(), ftString);
    EXPECT_EQ(q->Fields(1)->Size(), 45);
    EXPECT_EQ(q->Fields(2)->DataType(), ftDate);
    EXPECT_EQ(q->Fields(3)->DataType(), ftFloat);
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    // Field names match without regard to case: other tests reach this same column as razaoSocial.
    EXPECT_EQ(q->FieldByName(QStringLiteral("RAZAOSOCIAL")).AsString(), QStringLiteral("Ana"));
    // Text gives the display form, day first, of the date 2024-01-31.
    EXPECT_EQ(q->FieldByName(QStringLiteral("dtCadastro")).Text(), QStringLiteral("31/01/2024"));
    EXPECT_DOUBLE_EQ(q->FieldByName(QStringLiteral("limite")).AsFloat(), 10.5);
    q->Next();
    // The second record has no date, so this shows that NULL reaches the field as null rather than
    // as some default date.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("dtCadastro")).IsNull());
    q->Last();
    // Last sets Eof at once, while the cursor still stands on record 3. A further Next therefore
    // stays on 3, and Prior goes to 2, not back to 3.
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->RecNo(), 3);
    q->Next();
    EXPECT_EQ(q->RecNo(), 3);
    q->Prior();
    EXPECT_EQ(q->FieldByName(QStringLiteral("idPessoa")).AsLargeInt(), 2);
    EXPECT_THROW(q->Edit(), Exception); // a read-only query
    EXPECT_THROW(q->FieldByName(QStringLiteral("nada")), Exception);

    q->Close();
    EXPECT_EQ(q->FieldCount(), 0);
    EXPECT_TRUE(q->IsEmpty());
    q->Open();
    q->Close();
    // With the fields gone, index 0 is out of range and has to raise an error. The reopening just
    // before makes sure the fields of a second Open are dropped as well.
    EXPECT_NE(errorOf([&] { q->Fields(0); }), QStringLiteral("(no error)"));
}

// The query is built but not opened. The specific exception type matters here: a plain Exception,
// such as the one for an unknown field name, would not satisfy the test.
TEST_F(DbTest, ReadingAClosedDatasetRaisesTheClosedDatasetError) {
    createMachines();
    TZUpdateSQL u;
    auto q = machines(u);
    EXPECT_THROW(q->FieldByName(QStringLiteral("serial")).AsString(), EDataSetFechado);
    EXPECT_THROW(q->Next(), EDataSetFechado);
}

TEST_F(DbTest, PersistentFieldsAreTheOnlyFieldsAndMustExistInTheResult) {
    createMachines();
    // The result has a column, extra, that no persistent field declares, so that its absence from
    // the dataset can be checked.
    auto q = query({QStringLiteral("SELECT p.*, 'x' AS extra FROM pessoas p")});
    // The order of the AddField calls sets the field index: razaoSocial becomes field 0 although
    // idPessoa comes first in the result.
    q->AddField<TStringField>(QStringLiteral("razaoSocial"), 45);
    q->AddField<TLargeintField>(QStringLiteral("idPessoa"))->SetAutoIncrement(true);
    q->Open();
    EXPECT_EQ(q->FieldCount(), 2);
    EXPECT_EQ(q->Fields(0)->FieldName(), QStringLiteral("razaoSocial"));
    EXPECT_EQ(q->FindField(QStringLiteral("extra")), nullptr);
    q->Close();
    q->AddField<TStringField>(QStringLiteral("ausente"));
    // A declared field without a matching column makes Open fail, with the component's name in
    // front of the message. The dataset must then be closed, not left half open.
    EXPECT_EQ(errorOf([&] { q->Open(); }), QStringLiteral("zqTeste: Field 'ausente' not found"));
    EXPECT_FALSE(q->Active());
}

// Runs one table of searches over seven rows chosen so that case, accents, prefixes, numbers and
// NULL each decide some result.
TEST_F(DbTest, LocateByWholeValueAndByCaseInsensitivePrefix) {
    exec(QStringLiteral("CREATE TABLE nomes (id INT PRIMARY KEY, nome VARCHAR(40), n INT)"));
    exec(QStringLiteral("INSERT INTO nomes VALUES (1, 'Ana Maria', 10), (2, 'ana', 20), (3, 'Álvaro', 30), "
                        "(4, 'Bruno', NULL), (5, NULL, 50), (6, 'ÉRICA', 60), (7, 'CONCEICAO', 70)"));
    auto q = query({QStringLiteral("SELECT * FROM nomes ORDER BY id")});
    q->Open();
    // Since id runs from 1 in the query's order, recNo is also the id of the expected row.
    struct Case {
        const char* field;
        QVariant value;
        TLocateOptions options;
        int recNo; // 0: not found
    };
    // The first match in record order wins: the prefix "an" stops at row 1, 'Ana Maria', while the
    // whole value "ANA" without case passes it and finds row 2. Ignoring case alone keeps accents
    // apart, so "alv" misses 'Álvaro'; ignoring accents also ignores case, so "Erica" finds
    // 'ÉRICA'. An empty QVariant finds the NULL in row 5. A partial key on a number compares its
    // text, so "6" finds 60.
    const Case cases[] = {
        {"nome", QStringLiteral("ana"), 0, 2},
        {"nome", QStringLiteral("ANA"), 0, 0},
        {"nome", QStringLiteral("ANA"), loCaseInsensitive, 2},
        {"nome", QStringLiteral("an"), loCaseInsensitive | loPartialKey, 1},
        {"nome", QStringLiteral("An"), loPartialKey, 1},
        {"nome", QStringLiteral("maria"), loCaseInsensitive | loPartialKey, 0}, // only further on
        {"nome", QStringLiteral("álv"), loCaseInsensitive | loPartialKey, 3},
        {"nome", QStringLiteral("éri"), loCaseInsensitive | loPartialKey, 6},
        {"nome", QStringLiteral("BR"), loCaseInsensitive | loPartialKey, 4},
        // Accents aside, both ways, as the server's collation compares.
        {"nome", QStringLiteral("alv"), loCaseInsensitive | loPartialKey, 0},
        {"nome", QStringLiteral("alv"), loAccentInsensitive | loPartialKey, 3},
        {"nome", QStringLiteral("Erica"), loAccentInsensitive, 6},
        {"nome", QStringLiteral("Eric"), loAccentInsensitive, 0},
        {"nome", QStringLiteral("conceição"), loCaseInsensitive | loPartialKey, 0},
        {"nome", QStringLiteral("Conceiçã"), loAccentInsensitive | loPartialKey, 7},
        {"nome", QVariant(), 0, 5},
        {"n", 30, 0, 3},
        {"n", QStringLiteral("6"), loPartialKey, 6},
        {"n", 31, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting in the middle shows two things: rows 1 to 3 are found, so the search does not
        // begin at the current record, and after a miss the cursor is still on 4.
        q->SetRecNo(4);
        const bool found = q->Locate(QString::fromLatin1(c.field), c.value, c.options);
        // For "BR" the expected row is the starting row itself, so only this returned flag tells a
        // match from a miss there.
        EXPECT_EQ(found, c.recNo != 0) << c.field << " " << c.value.toString().toStdString();
        EXPECT_EQ(q->RecNo(), c.recNo ? c.recNo : 4) << c.field << " " << c.value.toString().toStdString();
    }
    // Several fields are separated by semicolons and take their values in the same order; both
    // must match in one record, here 'ana' with 20 in row 2.
    EXPECT_TRUE(q->Locate(QStringLiteral("nome;n"), QVariantList{QStringLiteral("ana"), 20}, 0));
    EXPECT_EQ(q->RecNo(), 2);
}

// Carries one modify, one insert and one delete through a single transaction, looking at the
// committed rows before and after the commit.
TEST_F(DbTest, PostInsertsModifiesDeletesViaUpdateSQLByOldKey) {
    createMachines();
    auto q = machinesOf(1);
    // Reading the list leaves the cursor on S2, so the edit below has to go back to the first
    // record.
    ASSERT_EQ(values(*q, QStringLiteral("serial")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));

    // Changing the serial, part of the key, updates that same row: found by the old pair.
    q->First();
    q->Edit();
    EXPECT_EQ(q->State(), dsEdit);
    q->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("S9"));
    // The old value stays as loaded while the new one is typed. The update needs it to find the
    // row, because the server still knows it as S1.
    EXPECT_EQ(q->FieldByName(QStringLiteral("serial")).OldValue().toString(), QStringLiteral("S1"));
    EXPECT_TRUE(q->Modified());
    q->Post();
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(q->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("S9"));

    q->Append();
    EXPECT_EQ(q->State(), dsInsert);
    // A new record has no row behind it, so there is no old key to look for.
    EXPECT_TRUE(q->FieldByName(QStringLiteral("serial")).OldValue().isNull());
    q->FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(1);
    q->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("S3"));
    q->Post();
    EXPECT_EQ(q->RecordCount(), 3);
    EXPECT_EQ(q->RecNo(), 3);

    // The cursor is on the appended S3, so the delete needs this search first. Without it the new
    // record would go instead of S2.
    q->Locate(QStringLiteral("serial"), QStringLiteral("S2"));
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 2);
    // The three changes are visible to the dataset but not yet outside its transaction.
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/caixa;1/S2/balcão;2/S1/escritório")); // not committed
    conn.Commit();
    // S3 shows "-" because its description was left null.
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S3/-;1/S9/caixa;2/S1/escritório"));
}

// Covers the two ways out of an edit that is not saved: Cancel restores the loaded values, and a
// failed Post leaves everything as typed.
TEST_F(DbTest, CancelDropsTheEditAndAFailedPostKeepsTheRecordInItsState) {
    createMachines();
    auto q = machinesOf(1);
    q->Edit();
    q->FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("outra"));
    q->Cancel();
    EXPECT_EQ(q->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("caixa"));
    // After Cancel the dataset is browsing again, and assigning to a field outside an edit or
    // insert raises an error.
    EXPECT_THROW(q->FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("x")), Exception);

    q->Append();
    q->FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(1);
    q->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("S2")); // duplicate key
    // The duplicate is reported by the key's names and values, "1 / S2", in words a user can act
    // on.
    EXPECT_EQ(errorOf([&] { q->Post(); }), QStringLiteral("idPessoa / Serial \"1 / S2\" já existe."));
    // The state and the typed values survive the failure, so the user can correct the serial and
    // post again.
    EXPECT_EQ(q->State(), dsInsert);
    EXPECT_EQ(q->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("S2"));
    // Cancelling an insert removes the record itself, which brings the count back to the two
    // loaded rows.
    q->Cancel();
    EXPECT_EQ(q->RecordCount(), 2);
}

// An UPDATE that matches no row is not an error to the server, so Post has to notice it from the
// result and raise its own.
TEST_F(DbTest, AModifyThatFindsNoRowIsNotReportedAsSaved) {
    createMachines();
    auto q = machinesOf(2);
    exec(QStringLiteral("DELETE FROM maquinas WHERE idPessoa = 2")); // another user
    q->Edit();
    q->FieldByName(QStringLiteral("descricao")).SetAsString(QStringLiteral("nova"));
    EXPECT_THROW(q->Post(), Exception);
    // Staying in edit keeps the typed text instead of dropping it with the failed save.
    EXPECT_EQ(q->State(), dsEdit);
}

// A record saved in a transaction that was then rolled back shows values the server never kept:
// saving it again is not taken for a change by another user, but a row another user deleted
// meanwhile still refuses it.
TEST_F(DbTest, ARecordSavedInAnUndoneTransactionIsSavedAgainWhileItsRowExists) {
    createMachines();
    auto q = machinesOf(1);
    // ASSERT_TRUE returns from this lambda only, so a failed search skips the edit but the test
    // goes on.
    const auto saveDescription = [&](const QString& serial, const QString& text) {
        ASSERT_TRUE(q->Locate(QStringLiteral("serial"), serial));
        q->Edit();
        q->FieldByName(QStringLiteral("descricao")).SetAsString(text);
        q->Post();
    };
    saveDescription(QStringLiteral("S1"), QStringLiteral("primeira"));
    saveDescription(QStringLiteral("S2"), QStringLiteral("primeira"));
    // The server goes back to the old descriptions while the records in memory keep "primeira".
    // From here on, the values the dataset takes as loaded differ from the stored ones.
    conn.Rollback();
    EXPECT_EQ(q->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("primeira"));
    exec(QStringLiteral("DELETE FROM maquinas WHERE idPessoa = 1 AND serial = 'S2'")); // another user

    // The server holds "caixa" for S1 while the record's old value is "primeira". A search for the
    // row that insisted on the old description would find nothing, yet this save must succeed.
    saveDescription(QStringLiteral("S1"), QStringLiteral("segunda"));
    EXPECT_EQ(q->State(), dsBrowse);
    const QString s2 = errorOf([&] { saveDescription(QStringLiteral("S2"), QStringLiteral("segunda")); });
    EXPECT_TRUE(s2.contains(QStringLiteral("foi alterado ou apagado por outro usuário"))) << s2.toStdString();
    // The lambda's Edit took effect and its Post failed, so the dataset is still editing and needs
    // the Cancel before going on.
    EXPECT_EQ(q->State(), dsEdit);
    q->Cancel();
    conn.Commit();
    EXPECT_EQ(committedMachines(), QStringLiteral("1/S1/segunda;2/S1/escritório"));
}

// The hook runs before anything is written, so it can both complete the record and refuse it by
// throwing.
TEST_F(DbTest, BeforePostFillsTheKeyAndCanStopThePost) {
    createMachines();
    auto q = query({QStringLiteral("SELECT * FROM pessoas ORDER BY idPessoa")});
    q->AddField<TLargeintField>(QStringLiteral("idPessoa"))->SetAutoIncrement(true);
    q->AddField<TStringField>(QStringLiteral("razaoSocial"), 45);
    int calls = 0;
    q->BeforePost = [&](TDataSet& ds) {
        ++calls;
        if (ds.FieldByName(QStringLiteral("razaoSocial")).AsString() == QLatin1String("recusar"))
            throw Exception(QStringLiteral("recusado"));
        // The null check keeps a key that is already filled in, and the state check keeps the hook
        // from giving a key to an existing record.
        if (ds.State() == dsInsert && ds.FieldByName(QStringLiteral("idPessoa")).IsNull())
            ds.FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(40);
    };
    q->Open();
    q->Append();
    q->FieldByName(QStringLiteral("razaoSocial")).SetAsString(QStringLiteral("recusar"));
    EXPECT_THROW(q->Post(), Exception);
    // The refused record is still being inserted, so correcting the name and posting again
    // continues with it; no second Append is needed.
    EXPECT_EQ(q->State(), dsInsert);
    q->FieldByName(QStringLiteral("razaoSocial")).SetAsString(QStringLiteral("Davi"));
    q->Post();
    // One call for the refused post and one for the accepted one: the hook runs once per attempt.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("idPessoa")).AsLargeInt(), 40);

    // Without a key from the hook, the server's generated one is read back.
    q->BeforePost = nullptr;
    q->Append();
    q->FieldByName(QStringLiteral("razaoSocial")).SetAsString(QStringLiteral("Eva"));
    q->Post();
    // Storing 40 explicitly moved the server's counter on, so its next generated key is 41.
    EXPECT_EQ(q->FieldByName(QStringLiteral("idPessoa")).AsLargeInt(), 41);
    conn.Commit();
    // The condition leaves out the three people the fixture created.
    EXPECT_EQ(scalar(QStringLiteral(
                  "SELECT GROUP_CONCAT(razaoSocial ORDER BY idPessoa) FROM pessoas WHERE idPessoa > 3")),
              QStringLiteral("Davi,Eva"));
}

// Without an update object the dataset has to work out the target table and key columns itself,
// here from a join of two tables and a key of two columns.
TEST_F(DbTest, NoUpdateObjectWritesKeysTableAndEditOnEmptyInserts) {
    exec(QStringLiteral("CREATE TABLE configuracoes (grupo VARCHAR(50) NOT NULL, chave VARCHAR(50) NOT NULL, "
                        "valor VARCHAR(500) NOT NULL, PRIMARY KEY (grupo, chave))"));
    exec(QStringLiteral("CREATE TABLE outra (grupo VARCHAR(50) PRIMARY KEY, nota VARCHAR(10))"));
    // This row matches the join, so a stray write to the joined column would have something to
    // change and would show up in the check below.
    exec(QStringLiteral("INSERT INTO outra VALUES ('G', 'n')"));
    auto q = query({QStringLiteral("SELECT c.*, o.nota FROM configuracoes c"),
                    QStringLiteral("LEFT JOIN outra o ON (o.grupo = c.grupo)"),
                    QStringLiteral("WHERE c.grupo= :g")});
    q->ParamByName(QStringLiteral("g")).SetAsString(QStringLiteral("G"));
    q->Open();
    q->Edit(); // no row: a new one
    EXPECT_EQ(q->State(), dsInsert);
    q->FieldByName(QStringLiteral("grupo")).SetAsString(QStringLiteral("G"));
    q->FieldByName(QStringLiteral("chave")).SetAsString(QStringLiteral("K"));
    // A boolean assigned to a text field is stored as a word: the later false arrives in the table
    // as "False".
    q->FieldByName(QStringLiteral("valor")).SetValue(true);
    q->Post();
    // Edit now finds a record and modifies it. Before the first Post the same call on the empty
    // result started an insert.
    q->Edit();
    q->FieldByName(QStringLiteral("valor")).SetValue(false);
    q->FieldByName(QStringLiteral("nota")).SetAsString(QStringLiteral("mudou")); // joined: never written
    q->Post();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT CONCAT(grupo, chave, valor) FROM configuracoes")),
              QStringLiteral("GKFalse"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT nota FROM outra")), QStringLiteral("n"));
    // The delete goes to configuracoes alone, although the record also shows a column of outra.
    q->Delete();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM configuracoes")), QStringLiteral("0"));
}

// The detail is read again when its master moves or refreshes, unless it is in the middle of an
// edit of its own; then the reading waits.
TEST_F(DbTest, TheDetailFollowsItsMasterAndWaitsForItsOwnEdit) {
    createMachines();
    auto master = query({QStringLiteral("SELECT * FROM pessoas ORDER BY idPessoa")});
    TDataSource dsPessoas;
    dsPessoas.SetDataSet(master.get());
    TZUpdateSQL u;
    // Declared after the data source and the update object, so it is destroyed before them and
    // does not outlive the pointers it was given.
    auto detail = machines(u);
    detail->SetMasterSource(&dsPessoas);
    // The master opens first, so the detail has a current person to follow from its own Open:
    // person 1, with S1 and S2.
    master->Open();
    detail->Open();
    EXPECT_EQ(values(*detail, QStringLiteral("serial")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    master->Next();
    EXPECT_EQ(values(*detail, QStringLiteral("descricao")), QStringList{QStringLiteral("escritório")});
    master->Next();
    // Person 3 has no machines. The detail stays open and empty, which is a valid state.
    EXPECT_TRUE(detail->IsEmpty());

    // Re-reading the master re-reads the detail too.
    exec(QStringLiteral("INSERT INTO maquinas VALUES (3, 'S7', NULL)"));
    // The master stays on person 3, so it is the refresh, not a move, that brings the new row into
    // the detail.
    master->Refresh();
    EXPECT_EQ(values(*detail, QStringLiteral("serial")), QStringList{QStringLiteral("S7")});

    // A record being typed in the detail is not lost when the master moves; the detail follows
    // once that record is cancelled.
    detail->Append();
    detail->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("NOVA"));
    master->First();
    EXPECT_EQ(detail->State(), dsInsert);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("NOVA"));
    // Leaving the insert releases the postponed reading, and the detail shows the machines of
    // person 1, where the master already stands.
    detail->Cancel();
    EXPECT_EQ(values(*detail, QStringLiteral("serial")),
              (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
}

// Counts the signals of one short session, so that a missing one and a repeated one both fail the
// test.
TEST_F(DbTest, DataSourceRelaysTheDatasetsChanges) {
    createMachines();
    auto q = query({QStringLiteral("SELECT * FROM pessoas ORDER BY idPessoa")});
    TDataSource ds;
    ds.SetDataSet(q.get());
    // The spies are attached before Open, so the signals sent by opening are counted too.
    QSignalSpy opened(&ds, &TDataSource::opened), state(&ds, &TDataSource::stateChanged),
        record(&ds, &TDataSource::recordChanged), field(&ds, &TDataSource::fieldChanged),
        closed(&ds, &TDataSource::closed);
    q->Open();
    // The field is looked up after Open because fields made from the result do not exist before
    // it.
    TField* razao = q->FindField(QStringLiteral("razaoSocial"));
    q->Next();
    q->Edit();
    q->FieldByName(QStringLiteral("razaoSocial")).SetAsString(QStringLiteral("B"));
    q->Cancel();
    q->Close();
    EXPECT_EQ(opened.count(), 1);
    // Next accounts for the single signal: neither opening nor cancelling counts as a change of
    // record here.
    EXPECT_EQ(record.count(), 1);
    // The assignment is reported, but the old value that Cancel puts back is not reported as a
    // field change.
    EXPECT_EQ(field.count(), 1);
    EXPECT_EQ(field.at(0).at(0).value<TField*>(), razao);
    EXPECT_EQ(state.count(), 4); // open, edit, cancel, close
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(ds.State(), dsInactive);
}

// Shows how Refresh finds its place again, first when the row moved and then when it is gone.
TEST_F(DbTest, RefreshKeepsTheCurrentRecordWhereItStillExists) {
    createMachines();
    auto q = query({QStringLiteral("SELECT * FROM pessoas ORDER BY razaoSocial")});
    q->Open();
    q->Locate(QStringLiteral("razaoSocial"), QStringLiteral("Bruno"));
    exec(QStringLiteral("INSERT INTO pessoas (razaoSocial) VALUES ('Aaron'), ('Abel')"));
    exec(QStringLiteral("UPDATE pessoas SET razaoSocial = 'Bruno S.' WHERE idPessoa = 2"));
    // The order is now Aaron, Abel, Ana, Bruno S., Carla. The row went from place 2 to 4 and its
    // name changed, so neither of these could have led back to it.
    q->Refresh();
    EXPECT_EQ(q->RecordCount(), 5);
    EXPECT_EQ(q->FieldByName(QStringLiteral("razaoSocial")).AsString(), QStringLiteral("Bruno S."));
    EXPECT_EQ(q->RecNo(), 4);
    exec(QStringLiteral("DELETE FROM pessoas WHERE idPessoa = 2"));
    q->Refresh();
    EXPECT_EQ(q->RecNo(), 4); // gone: the same place
    // With Bruno S. gone, Carla moves up into place 4, and the cursor stays at that number.
    EXPECT_EQ(q->FieldByName(QStringLiteral("razaoSocial")).AsString(), QStringLiteral("Carla"));
}

// Sorting reorders the records in memory without running the query again. A bookmark names a row,
// not a position, so it holds through the sorts and a reopening.
TEST_F(DbTest, InMemorySortBothWaysKeepsRecordBookmarksSurviveReopen) {
    exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, nome VARCHAR(10), n INT)"));
    exec(QStringLiteral(
        "INSERT INTO t VALUES (1, 'bia', 10), (2, 'Ana', 9), (3, NULL, 100), (4, 'carlos', NULL)"));
    auto q = query<TZReadOnlyQuery>({QStringLiteral("SELECT * FROM t ORDER BY id")});
    q->Open();
    q->SetRecNo(2); // Ana
    const TBookmark ana = q->GetBookmark();
    // The field name is accepted with quotes around it, as well as bare as further down.
    q->SetSortedFields(QStringLiteral("'nome'"));
    q->SetSortType(stAscending);
    // NULL counts as the lowest value: row 3 comes first going up and last going down.
    EXPECT_EQ(values(*q, QStringLiteral("id")), (QStringList{QStringLiteral("3"), QStringLiteral("2"),
                                                             QStringLiteral("1"), QStringLiteral("4")}));
    q->SetSortType(stDescending);
    EXPECT_EQ(values(*q, QStringLiteral("id")), (QStringList{QStringLiteral("4"), QStringLiteral("1"),
                                                             QStringLiteral("2"), QStringLiteral("3")}));
    // The values are compared as numbers, giving NULL, 9, 10, 100. Compared as text, 9 would come
    // after 100.
    q->SetSortedFields(QStringLiteral("n"));
    q->SetSortType(stAscending);
    EXPECT_EQ(values(*q, QStringLiteral("id")), (QStringList{QStringLiteral("4"), QStringLiteral("2"),
                                                             QStringLiteral("1"), QStringLiteral("3")}));
    q->Last();
    q->SetSortType(stDescending); // the current record stays current
    EXPECT_EQ(q->FieldByName(QStringLiteral("id")).AsInteger(), 3);
    // Row 3, with the largest n, goes from the last place to the first, and the cursor goes with
    // it.
    EXPECT_EQ(q->RecNo(), 1);

    q->GotoBookmark(ana);
    EXPECT_EQ(q->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Ana"));
    q->SetSortType(stIgnored); // the server's order again
    EXPECT_EQ(values(*q, QStringLiteral("id")), (QStringList{QStringLiteral("1"), QStringLiteral("2"),
                                                             QStringLiteral("3"), QStringLiteral("4")}));
    // The field to sort by is still n: ignoring the sort did not clear it.
    q->SetSortType(stDescending);
    q->GotoBookmark(ana);
    q->Close();
    q->Open(); // the sort applies after every open, and the bookmark still names the row
    // A reopened dataset starts at its first record in sorted order, row 3, and not at Ana, where
    // it was closed.
    EXPECT_EQ(q->FieldByName(QStringLiteral("id")).AsInteger(), 3);
    q->GotoBookmark(ana);
    EXPECT_EQ(q->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("Ana"));
    // BookmarkValid answers for a row that does not exist without raising; GotoBookmark raises.
    EXPECT_FALSE(q->BookmarkValid(TBookmark{99}));
    EXPECT_THROW(q->GotoBookmark(TBookmark{99}), Exception);
}

// An edit of the SQL text makes the open result stale, so it closes the query and works out the
// parameters again, keeping the values of those that remain.
TEST_F(DbTest, ChangingTheTextClosesTheQueryAndParametersKeepTheirValues) {
    createMachines();
    auto q = query({QStringLiteral("SELECT * FROM pessoas"), QStringLiteral("WHERE idPessoa = :id")});
    q->ParamByName(QStringLiteral("id")).SetAsInteger(3);
    q->Open();
    EXPECT_EQ(q->FieldByName(QStringLiteral("razaoSocial")).AsString(), QStringLiteral("Carla"));
    // Line indexes start at 0, so 2 adds a third line after the WHERE.
    q->SQL().Insert(2, QStringLiteral("  AND razaoSocial <> :nome"));
    EXPECT_FALSE(q->Active());
    q->ParamByName(QStringLiteral("nome")).SetAsString(QStringLiteral("x"));
    q->Open();
    // The id was not set again: one row comes back because the parameter still holds 3.
    EXPECT_EQ(q->RecordCount(), 1);
    q->SQL().Delete(2);
    EXPECT_FALSE(q->Active());
    // Removing the line that used the parameter removed the parameter too.
    EXPECT_THROW(q->ParamByName(QStringLiteral("nome")), Exception);
    q->SQL().SetStrings(1, QStringLiteral("WHERE idPessoa = :id OR idPessoa = :outro"));
    q->Open(); // an unset parameter is NULL
    // Comparing with NULL is not true for any row, so the unset half of the OR adds nothing and
    // only person 3 is returned.
    EXPECT_EQ(q->RecordCount(), 1);
}

TEST_F(DbTest, ExecSQLRunsCommandsWithBoundParameters) {
    createMachines();
    auto q = query({QStringLiteral("UPDATE pessoas SET razaoSocial = :nome WHERE idPessoa >= :de")});
    // The quote and the closing backslash would both break an SQL literal if the text were pasted
    // in as it is. It has to come back unchanged.
    q->ParamByName(QStringLiteral("nome")).SetAsString(QStringLiteral("O'Neil \\"));
    q->ParamByName(QStringLiteral("de")).SetAsInteger(2);
    // ExecSQL returns the number of rows affected, here persons 2 and 3.
    EXPECT_EQ(q->ExecSQL(), 2);
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT razaoSocial FROM pessoas WHERE idPessoa = 3")),
              QStringLiteral("O'Neil \\"));
    EXPECT_THROW(conn.ExecuteDirect(QStringLiteral("SELECT * FROM nada")), Exception);
}

// The columns have defaults so that the two outcomes can be told apart: a column left out of the
// INSERT would take its default, one written as NULL does not. Writing NULL keeps the server in
// step with the empty field on screen.
TEST_F(DbTest, GeneratedInsertWritesEmptyFieldAsNullNotDefault) {
    exec(QStringLiteral("CREATE TABLE padroes (id BIGINT AUTO_INCREMENT PRIMARY KEY, texto VARCHAR(10) "
                        "DEFAULT 'padrao', n INT DEFAULT 7, d DATE DEFAULT '2000-01-01')"));
    auto q = query({QStringLiteral("SELECT * FROM padroes")}); // no update object: generated statements
    q->Open();
    struct Case {
        // A null pointer leaves the field untouched, while "" assigns an empty string. The first
        // and last cases differ only in this, and must be stored differently.
        const char* texto; // nullptr: left empty
        QVariant n;
        const char* stored;
    } const cases[] = {
        {nullptr, QVariant(), "<null>|<null>|<null>"},
        {"x", 3, "x|3|<null>"},
        {"", QVariant(), "|<null>|<null>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        q->Append();
        if (c.texto)
            q->FieldByName(QStringLiteral("texto")).SetAsString(QString::fromUtf8(c.texto));
        // An empty QVariant assigns null to the field.
        q->FieldByName(QStringLiteral("n")).SetValue(c.n);
        q->Post();
        const qint64 id = q->FieldByName(QStringLiteral("id")).AsLargeInt();
        EXPECT_GT(id, 0) << "a null key still takes the server's next value";
        conn.Commit();
        // CONCAT_WS skips NULL arguments, so without IFNULL a null column would vanish from the
        // text instead of showing.
        EXPECT_EQ(scalar(QStringLiteral("SELECT CONCAT_WS('|', IFNULL(texto, '<null>'), IFNULL(n, '<null>'), "
                                        "IFNULL(d, '<null>')) FROM padroes WHERE id = %1")
                             .arg(id)),
                  QString::fromUtf8(c.stored));
        // What the dataset shows is what the server holds.
        EXPECT_EQ(q->FieldByName(QStringLiteral("d")).IsNull(), true);
        EXPECT_EQ(q->FieldByName(QStringLiteral("texto")).IsNull(), c.texto == nullptr);
    }
}

// UpdateRecord has the data source ask for pending input, so text still sitting in a control
// reaches the field without a Post.
TEST_F(DbTest, UpdateRecordAsksTheControlsForTheirTypedTextWhileEditing) {
    createMachines();
    auto q = machinesOf(1);
    TDataSource ds;
    ds.SetDataSet(q.get());
    QString typed = QStringLiteral("digitado"); // a control's text not yet in its field
    // Stands in for a bound control, which answers the signal by writing its text into the field.
    QObject::connect(&ds, &TDataSource::updateData,
                     [&] { q->FieldByName(QStringLiteral("descricao")).SetAsString(typed); });
    QSignalSpy asked(&ds, &TDataSource::updateData);

    EXPECT_NE(errorOf([&] { q->UpdateRecord(); }), QStringLiteral("(no error)")) << "browse state";
    // The check of the state comes before the signal: outside an edit the controls are not asked,
    // and so cannot write into a record that is only being browsed.
    EXPECT_EQ(asked.count(), 0);
    q->Edit();
    q->UpdateRecord();
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(q->FieldByName(QStringLiteral("descricao")).AsString(), typed);
    EXPECT_EQ(q->State(), dsEdit) << "nothing is posted";
    q->Cancel();
    // Text brought in this way is part of the edit and is dropped with it.
    EXPECT_EQ(q->FieldByName(QStringLiteral("descricao")).AsString(), QStringLiteral("caixa"));
}

// A row another program deleted first: the delete here matches nothing, says so, and the record
// stays where it was.
TEST_F(DbTest, ADeleteThatMatchesNoRowFailsAndKeepsTheRecord) {
    createMachines();
    auto q = machinesOf(1);
    ASSERT_EQ(q->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("S1"));
    exec(QStringLiteral("DELETE FROM maquinas WHERE idPessoa = 1 AND serial = 'S1'"));
    EXPECT_EQ(errorOf([&] { q->Delete(); }),
              QStringLiteral("zqTeste: O registro não foi encontrado no banco de dados: foi alterado ou "
                             "apagado por outro usuário."));
    // The record leaves the list only once the server has deleted its row, so the failure leaves
    // both records and the cursor on S1.
    EXPECT_EQ(q->RecordCount(), 2);
    EXPECT_EQ(q->FieldByName(QStringLiteral("serial")).AsString(), QStringLiteral("S1"));
    q->Next();
    // The failed delete does not block the next one.
    q->Delete(); // S2 is there: deleted
    EXPECT_EQ(q->RecordCount(), 1);
}
