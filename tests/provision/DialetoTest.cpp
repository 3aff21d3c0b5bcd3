// The column, key and phase texts the dialect writes, and the failure chains of its helpers.
#include "Provisionamento.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

// Builds a dialect on the test server. The constructor connects, so even the tests that only
// compare text need a server they can reach. The observer, when given, receives the text of the
// statements sent.
std::unique_ptr<TMysql> Dialeto(TMysql::TObservador obs = {}) {
    const ServerSettings s = serverSettings();
    return std::make_unique<TMysql>(s.host, s.user, s.password, static_cast<quint16>(s.port), std::move(obs));
}

// One column definition and the exact text expected for it. The initialisers of campo run in the
// order of AddCampo's arguments: name, type, size, decimals, default, unsigned, null mode, primary
// key, comment.
struct CasoCampo {
    TCampo campo;
    const char* sql;
};

TEST(SqlDialect, GetSqlCampoWritesEveryTypeAndMode) {
    using namespace TipoCampo;
    using namespace ModoNulo;
    // Size is printed for VARCHAR and DECIMAL only: INT with size 1 stays INT, and Int4 brings its
    // own (4). The key flag leaves no trace here, because the key gets a line of its own. The
    // TIMESTAMP case gets CURRENT_TIMESTAMP, not the default it was given. In defaults and
    // comments a quote gains a backslash and a backslash is doubled. The closing comma lets
    // another column or the PRIMARY KEY line follow.
    const CasoCampo casos[] = {
        {{"a", Int, 1, 0, "", true, AutoIncremento, true, ""}, "`a` INT UNSIGNED NOT NULL AUTO_INCREMENT,"},
        {{"a", Varchar, 7, 0, "", false, NaoNulo, true, ""}, "`a` VARCHAR(7) NOT NULL,"},
        {{"a", BigInt, 1, 0, "", false, Nulo, false, ""}, "`a` BIGINT,"},
        {{"a", Float, 1, 0, "", false, Nulo, false, ""}, "`a` FLOAT,"},
        {{"a", Decimal, 0, 0, "", false, NaoNulo, false, ""}, "`a` DECIMAL(0, 0) NOT NULL,"},
        {{"a", Decimal, 10, -2, "", false, Nulo, false, ""}, "`a` DECIMAL(10, -2),"},
        {{"a", Boolean, 1, 0, "", false, Nulo, false, ""}, "`a` BOOLEAN,"},
        {{"a", Date, 0, 0, "", false, NaoNulo, false, ""}, "`a` DATE NOT NULL,"},
        {{"a", Time, 1, 0, "", false, Nulo, false, ""}, "`a` TIME,"},
        {{"a", Text, 1, 0, "", false, Nulo, false, ""}, "`a` TEXT,"},
        {{"a", MediumText, 1, 0, "", false, Nulo, false, ""}, "`a` MEDIUMTEXT,"},
        {{"a", Int4, 1, 0, "", true, Nulo, false, ""}, "`a` INT(4) UNSIGNED,"},
        {{"a", DateTime, 1, 0, "", false, Nulo, false, ""}, "`a` DATETIME,"},
        {{"a", Timestamp, 1, 0, "2020-01-01", false, NaoNulo, false, ""},
         "`a` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"},
        {{"a", LongBlob, 1, 0, "", false, Nulo, false, ""}, "`a` LONGBLOB,"},
        {{"atualizar", Varchar, 1, 0, "N", false, NaoNulo, false, "S: Sim; N: Não"},
         "`atualizar` VARCHAR(1) NOT NULL DEFAULT 'N' COMMENT 'S: Sim; N: Não',"},
        {{"a", Varchar, 5, 0, "d'Oeste", false, Nulo, false, "it's \\"},
         "`a` VARCHAR(5) DEFAULT 'd\\'Oeste' COMMENT 'it\\'s \\\\',"},
    };
    auto d = Dialeto();
    // The expected texts hold letters outside ASCII, as in "Não", so they are decoded as UTF-8
    // before the comparison.
    for (const CasoCampo& c : casos)
        EXPECT_EQ(d->GetSqlCampo(c.campo), QString::fromUtf8(c.sql));
}

// The key line is built from the columns whose key flag is set, in the order they were added:
// descricao, without the flag, is skipped although it stands between the two key columns. No comma
// ends the line, since it closes the column list.
TEST(SqlDialect, PrimaryKeyOfOneOrSeveralColumns) {
    TTabela t;
    t.AddCampo("idPessoa", TipoCampo::Int, 1, 0, "", true, ModoNulo::NaoNulo, true, "");
    t.AddCampo("descricao", TipoCampo::Varchar, 255, 0, "", false, ModoNulo::Nulo, false, "");
    auto d = Dialeto();
    EXPECT_EQ(d->GetSqlChavePrimaria(t), "PRIMARY KEY (`idPessoa`)");
    t.AddCampo("serial", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::NaoNulo, true, "");
    EXPECT_EQ(d->GetSqlChavePrimaria(t), "PRIMARY KEY (`idPessoa`, `serial`)");
}

// A literal with quotes and backslashes reaches the server's catalogue unchanged.
TEST(SqlDialect, TextsWithQuotesReachTheServerIntact) {
    ScratchDatabase db(QStringLiteral("aspas"));
    const QString comentario = QStringLiteral("d'Oeste \\ \"x\" ; -- fim");
    TTabela t;
    t.Nome = "t";
    t.AddCampo("id", TipoCampo::Int, 1, 0, "", true, ModoNulo::NaoNulo, true, "");
    t.AddCampo("c", TipoCampo::Varchar, 20, 0, "a'b\\c", false, ModoNulo::Nulo, false, comentario);
    auto d = Dialeto();
    // CriarDB must come first: CriarTabela receives only the table, so the database it writes to
    // is the one named here.
    d->CriarDB(db.name());
    d->AtualizarCampos();
    d->CriarTabela(t);
    // MariaDB's catalogue gives a default as an SQL literal, so a'b\c comes back in quotes with
    // its quote and backslash doubled, while the comment comes back raw. Both values arrive in one
    // string, joined by a bar.
    EXPECT_EQ(
        rows(db.raw(), QStringLiteral("SELECT COLUMN_DEFAULT, COLUMN_COMMENT FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA = '%1' AND COLUMN_NAME = 'c'")
                           .arg(db.name())),
        QStringList{QStringLiteral("'a''b\\\\c'|") + comentario});
}

TEST(SqlDialect, AFieldsFailureCarriesTheChainOfLabels) {
    TTabela t;
    t.Nome = "t";
    // AddCampo takes the unknown type 14 without complaint; the error arises only when the column
    // text is written.
    t.AddCampo("x", 14, 1, 0, "", false, ModoNulo::Nulo, true, "");
    auto d = Dialeto();
    try {
        d->GetSqlCampos(t);
        FAIL() << "an unknown type code was written";
    } catch (const Exception& e) {
        // Each level puts its own label and a carriage return before the message it caught, so the
        // outermost method comes first and the cause last.
        EXPECT_EQ(
            e.Message(),
            QStringLiteral("TMysql.GetSqlCampos:\rTMysql.GetSqlCampo:\rTipo de campo desconhecido: 14"));
    }
}

// A database name reaches statements unquoted, so only plain identifiers pass, before any
// statement that could carry it.
TEST(SqlDialect, ADatabaseNameThatIsNoPlainIdentifierIsRefused) {
    for (const QString& nome : {QStringLiteral("a`b"), QStringLiteral("x\"; DROP DATABASE y; --"),
                                QStringLiteral("com espaco"), QStringLiteral("")}) {
        // Declared before the dialect, whose observer holds a reference to it, so that it outlives
        // the dialect.
        QStringList sql;
        auto d = Dialeto([&](const QString& s) { sql << s; });
        // Connecting may send statements of its own; dropping them leaves only what CriarDB sends.
        sql.clear();
        try {
            d->CriarDB(nome);
            ADD_FAILURE() << "accepted " << nome.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(
                e.Message().startsWith(QStringLiteral("TMysql.CriarDB\rNome de banco de dados inválido")))
                << e.what();
        }
        // Not even the query that looks the name up in the catalogue may have gone out.
        EXPECT_TRUE(sql.isEmpty()) << nome.toStdString();
    }
}

} // namespace
