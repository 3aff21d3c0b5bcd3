#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>

// The grid of the list windows and the lookup list: odd records (the first, the third …) in the
// zebra colour, even ones in the grid's own colour, under whatever colours the window gives
// (SetRowColours); selected cells in the selection colour; every cell filled flat and its text
// written 2 pixels in from the cell's top left corner, as a field shows it for editing, selected
// cells in the button-text colour; memo fields show their whole text on one line.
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
    // The zebra, with every text in the button-text colour.
    TRowLook BaseRowLook(int row) const override;

private:
    QColor corZebrado_;
};
