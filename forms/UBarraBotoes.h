#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

class QPushButton;

// A colour written as the program's 32-bit value: blue in the high byte, green in the middle,
// red in the low byte (0xE1FFFF is pale yellow).
QColor CorBGR(quint32 valor);

// The bottom bar of the list and record windows: a fixed height, the width of the window, and
// buttons that keep their distance to its right edge however wide the window becomes.
class TBarraBotoes : public QFrame {
    Q_OBJECT
public:
    TBarraBotoes(QWidget* pai, int altura);

    // A button with its picture to the right of the caption and its hint shown, placed at
    // (left, top) on a bar `larguraDesenho` wide; from then on anchored to the right edge.
    QPushButton* Botao(const char* nome, const QString& texto, const QString& dica, int figura, QRect area,
                       int larguraDesenho);
    // Anchors a button placed by hand at its current distance to the right edge of a bar that
    // is `larguraDesenho` wide.
    void Ancora(QWidget* botao, int larguraDesenho);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    struct Ancorado {
        QWidget* botao;
        int direita; // distance from the button's right edge to the bar's
    };
    QList<Ancorado> ancorados_;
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
