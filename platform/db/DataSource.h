#pragma once

#include "platform/db/DataSet.h"

#include <QObject>
#include <QPointer>

// The link between a dataset and what follows it: data-aware controls, grids, and detail
// queries whose master it is. It only relays the dataset's notifications as Qt signals.
//
// Signals, in the order they come for one change:
//   stateChanged()         State() changed (opening, closing, Edit, Append, Post, Cancel ...)
//   opened() / closed()    after the dataset opened / closed
//   dataChanged()          the rows as a whole may have changed (open, refresh, sort, post,
//                          cancel, delete, a new record): views reset; the current record may
//                          be another one too
//   recordChanged()        only the cursor moved to another record; the rows are the same
//   fieldChanged(field)    a field of the current record was set
//   updateData()           the dataset is about to post, or its record is about to be checked
//                          (TDataSet::UpdateRecord): controls holding a typed text that is not
//                          yet in its field write it now
//   rowsAppended(f, n)     rows f .. f + n - 1 arrived at the end (a progressive read); nothing
//                          else changed
//   loadChanged()          a progressive read went on, ended, or was stopped
// Not owned by the dataset; destroying either side unlinks them.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    TDataSetState State() const { return dataSet_ ? dataSet_->State() : dsInactive; }

signals:
    void stateChanged();
    void opened();
    void closed();
    void dataChanged();
    void recordChanged();
    void fieldChanged(TField* field);
    void updateData();
    void rowsAppended(int first, int count);
    void loadChanged();

private:
    QPointer<TDataSet> dataSet_;
};
