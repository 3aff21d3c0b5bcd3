/*
 * Keeps a table view and a dataset on the same record. A key or a click goes through moveDataSet,
 * which moves the dataset and then calls acompanhaDataSet to put the view where the dataset really
 * is; a move that starts in the dataset reaches acompanhaDataSet through the model's
 * currentRowChanged. The flag seguindo_ tells the two directions apart, so currentChanged ignores
 * the changes the grid makes itself. Around a model reset, guardaLarguras and aplicaLarguras carry
 * the column widths across by field name.
 */
#include "platform/ui/DBGrid.h"

#include "platform/ui/UAplicacao.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new TDataSetModel(this)) {
    setModel(model_);
    // The model asks the grid for colours at painting time, so BaseRowLook is resolved to the
    // subclass's override by then. With no rows yet, this call emits nothing and does not reach
    // the virtual method during construction.
    model_->SetRowLook([this](const TDataSet& dados, int linha) { return aparencia(dados, linha); });
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setWordWrap(false);
    setCornerButtonEnabled(false);

    // The record indicator takes the place of row headers. One fixed row height: the view never
    // measures rows, whatever their number.
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);

    QHeaderView* titulos = horizontalHeader();
    titulos->setSectionsClickable(true);
    titulos->setHighlightSections(false);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    // ColumnField gives nullptr for section 0, so a click on the indicator's title emits nothing.
    connect(titulos, &QHeaderView::sectionClicked, this, [this](int secao) {
        if (TField* f = ColumnField(secao))
            emit titleClick(f);
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit dblClick();
    });
    // Order matters in a model reset: the widths are saved before the columns go, put back once
    // they are remade, and only then does currentRowChanged place the current cell. setModel ran
    // earlier, so the view's own reset slot comes before aplicaLarguras and the header sections
    // exist by then.
    connect(model_, &TDataSetModel::currentRowChanged, this, &TDBGrid::acompanhaDataSet);
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &TDBGrid::guardaLarguras);
    connect(model_, &QAbstractItemModel::modelReset, this, &TDBGrid::aplicaLarguras);
}

TDBGrid::~TDBGrid() = default;

TDataSource* TDBGrid::DataSource() const {
    return model_->DataSource();
}

void TDBGrid::SetDataSource(TDataSource* source) {
    model_->SetDataSource(source);
}

TDataSet* TDBGrid::DataSet() const {
    return model_->DataSet();
}

void TDBGrid::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
}

bool TDBGrid::RowSelect() const {
    return selectionBehavior() == QAbstractItemView::SelectRows;
}

void TDBGrid::SetRowSelect(bool rowSelect) {
    // The new behaviour governs later selections only, so acompanhaDataSet selects the current row
    // again in the new shape.
    setSelectionBehavior(rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    acompanhaDataSet(model_->CurrentRow());
}

void TDBGrid::SetTitlesWithFieldNames(bool names) {
    model_->SetTitlesWithFieldNames(names);
}

TField* TDBGrid::ColumnField(int viewColumn) const {
    return model_->ColumnField(viewColumn);
}

TField* TDBGrid::SelectedField() const {
    // Without a current index the column is -1, which has no field, so the first data column
    // answers. With no fields shown the result is nullptr.
    if (TField* f = ColumnField(currentIndex().column()))
        return f;
    return ColumnField(1);
}

void TDBGrid::ScrollColumns(int delta) {
    const int ultima = model_->columnCount() - 1;
    // With only the indicator column, ultima is 0 and the clamp to 1..ultima below would have its
    // bounds reversed.
    if (ultima < 1 || delta == 0)
        return;
    QScrollBar* barra = horizontalScrollBar();
    // The bar counts columns, not pixels, because of ScrollPerItem. The target is worked out
    // before the current cell changes.
    const int posicao = std::clamp(barra->value() + delta, barra->minimum(), barra->maximum());
    const QModelIndex atual = currentIndex();
    if (atual.isValid()) {
        // The scroll is the one asked for, not the view's own scroll to the new current cell.
        const int coluna = std::clamp(std::max(atual.column(), 1) + delta, 1, ultima);
        QScopedValueRollback guarda(seguindo_, true);
        const bool rolava = hasAutoScroll();
        setAutoScroll(false);
        setCurrentIndex(model_->index(atual.row(), coluna));
        setAutoScroll(rolava);
    }
    barra->setValue(posicao);
}

void TDBGrid::SetRowColours(TRowLookFunction colours) {
    cores_ = std::move(colours);
    RowLookChanged();
}

// The window's colours over the grid's own.
TRowLook TDBGrid::aparencia(const TDataSet& dados, int linha) const {
    TRowLook look;
    try {
        if (cores_)
            look = cores_(dados, linha);
    } catch (const std::exception&) {
        // A row the window cannot read keeps the grid's own look.
        look = {};
    }
    if (look.background.style() != Qt::NoBrush && look.foreground.style() != Qt::NoBrush)
        return look;
    // Each brush is filled on its own: a window that gives only a background still gets its text
    // colour from BaseRowLook.
    const TRowLook base = BaseRowLook(linha);
    if (look.background.style() == Qt::NoBrush)
        look.background = base.background;
    if (look.foreground.style() == Qt::NoBrush)
        look.foreground = base.foreground;
    return look;
}

TRowLook TDBGrid::BaseRowLook(int row) const {
    Q_UNUSED(row);
    // Two empty brushes: the model turns them into no value, and the view's own colours stay.
    return {};
}

void TDBGrid::RowLookChanged() {
    model_->RowLookChanged();
}

void TDBGrid::keyboardSearch(const QString& search) {
    Q_UNUSED(search);
}

// The widths of the columns that go, as they are now (dragged or not), for when they come back.
void TDBGrid::guardaLarguras() {
    // colunas_ still names the outgoing columns here, as aplicaLarguras refills it only after the
    // reset. A hidden column reports width 0, so it is skipped and keeps the width it had when
    // last shown.
    for (int c = 0; c < colunas_.size() && c < horizontalHeader()->count(); ++c)
        if (!isColumnHidden(c))
            larguras_.insert(colunas_.at(c), columnWidth(c));
}

void TDBGrid::aplicaLarguras() {
    // With no dataset the widths and their owner are kept, so showing the same dataset again finds
    // them.
    TDataSet* dados = DataSet();
    if (dados && dados != dataSetDasLarguras_) {
        // Another dataset's fields may share a name and not a width.
        larguras_.clear();
        dataSetDasLarguras_ = dados;
    }
    colunas_.clear();
    for (int c = 0; c < model_->columnCount(); ++c) {
        const TField* f = model_->ColumnField(c);
        colunas_.append(f ? f->FieldName() : QString());
        setColumnWidth(c, larguras_.contains(colunas_.last()) ? larguras_.value(colunas_.last())
                                                              : larguraInicial(c));
    }
}

int TDBGrid::larguraInicial(int column) const {
    const QFontMetrics fm = fontMetrics();
    const TField* f = model_->ColumnField(column);
    if (!f)
        return fm.height() + 6;
    // Digits are wider than the average character: a date or a number must fit whole.
    const int largura = std::max(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
    // With digits 8 pixels wide, a display width of 10 gives 88 and one of 200 is capped at 40,
    // giving 328. The title is not capped: one that needs 114 wins over 88.
    const int dados = largura * std::min(f->DisplayWidth(), 40) + 8;
    const int titulo = fm.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + 14;
    return std::max(dados, titulo);
}

// The view's current row is put where the dataset is, without moving the dataset back.
void TDBGrid::acompanhaDataSet(int row) {
    // setCurrentIndex calls currentChanged before it returns, and the flag makes that call stop
    // early. The guard puts the former value back on every way out, so nested calls keep it set.
    QScopedValueRollback guarda(seguindo_, true);
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
        return;
    }
    // After a reset the current column is -1, so the cell goes to column 1, or to the indicator
    // when there are no fields.
    const int coluna = std::max(currentIndex().column(), model_->columnCount() > 1 ? 1 : 0);
    const QModelIndex alvo = model_->index(row, coluna);
    // When the index is already right, setCurrentIndex would bring no change, so the selection is
    // renewed directly; SetRowSelect relies on this.
    if (currentIndex() != alvo)
        setCurrentIndex(alvo);
    else
        selectionModel()->select(
            alvo, QItemSelectionModel::ClearAndSelect |
                      (RowSelect() ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate));
    // The dataset moves rows only: the columns stay where the user scrolled them.
    const int horizontal = horizontalScrollBar()->value();
    scrollTo(alvo);
    horizontalScrollBar()->setValue(horizontal);
}

void TDBGrid::moveDataSet(const std::function<void(TDataSet&)>& move) {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    // A dataset that stays put may cause no currentRowChanged, while a click has already moved the
    // view's current cell. The direct call that follows brings the cell back in that case too.
    ExecutaProtegido([&] { move(*ds); });
    // Where the dataset is now, whether it moved or refused (a post that failed).
    acompanhaDataSet(model_->CurrentRow());
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Three changes do not move the dataset: one the grid makes itself, a cleared index, and a
    // move between columns of the same row.
    if (seguindo_ || !current.isValid() || current.row() == model_->CurrentRow())
        return;
    const int row = current.row();
    TDataSet* ds = DataSet();
    if (ds && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        // Leaving the record posts it and reads the rows anew: not inside the view's own change
        // of its current index.
        QMetaObject::invokeMethod(
            this, [this, row] { moveDataSet([row](TDataSet& d) { d.SetRecNo(row + 1); }); },
            Qt::QueuedConnection);
        return;
    }
    // View rows start at 0 and record numbers at 1: row 4 is record 5.
    moveDataSet([row](TDataSet& d) { d.SetRecNo(row + 1); });
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    TDataSet* ds = DataSet();
    // Ctrl is let through, so Ctrl+Home acts as Home. With Shift or Alt, or a closed dataset, the
    // key goes to the view.
    if (ds && ds->Active() && !(event->modifiers() & (Qt::AltModifier | Qt::ShiftModifier))) {
        const int altura = std::max(1, verticalHeader()->defaultSectionSize());
        // One row of the old page stays in sight: a viewport of 300 with rows of 20 moves 14. A
        // very low grid still moves 1.
        const int pagina = std::max(1, viewport()->height() / altura - 1);
        switch (event->key()) {
        // Each of these keys returns without the base class, which would move the current cell a
        // second time.
        case Qt::Key_Up:
            moveDataSet([](TDataSet& d) { d.Prior(); });
            return;
        case Qt::Key_Down:
            moveDataSet([](TDataSet& d) { d.Next(); });
            return;
        case Qt::Key_PageUp:
            moveDataSet([pagina](TDataSet& d) { d.MoveBy(-pagina); });
            return;
        case Qt::Key_PageDown:
            moveDataSet([pagina](TDataSet& d) { d.MoveBy(pagina); });
            return;
        case Qt::Key_Home:
            moveDataSet([](TDataSet& d) { d.First(); });
            return;
        case Qt::Key_End:
            moveDataSet([](TDataSet& d) { d.Last(); });
            return;
        default:
            break;
        }
    }
    // Left and Right arrive here; the view changes the column, and currentChanged stops because
    // the row is the same.
    QTableView::keyPressEvent(event);
}
