/*
 * Checks how the city seed is built from cidades.sql and which of its lines are accepted.
 * DefCargaCidades turns the file in the current directory into a TExtras with one script per
 * non-blank line; InsercaoDeCidades judges a single line against a schema name, and the Recusa of
 * the built object returns the refusal message for the file. The file tests work in temporary
 * folders, made current through DiretorioAtual while the seed is built.
 */
#include "DiretorioAtual.h"
#include "schema/UDefCidades.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from this helper only, so the calling test goes on after a failure. Opening
// with WriteOnly replaces earlier content, and the file is closed when f goes out of scope.
void escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(conteudo);
}

// Walks the object's own cursor from the start and copies each script; with no scripts the loop
// ends at once and the list is empty.
QList<QStringList> scriptsDe(TExtras& e) {
    QList<QStringList> scripts;
    for (e.FirstScript(); !e.EofScript(); e.NextScript())
        scripts << *e.Script();
    return scripts;
}

} // namespace

// The seed reads "cidades.sql" from the current directory as it is when the builder runs, and
// nothing else: not the executable's folder, not a file it cannot read.
TEST(CitiesLoad, OneScriptPerNonEmptyLineOfTheFileInCurrentDir) {
    const QString juntoAoExecutavel = QCoreApplication::applicationDirPath() + "/cidades.sql";
    struct Caso {
        const char* nome;
        std::function<void(const QString& atual)> prepara;
        QList<QStringList> esperado;
    };
    const Caso casos[] = {
        {"lines in file order, CRLF or LF, blank lines skipped, accents kept",
         [](const QString& atual) {
             // The first line ends in CRLF, one of the blank lines holds three spaces, and the
             // last line has no line end. The two escaped bytes are the UTF-8 form of the accented
             // capital A.
             escreve(atual + "/cidades.sql",
                     "INSERT 1 'Olho d''\xC3\x81gua';\r\n\r\nINSERT 2;\n   \nINSERT 3;");
         },
         {{"INSERT 1 'Olho d''Água';"}, {"INSERT 2;"}, {"INSERT 3;"}}},
        {"no file", [](const QString&) {}, {}},
        {"file beside the executable only",
         [&](const QString&) { escreve(juntoAoExecutavel, "INSERT 1;\n"); },
         {}},
        {"unreadable: a folder of that name",
         [](const QString& atual) { ASSERT_TRUE(QDir(atual).mkdir("cidades.sql")); },
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QTemporaryDir pasta;
        ASSERT_TRUE(pasta.isValid());
        // If both were the same folder, the case with the file beside the executable would prove
        // nothing. Canonical paths also see through symbolic links.
        ASSERT_NE(QDir(pasta.path()).canonicalPath(),
                  QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        caso.prepara(pasta.path());
        // Declared outside the block so that the scripts are read after aqui is gone: they must
        // have been loaded during the build.
        std::unique_ptr<TExtras> e;
        {
            DiretorioAtual aqui(pasta.path());
            e = DefCargaCidades();
        }
        // Keeps the file of one case from reaching the next; where there is none, remove just
        // returns false.
        QFile::remove(juntoAoExecutavel);
        EXPECT_EQ(scriptsDe(*e), caso.esperado);
        // The check is there whatever the file holds.
        EXPECT_EQ(e->Campo, "table_rows");
        EXPECT_EQ(e->Sql.size(), 2);
    }
}

TEST(CitiesLoad, ReadsTheFileWhenBuiltNotBefore) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    DiretorioAtual aqui(pasta.path());
    EXPECT_EQ(DefCargaCidades()->QtdeScripts(), 0);
    // The relative name resolves to the folder made current above. The second build must read the
    // disk again, going from 0 scripts to 2.
    escreve("cidades.sql", "INSERT 1;\nINSERT 2;\n");
    EXPECT_EQ(DefCargaCidades()->QtdeScripts(), 2);
}

// The seed file runs with the program's privileges from whatever folder the program starts in:
// only a plain inclusion of literal cities into the application's own table is accepted.
TEST(CitiesLoad, AcceptsOnlyLiteralInsertsIntoOurCidadesTable) {
    // The schema is given as loja, so both that name and the :schema placeholder are accepted, in
    // any case, but an unqualified table is not. The doubled backslash is a single one in the
    // tested line; in MySQL it can escape the quote after it, which moves the end of the string.
    const struct Caso {
        const char* linha;
        bool aceita;
    } casos[] = {
        {"INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ('1100015','RO','Alta Floresta "
         "D''Oeste'),('1100023','RO','Ariquemes');",
         true},
        {"insert into :SCHEMA.cidades values ('1', \"SP\", 'x', NULL), ('2', 'SP', 'y', DEFAULT)", true},
        {"INSERT `loja`.`Cidades` VALUE (1, -2.5e3, 'z', 'I')", true},
        {"INSERT INTO cidades VALUES ('1', 'SP', 'x', 'I')", false}, // not the application's database
        {"INSERT INTO `outra`.`cidades` VALUES ('1', 'SP', 'x', 'I')", false},
        {"INSERT INTO `:schema`.`operadores` (log, pas) VALUES ('x', 'y')", false},
        {"INSERT INTO `:schema`.`cidades2` VALUES ('1', 'SP', 'x', 'I')", false},
        {"UPDATE `:schema`.`operadores` SET pas = 'x'", false},
        {"CREATE TABLE `:schema`.`intrusa` (id INT)", false},
        {"INSERT INTO `:schema`.`cidades` SELECT codProg, 'SP', pas, 'I' FROM `:schema`.operadores", false},
        {"INSERT INTO `:schema`.`cidades` VALUES ((SELECT pas FROM `:schema`.operadores LIMIT 1), 'SP', 'x', "
         "'I')",
         false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'x', 'I'); DROP TABLE `:schema`.operadores",
         false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'x', 'I') ON DUPLICATE KEY UPDATE cidade = 'y'",
         false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('1\\', 'SP', 'x', 'I')", false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'x', 'I') -- comentário", false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'x', 'I'", false},
        {"INSERT INTO `:schema`.`cidades` VALUES ('sem fim", false},
        {"INSERT INTO `:schema`.`cidades` VALUES (1x, 'SP', 'x', 'I')", false},
        {"", false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(InsercaoDeCidades(QString::fromUtf8(c.linha), QStringLiteral("loja")), c.aceita) << c.linha;
}

TEST(CitiesLoad, RefusalNamesTheFirstLineThatIsNoInclusionOfCities) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    DiretorioAtual aqui(pasta.path());
    // The blank line counts: the UPDATE is the second script but the third line of the file, and
    // the message must say 3.
    escreve("cidades.sql", "INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'a', 'I')\n\n"
                           "UPDATE `:schema`.`operadores` SET pas = ''\n");
    const auto e = DefCargaCidades();
    EXPECT_TRUE(e->Transacao);
    // Recusa is called next, so the test stops here if it is not set.
    ASSERT_TRUE(e->Recusa);
    EXPECT_EQ(
        e->Recusa(QStringLiteral("loja")),
        "O arquivo cidades.sql foi recusado: a linha 3 não é uma inclusão na tabela cidades (INSERT INTO "
        "`:schema`.`cidades` ... VALUES ...). Nada do arquivo foi gravado.");
}
