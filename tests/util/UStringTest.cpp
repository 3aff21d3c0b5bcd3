/*
 * Pins down the string helpers with tables of inputs and expected results, including empty text,
 * negative lengths and accented letters. The code helpers share one notation, a code in square
 * brackets before or after its description: LinhaCodigo writes such a line, MontaListaCodigos
 * builds a list of them, and ExtraiCodigo and IndiceCodigo read them back. A change to the spacing
 * or brackets on the writing side therefore has to be matched on the reading side.
 */
#include "util/UString.h"

#include <gtest/gtest.h>

namespace {

// The pad is repeated whole once for each missing character, so a longer pad overshoots the width:
// "x" at width 3 lacks two characters, gets "ab" twice and ends as "ababx", five long. An empty
// pad adds nothing, and a zero or negative width leaves the text as it is.
TEST(UString, PreencheEsquerdaPadsButNeverCuts) {
    struct Caso {
        QString texto, pad;
        int largura;
        QString esperado;
    } casos[] = {
        {"7", "0", 3, "007"},   {"12345", "0", 3, "12345"}, {"", "0", 2, "00"},      {"abc", "0", 3, "abc"},
        {"ab", " ", 0, "ab"},   {"ab", "0", -5, "ab"},      {"x", "ab", 3, "ababx"}, {"x", "", 4, "x"},
        {"çã", "0", 4, "00çã"}, // lengths count characters, not UTF-8 bytes
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString() + " / " + c.pad.toStdString() + " / " + std::to_string(c.largura));
        EXPECT_EQ(PreencheEsquerda(c.texto, c.pad, c.largura), c.esperado);
    }
}

TEST(UString, EntreCrasesQuotesIdentifier) {
    EXPECT_EQ(EntreCrases("razaoSocial"), "`razaoSocial`");
    EXPECT_EQ(EntreCrases(""), "``");
}

// A count beyond the length gives the whole text, and zero or a negative count gives an empty one.
// Accented letters count as one character, so two from the left of "ação" are "aç".
TEST(UString, EsquerdaAndDireita) {
    struct Caso {
        QString texto;
        int n;
        QString esquerda, direita;
    } casos[] = {
        {"abcdef", 2, "ab", "ef"}, {"abc", 10, "abc", "abc"}, {"abc", 0, "", ""},
        {"abc", -1, "", ""},       {"", 3, "", ""},           {"ação", 2, "aç", "ão"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString() + " / " + std::to_string(c.n));
        EXPECT_EQ(Esquerda(c.texto, c.n), c.esquerda);
        EXPECT_EQ(Direita(c.texto, c.n), c.direita);
    }
}

TEST(UString, ExtraiCodigo) {
    struct Caso {
        QString texto, esperado;
    } casos[] = {
        {"[C] Cliente", "C"},
        {"", ""},
        {" - Todos", ""},
        {"Cliente [C] ", "C"},
        {"[SP]  São Paulo", "SP"},
        {"[] vazio", ""},
        {"AB] sem abertura", "AB"}, // no "[": what stands before the "]"
        {"x] y [z", ""},            // the first "]" comes before the first "["
        {"a]b[c]", ""},
        {"] [x]", ""},
        {"[x", ""}, // no "]"
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(ExtraiCodigo(c.texto), c.esperado);
    }
}

TEST(UString, LinhaCodigoAndList) {
    EXPECT_EQ(LinhaCodigo("C", "Cliente", false, true), "[C]  Cliente");
    EXPECT_EQ(LinhaCodigo("C", "Cliente", true, true), "Cliente [C] ");
    EXPECT_EQ(LinhaCodigo("C", "Cliente", false, false), "[C] ");
    EXPECT_EQ(LinhaCodigo("C", "Cliente", true, false), "[C] ");

    const QList<ItemCodigo> itens{{"SP", "São Paulo"}, {"RJ", "Rio de Janeiro"}};
    EXPECT_EQ(MontaListaCodigos(itens, false, "Todos", true),
              QStringList({"- Todos", "[SP]  São Paulo", "[RJ]  Rio de Janeiro"}));
    EXPECT_EQ(MontaListaCodigos(itens, true, "", true),
              QStringList({"São Paulo [SP] ", "Rio de Janeiro [RJ] "}));
    EXPECT_EQ(MontaListaCodigos({}, false, "Todos", false), QStringList({"- Todos"}));
}

TEST(UString, IndiceCodigoFindsFirstMatchingBracket) {
    const QStringList tipos{"[C] Cliente", "[F] Fornecedor", "[T] transportador"};
    const QStringList descricaoAntes{"- Todos", "Cliente [C] ", "Fornecedor [F] ", "Outro [F] ",
                                     "sem colchete"};
    struct Caso {
        const QStringList* linhas;
        bool descricaoPrimeiro;
        QString codigo;
        int esperado;
    } casos[] = {
        {&tipos, false, "T", 2},           {&tipos, false, "C", 0},         {&tipos, false, "", -1},
        {&tipos, false, "X", -1},          {&tipos, false, "c", -1}, // codes are compared exactly
        {&tipos, true, "F", -1}, // read from the "[" on, the description follows the code
        {&descricaoAntes, true, "C", 1},   {&descricaoAntes, true, "F", 2}, {&descricaoAntes, true, "Z", -1},
        {&descricaoAntes, false, "F", -1}, // the description stands where the code is looked for
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo.toStdString() + (c.descricaoPrimeiro ? " description first" : ""));
        EXPECT_EQ(IndiceCodigo(*c.linhas, c.codigo, -1, c.descricaoPrimeiro), c.esperado);
    }
    EXPECT_EQ(IndiceCodigo({}, "C", 7, false), 7);
    // Surrounding spaces and control characters do not hide the code.
    EXPECT_EQ(IndiceCodigo({"x", "  [C]\t"}, "C", -1, false), 1);
    EXPECT_EQ(IndiceCodigo({"x", "Cliente \t[C]  "}, "C", -1, true), 1);
}

// Each replaced character becomes exactly one other, so the length stays the same: the "&" in "a &
// b" turns into a space between the two already there, which makes three.
TEST(UString, RemoveAcentos) {
    struct Caso {
        QString texto, esperado;
    } casos[] = {
        {"Ação", "Acao"},
        {"a & b", "a   b"},
        {"ÁÉÍÓÚáéíóúÀÈÌÒÙàèìòùÂÊÎÔÛâêîôûÃÕãõÜüÇç&ºª§¹²³£¢¬",
         "AEIOUaeiouAEIOUaeiouAEIOUaeiouAOaoUuCc          "},
        {"Nº 1ª São João", "N  1  Sao Joao"},
        {"ñ Ñ ö ÿ € plain", "ñ Ñ ö ÿ € plain"}, // outside the table: unchanged
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        EXPECT_EQ(RemoveAcentos(c.texto), c.esperado);
    }
}

TEST(UString, AparaEspacosTrimsSpacesAndControlsOnly) {
    EXPECT_EQ(AparaEspacos(" \t\r\n a b \x01 "), "a b");
    // The no-break space U+00A0 must survive. QString::trimmed would remove it and would keep the
    // \x01 of the case above, so it cannot stand in for AparaEspacos.
    EXPECT_EQ(AparaEspacos(QString(QChar(0x00A0)) + "x"), QString(QChar(0x00A0)) + "x");
    EXPECT_EQ(AparaEspacos("   "), "");
}

} // namespace
