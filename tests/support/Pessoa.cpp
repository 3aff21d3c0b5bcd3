/*
 * Drives the windows through QTest as a user would. Keys go to the active window and not to a
 * given widget, so Tecla and Digita need one made active first, as AtivaJanela does; clicks name
 * their widget directly.
 */
#include "support/Pessoa.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

namespace testsupport {

bool AtivaJanela(QWidget* w) {
    QWidget* janela = w->window();
    janela->show();
    janela->raise();
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}

namespace {

// Null as well when the widget found has no native window yet.
QWindow* JanelaAtiva() {
    QWidget* ativa = QApplication::activeWindow();
    if (!ativa)
        ativa = QApplication::activeModalWidget();
    return ativa ? ativa->windowHandle() : nullptr;
}

} // namespace

bool Tecla(Qt::Key tecla, Qt::KeyboardModifiers modificadores) {
    QWindow* janela = JanelaAtiva();
    if (!janela)
        return false;
    QTest::keyClick(janela, tecla, modificadores);
    return true;
}

bool Digita(const QString& texto) {
    QWindow* janela = JanelaAtiva();
    if (!janela)
        return false;
    for (const QChar c : texto)
        QTest::keyClick(janela, c.toLatin1());
    return true;
}

void Clica(QWidget* w, QPoint ponto) {
    // QPoint(0, 0) counts as null, so it clicks the centre and not the corner.
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ponto.isNull() ? w->rect().center() : ponto);
}

void ClicaDuplo(QWidget* w, QPoint ponto) {
    const QPoint p = ponto.isNull() ? w->rect().center() : ponto;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
}

} // namespace testsupport
