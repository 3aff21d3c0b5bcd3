#pragma once

#include "platform/ui/DBGrid.h"

#include <QColor>

// The grid of the list windows and the lookup list: odd records (the first, the third …) in the
// zebra colour, even ones in the grid's own colour, selected cells in the selection colour;
// every text in the button-text colour, written 2 pixels in from the cell's top left corner as
// a field shows it for editing; memo fields show their whole text on one line.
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
    void DrawDataCell(QPainter* p, const QRect& rect, TField& field, int viewRow, bool selected) override;

private:
    QColor corZebrado_;
};
