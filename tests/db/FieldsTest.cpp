/*
 * Checks how values given to dataset fields are converted, limited, stored and read back through a
 * live server. ValuesTest opens an editable query with typed fields over a small table; its tests
 * change records through the program connection, then compare the field's own value with what the
 * raw connection reads. That second connection makes the order Post, Commit, scalar necessary:
 * before the commit it would still see the old row. The range test builds its own table on the
 * plain fixture and looks at refusals made at assignment, before any Post.
 */
#include "DbFixture.h"
#include "util/UErro.h"

#include <functional>

namespace {

// Repeats a whole string, so s may hold more than one UTF-16 unit; n of zero or less gives an
// empty string.
QString repeated(const QString& s, int n) {
    QString out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

class ValuesTest : public DbTest {
protected:
    void SetUp() override {
        // The base goes first: it configures conn, which the query below is attached to and opens
        // through.
        DbTest::SetUp();
        exec(QStringLiteral(
            "CREATE TABLE v (id INT PRIMARY KEY, curto VARCHAR(5), texto TEXT, dt DATE, n BIGINT) "
            "DEFAULT CHARSET=utf8mb4"));
        // dt and n are left out and so start as NULL in both rows.
        exec(
            QStringLiteral("INSERT INTO v (id, curto, texto) VALUES (1, 'a', 'vizinho'), (2, 'b', 'outro')"));
        q = query({QStringLiteral("SELECT * FROM v ORDER BY id")});
        q->AddField<TLargeintField>(QStringLiteral("id"));
        q->AddField<TStringField>(QStringLiteral("curto"), 5);
        q->AddField<TMemoField>(QStringLiteral("texto"));
        q->AddField<TDateField>(QStringLiteral("dt"));
        q->AddField<TLargeintField>(QStringLiteral("n"));
        u.InsertSQL() = QStringList{QStringLiteral("INSERT INTO v (id, curto, texto, dt, n)"),
                                    QStringLiteral("VALUES (:id, :curto, :texto, :dt, :n)")};
        // The row is found by the key it had before the edit. id is not in the SET list, so an
        // edit cannot move a record to another key.
        u.ModifySQL() = QStringList{QStringLiteral("UPDATE v SET curto = :curto, texto = :texto, dt = :dt,"),
                                    QStringLiteral("  n = :n WHERE id = :OLD_id")};
        q->SetUpdateObject(&u);
        q->Open();
    }
    TField& f(const char* name) { return q->FieldByName(QString::fromLatin1(name)); }
    // Joins curto and texto of each row in id order. CONCAT gives NULL when either is NULL and
    // GROUP_CONCAT skips it, so a row without curto adds nothing.
    QString others() {
        return scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(curto, texto) ORDER BY id) FROM v"));
    }

    // Declared before q because q is given its address: members are destroyed in reverse order, so
    // the query goes while its update object, and the base's connection, still exist.
    TZUpdateSQL u;
    std::unique_ptr<TZQuery> q;
};

// Every value goes through the connection's quoting: whatever the text holds, it is stored as
// typed and read back the same, or the server refuses it; no other row ever changes.
TEST_F(ValuesTest, HostileTextsKeptExactOrRefusedOtherRowsUntouched) {
    // The zero character sits inside the text, so a step that took it for a C string's end would
    // keep only "a".
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // TEXT holds 65,535 bytes, not characters: 10,000 "ç" take 20,000 bytes in UTF-8 and fit,
    // 70,000 "x" do not.
    const struct Case {
        const char* name;
        QString text;
        bool refused;
    } cases[] = {
        {"quotes", QStringLiteral("O'Brien \"x\" `y`"), false},
        {"backslash at the end", QStringLiteral("C:\\pasta\\"), false},
        {"LIKE wildcards", QStringLiteral("100% _a_"), false},
        {"NUL", nul, false},
        {"statement", QStringLiteral("'); DELETE FROM v; --"), false},
        {"4-byte characters", QStringLiteral("😀 𝄞 ção"), false},
        {"10,000 characters", repeated(QStringLiteral("ç"), 10000), false},
        {"control characters", QStringLiteral("\r\n\t\x1a"), false},
        {"too long for TEXT", repeated(QStringLiteral("x"), 70000), true},
    };
    // Incremented before use, so the first appended row is 11, clear of the fixture's rows 1 and
    // 2.
    int id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        q->Append();
        f("id").SetAsInteger(++id);
        f("texto").SetAsString(c.text);
        if (c.refused) {
            EXPECT_TRUE(errorOf([&] {
                            q->Post();
                        }).contains(QStringLiteral("é maior do que o banco de dados aceita")));
            // Drops the record whose Post failed, so that it is not left pending in the dataset.
            q->Cancel();
            continue;
        }
        q->Post();
        conn.Commit();
        EXPECT_EQ(scalar(QStringLiteral("SELECT texto FROM v WHERE id = %1").arg(id)), c.text);
        // Compared twice: first as the dataset holds it after Post, then, past the Refresh, as the
        // server returns it. The id check shows that Refresh stayed on the same record.
        EXPECT_EQ(f("texto").AsString(), c.text);
        q->Refresh();
        EXPECT_EQ(f("texto").AsString(), c.text);
        EXPECT_EQ(q->FieldByName(QStringLiteral("id")).AsInteger(), id);
        // The same text bound as a parameter finds exactly that row.
        auto find = query<TZReadOnlyQuery>({QStringLiteral("SELECT id FROM v WHERE texto = :t")});
        find->ParamByName(QStringLiteral("t")).SetAsString(c.text);
        find->Open();
        EXPECT_EQ(find->RecordCount(), 1);
        // New ids sort after 1 and 2, so the start of the list stays "avizinho,boutr" whatever is
        // appended.
        EXPECT_EQ(others().left(14), QStringLiteral("avizinho,boutr"));
    }
    // The two initial rows plus the eight accepted texts; the refused one leaves no row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM v")), QStringLiteral("10"));
}

TEST_F(ValuesTest, StringFieldsCutToTheirSizeInCharacters) {
    // The size counts characters, not UTF-16 units: each emoji takes two units, so six are 12
    // units and the cut to five keeps 10. Cutting at five units would split the third emoji in
    // half.
    const struct Case {
        QString typed;
        QString stored;
    } cases[] = {
        {QStringLiteral("abcdefgh"), QStringLiteral("abcde")},
        {QStringLiteral("ção!ção"), QStringLiteral("ção!ç")},
        {QStringLiteral("😀😀😀😀😀😀"), QStringLiteral("😀😀😀😀😀")},
        {QStringLiteral("ab"), QStringLiteral("ab")},
    };
    q->First();
    for (const Case& c : cases) {
        q->Edit();
        f("curto").SetAsString(c.typed);
        // Read before Post, which shows that the cut happens on assignment and not on the way to
        // the server.
        EXPECT_EQ(f("curto").AsString(), c.stored);
        q->Post(); // the server, strict, would refuse a longer text
        conn.Commit();
        EXPECT_EQ(scalar(QStringLiteral("SELECT curto FROM v WHERE id = 1")), c.stored);
    }
}

TEST_F(ValuesTest, DatesAreShownAndTypedInTheBrazilianForm) {
    q->First();
    q->Edit();
    f("dt").SetText(QStringLiteral("31/12/2024"));
    EXPECT_EQ(f("dt").AsDate(), QDate(2024, 12, 31));
    EXPECT_EQ(f("dt").Text(), QStringLiteral("31/12/2024"));
    // February has no day 31, the second has no month 31 and the third is no date; after each
    // refusal the field still shows the date accepted before.
    for (const char* bad : {"31/02/2024", "12/31/2024", "ontem"}) {
        EXPECT_THROW(f("dt").SetText(QString::fromLatin1(bad)), Exception) << bad;
        EXPECT_EQ(f("dt").Text(), QStringLiteral("31/12/2024")) << bad;
    }
    q->Post();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT dt FROM v WHERE id = 1")), QStringLiteral("2024-12-31"));
    // A new edit starts from the posted record, so OldValue below is 2024-12-31 and not the NULL
    // assigned in between.
    q->Edit();
    f("dt").SetText(QStringLiteral("__/__/____")); // an empty masked date
    EXPECT_TRUE(f("dt").IsNull());
    f("dt").SetAsDate(QDate(2000, 2, 29));
    EXPECT_EQ(f("dt").OldValue().toDate(), QDate(2024, 12, 31));
    q->Post();
    // This last Post is not committed, so the value is checked in the dataset and not through the
    // raw connection.
    EXPECT_EQ(f("dt").Value().toDate(), QDate(2000, 2, 29));
}

TEST_F(ValuesTest, NumbersConvertFromTextAndRefuseWhatIsNotANumber) {
    q->First();
    q->Edit();
    // 2^53 + 1, the first positive integer a double cannot hold: a conversion through double would
    // give 9007199254740992. The spaces around it are ignored.
    f("n").SetText(QStringLiteral(" 9007199254740993 "));
    EXPECT_EQ(f("n").AsLargeInt(), 9007199254740993LL);
    EXPECT_THROW(f("n").SetText(QStringLiteral("12a")), Exception);
    EXPECT_EQ(f("n").AsLargeInt(), 9007199254740993LL);
    // Empty text means no value: it clears the field to NULL instead of being refused or read as
    // zero.
    f("n").SetText(QString());
    EXPECT_TRUE(f("n").IsNull());
    // A fractional value is rounded to the nearest integer; truncation would give 7.
    f("n").SetValue(QVariant(7.6));
    EXPECT_EQ(f("n").AsInteger(), 8);
    q->Post();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT n FROM v WHERE id = 1")), QStringLiteral("8"));
}

// A value a field cannot hold is refused when it is assigned, naming the field, and the record
// keeps what it had: never another number in its place (a 32-bit field once stored 99999999999
// as 1215752191 and showed the typed value).
TEST_F(DbTest, ValuesBeyondAFieldsRangeAreRefusedNamingTheField) {
    exec(QStringLiteral("CREATE TABLE faixa (id INT PRIMARY KEY, i INT, g BIGINT, f DOUBLE, d DATE)"));
    exec(QStringLiteral("INSERT INTO faixa VALUES (1, 7, 7, 7, '2024-01-31')"));
    auto q = query({QStringLiteral("SELECT * FROM faixa")});
    q->AddField<TIntegerField>(QStringLiteral("id"));
    // The only field here with a label: its refusals say "Validade", while those of the others
    // fall back on the field's name.
    q->AddField<TIntegerField>(QStringLiteral("i"))->SetDisplayLabel(QStringLiteral("Validade"));
    q->AddField<TLargeintField>(QStringLiteral("g"));
    q->AddField<TFloatField>(QStringLiteral("f"));
    q->AddField<TDateField>(QStringLiteral("d"));
    q->Open();
    q->Edit();
    const QString i32 = QStringLiteral("(de -2147483648 a 2147483647).");
    const QString i64 = QStringLiteral("(de -9223372036854775808 a 9223372036854775807).");
    // Each value lies outside its field's range, some by just one: -2147483649 for 32 bits,
    // -9223372036854775809 for 64. The unsigned case is 2^64 - 1, which would turn into -1 if its
    // bits were taken as signed. Typed text is quoted in the message as typed ("1e400"), while a
    // double is formatted, as 3000000000 or 1e+19.
    const struct Case {
        const char* name;
        const char* field;
        std::function<void(TField&)> assign;
        QString message;
    } cases[] = {
        {"32-bit field, typed", "i", [](TField& f) { f.SetText(QStringLiteral("99999999999")); },
         "O valor 99999999999 está fora da faixa do campo Validade " + i32},
        {"32-bit field, 64-bit value", "i", [](TField& f) { f.SetAsLargeInt(-2147483649LL); },
         "O valor -2147483649 está fora da faixa do campo Validade " + i32},
        {"32-bit field, double", "i", [](TField& f) { f.SetAsFloat(3e9); },
         "O valor 3000000000 está fora da faixa do campo Validade " + i32},
        {"64-bit field, typed", "g", [](TField& f) { f.SetText(QStringLiteral("-9223372036854775809")); },
         "O valor -9223372036854775809 está fora da faixa do campo g " + i64},
        {"64-bit field, unsigned", "g",
         [](TField& f) { f.SetValue(QVariant::fromValue<qulonglong>(18446744073709551615ULL)); },
         "O valor 18446744073709551615 está fora da faixa do campo g " + i64},
        {"64-bit field, double", "g", [](TField& f) { f.SetAsFloat(1e19); },
         "O valor 1e+19 está fora da faixa do campo g " + i64},
        {"float, typed", "f", [](TField& f) { f.SetText(QStringLiteral("1e400")); },
         "O valor 1e400 está fora da faixa do campo f (de -1.7976931348623157e308 a "
         "1.7976931348623157e308)."},
        {"date after year 9999", "d", [](TField& f) { f.SetAsDate(QDate(10000, 1, 1)); },
         "O valor 01/01/10000 está fora da faixa do campo d (de 01/01/0001 a 31/12/9999)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TField& f = q->FieldByName(QString::fromLatin1(c.field));
        // All cases share one open edit, so the text is taken anew for each and must be the same
        // after the refusal.
        const QString before = f.Text();
        EXPECT_EQ(errorOf([&] { c.assign(f); }), c.message);
        EXPECT_EQ(f.Text(), before);
    }
    // The edges themselves are values of the field.
    q->FieldByName(QStringLiteral("i")).SetText(QStringLiteral("-2147483648"));
    q->FieldByName(QStringLiteral("g")).SetText(QStringLiteral("9223372036854775807"));
    q->FieldByName(QStringLiteral("d")).SetAsDate(QDate(9999, 12, 31));
    q->Post();
    conn.Commit();
    // f was only ever given the refused 1e400, so its original 7 shows that a refusal leaves
    // nothing behind for Post to write.
    EXPECT_EQ(testsupport::rows(db.raw(), QStringLiteral("SELECT i, g, f, d FROM faixa")),
              QStringList{QStringLiteral("-2147483648|9223372036854775807|7|9999-12-31")});
}
