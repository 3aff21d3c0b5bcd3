#pragma once

#include "platform/db/DataSource.h"
#include "platform/ui/DataSetModel.h"

#include <QTableView>
#include <functional>

class QPainter;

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
// Painting: every data cell is painted by DrawDataCell, which a subclass overrides to paint
// differently (alternate row colours, memo texts); the default is the style's own painting.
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

    // Typed characters do not jump to a matching row as in a plain view: that would read every
    // row's text, and grids that search (the lookup list) build their own search from the keys.
    void keyboardSearch(const QString& search) override;

signals:
    // A column title was clicked (not the indicator's).
    void titleClick(TField* field);
    // A data row was double-clicked.
    void dblClick();

protected:
    // Paints one data cell. The default paints it as the style does, with the cell's text.
    virtual void DrawDataCell(QPainter* p, const QRect& rect, TField& field, int viewRow, bool selected);
    // The style's painting of the cell DrawDataCell was called for (for overrides that paint on
    // top of it); only valid inside DrawDataCell.
    void PaintDefault(QPainter* p);

    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TDBGridDelegate;
    void acompanhaDataSet(int row);
    void moveDataSet(const std::function<void(TDataSet&)>& move);

    TDataSetModel* model_;
    bool readOnly_ = true;
    bool seguindo_ = false;          // moving the view to follow the dataset
    const void* pintando_ = nullptr; // the delegate's paint call while DrawDataCell runs
};
