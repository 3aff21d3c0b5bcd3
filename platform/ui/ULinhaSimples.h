#pragma once

#include <QFont>
#include <QRawFont>
#include <vector>

class QPainter;
class QRect;
class QString;

// Writes one line of text at the top left of a rectangle with the font's own glyphs and advances,
// as QPainter::drawText writes it there, but without the text engine: a page of a grid is some
// hundreds of cells, and laying out and shaping each value took most of the time the page cost to
// paint. Only text that needs no shaping goes this way: characters the painter's font has, from
// Latin and its accented letters (precomposed), no pair the usual fonts join into a ligature, left
// to right. The caller clips to the rectangle, as drawText does (an accent over a capital or a
// J's tail can reach out of it); glyphs well past its right edge are not drawn.
class TLinhaSimples {
public:
    // False, drawing nothing, when the text needs the text engine (QPainter::drawText).
    bool Escreve(QPainter* p, const QRect& r, const QString& texto);

private:
    QFont fonte_;
    QRawFont bruta_;
    std::vector<quint32> glifos_;
    std::vector<QPointF> posicoes_;
};
