#pragma once

#include "platform/db/DataSource.h"
#include "util/UFormatos.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QPointer>
#include <QVector>
#include <functional>

// How a data row looks beyond its text: the background and the text colour of its data cells
// (Qt::BackgroundRole and Qt::ForegroundRole). Qt::NoBrush leaves the view's own.
struct TRowLook {
    QBrush background;
    QBrush foreground;
};

// The look of one row of a dataset (a view row, 0 first). It runs whenever a cell of the row is
// painted, so it reads that row only (TDataSet::ValueAt), never the cursor; an error it throws
// leaves the row as the view paints it.
using TRowLookFunction = std::function<TRowLook(const TDataSet& dataSet, int row)>;

// The text of a painted cell, from the text its field's display form gives (`texto`): for a
// column whose form depends on the row (a history's values, each of another column). It reads
// that row only (TDataSet::ValueAt); an error it throws leaves the text as it was.
using TCellTextFunction =
    std::function<QString(const TDataSet& dataSet, int row, const TField& field, const QString& texto)>;

// A table model over a dataset as a grid shows it: column 0 is the record indicator, then one
// column per visible field in field order. It is virtual: a cell is read from the dataset
// (TDataSet::TextAt) only when the view asks for it, so opening a million rows costs nothing
// here, and scrolling reads only the rows painted.
//
// It follows the data source: a whole change (open, close, re-read, post, cancel, delete, a new
// record, a sort, fields shown or hidden) resets the model; rows arriving at the end of a
// progressive read are inserted, so the view keeps its place; a move of the cursor only repaints
// the indicator of the two rows; a field set repaints the current row. The row count is the
// one the model last announced, so a view never sees the count change without a signal.
//
// Data: DisplayRole is the field's text as a person writes it (its TFormatoExibicao, applied to
// the cell being read only, then the cell text function when one is given); EditRole is the
// stored text, which sorting and finding use. A memo field shows "(MEMO)", or "(memo)" when
// empty, as its text may hold many lines, unless whole memos are asked for (then its text on one
// line). Numbers and money align right. BackgroundRole and ForegroundRole of the data cells come
// from the row look function, when one is given; the indicator column keeps the view's look. The
// indicator shows "▶" on the current record, "✎" while it is edited and "✱" on a new record.
// Cells are not editable: the windows edit records in their own edits.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSource* DataSource() const { return source_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    // Column titles: the fields' display labels, or their names.
    bool TitlesWithFieldNames() const { return fieldNames_; }
    void SetTitlesWithFieldNames(bool names);

    // A memo cell shows its whole text on one line instead of its placeholder.
    bool WholeMemos() const { return wholeMemos_; }
    void SetWholeMemos(bool whole);

    // The texts of the painted cells; an empty function leaves each field's display form.
    void SetCellText(TCellTextFunction text);

    // The colours of the data rows; an empty function leaves every row to the view.
    void SetRowLook(TRowLookFunction look);
    // The look function gives other colours now (a colour it reads was changed).
    void RowLookChanged();

    // The field of a model column; nullptr for the indicator column and out of range.
    TField* ColumnField(int column) const;
    // The model column of a field; -1 when it is not shown.
    int FieldColumn(const TField* field) const;
    // The display form of a model column; feTexto for the indicator and out of range.
    TFormatoExibicao ColumnFormat(int column) const;
    // The dataset's current row (TDataSet::ViewRow), -1 when none.
    int CurrentRow() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's current record changed (moved, or the rows were read again); the grid
    // moves its current index.
    void currentRowChanged(int row);

private:
    void reset();
    void rowsAppended(int first, int count);
    void moved();
    void stateChanged();
    void fieldChanged(TField* field);
    void rebuildColumns();
    void dataRowsChanged(const QList<int>& roles);
    QVariant displayText(int row, const TField& field) const;
    QVariant rowLook(int row, int role) const;
    QString cellText(int row, const TField& field, const QString& text) const;

    QPointer<TDataSource> source_;
    QList<QMetaObject::Connection> connections_;
    QMetaObject::Connection dataSetGone_;
    QVector<TField*> columns_;          // visible fields, in field order
    QVector<TFormatoExibicao> formats_; // each column's, asked of its field once
    int rows_ = 0;
    int current_ = -1;
    TDataSetState state_ = dsInactive;
    bool fieldNames_ = false;
    bool wholeMemos_ = false;
    TRowLookFunction look_;
    TCellTextFunction cellText_;
};
