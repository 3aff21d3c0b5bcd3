#pragma once

#include "platform/db/DataSource.h"
#include "platform/ui/DataSetModel.h"

#include <QHash>
#include <QTableView>
#include <functional>

// A data-aware grid: the rows of a data source's dataset over TDataSetModel, with a record
// indicator column first. The grid's current row is the dataset's current record both ways: a
// move of the dataset moves the grid, and a click or a key in the grid moves the dataset (which
// posts a pending edit first, as leaving a record does; a refused post keeps the grid where the
// dataset is and shows the error).
//
// Keys: Up/Down, PgUp/PgDn, Home/End (and Ctrl+Home/End) move the dataset; Left/Right move
// between columns. A subclass can take keys first by overriding keyPressEvent and passing the
// rest on.
//
// Look: the cells are painted by the item delegate from the model's roles. A row's colours are the
// window's (SetRowColours: a function of the row's data), and where the window leaves them empty,
// the grid's own (BaseRowLook: none here, the zebra in TDBGridEx).
//
// Column widths belong to the grid, by field name: a column first shown gets a width from its
// field's display width and its title; from then on it keeps what it has (the user's drag
// included) through re-reads, a close and open, a sort, and other columns being hidden or shown,
// for as long as the grid shows the same dataset.
//
// Rows have one fixed height, so a million rows cost the view no measuring.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    TDataSetModel* Model() const { return model_; }

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    // Whole-row selection (the current row shown as one bar).
    bool RowSelect() const;
    void SetRowSelect(bool rowSelect);
    // Column titles are the field names instead of the display labels.
    void SetTitlesWithFieldNames(bool names);

    // The field of a column of the view (0 is the indicator: nullptr).
    TField* ColumnField(int viewColumn) const;
    // The field of the current column; the first shown field when the indicator is current.
    TField* SelectedField() const;
    // Scrolls the columns sideways by delta (negative: to the left), moving the current column
    // with them.
    void ScrollColumns(int delta);

    // The window's colours of the rows; an empty function takes them away. A row the function
    // cannot read (it throws) keeps the grid's own look.
    void SetRowColours(TRowLookFunction colours);

    // Typed characters do not jump to a matching row as in a plain view: that would read every
    // row's text, and grids that search (the lookup list) build their own search from the keys.
    void keyboardSearch(const QString& search) override;

signals:
    // A column title was clicked (not the indicator's).
    void titleClick(TField* field);
    // A data row was double-clicked.
    void dblClick();

protected:
    // The grid's own look of a row (a view row, 0 first), under the window's colours; call
    // RowLookChanged when what it gives changes.
    virtual TRowLook BaseRowLook(int row) const;
    void RowLookChanged();

    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    TRowLook aparencia(const TDataSet& dados, int linha) const;
    void acompanhaDataSet(int row);
    void moveDataSet(const std::function<void(TDataSet&)>& move);
    void guardaLarguras();
    void aplicaLarguras();
    int larguraInicial(int column) const;

    TDataSetModel* model_;
    TRowLookFunction cores_; // the window's
    bool readOnly_ = true;
    bool seguindo_ = false; // moving the view to follow the dataset
    // The field name of every column shown (the indicator's is empty), taken when the columns
    // were made: when they are about to change, the fields themselves may be gone already.
    QStringList colunas_;
    QHash<QString, int> larguras_; // every column's width so far, by field name
    QPointer<TDataSet> dataSetDasLarguras_;
};
