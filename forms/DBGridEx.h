#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>

// The grid of the list windows and the lookup list: odd records (the first, the third …) in the
// zebra colour, even ones in the grid's own colour, under whatever colours the window gives
// (SetRowColours); every cell filled flat, its text written by the text engine with the model's
// alignment, selected cells in the style's highlight and highlighted-text colours, the current
// cell with the style's focus frame; memo fields show their whole text on one line.
class TDBGridEx : public TDBGrid {
    Q_OBJECT
public:
    explicit TDBGridEx(QWidget* parent = nullptr);

    // The colour of odd records; by default the palette's tooltip background.
    QColor CorZebrado() const { return corZebrado_; }
    void SetCorZebrado(const QColor& cor);

protected:
    // A double click on the grid's empty part counts too: it asks to edit, and an empty list
    // then says there is nothing to edit.
    void mouseDoubleClickEvent(QMouseEvent* evento) override;
    // The standard copy keys (Ctrl+C, Ctrl+Insert) copy the selected rows as the lists' "Copiar"
    // does, not the one cell a plain view copies.
    void keyPressEvent(QKeyEvent* evento) override;
    // The zebra, each row's text in the colour that reads on its background.
    TRowLook BaseRowLook(int row) const override;

private:
    QColor corZebrado_;
};
