/*
 * Lays out fake dump tools in a temporary folder and checks which one the backup code finds, and
 * what happens when it finds none. Each row of a table becomes one run: its files are created,
 * PATH is set, and the folder and tool name returned by the search are compared with the row. The
 * remaining tests cover the failed search, first at the search itself and then through a whole
 * backup run, which must show one box and leave no file behind.
 */
#include "BackupTestSupport.h"
#include "backup/UBackupRestore.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <vector>

using namespace backuptest;

namespace {

struct CasoLocalizacao {
    const char* nome;
    std::vector<QString> executaveis; // fake tools, relative to the test's root
    std::vector<QString> outros;      // files that are there but not executable
    // A row that wants nothing from PATH names "vazia", a folder in which no row places a file.
    QStringList path;
    QString pastaEsperada; // relative, without the trailing "/"
    QString ferramentaEsperada;
};

// Between places, the order of search beats the tool's name: in PathInOrderFlatExecsOnly, bin2's
// mariadb-dump is expected although bin3 has mysqldump. Inside one place the name decides: in
// MysqldumpWinsInOnePlace, folder b is expected although a comes before it.
const std::vector<CasoLocalizacao> kCasos = {
    {"ProgramFilesComesFirst",
     {"pf/mysql/bin/mysqldump", "pf86/mysql/bin/mysqldump", "bin1/mysqldump", "exe/mysqldump"},
     {},
     {"bin1"},
     "pf/mysql/bin",
     "mysqldump"},
    {"X86WhenNoMysqlFolder",
     {"pf/outro/mysqldump", "pf86/mysql/MariaDB 10/bin/mysqldump", "bin1/mysqldump", "exe/mysqldump"},
     {},
     {"bin1"},
     "pf86/mysql/MariaDB 10/bin",
     "mysqldump"},
    {"X86WhenMysqlHasNoTool",
     {"pf86/mysql/mariadb-dump", "bin1/mysqldump"},
     {"pf/mysql/leiame.txt"},
     {"bin1"},
     "pf86/mysql",
     "mariadb-dump"},
    // PATH is searched like the shell does: in order, one level only, executables only.
    {"PathInOrderFlatExecsOnly",
     {"bin0/sub/mysqldump", "bin2/mariadb-dump", "bin3/mysqldump", "exe/mysqldump"},
     {"bin1/mysqldump"},
     {"bin0", "bin1", "bin2", "bin3"},
     "bin2",
     "mariadb-dump"},
    {"ExeFolderSearchedDeep",
     {"exe/ferramentas/mysql/bin/mariadb-dump"},
     {},
     {"vazia"},
     "exe/ferramentas/mysql/bin",
     "mariadb-dump"},
    {"MysqldumpWinsInOnePlace",
     {"pf/mysql/a/mariadb-dump", "pf/mysql/b/mysqldump"},
     {},
     {"vazia"},
     "pf/mysql/b",
     "mysqldump"},
};

class LocalizaMysqlDump : public ::testing::TestWithParam<CasoLocalizacao> {};

} // namespace

TEST_P(LocalizaMysqlDump, FindsTool) {
    const CasoLocalizacao& c = GetParam();
    Ambiente amb;
    for (const QString& f : c.executaveis)
        amb.CriaArquivo(f, kFerramentaFalsa);
    // The same content without the execute permission, so that only the file mode can make the
    // search pass over it.
    for (const QString& f : c.outros)
        amb.CriaArquivo(f, kFerramentaFalsa, false);
    amb.DefinePath(c.path);

    const TReturnString r = TMySQL::LocalizaMysqlDump();

    EXPECT_FALSE(r.Erro);
    EXPECT_EQ(r.Retorno, amb.Caminho(c.pastaEsperada) + "/");
    EXPECT_EQ(r.Ferramenta, c.ferramentaEsperada);
    EXPECT_TRUE(r.MsgErro.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Lugares, LocalizaMysqlDump, ::testing::ValuesIn(kCasos),
                         [](const auto& caso) { return std::string(caso.param.nome); });

TEST(LocalizaMysqlDumpNotFound, GivesTheMessageAndNoFolder) {
    Ambiente amb;
    // The mysql folder exists but holds no tool, so finding the folder alone must not count as
    // success.
    amb.CriaArquivo("pf/mysql/leiame.txt", "x", false);
    amb.CriaArquivo("exe/mysqldump.exe", kFerramentaFalsa); // another name is not the tool

    const TReturnString r = TMySQL::LocalizaMysqlDump();

    EXPECT_TRUE(r.Erro);
    EXPECT_TRUE(r.Retorno.isEmpty());
    EXPECT_EQ(r.MsgErro, QStringLiteral("MySQL não encontrado.") + CR + "Por favor reinstale o MySQL.");
}

TEST(LocalizaMysqlDumpNotFound, RunShowsTheErrorBoxAndWritesNothing) {
    Ambiente amb;
    testsupport::ScriptedMessageBox caixas;
    TBackup b;
    b.Banco = "loja";
    b.Arquivo = amb.Caminho("Backup/loja_v1.sql");

    EXPECT_FALSE(b.Executar());

    // Stops the test here if no box was shown, since the next lines index the first one.
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text,
              QStringLiteral("MySQL não encontrado.") + CR + "Por favor reinstale o MySQL.");
    EXPECT_EQ(caixas.boxes[0].caption, "Backup");
    EXPECT_EQ(caixas.boxes[0].flags, 16);
    // Checks the folder rather than the file: a failed search must come before even the target
    // folder is made.
    EXPECT_FALSE(QFileInfo::exists(amb.Caminho("Backup")));
    EXPECT_FALSE(QFileInfo::exists(amb.Caminho("exe/Log")));
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty());
}
