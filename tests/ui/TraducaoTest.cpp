#include "platform/ui/UAplicacao.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// The caption of a standard button as a message box shows it, without its mnemonic marker.
QString Botao(QMessageBox::StandardButton qual) {
    QMessageBox caixa(QMessageBox::Question, QStringLiteral("Vantoro"), QStringLiteral("?"), qual);
    return caixa.button(qual)->text().remove(QLatin1Char('&'));
}

QString Botao(QDialogButtonBox::StandardButton qual) {
    QDialogButtonBox botoes(qual);
    return botoes.button(qual)->text().remove(QLatin1Char('&'));
}

} // namespace

// Qt's own buttons, dates and numbers in the program's language once the application object
// has installed Qt's translations; without them a user met "Yes", "Save" and "Cancel".
TEST(Translation, QtsOwnButtonsDatesAndNumbersSpeakBrazilianPortuguese) {
    const QLocale antes;
    const auto volta = qScopeGuard([&antes] {
        for (QTranslator* t :
             QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        QLocale::setDefault(antes);
    });
    ASSERT_EQ(Botao(QMessageBox::Yes), "Yes") << "the test must start from Qt's own English";

    ASSERT_TRUE(InstalaTraducoes()) << "package qt6-translations-l10n missing";
    const struct {
        QMessageBox::StandardButton botao;
        const char* texto;
    } caixa[] = {
        {QMessageBox::Yes, "Sim"},
        {QMessageBox::No, "Não"},
        {QMessageBox::Cancel, "Cancelar"},
        {QMessageBox::Ok, "OK"},
    };
    for (const auto& c : caixa)
        EXPECT_EQ(Botao(c.botao).toStdString(), c.texto);
    EXPECT_EQ(Botao(QDialogButtonBox::Save).toStdString(), "Salvar");
    EXPECT_EQ(Botao(QDialogButtonBox::Cancel).toStdString(), "Cancelar");

    const QLocale local;
    EXPECT_EQ(local.toString(1234.5, 'f', 2).toStdString(), "1.234,50");
    EXPECT_EQ(local.toString(QDate(2031, 3, 14), QLocale::ShortFormat).toStdString(), "14/03/2031");
}
