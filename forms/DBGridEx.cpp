#include "forms/DBGridEx.h"

#include <QMouseEvent>
#include <QPainter>

TDBGridEx::TDBGridEx(QWidget* parent)
    : TDBGrid(parent), corZebrado_(palette().color(QPalette::ToolTipBase)) {}

void TDBGridEx::SetCorZebrado(const QColor& cor) {
    corZebrado_ = cor;
    viewport()->update();
}

void TDBGridEx::DrawDataCell(QPainter* p, const QRect& rect, TField& field, int viewRow, bool selected) {
    PaintDefault(p);
    try {
        TDataSet* dados = field.DataSet();
        if (!dados)
            return;
        const int registro = viewRow + 1;
        const QColor fundo = selected            ? palette().color(QPalette::Highlight)
                             : registro % 2 == 1 ? corZebrado_
                                                 : palette().color(QPalette::Base);
        // A memo is written whole on the cell's one line, not as its placeholder.
        QString texto = field.DataType() == ftMemo ? dados->ValueAt(viewRow, field).toString()
                                                   : dados->TextAt(viewRow, field);
        if (field.DataType() == ftMemo)
            texto.replace(QLatin1String("\r\n"), QLatin1String(" "))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
        p->save();
        p->setClipRect(rect);
        p->fillRect(rect, fundo);
        p->setPen(palette().color(QPalette::ButtonText));
        p->drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texto);
        p->restore();
    } catch (const std::exception&) {
        // A cell that cannot be read keeps the standard painting.
    }
}

void TDBGridEx::mouseDoubleClickEvent(QMouseEvent* evento) {
    const bool vazio = !indexAt(evento->position().toPoint()).isValid();
    TDBGrid::mouseDoubleClickEvent(evento);
    if (vazio && evento->button() == Qt::LeftButton)
        emit dblClick();
}
