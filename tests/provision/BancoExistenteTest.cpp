// Databases that exist already: missing columns and keys are added, nothing else is touched, no
// dump is taken for them, and the extras steps run only when their check says so.
#include "Provisionamento.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

// The tests here provision a scratch database, alter it over the raw connection or put a seed file
// in place, provision again, and compare both the statements Provisiona returns and what the
// server then holds. Expected runs are built by placing the writes between fixed groups of reads,
// so a statement that is missing, extra or out of order fails the comparison. Most comparisons
// look at first lines, with full text checked where it matters. The seed tests begin with no
// database at all, because the file must be there before the first run.
const QString CRLF = QStringLiteral("\r\n");

// The reads of a start on an up-to-date database, before and after the catalogues.
const QStringList kLeiturasAntes = {"SELECT @@lower_case_table_names AS valor", "SELECT", "SELECT", "SELECT",
                                    "SELECT"};
// This read falls after any column change and before any key is created. A bare "SELECT" stands
// for a multi-line read cut to its first line, so it fixes the position of the read but not its
// content.
const QStringList kLeiturasChaves = {"SELECT"};
const QStringList kLeiturasExtras = {"SELECT COUNT(*) AS table_rows", "SELECT", "SELECT",
                                     "SELECT COALESCE(COUNT(*), 0) AS qtde"};

// A database provisioned from nothing, then changed by the test through the raw connection.
struct BancoPronto {
    // Members are destroyed in reverse order, so the scratch database goes first, while the
    // environment, status recorder and message boxes still exist.
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ScratchDatabase db{QStringLiteral("exist")};
    // The drop has no IF EXISTS, so it relies on the scratch database being there already; after
    // it, Provisiona has to create everything from nothing.
    BancoPronto() {
        exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
        Provisiona(db.name());
        // Creating a new database leaves a file in Backup. The folder and the recorded status
        // texts are cleared so that later checks see only the run under test.
        QDir(amb.PastaExe() + "Backup").removeRecursively();
        status.textos.clear();
    }
    const QString& b() const { return db.name(); }
    // The statement must contain "%1"; arg() replaces each occurrence of it with the database
    // name.
    void sql(const QString& s) { exec(db.raw(), s.arg(b())); }
    QStringList linhas(const QString& s) { return rows(db.raw(), s.arg(b())); }
};

// One table per case. A null status means that no status text is expected, which goes with an
// empty alter list.
struct CasoColunas {
    const char* tabela;
    QStringList apagar;
    QStringList alter; // the lines expected, "%1" for the database; empty when nothing is sent
    const char* status;
    const char* antes; // a further change to the database before the run, "%1" for it; or nullptr
};

TEST(ExistingDatabase, AddsOnlyTheMissingColumns) {
    const CasoColunas casos[] = {
        {"pessoas",
         {"email", "rntc"},
         {"ALTER TABLE  %1.`pessoas`", "  ADD `email` VARCHAR(100),",
          "  ADD `rntc` VARCHAR(20) COMMENT 'ANTT';"},
         "Criando campos da tabela: pessoas",
         nullptr},
        // A column whose name differs only in letter case is the catalog's column.
        {"pessoas",
         {"rntc"},
         {"ALTER TABLE  %1.`pessoas`", "  ADD `rntc` VARCHAR(20) COMMENT 'ANTT';"},
         "Criando campos da tabela: pessoas",
         "ALTER TABLE `%1`.pessoas CHANGE email EMAIL VARCHAR(100)"},
        {"Licencas",
         {"validade"},
         {"ALTER TABLE  %1.`Licencas`",
          "  ADD `validade` INT UNSIGNED NOT NULL COMMENT 'validade da licença em meses';"},
         "Criando campos da tabela: Licencas",
         nullptr},
        {"cidades", {}, {}, nullptr, nullptr},
    };
    // Each case gets its own database, so columns dropped or renamed in one case cannot affect the
    // next.
    for (const CasoColunas& c : casos) {
        SCOPED_TRACE(c.tabela);
        BancoPronto p;
        // An existing row and a column that differs from the catalog must both survive.
        p.sql("INSERT INTO `%1`.cidades (codCidade, uf, cidade) VALUES ('1', 'SP', 'Campinas')");
        p.sql("INSERT INTO `%1`.pessoas (razaoSocial, codCidade, email) VALUES ('Acme', '1', 'a@b.c')");
        p.sql("INSERT INTO `%1`.modulos (codModulo, valorAnual) VALUES ('M1', 10)");
        // Licencas has foreign keys to pessoas and modulos, so those rows are inserted first.
        // idPessoa 1 is the number the first pessoas row receives.
        p.sql("INSERT INTO `%1`.Licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) "
              "VALUES (1, 'M1', '2024-01-01', '2024-01-01', 12)");
        // The catalog declares this column as VARCHAR(45); at 100 it is wider, and the run must
        // leave it so.
        p.sql("ALTER TABLE `%1`.pessoas MODIFY razaoSocial VARCHAR(100) NOT NULL");
        // Columns are dropped after the rows exist, so the run has to add them to a table holding
        // data. For validade, NOT NULL without a default, the server fills the existing row with
        // 0.
        for (const QString& col : c.apagar)
            p.sql(QStringLiteral("ALTER TABLE `%1`.`") + c.tabela + "` DROP COLUMN `" + col + "`");
        // This comes after the drops, so a column it renames must not be in apagar: the EMAIL case
        // drops only rntc.
        if (c.antes)
            p.sql(QString::fromUtf8(c.antes));

        const QStringList sql = Provisiona(p.b());

        const QString alter = ComBanco(c.alter.join(CRLF), p.b());
        QStringList esperado = kLeiturasAntes;
        // Joining an empty list still gives a string, so without this test the cidades case would
        // expect an empty statement.
        if (!c.alter.isEmpty())
            esperado << alter;
        esperado << kLeiturasChaves << kLeiturasExtras;
        EXPECT_EQ(PrimeirasLinhas(sql), PrimeirasLinhas(esperado));
        if (!c.alter.isEmpty()) {
            // The comparison above sees only "ALTER TABLE ..."; this one checks the column lines
            // too. Five reads come first, so the ALTER is at index 5, and value() yields an empty
            // string if the run was shorter.
            EXPECT_EQ(sql.value(kLeiturasAntes.size()), alter);
        }
        EXPECT_EQ(p.status.textos, c.status ? QStringList{c.status} : QStringList{});
        EXPECT_FALSE(QDir(p.amb.PastaExe() + "Backup").exists()) << "no dump for added columns";

        EXPECT_EQ(p.linhas("SELECT codCidade, uf, cidade FROM `%1`.cidades"), QStringList{"1|SP|Campinas"});
        EXPECT_EQ(p.linhas("SELECT razaoSocial, codCidade FROM `%1`.pessoas"), QStringList{"Acme|1"});
        EXPECT_EQ(p.linhas("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE "
                           "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'pessoas' AND COLUMN_NAME = 'razaoSocial'"),
                  QStringList{"100"});
        // The table name is lowered because the server lists these tables in lower case: Licencas
        // is found as licencas.
        for (const QString& col : c.apagar)
            EXPECT_EQ(
                p.linhas(QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
                                        "= '%1' AND TABLE_NAME = '") +
                         QString::fromLatin1(c.tabela).toLower() + "' AND COLUMN_NAME = '" + col + "'"),
                QStringList{"1"});
    }
}

TEST(ExistingDatabase, AKeyOfTheSameNameInAnyCaseIsSkippedAMissingOneCreated) {
    BancoPronto p;
    p.sql("ALTER TABLE `%1`.licencas DROP FOREIGN KEY fk_Licencas_pessoas");
    // The replacement differs from the catalog in its delete rule as well as its letter case.
    // RESTRICT in the final query, where the catalog says Cascade, proves the key was not
    // recreated.
    p.sql("ALTER TABLE `%1`.licencas ADD CONSTRAINT FK_LICENCAS_PESSOAS FOREIGN KEY (idPessoa) "
          "REFERENCES `%1`.pessoas (idPessoa) ON DELETE RESTRICT");
    p.sql("ALTER TABLE `%1`.maquinas DROP FOREIGN KEY fk_maquinas_pessoas");

    const QStringList sql = Provisiona(p.b());

    const QStringList esperado = kLeiturasAntes + kLeiturasChaves +
                                 QStringList{QStringLiteral("ALTER TABLE %1.maquinas").arg(p.b())} +
                                 kLeiturasExtras;
    EXPECT_EQ(PrimeirasLinhas(sql), esperado);
    EXPECT_EQ(p.status.textos, QStringList{"Criando chave extrangeira: fk_maquinas_pessoas"});
    EXPECT_EQ(
        p.linhas("SELECT CONSTRAINT_NAME, DELETE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS "
                 "WHERE CONSTRAINT_SCHEMA = '%1' AND TABLE_NAME IN ('licencas', 'maquinas') ORDER BY 1"),
        QStringList(
            {"fk_Licencas_modulos|CASCADE", "FK_LICENCAS_PESSOAS|RESTRICT", "fk_maquinas_pessoas|CASCADE"}));
}

struct CasoGetId {
    const char* antes; // statement that sets the stage
    QStringList roda;  // first lines of the scripts expected, "%1" for the database
};

// A stored version of 2 instead of 1 drops and recreates the function. A missing function with
// version 1 is created without a drop. A missing version row is first inserted as 0, which then
// leads to the full recreation.
TEST(ExistingDatabase, TheGetIdVersionRecreatesTheFunctionWhenNeeded) {
    const CasoGetId casos[] = {
        {"UPDATE `%1`.configuracoes SET valor = '2' WHERE chave = 'VERSAO_GETID'",
         {"DROP FUNCTION IF EXISTS `%1`.`getId`",
          "CREATE FUNCTION `%1`.`getId`(_tabela varchar(100)) RETURNS bigint(20)",
          "UPDATE `%1`.`configuracoes`"}},
        {"DROP FUNCTION `%1`.getId",
         {"CREATE FUNCTION `%1`.`getId`(_tabela varchar(100)) RETURNS bigint(20)",
          "UPDATE `%1`.`configuracoes`"}},
        {"DELETE FROM `%1`.configuracoes WHERE chave = 'VERSAO_GETID'",
         {"INSERT INTO `%1`.`configuracoes` (grupo, chave, valor) VALUES (\"MYSQL\", \"VERSAO_GETID\", "
          "\"0\")",
          "DROP FUNCTION IF EXISTS `%1`.`getId`",
          "CREATE FUNCTION `%1`.`getId`(_tabela varchar(100)) RETURNS bigint(20)",
          "UPDATE `%1`.`configuracoes`"}},
    };
    for (const CasoGetId& c : casos) {
        SCOPED_TRACE(c.antes);
        BancoPronto p;
        p.sql(c.antes);
        QStringList executados;
        // Reads are filtered out, so the cases list only the writes, in order.
        for (const QString& s : PrimeirasLinhas(Provisiona(p.b())))
            if (!s.startsWith(QStringLiteral("SELECT")))
                executados << s;
        QStringList esperado;
        for (const QString& s : c.roda)
            esperado << ComBanco(s, p.b());
        EXPECT_EQ(executados, esperado);
        // Whatever the starting point, the run ends with version 1 and exactly one getId.
        EXPECT_EQ(p.linhas("SELECT valor FROM `%1`.configuracoes WHERE chave = 'VERSAO_GETID'"),
                  QStringList{"1"});
        EXPECT_EQ(p.linhas("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '%1' AND "
                           "ROUTINE_NAME = 'getId'"),
                  QStringList{"1"});
    }
}

// The seed runs once, from the current directory's file, one statement per line in file order.
TEST(ExistingDatabase, CidadesSqlOfTheCurrentFolderSeedsOnce) {
    Ambiente amb;
    StatusGravado status;
    ScratchDatabase db(QStringLiteral("seed"));
    exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
    // The second line writes the placeholder in capitals to show that its case is ignored. The
    // third sets chk itself, while the others take the column's default, 'I'.
    const QStringList linhas = {
        "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ('3509502', 'SP', 'Campinas')",
        "INSERT INTO `:SCHEMA`.`cidades` (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'São Paulo')",
        "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade, chk) VALUES ('3304557', 'RJ', 'Rio', 'N')",
    };
    amb.EscreveAtual("cidades.sql", linhas.join('\n').toUtf8() + '\n');

    QStringList executados;
    // The transaction statements are kept along with the inserts, so the comparison shows that one
    // transaction encloses all three lines.
    for (const QString& s : Provisiona(db.name()))
        if (s.startsWith(QStringLiteral("INSERT INTO `%1`.`cidades`").arg(db.name())) ||
            s == "START TRANSACTION" || s == "COMMIT")
            executados << s;
    QStringList esperado = {"START TRANSACTION"};
    // The loop variable is a copy because replace() edits in place, and linhas should keep its
    // placeholders.
    for (QString l : linhas)
        esperado << l.replace(QStringLiteral(":schema"), db.name(), Qt::CaseInsensitive);
    esperado << "COMMIT";
    EXPECT_EQ(executados, esperado);
    EXPECT_TRUE(status.textos.contains(QStringLiteral("Executando manuteção extra 1 de 3()")));
    EXPECT_EQ(
        rows(db.raw(),
             QStringLiteral("SELECT codCidade, cidade, chk FROM `%1`.cidades ORDER BY 1").arg(db.name())),
        QStringList({"3304557|Rio|N", "3509502|Campinas|I", "3550308|São Paulo|I"}));

    // cidades.sql is still in the folder, so the absence of inserts comes from the run's own check
    // and not from a missing file.
    const QStringList segunda = Provisiona(db.name());
    EXPECT_EQ(segunda.filter(QStringLiteral("INSERT INTO `%1`.`cidades`").arg(db.name())), QStringList{});
}

// The real seed of the installation fills every city of the country.
TEST(ExistingDatabase, TheProjectsCidadesSqlBringsEveryCity) {
    Ambiente amb;
    StatusGravado status;
    ScratchDatabase db(QStringLiteral("cid"));
    exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
    // copy() returns false if the source is missing or the target exists; the test stops there,
    // since the count below would mean nothing without the seed.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORO_SOURCE_DIR "/data/cidades.sql"),
                            amb.PastaAtual() + "cidades.sql"));
    Provisiona(db.name());
    // codCidade is the primary key, so the count is of distinct codes.
    EXPECT_EQ(scalar(db.raw(), QStringLiteral("SELECT COUNT(*) FROM `%1`.cidades").arg(db.name())), "5570");
}

} // namespace
