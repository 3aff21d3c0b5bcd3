#include "forms/DBEditEx.h"

#include "forms/UBarraBotoes.h"

#include <QTimer>

TDBEditEx::TDBEditEx(QWidget* parent)
    : TDBEdit(parent), colorSelection_(CorBGR(14811135)), colorReadOnly_(CorBGR(15918295)),
      colorNormal_(palette().color(QPalette::Base)) {
    SetCharCaseUpper(true);
}

void TDBEditEx::SetColorReadOnly(const QColor& cor) {
    colorReadOnly_ = cor;
    if (ReadOnly())
        pinta(cor);
}

void TDBEditEx::SetReadOnlyEx(bool readOnly) {
    SetReadOnly(readOnly);
    pinta(readOnly ? colorReadOnly_ : colorNormal_);
}

QColor TDBEditEx::Cor() const {
    return palette().color(QPalette::Base);
}

void TDBEditEx::pinta(const QColor& cor) {
    QPalette p = palette();
    p.setColor(QPalette::Base, cor);
    setPalette(p);
}

void TDBEditEx::focusInEvent(QFocusEvent* evento) {
    TDBEdit::focusInEvent(evento);
    if (!isReadOnly())
        pinta(colorSelection_);
    // A click that brings the focus places the cursor after this: select once it has.
    if (evento->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
    else
        selectAll();
}

void TDBEditEx::DoExit() {
    try {
        pinta(ReadOnly() ? colorReadOnly_ : colorNormal_);
        // The text as it is stored (a mask that drops its literals gives the bare digits). A
        // read-only box was not typed into: writing back what it shows (upper-cased) would only
        // change a value nobody edited, a joined column's among them.
        const QString texto = TextoGravado();
        if (!texto.isEmpty() && Field() && !isReadOnly())
            Field()->SetAsString(texto);
        TDBEdit::DoExit();
    } catch (const std::exception&) {
        // Leaving an edit never shows an error; a text the field cannot take is not written.
    }
}
