#include "DiretorioAtual.h"
#include "schema/UDefCidades.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

void escreve(const QString& caminho, const QByteArray& conteudo) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(conteudo);
}

QList<QStringList> scriptsDe(TExtras& e) {
    QList<QStringList> scripts;
    for (e.FirstScript(); !e.EofScript(); e.NextScript())
        scripts << *e.Script();
    return scripts;
}

} // namespace

// The seed reads "cidades.sql" from the current directory as it is when the builder runs, and
// nothing else: not the executable's folder, not a file it cannot read.
TEST(CargaCidades, TakesOneScriptPerNonEmptyLineOfTheFileInTheCurrentDirectory) {
    const QString juntoAoExecutavel = QCoreApplication::applicationDirPath() + "/cidades.sql";
    struct Caso {
        const char* nome;
        std::function<void(const QString& atual)> prepara;
        QList<QStringList> esperado;
    };
    const Caso casos[] = {
        {"lines in file order, CRLF or LF, blank lines skipped, accents kept",
         [](const QString& atual) {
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
        ASSERT_NE(QDir(pasta.path()).canonicalPath(),
                  QDir(QCoreApplication::applicationDirPath()).canonicalPath());
        caso.prepara(pasta.path());
        std::unique_ptr<TExtras> e;
        {
            DiretorioAtual aqui(pasta.path());
            e = DefCargaCidades();
        }
        QFile::remove(juntoAoExecutavel);
        EXPECT_EQ(scriptsDe(*e), caso.esperado);
        // The check is there whatever the file holds.
        EXPECT_EQ(e->Campo, "table_rows");
        EXPECT_EQ(e->Sql.size(), 5);
    }
}

TEST(CargaCidades, ReadsTheFileWhenBuiltNotBefore) {
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    DiretorioAtual aqui(pasta.path());
    EXPECT_EQ(DefCargaCidades()->QtdeScripts(), 0);
    escreve("cidades.sql", "INSERT 1;\nINSERT 2;\n");
    EXPECT_EQ(DefCargaCidades()->QtdeScripts(), 2);
}
