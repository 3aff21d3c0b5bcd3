// The CSV reader alone, without a database: where records and values end, which lines they are
// said to start on, the header, the encodings, and the files it refuses.
#include "data/UImportaCsv.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

namespace importacao {
namespace {

struct Registros {
    QList<QStringList> valores;
    QList<int> numeros;
};

Registros Le(const TArquivoCSV& a) {
    Registros r;
    for (const TLinhaCSV& l : a.linhas) {
        r.valores << a.Valores(l);
        r.numeros << l.numero;
    }
    return r;
}

// Where a record and its values end: text after a closing quote, quotes doubled next to line
// breaks, a quote that never closes, a separator or no line break at the end of the file.
TEST(CsvTest, RecordsEndWhereSpreadsheetsEndThem) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QList<QStringList> registros;
        QList<int> numeros;
    };
    const QString bom(QChar(0xFEFF));
    const Caso casos[] = {
        {"texto depois das aspas", "a;b\n\"ab\"cd;\"\"\"\"\n", {{"abcd", "\""}}, {2}},
        {"aspas dobradas e quebras", "a;b\n\"x\"\"\ny\";z\n\nd;e\n", {{"x\"\ny", "z"}, {"d", "e"}}, {2, 5}},
        {"sem quebra no fim", "a;b\nx;y", {{"x", "y"}}, {2}},
        {"separador no fim", "a;b\nx;", {{"x", ""}}, {2}},
        {"aspas sem fim", "a;b\n\"abc;d\n", {{"abc;d\n"}}, {2}},
        {"aspas no meio", "a;b\nab\"c;d\r\n", {{"ab\"c", "d"}}, {2}},
        {"aspas dobradas e texto depois", "a;b\n\"x\"\"y\"z;w\n", {{"x\"yz", "w"}}, {2}},
        {"aspas vazias", "a;b\n\"\";\"\"\"\"\"\"\n", {{"", "\"\""}}, {2}},
        {"aspas fechadas no fim do texto", "a;b\nx;\"y\"", {{"x", "y"}}, {2}},
        {"CR sozinho quebra a linha", "a;b\rx;y\r\rz;w", {{"x", "y"}, {"z", "w"}}, {2, 4}},
        {"linhas em branco e espaços somem", "a;b\n \t; \n;\nx;y\n", {{"x", "y"}}, {4}},
        {"quebras dentro das aspas contam",
         "a;b\n\"1\n2\n3\";x\ny;z\n",
         {{"1\n2\n3", "x"}, {"y", "z"}},
         {2, 5}},
        // A byte-order mark inside the file (one file pasted after another) is a character of
        // the value, as it is stored.
        {"marca de ordem num valor", "a;b\n\xEF\xBB\xBFx;\"\xEF\xBB\xBFy\"\n", {{bom + "x", bom + "y"}}, {2}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Registros r = Le(LeCSV(c.bytes));
        EXPECT_EQ(r.valores, c.registros);
        EXPECT_EQ(r.numeros, c.numeros);
    }
}

// The header is the first line with a value, its titles without outer blanks; the separator is
// the one the header holds more of outside quotes; bytes that are not UTF-8 are Windows-1252,
// where the euro and the typographic quotes sit where Latin-1 has control codes.
TEST(CsvTest, HeaderSeparatorAndEncoding) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QStringList cabecalho;
        QChar separador;
        const char* codificacao;
        QStringList primeiro; // the first record's values
    };
    const Caso casos[] = {
        {"vírgulas entre aspas não contam", "\"a,b,c\";d\nx;y", {"a,b,c", "d"}, u';', "UTF-8", {"x", "y"}},
        {"mais vírgulas", "a,b;c,d\nx,y", {"a", "b;c", "d"}, u',', "UTF-8", {"x", "y"}},
        {"empate fica no ponto e vírgula", "a,b;c\nx,y", {"a,b", "c"}, u';', "UTF-8", {"x,y"}},
        {"linhas vazias antes do cabeçalho",
         "\n;\n  Nome ; Grupo\t\nx;y",
         {"Nome", "Grupo"},
         u';',
         "UTF-8",
         {"x", "y"}},
        {"BOM", "\xEF\xBB\xBF\"Nome\";Grupo\nx;y", {"Nome", "Grupo"}, u';', "UTF-8", {"x", "y"}},
        {"Windows-1252",
         "Pre\xe7o;Obs\n\x80 5;\x93sim\x94",
         {"Preço", "Obs"},
         u';',
         "Windows-1252",
         {QString::fromUtf8("€ 5"), QString::fromUtf8("“sim”")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TArquivoCSV a = LeCSV(c.bytes);
        EXPECT_EQ(a.cabecalho, c.cabecalho);
        EXPECT_EQ(a.separador, c.separador);
        EXPECT_EQ(a.codificacao, c.codificacao);
        ASSERT_FALSE(a.linhas.isEmpty());
        EXPECT_EQ(a.Valores(a.linhas[0]), c.primeiro);
        // A value past the record's last is empty, not another record's.
        EXPECT_TRUE(a.Valor(a.linhas[0], a.linhas[0].quantos).isEmpty());
    }
}

TEST(CsvTest, AFileWithoutHeaderIsRefused) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\r\n;\n \t \n")}) {
        SCOPED_TRACE(bytes.toStdString());
        try {
            LeCSV(bytes);
            ADD_FAILURE() << "an empty file was read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QString::fromUtf8(
                          "O arquivo está vazio: a primeira linha deve trazer os nomes das colunas."));
        }
    }
}

} // namespace
} // namespace importacao
