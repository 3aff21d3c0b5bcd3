#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

class QAction;
class QHBoxLayout;
class TBotaoComando;

// A colour written as the program's 32-bit value: blue in the high byte, green in the middle,
// red in the low byte (0xE1FFFF is pale yellow).
QColor CorBGR(quint32 valor);

// The bottom bar of the list and record windows, as wide as the window: a row of buttons kept
// at its right edge however wide the window becomes, and room at its left for a window's own
// controls. Its height follows the buttons, so a larger font never cuts a caption.
class TBarraBotoes : public QFrame {
    Q_OBJECT
public:
    explicit TBarraBotoes(QWidget* pai);

    // A button showing the window's command (platform/ui/UAction.h), its picture to the right of
    // the caption, to the right of the buttons added before it.
    TBotaoComando* Botao(const char* nome, QAction* comando);
    // A control of the window at the left end of the bar, after those added there before it.
    void AdicionaEsquerda(QWidget* controle);

private:
    QHBoxLayout* linha_ = nullptr;
    int esquerda_ = 0; // controls at the left end, before the stretch
};

// Runs a handler of a window under its label: any error but a silent abort goes on as a new
// error whose message is the label, a carriage return and the caught message.
template <class F> void SobRotulo(const QString& rotulo, F&& handler);

#include "util/UErro.h"

template <class F> void SobRotulo(const QString& rotulo, F&& handler) {
    try {
        handler();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        Encadeia(rotulo, e);
    }
}
