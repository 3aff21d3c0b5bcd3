#include "platform/ui/UMascara.h"
#include "support/Pessoa.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* mascara;
    const char* qt;       // MascaraQt
    const char* digitado; // keys typed into a box with the Qt mask
    const char* caixa;    // what the box then shows
    const char* gravado;  // TextoParaGravar of what it shows
    const char* mostrado; // TextoParaMostrar of the stored value
};

// Each mask of the program's kinds, typed into a real masked box: the translation is only right
// if Qt, given it, shows and refuses what the notation means.
const Caso casos[] = {
    // Literals dropped from the value: a CPF is stored as its 11 digits.
    {"000\\.000\\.000\\-00;0;_", "999.999.999-99;_", "12345678901", "123.456.789-01", "12345678901",
     "123.456.789-01"},
    // Letters are refused by a digit position; a partly typed value keeps what was typed.
    {"000\\.000\\.000\\-00;0;_", "999.999.999-99;_", "12a3", "123.___.___-__", "123", "123"},
    // Nothing typed: no value at all, not the literals.
    {"000\\.000\\.000\\-00;0;_", "999.999.999-99;_", "", "___.___.___-__", "", ""},
    // Literals kept; '!' ignored; escaped parentheses; 9 is an optional digit.
    {"!\\(99\\)0000-0000;1;_", "(00)9999-9999;_", "4133334444", "(41)3333-4444", "(41)3333-4444",
     "(41)3333-4444"},
    {"!\\(99\\)0000-0000;1;_", "(00)9999-9999;_", "", "(__)____-____", "", ""},
    // A phone of eight or nine digits: a landline typed in one go is stored as it is written,
    // not with its digits shifted into the optional ninth.
    {"!\\(99\\)90000-0000;1;_", "(00)09999-9999;_", "1138049979", "(11)38049-979_", "(11)3804-9979",
     "(11)3804-9979"},
    {"!\\(99\\)90000-0000;1;_", "(00)09999-9999;_", "11987654321", "(11)98765-4321", "(11)98765-4321",
     "(11)98765-4321"},
    // A date typed as dd/mm/yyyy keeps its slashes.
    {"00/00/0000;1;_", "99/99/9999;_", "31012024", "31/01/2024", "31/01/2024", "31/01/2024"},
    // A literal that is one of Qt's own mask characters is escaped; another blank character.
    {"\\A-00;0;*", "\\A-99;*", "7", "A-7*", "7", "A-7"},
    // The second part defaults to keeping the literals.
    {"00-00", "99-99;_", "1234", "12-34", "12-34", "12-34"},
};

} // namespace

TEST(EditMaskTest, TranslatesTypesAndStoresEachKindOfMask) {
    QWidget janela;
    auto* caixa = new QLineEdit(&janela);
    (new QVBoxLayout(&janela))->addWidget(caixa);
    ASSERT_TRUE(testsupport::AtivaJanela(&janela));
    for (const Caso& c : casos) {
        const QString mascara = QString::fromUtf8(c.mascara);
        SCOPED_TRACE(c.mascara);
        EXPECT_EQ(MascaraQt(mascara), QString::fromUtf8(c.qt));

        caixa->setInputMask(MascaraQt(mascara));
        caixa->clear();
        caixa->setFocus();
        caixa->setCursorPosition(0);
        testsupport::Digita(QString::fromUtf8(c.digitado));
        EXPECT_EQ(caixa->displayText(), QString::fromUtf8(c.caixa));
        const QString valor = TextoParaGravar(mascara, caixa->displayText());
        EXPECT_EQ(valor, QString::fromUtf8(c.gravado));

        EXPECT_EQ(TextoParaMostrar(mascara, valor), QString::fromUtf8(c.mostrado));
        // What is shown for the stored value, put into the box, stores the same value again.
        caixa->setText(TextoParaMostrar(mascara, valor));
        EXPECT_EQ(TextoParaGravar(mascara, caixa->displayText()), valor);
    }
}

TEST(EditMaskTest, NoMaskLeavesTextsAlone) {
    EXPECT_EQ(MascaraQt(QString()), QString());
    EXPECT_TRUE(MascaraGuardaLiterais(QString()));
    EXPECT_EQ(TextoParaGravar(QString(), QStringLiteral(" a_b ")), QStringLiteral(" a_b "));
    EXPECT_EQ(TextoParaMostrar(QString(), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_FALSE(MascaraGuardaLiterais(QStringLiteral("000\\.000;0;_")));
    EXPECT_TRUE(MascaraGuardaLiterais(QStringLiteral("00/00;1;_")));
    // A stored value longer than the mask is shown whole rather than cut.
    EXPECT_EQ(TextoParaMostrar(QStringLiteral("00\\-00;0;_"), QStringLiteral("123456")),
              QStringLiteral("123456"));
}

namespace {

// Whole reais as a person writes them: each way of writing 1850 is 1850; a text with centavos
// or of another shape is never made a number of its digits.
TEST(ReaisTest, ReadsAmountsAsWrittenAndRefusesCentavosAndOtherShapes) {
    const struct {
        const char* texto;
        TLeituraReais leitura;
        qint64 reais;
    } casos[] = {
        {"1850", TLeituraReais::Valor, 1850},
        {"1.850", TLeituraReais::Valor, 1850},
        {"1.850,00", TLeituraReais::Valor, 1850},
        {" R$ 1.850,0 ", TLeituraReais::Valor, 1850},
        {"r$1850", TLeituraReais::Valor, 1850},
        {"1850,00", TLeituraReais::Valor, 1850},
        {"-R$ 12", TLeituraReais::Valor, -12},
        {"0", TLeituraReais::Valor, 0},
        {"9.999.999.999", TLeituraReais::Valor, 9999999999},
        {"", TLeituraReais::Vazio, 0},
        {"  R$ ", TLeituraReais::Vazio, 0},
        {"990,50", TLeituraReais::Centavos, 0},
        {"1.850,05", TLeituraReais::Centavos, 0},
        {"12,5", TLeituraReais::Centavos, 0},
        {"1.85", TLeituraReais::Invalido, 0},
        {"1,850", TLeituraReais::Invalido, 0},
        {"18.50.00", TLeituraReais::Invalido, 0},
        {"1 850", TLeituraReais::Invalido, 0},
        {"1.2x5", TLeituraReais::Invalido, 0},
        {"1850.", TLeituraReais::Invalido, 0},
        {",50", TLeituraReais::Invalido, 0},
        {"-", TLeituraReais::Invalido, 0},
        {"99999999999999999999", TLeituraReais::Invalido, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        qint64 reais = 0;
        EXPECT_EQ(LeReais(QString::fromLatin1(c.texto), reais), c.leitura);
        EXPECT_EQ(reais, c.reais);
    }
    EXPECT_EQ(MostraReais(1850), "R$ 1.850,00");
    EXPECT_EQ(MostraReais(0), "R$ 0,00");
    EXPECT_EQ(MostraReais(999), "R$ 999,00");
    EXPECT_EQ(MostraReais(1234567), "R$ 1.234.567,00");
    EXPECT_EQ(MostraReais(-12000), "-R$ 12.000,00");
}

} // namespace
