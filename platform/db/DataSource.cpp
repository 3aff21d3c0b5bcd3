/*
 * Moves a data source from one dataset to another, detaching it from the old before attaching it
 * to the new, then signals the change.
 */
#include "platform/db/DataSource.h"

TDataSource::TDataSource(QObject* parent) : QObject(parent) {}

TDataSource::~TDataSource() {
    if (dataSet_)
        dataSet_->detachDataSource(this);
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->detachDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attachDataSource(this);
    emit stateChanged();
    emit dataChanged();
}
