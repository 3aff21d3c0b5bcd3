// The edit buffer: a new or edited record lives in it, column by column, until Post or Cancel.
#include "platform/db/DataSetImpl.h"

using namespace dataset;

void TDataSet::Impl::leaveEdit() {
    buf.clear();
    editRow = nullptr;
    insertPos = -1;
    modified = false;
    state = dsBrowse;
}

void TDataSet::Impl::afterEditEnded() {
    if (masterPending) {
        masterPending = false;
        q->masterChanged();
    }
}

void TDataSet::Impl::checkBrowseMode() {
    checkActive();
    if (editing()) {
        if (modified)
            q->Post();
        else
            q->Cancel();
    }
}

void TDataSet::Impl::beginInsert(bool atEnd) {
    checkBrowseMode();
    checkModify();
    hook(q->BeforeInsert);
    buf.assign(static_cast<size_t>(ncols()), std::nullopt);
    insertPos = atEnd || data.rows.empty() ? count() : cur;
    state = dsInsert;
    modified = false;
    calcFields();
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
    if (d.data.rows.empty()) {
        Insert();
        return;
    }
    d.hook(BeforeEdit);
    d.editRow = d.data.rows[static_cast<size_t>(d.cur)];
    d.buf.assign(static_cast<size_t>(d.ncols()), std::nullopt);
    for (int c = 0; c < d.ncols(); ++c) {
        const char* p;
        qsizetype len;
        if (rowstore::cell(d.editRow, c, d.ncols(), &p, &len))
            d.buf[static_cast<size_t>(c)] = QByteArray(p, len);
    }
    d.state = dsEdit;
    d.modified = false;
    d.notify(Event::State);
    d.hook(AfterEdit);
}

void TDataSet::Cancel() {
    Impl& d = *d_;
    if (!d.editing())
        return;
    d.hook(BeforeCancel);
    d.leaveEdit();
    d.cur = std::clamp(d.cur, 0, std::max(d.count() - 1, 0));
    d.calcFields();
    d.notify(Event::State);
    d.notify(Event::Data);
    d.hook(AfterCancel);
    d.afterEditEnded();
}

bool TDataSet::Modified() const {
    return d_->modified;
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
    if (f.FieldKind() == fkCalculated && (d.inCalc || d.editing())) {
        d.calc[static_cast<size_t>(f.Index())] = std::move(v);
        return;
    }
    if (!d.editing())
        d.fail(QStringLiteral("Dataset not in edit or insert mode"));
    if (f.FieldKind() != fkData || f.ReadOnly())
        throw Exception(QStringLiteral("Field '%1' cannot be modified").arg(f.DisplayLabel()));
    d.buf[static_cast<size_t>(f.ColumnBinding().column)] = std::move(v);
    d.modified = true;
    d.notify(Event::Field, &f);
}

QVariant TDataSet::oldValue(const TField& f) const {
    const Impl& d = *d_;
    if (d.state == dsInactive || d.state == dsInsert || f.FieldKind() != fkData)
        return {};
    char** row = d.state == dsEdit
                     ? d.editRow
                     : (d.data.rows.empty() ? nullptr : d.data.rows[static_cast<size_t>(d.cur)]);
    const RawValue v = d.rowRaw(row, f);
    return v ? f.FromRaw(v->constData(), v->size()) : QVariant();
}
