// What links a dataset to others: the master it follows as a detail, and the data sources it
// tells of its changes.
#include "platform/db/DataSetImpl.h"

namespace dataset {

// ---- MasterLink ----------------------------------------------------------------------------------

void MasterLink::follow(TDataSource* master, QObject* context, const std::function<void()>& changed) {
    // Dropping the old links first means that following the same master twice still gives one call
    // of changed per signal, and a null master leaves nothing linked.
    for (const auto& c : std::as_const(links_))
        QObject::disconnect(c);
    links_.clear();
    master_ = master;
    if (!master)
        return;
    links_ << QObject::connect(master, &TDataSource::dataChanged, context, changed);
    links_ << QObject::connect(master, &TDataSource::recordChanged, context, changed);
}

// No value means there is no master dataset or it lacks the field; an invalid QVariant means the
// field exists but the master is closed.
std::optional<QVariant> MasterLink::paramValue(const QString& name) const {
    TDataSet* m = master_ ? master_->DataSet() : nullptr;
    if (!m)
        return std::nullopt;
    if (TField* f = m->FindField(name))
        return m->Active() ? f->Value() : QVariant();
    return std::nullopt;
}

// ---- Notifier ------------------------------------------------------------------------------------

void Notifier::attach(TDataSource* ds) {
    if (!sources_.contains(ds))
        sources_.append(ds);
}

bool Notifier::enable() {
    // Disables nest: with disabled_ at 2 and an event suppressed, the first call leaves 1 and
    // returns false, the second reaches 0 and returns true. A call at 0 changes nothing.
    if (disabled_ == 0 || --disabled_ > 0 || !suppressed_)
        return false;
    suppressed_ = false;
    return true;
}

void Notifier::notify(Event e, TField* f) {
    if (disabled_ > 0) {
        // Only the fact that something was missed is kept, not which event or field.
        suppressed_ = true;
        return;
    }
    // A slot may attach a source during the loop; iterating a copy stays valid, and the newcomer
    // hears only later events.
    const QList<TDataSource*> list = sources_;
    for (TDataSource* s : list) {
        switch (e) {
        case Event::State:
            emit s->stateChanged();
            break;
        case Event::Opened:
            emit s->opened();
            break;
        case Event::Closed:
            emit s->closed();
            break;
        case Event::Data:
            emit s->dataChanged();
            break;
        case Event::Record:
            emit s->recordChanged();
            break;
        case Event::Field:
            emit s->fieldChanged(f);
            break;
        case Event::UpdateData:
            emit s->updateData();
            break;
        case Event::Load:
            emit s->loadChanged();
            break;
        // Needs a row range, which rowsAppended carries instead.
        case Event::Rows:
            break;
        }
    }
}

void Notifier::rowsAppended(int first, int count) {
    if (disabled_ > 0) {
        suppressed_ = true;
        return;
    }
    const QList<TDataSource*> list = sources_;
    for (TDataSource* s : list)
        emit s->rowsAppended(first, count);
}

} // namespace dataset
