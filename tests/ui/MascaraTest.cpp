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
