#include "forms/DBGridEx.h"

#include "platform/ui/ULinhaSimples.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints a data cell from its roles as an edit box shows its text: filled flat with its
// background, its text on one line 2 pixels in from the top left corner, without the style's
// margins, centring or focus frame; the text written with the font's glyphs where it needs no
// shaping (TLinhaSimples), which paints a page several times faster than the text engine. The
// indicator keeps the style's painting.
class TCelulaComoEdicao : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (index.column() == 0) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const QPalette& cores = option.palette;
        const bool selecionada = option.state.testFlag(QStyle::State_Selected);
        const QVariant fundo = index.data(Qt::BackgroundRole);
        const QVariant texto = index.data(Qt::ForegroundRole);
        p->save();
        p->fillRect(option.rect, selecionada       ? cores.brush(QPalette::Highlight)
                                 : fundo.isValid() ? fundo.value<QBrush>()
                                                   : cores.brush(QPalette::Base));
        p->setPen(selecionada       ? cores.color(QPalette::ButtonText)
                  : texto.isValid() ? texto.value<QBrush>().color()
                                    : cores.color(QPalette::Text));
        // The text stays inside its own rectangle, as drawText keeps it: a capital's accent or a
        // J's tail would otherwise reach into the 2-pixel margin.
        const QRect onde = option.rect.adjusted(2, 2, 0, 0);
        p->setClipRect(onde);
        const QString valor = index.data(Qt::DisplayRole).toString();
        if (!linha_.Escreve(p, onde, valor))
            p->drawText(onde, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, valor);
        p->restore();
    }

private:
    mutable TLinhaSimples linha_;
};

} // namespace

TDBGridEx::TDBGridEx(QWidget* parent) : TDBGrid(parent), corZebrado_(palette().color(QPalette::ToolTipBase)) {
    setItemDelegate(new TCelulaComoEdicao(this));
    Model()->SetWholeMemos(true);
}

void TDBGridEx::SetCorZebrado(const QColor& cor) {
    corZebrado_ = cor;
    RowLookChanged();
}

TRowLook TDBGridEx::BaseRowLook(int row) const {
    const int registro = row + 1;
    return {registro % 2 == 1 ? corZebrado_ : palette().color(QPalette::Base),
            palette().color(QPalette::ButtonText)};
}

void TDBGridEx::mouseDoubleClickEvent(QMouseEvent* evento) {
    const bool vazio = !indexAt(evento->position().toPoint()).isValid();
    TDBGrid::mouseDoubleClickEvent(evento);
    if (vazio && evento->button() == Qt::LeftButton)
        emit dblClick();
}
