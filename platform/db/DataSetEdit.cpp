// The edit buffer: a new or edited record lives in it, column by column, until Post or Cancel.
#include "platform/db/DataSetImpl.h"

#include <QMetaObject>

using namespace dataset;

// ---- EditBuffer ----------------------------------------------------------------------------------

void EditBuffer::beginEdit(char** row, int ncols) {
    // Keeps the store's own row pointer, not a copy: old values are read through it, so that row
    // must stay held until the edit ends.
    editRow_ = row;
    buf_.assign(static_cast<size_t>(ncols), std::nullopt);
    for (int c = 0; c < ncols; ++c) {
        const char* p;
        qsizetype len;
        // A NULL column fails this test and stays nullopt, which keeps it distinct from an empty
        // text.
        if (rowstore::cell(row, c, ncols, &p, &len))
            buf_[static_cast<size_t>(c)] = QByteArray(p, len);
    }
    insertPos_ = -1;
    modified_ = false;
}

void EditBuffer::beginInsert(int ncols, int pos) {
    buf_.assign(static_cast<size_t>(ncols), std::nullopt);
    editRow_ = nullptr;
    insertPos_ = pos;
    modified_ = false;
}

void EditBuffer::clear() {
    buf_.clear();
    editRow_ = nullptr;
    insertPos_ = -1;
    modified_ = false;
}

// The pointer handed back leads into the buffer, so it holds only until that column is set again
// or the buffer is cleared.
bool EditBuffer::cell(int col, const char** d, qsizetype* len) const {
    const RawValue& v = buf_[static_cast<size_t>(col)];
    if (!v)
        return false;
    *d = v->constData();
    *len = v->size();
    return true;
}

void EditBuffer::set(int col, RawValue v) {
    buf_[static_cast<size_t>(col)] = std::move(v);
    // Setting a value equal to the old one counts as a modification too; nothing is compared.
    modified_ = true;
}

// ---- Impl ----------------------------------------------------------------------------------------

void TDataSet::Impl::leaveEdit() {
    edit.clear();
    state = dsBrowse;
}

void TDataSet::Impl::afterEditEnded() {
    if (master.takePending())
        q->masterChanged();
    // Rows that arrived meanwhile join the list once the save (or the cancel) has returned: the
    // grid's growing is no part of saving.
    if (!held.empty())
        QMetaObject::invokeMethod(
            q, [this] { releaseHeld(true); }, Qt::QueuedConnection);
}

// An untouched edit or insert is dropped without a write; a modified one is posted, and an error
// from Post reaches the caller before it moves or starts a new record.
void TDataSet::Impl::checkBrowseMode() {
    checkActive();
    if (editing()) {
        if (edit.modified())
            q->Post();
        else
            q->Cancel();
    }
}

void TDataSet::Impl::beginInsert(bool atEnd) {
    checkBrowseMode();
    checkModify();
    hook(q->BeforeInsert);
    // With 5 rows and the cursor on row 2, Insert shows the new record at 2 and Append at 5; in an
    // empty store both give 0.
    edit.beginInsert(store.ncols(), atEnd || store.empty() ? store.count() : cur);
    state = dsInsert;
    calcFields();
    // The state is already dsInsert, so this hook can set default values through setRaw. They mark
    // the record modified, so leaving it then posts it instead of cancelling.
    hook(q->OnNewRecord);
    notify(Event::State);
    notify(Event::Data);
    hook(q->AfterInsert);
}

// ---- TDataSet ----------------------------------------------------------------------------------

bool TDataSet::CanModify() const {
    return updatable() && !d_->readOnly;
}

bool TDataSet::ReadOnly() const {
    return d_->readOnly;
}

void TDataSet::SetReadOnly(bool readOnly) {
    d_->readOnly = readOnly;
}

void TDataSet::Append() {
    d_->beginInsert(true);
}

void TDataSet::Insert() {
    d_->beginInsert(false);
}

void TDataSet::Edit() {
    Impl& d = *d_;
    d.checkActive();
    if (d.editing())
        return;
    d.checkModify();
    if (d.store.empty()) {
        Insert();
        return;
    }
    // Runs before the buffer is filled, so an exception here leaves the dataset browsing.
    d.hook(BeforeEdit);
    d.edit.beginEdit(d.store.row(d.cur), d.store.ncols());
    d.state = dsEdit;
    d.notify(Event::State);
    d.hook(AfterEdit);
}

void TDataSet::Cancel() {
    Impl& d = *d_;
    if (!d.editing())
        return;
    d.hook(BeforeCancel);
    d.leaveEdit();
    // The inner max keeps the upper bound at 0 for an empty store, as std::clamp needs bounds in
    // order. With 3 rows, a cursor of 3 becomes 2.
    d.cur = std::clamp(d.cur, 0, std::max(d.store.count() - 1, 0));
    d.calcFields();
    d.notify(Event::State);
    d.notify(Event::Data);
    d.hook(AfterCancel);
    // Comes last because an owed master re-read can replace the rows the steps above still use.
    d.afterEditEnded();
}

bool TDataSet::Modified() const {
    return d_->edit.modified();
}

void TDataSet::UpdateRecord() {
    Impl& d = *d_;
    if (!d.editing())
        d.fail(QStringLiteral("Dataset not in edit or insert mode"));
    d.notify(Event::UpdateData);
}

void TDataSet::setRaw(TField& f, std::optional<QByteArray> v) {
    Impl& d = *d_;
    d.checkActive();
    // Calculated values go to their own list, so they neither mark the record modified nor send a
    // Field event. While inCalc is set they are accepted in browse state too.
    if (f.FieldKind() == fkCalculated && (d.inCalc || d.editing())) {
        d.calc[static_cast<size_t>(f.Index())] = std::move(v);
        return;
    }
    if (!d.editing())
        d.fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.FieldKind() != fkData || f.ReadOnly())
        throw Exception(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayLabel()));
    d.edit.set(f.ColumnBinding().column, std::move(v));
    d.notify(Event::Field, &f);
}

QVariant TDataSet::oldValue(const TField& f) const {
    const Impl& d = *d_;
    if (d.state == dsInactive || d.state == dsInsert || f.FieldKind() != fkData)
        return {};
    // While editing, the old value comes from the row the edit started from, not from the buffer;
    // an empty store gives a null row, hence an invalid QVariant.
    char** row = d.state == dsEdit ? d.edit.editRow() : (d.store.empty() ? nullptr : d.store.row(d.cur));
    const RawValue v = d.rowRaw(row, f);
    return v ? f.FromRaw(v->constData(), v->size()) : QVariant();
}
