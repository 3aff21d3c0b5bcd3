/*
 * Presents a dataset to a view as a table and reads a cell when the view asks for it. The data
 * source's signals come in through reset, moved, stateChanged, fieldChanged and rowsAppended,
 * which pass them on as model signals; a row count that does not agree leads to a full reset.
 * rows_, current_ and state_ hold what the views were last told, not what the dataset says at this
 * moment. For painting, data sends text through displayText, FormataExibicao and cellText, and
 * colours through rowLook.
 */
#include "platform/ui/DataSetModel.h"

namespace {

// These types align right whatever their display form; data also aligns right the columns whose
// form FormatoNumerico accepts.
bool numerico(const TField& f) {
    const TFieldType t = f.DataType();
    return t == ftLargeint || t == ftInteger || t == ftFloat;
}

} // namespace

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

TDataSetModel::~TDataSetModel() = default;

TDataSet* TDataSetModel::DataSet() const {
    // source_ is a QPointer, so a data source that was freed reads as null and the model behaves
    // as if it had no dataset.
    return source_ ? source_->DataSet() : nullptr;
}

void TDataSetModel::SetDataSource(TDataSource* source) {
    if (source_ == source)
        return;
    // The old source may live on, and its signals would otherwise keep resetting a model that no
    // longer shows it.
    for (const auto& c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source_) {
        // Qt clears QPointers before it emits destroyed, so the reset that follows already sees no
        // source and leaves the model empty.
        connections_ << connect(source_, &TDataSource::dataChanged, this, &TDataSetModel::reset)
                     << connect(source_, &TDataSource::recordChanged, this, &TDataSetModel::moved)
                     << connect(source_, &TDataSource::stateChanged, this, &TDataSetModel::stateChanged)
                     << connect(source_, &TDataSource::fieldChanged, this, &TDataSetModel::fieldChanged)
                     << connect(source_, &TDataSource::rowsAppended, this, &TDataSetModel::rowsAppended)
                     << connect(source_, &QObject::destroyed, this, &TDataSetModel::reset);
    }
    reset();
}

void TDataSetModel::SetTitlesWithFieldNames(bool names) {
    if (fieldNames_ == names)
        return;
    fieldNames_ = names;
    // Three fields are sections 1 to 3, as section 0 is the indicator. With no fields the range
    // would run from 1 to 0, hence the test.
    if (!columns_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 1, static_cast<int>(columns_.size()));
}

void TDataSetModel::SetWholeMemos(bool whole) {
    if (wholeMemos_ == whole)
        return;
    wholeMemos_ = whole;
    // displayText feeds both roles, so both are announced; the cell text function touches
    // DisplayRole only.
    dataRowsChanged({Qt::DisplayRole, Qt::EditRole});
}

void TDataSetModel::SetCellText(TCellTextFunction text) {
    cellText_ = std::move(text);
    dataRowsChanged({Qt::DisplayRole});
}

void TDataSetModel::SetRowLook(TRowLookFunction look) {
    look_ = std::move(look);
    RowLookChanged();
}

void TDataSetModel::RowLookChanged() {
    dataRowsChanged({Qt::BackgroundRole, Qt::ForegroundRole});
}

// Every data cell of every row: the view repaints what it shows, and reads nothing else.
void TDataSetModel::dataRowsChanged(const QList<int>& roles) {
    // Without a row or a field there is no cell at row 0, column 1, and the indexes would be
    // invalid.
    if (rows_ > 0 && !columns_.isEmpty())
        emit dataChanged(index(0, 1), index(rows_ - 1, columnCount() - 1), roles);
}

void TDataSetModel::rebuildColumns() {
    // Both lists are cleared and filled together, since data uses the same position in each. A
    // closed dataset leaves them empty and only the indicator column remains.
    columns_.clear();
    formats_.clear();
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active())
        return;
    for (int i = 0; i < ds->FieldCount(); ++i)
        if (TField* f = ds->Fields(i); f->Visible()) {
            columns_.append(f);
            formats_.append(FormatoDe(*f));
        }
}

// Everything may have changed: the rows, the fields, the current record. The count is taken once;
// no row is read.
void TDataSetModel::reset() {
    // This comes before any change of columns or rows: views still read the old layout on this
    // notice, and the grid saves its widths then.
    beginResetModel();
    rebuildColumns();
    TDataSet* ds = DataSet();
    // The columns point at the dataset's fields: a dataset freed under the data source takes
    // them away with it.
    disconnect(dataSetGone_);
    // Made anew at each reset after the old link is cut, so there is one link at most and it
    // follows the dataset now under the source.
    if (ds)
        dataSetGone_ = connect(ds, &QObject::destroyed, this, &TDataSetModel::reset);
    rows_ = ds ? ds->ViewRowCount() : 0;
    state_ = ds ? ds->State() : dsInactive;
    current_ = CurrentRow();
    endResetModel();
    // Sent even when the row number is the same, unlike in moved, because the view loses its
    // current index in a reset.
    emit currentRowChanged(current_);
}

// Rows that arrived at the end: the view keeps its scroll position, selection and current index.
void TDataSetModel::rowsAppended(int first, int count) {
    TDataSet* ds = DataSet();
    // With 100 rows announced, a batch of 50 must start at 100 and leave the dataset with 150. A
    // count of 200 means the model and the dataset no longer agree, and inserting 50 would leave
    // rows out.
    if (!ds || first != rows_ || count <= 0 || ds->ViewRowCount() != rows_ + count) {
        reset();
        return;
    }
    // The last row is inclusive: 50 rows from 100 are 100 to 149. rows_ may change only between
    // the begin and end calls.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    rows_ += count;
    endInsertRows();
}

void TDataSetModel::moved() {
    const int antes = current_;
    // current_ changes before the signals, because data compares each row with it: the old row
    // must repaint without its mark.
    current_ = CurrentRow();
    if (antes == current_)
        return;
    // The former row may lie outside the announced rows, or be -1 when there was none.
    if (antes >= 0 && antes < rows_)
        emit dataChanged(index(antes, 0), index(antes, 0));
    if (current_ >= 0 && current_ < rows_)
        emit dataChanged(index(current_, 0), index(current_, 0));
    emit currentRowChanged(current_);
}

// Edit changes only the indicator; a change that also changes the rows (insert, post, cancel)
// is followed by dataChanged, which resets.
void TDataSetModel::stateChanged() {
    TDataSet* ds = DataSet();
    const TDataSetState agora = ds ? ds->State() : dsInactive;
    if (agora == state_)
        return;
    state_ = agora;
    // An insert that adds a row shows up here as a different count; repainting alone would leave
    // the view one row short.
    if (!ds || ds->ViewRowCount() != rows_) {
        reset();
        return;
    }
    moved();
    // moved repaints nothing when the row is the same, yet the indicator's symbol has changed with
    // the state.
    if (current_ >= 0 && current_ < rows_)
        emit dataChanged(index(current_, 0), index(current_, 0));
}

// The whole row: a lookup or calculated column may follow the field that was set.
void TDataSetModel::fieldChanged(TField*) {
    if (current_ < 0 || current_ >= rows_ || columns_.isEmpty())
        return;
    // No roles are named, which means all of them: colours that depend on the field are asked for
    // again too.
    emit dataChanged(index(current_, 1), index(current_, columnCount() - 1));
}

TField* TDataSetModel::ColumnField(int column) const {
    return column >= 1 && column <= columns_.size() ? columns_.at(column - 1) : nullptr;
}

int TDataSetModel::FieldColumn(const TField* field) const {
    const qsizetype i = columns_.indexOf(const_cast<TField*>(field));
    // A field that is not shown must be told apart first: -1 plus 1 would give 0, the indicator
    // column.
    return i < 0 ? -1 : static_cast<int>(i) + 1;
}

TFormatoExibicao TDataSetModel::ColumnFormat(int column) const {
    return column >= 1 && column <= formats_.size() ? formats_.at(column - 1) : feTexto;
}

int TDataSetModel::CurrentRow() const {
    TDataSet* ds = DataSet();
    // This asks the dataset now, while current_ is the row last announced; the two can differ
    // until moved or reset runs.
    return ds && ds->Active() ? ds->ViewRow() : -1;
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no columns. The indicator counts even when there is
    // no dataset.
    return parent.isValid() ? 0 : static_cast<int>(columns_.size()) + 1;
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    // The index is checked against the announced rows and columns, which keeps the list accesses
    // below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (index.column() == 0) {
        if (role == Qt::DisplayRole && row == current_) {
            switch (state_) {
            case dsEdit:
                return QStringLiteral("✎");
            case dsInsert:
                return QStringLiteral("✱");
            default:
                return QStringLiteral("▶");
            }
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    const TField* f = columns_.at(index.column() - 1);
    switch (role) {
    case Qt::DisplayRole:
        // The cell text function receives the text already formatted, while EditRole gives it
        // before either step.
        return cellText(row, *f,
                        FormataExibicao(formats_.at(index.column() - 1), displayText(row, *f).toString()));
    case Qt::EditRole:
        return displayText(row, *f);
    case Qt::TextAlignmentRole: {
        const bool direita = numerico(*f) || FormatoNumerico(formats_.at(index.column() - 1));
        return QVariant::fromValue(
            Qt::Alignment(direita ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return rowLook(row, role);
    default:
        return {};
    }
}

QVariant TDataSetModel::displayText(int row, const TField& field) const {
    TDataSet* ds = DataSet();
    // Between a change of the dataset and its notice the rows may be fewer than announced.
    if (!ds || row >= ds->ViewRowCount())
        return QString();
    if (field.DataType() != ftMemo)
        return ds->TextAt(row, field);
    if (!wholeMemos_)
        return ds->TextAt(row, field).isEmpty() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    QString texto = ds->ValueAt(row, field).toString();
    // The pair goes first so that a Windows line break becomes one space: "a\r\nb" gives "a b",
    // with no stray carriage return.
    return texto.replace(QLatin1String("\r\n"), QLatin1String(" "))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QString TDataSetModel::cellText(int row, const TField& field, const QString& text) const {
    TDataSet* ds = DataSet();
    // The same guard as in displayText: the function is not called for a row the dataset no longer
    // has.
    if (!cellText_ || !ds || row >= ds->ViewRowCount())
        return text;
    try {
        return cellText_(*ds, row, field, text);
    } catch (const std::exception&) {
        // A row whose data cannot be read keeps its field's text; painting goes on.
        return text;
    }
}

QVariant TDataSetModel::rowLook(int row, int role) const {
    TDataSet* ds = DataSet();
    if (!look_ || !ds || row >= ds->ViewRowCount())
        return {};
    TRowLook look;
    try {
        // Runs once for each role asked, so painting one cell may call it twice; a slow function
        // is felt in scrolling.
        look = look_(*ds, row);
    } catch (const std::exception&) {
        // A row whose data cannot be read is painted as the view paints it; painting goes on.
        return {};
    }
    const QBrush& brush = role == Qt::BackgroundRole ? look.background : look.foreground;
    // An invalid value leaves the view its palette colour, whereas a valid one holding an empty
    // brush would count as a colour given.
    return brush.style() == Qt::NoBrush ? QVariant() : QVariant(brush);
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and the other roles, such as alignment, keep Qt's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == 0)
        return QString();
    const TField* f = ColumnField(section);
    if (!f)
        return {};
    return fieldNames_ ? f->FieldName() : f->DisplayLabel();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
