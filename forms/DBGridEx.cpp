#include "forms/DBGridEx.h"

#include "forms/UExportacao.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Paints a data cell from its roles: filled flat with its background (the zebra or the window's
// colours), its text on one line by the text engine, aligned as the model says (numbers and money
// right) 2 pixels in from the cell's sides; a selected cell in the style's highlight colours, the
// current cell with the style's focus frame. The indicator keeps the style's painting.
class TCelulaDaGrade : public QStyledItemDelegate {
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
        p->setPen(selecionada       ? cores.color(QPalette::HighlightedText)
                  : texto.isValid() ? texto.value<QBrush>().color()
                                    : cores.color(QPalette::Text));
        const QVariant alinhamento = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment onde =
            alinhamento.isValid() ? alinhamento.value<Qt::Alignment>() : Qt::AlignLeft | Qt::AlignVCenter;
        p->drawText(option.rect.adjusted(2, 0, -2, 0), int(onde) | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
        if (option.state.testFlag(QStyle::State_HasFocus)) {
            QStyleOptionFocusRect foco;
            foco.QStyleOption::operator=(option);
            foco.rect = option.rect;
            foco.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            foco.backgroundColor = cores.color(selecionada ? QPalette::Highlight : QPalette::Base);
            const QWidget* w = option.widget;
            QStyle* estilo = w ? w->style() : QApplication::style();
            estilo->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, p, w);
        }
    }
};

} // namespace

TDBGridEx::TDBGridEx(QWidget* parent) : TDBGrid(parent), corZebrado_(palette().color(QPalette::ToolTipBase)) {
    setItemDelegate(new TCelulaDaGrade(this));
    Model()->SetWholeMemos(true);
}

void TDBGridEx::SetCorZebrado(const QColor& cor) {
    corZebrado_ = cor;
    RowLookChanged();
}

TRowLook TDBGridEx::BaseRowLook(int row) const {
    const int registro = row + 1;
    // The zebra's colour is the tooltip's background: its text colour is the one that reads on it.
    if (registro % 2 == 1)
        return {corZebrado_, palette().color(QPalette::ToolTipText)};
    return {palette().color(QPalette::Base), palette().color(QPalette::Text)};
}

void TDBGridEx::mouseDoubleClickEvent(QMouseEvent* evento) {
    const bool vazio = !indexAt(evento->position().toPoint()).isValid();
    TDBGrid::mouseDoubleClickEvent(evento);
    if (vazio && evento->button() == Qt::LeftButton)
        emit dblClick();
}

void TDBGridEx::keyPressEvent(QKeyEvent* evento) {
    if (evento == QKeySequence::Copy) {
        QGuiApplication::clipboard()->setText(TextoSelecionado(*this));
        return;
    }
    TDBGrid::keyPressEvent(evento);
}
