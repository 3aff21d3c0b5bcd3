#include "platform/db/Params.h"

#include "platform/db/SQLStrings.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

// Where a colon starts a parameter decides whether a value can ever land inside a quoted text
// or a comment; the statement is rebuilt from the pieces, so each case checks both.
TEST(ParsedSQL, FindsParametersOnlyOutsideQuotesAndComments) {
    struct Case {
        const char* sql;
        QStringList names;
        const char* rebuilt; // pieces joined with "?" for each parameter
    };
    const Case cases[] = {
        {"WHERE idPessoa= :idPessoa", {"idPessoa"}, "WHERE idPessoa= ?"},
        {"a = :x AND b = :y_2 OR c = :x", {"x", "y_2", "x"}, "a = ? AND b = ? OR c = ?"},
        {"SELECT ':no', \":no\", `:no` FROM t WHERE a=:yes",
         {"yes"},
         "SELECT ':no', \":no\", `:no` FROM t WHERE a=?"},
        {"SELECT 'it\\'s :no' , 'x'':no' WHERE a=:yes", {"yes"}, "SELECT 'it\\'s :no' , 'x'':no' WHERE a=?"},
        {"SELECT 1 -- :no\nWHERE a=:yes # :no", {"yes"}, "SELECT 1 -- :no\nWHERE a=? # :no"},
        {"SELECT 1 /* :no */ FROM t /*ORDER BY :no*/", {}, "SELECT 1 /* :no */ FROM t /*ORDER BY :no*/"},
        {"SELECT @v:=1, '10:30', a::b", {}, "SELECT @v:=1, '10:30', a:b"},
        {"SELECT 1--:yes", {"yes"}, "SELECT 1--?"},
        // Only an ASCII blank or control character after "--" starts a comment for the server;
        // after a no-break space the parameter is still there and must be bound.
        {"SELECT 1 --\u00a0:yes", {"yes"}, "SELECT 1 --\u00a0?"},
        {"SELECT 1 --\t:no\nWHERE a=:yes", {"yes"}, "SELECT 1 --\t:no\nWHERE a=?"},
        {"WHERE x = 'unterminated :no", {}, "WHERE x = 'unterminated :no"},
    };
    for (const Case& c : cases) {
        const TParsedSQL p = TParsedSQL::Parse(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.names, c.names) << c.sql;
        EXPECT_EQ(p.texts.join(QLatin1Char('?')), QString::fromUtf8(c.rebuilt)) << c.sql;
    }
}

TEST(Params, RebuildKeepsValuesOfNamesThatRemainAndLooksUpWithoutCase) {
    TParams params;
    params.Rebuild({QStringLiteral("schema"), QStringLiteral("id")});
    params.ParamByName(QStringLiteral("SCHEMA")).SetAsString(QStringLiteral("loja"));
    params.ParamByName(QStringLiteral("id")).SetAsLargeInt(7);
    params.Rebuild({QStringLiteral("Schema"), QStringLiteral("outro")});
    EXPECT_EQ(params.Count(), 2);
    EXPECT_EQ(params.ParamByName(QStringLiteral("schema")).AsString(), QStringLiteral("loja"));
    EXPECT_TRUE(params.ParamByName(QStringLiteral("outro")).IsNull());
    EXPECT_EQ(params.FindParam(QStringLiteral("id")), nullptr);
    EXPECT_THROW(params.ParamByName(QStringLiteral("id")), Exception);
}

TEST(SQLStrings, EveryChangeIsReportedAndBadIndexesThrow) {
    TSQLStrings s;
    int changes = 0;
    s.OnChange = [&] { ++changes; };
    s = QStringList{QStringLiteral("SELECT *"), QStringLiteral("FROM t")};
    s.Insert(2, QStringLiteral("ORDER BY a"));
    s.Delete(0);
    s.SetStrings(0, QStringLiteral("FROM u"));
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(s.Text(), QStringLiteral("FROM u\nORDER BY a"));
    EXPECT_THROW(s[2], Exception);
    EXPECT_THROW(s.Insert(5, QString()), Exception);
    s.SetText(QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(s.Lines(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}
