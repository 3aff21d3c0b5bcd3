/*
 * Runs a query and keeps its rows behind a cursor, with the fields, views and event handlers told
 * of each step. Open executes the statement or starts a background read, binds the fields to the
 * columns and installs the rows; Close undoes this, and a change of the SQL text forces a Close.
 * The moves share one row index and two end flags, and wait for rows still arriving when they need
 * them. Calculated values are worked out before views are notified, and handlers run last. A
 * detail dataset reads again when its master moves, unless it is being edited.
 */
#include "platform/db/DataSetImpl.h"
#include "platform/db/ZUpdateSQL.h"

#include <QScopeGuard>
#include <algorithm>
#include <mysql.h>

using namespace dataset;

namespace {

// Chooses the field class for a column when Open has to make the fields itself. Signedness matters
// for MYSQL_TYPE_LONG alone: an unsigned one reaches 4294967295, which does not fit a 32-bit int,
// so it gets the large integer field.
std::unique_ptr<TField> defaultField(const Column& c) {
    const bool isUnsigned = c.flags & UNSIGNED_FLAG;
    switch (c.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return std::make_unique<TIntegerField>(c.name);
    case MYSQL_TYPE_LONG:
        if (isUnsigned)
            return std::make_unique<TLargeintField>(c.name);
        return std::make_unique<TIntegerField>(c.name);
    case MYSQL_TYPE_LONGLONG:
        return std::make_unique<TLargeintField>(c.name);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return std::make_unique<TFloatField>(c.name);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return std::make_unique<TDateField>(c.name);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return std::make_unique<TMemoField>(c.name);
    default: {
        // The connection's result character set is utf8mb4: the column length is in bytes,
        // four per character.
        const unsigned long chars = c.charsetnr == 63 ? c.length : c.length / 4;
        // A VARCHAR(40) in utf8mb4 reports 160 and gives 40; character set 63 is binary, where a
        // byte is a character. A reported length of 0 still gives a size of 1.
        return std::make_unique<TStringField>(c.name, static_cast<int>(std::max<unsigned long>(chars, 1)));
    }
    }
}

} // namespace

// ---- Impl --------------------------------------------------------------------------------------

void TDataSet::Impl::calcFields() {
    if (!hasCalc)
        return;
    // Cleared before the handler check, so that values of the previous record never show on this
    // one when the handler sets nothing.
    std::fill(calc.begin(), calc.end(), std::nullopt);
    if (!q->OnCalcFields)
        return;
    inCalc = true;
    // Resets the flag even when the handler throws.
    auto restore = qScopeGuard([this] { inCalc = false; });
    q->OnCalcFields(*q);
}

// Calculated fields come first, because views told of the new record may read them at once.
void TDataSet::Impl::scrolled() {
    calcFields();
    notify(Event::Record);
    hook(q->AfterScroll);
}

// The caller passes an index of a held row. Both flags are cleared even on the first or last row:
// they tell that a move reached for an end, not where the cursor stands.
void TDataSet::Impl::moveTo(int r) {
    cur = r;
    bof = eof = false;
    scrolled();
}

// ---- TDataSet ----------------------------------------------------------------------------------

TDataSet::TDataSet(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>(this)) {
    // Open rows belong to the old text, so they go before the parameters are rebuilt from the new
    // one.
    d_->sql.OnChange = [this] {
        Close();
        d_->parsed = TParsedSQL::Parse(d_->sql.Text());
        d_->params.Rebuild(d_->parsed.DistinctNames());
    };
}

TDataSet::~TDataSet() {
    d_->sql.OnChange = nullptr;
    // Dropped before Close, so that destroying the dataset runs no close handler.
    BeforeClose = AfterClose = nullptr;
    Close();
    SetMasterSource(nullptr);
    if (d_->conn)
        d_->conn->UnregisterDataSet(this);
    // Held apart from the notifier, so that sources detaching during the loop do not disturb it.
    const QList<TDataSource*> sources = d_->notifier.sources();
    for (TDataSource* s : sources)
        s->SetDataSet(nullptr);
}

TZConnection* TDataSet::Connection() const {
    return d_->conn;
}

void TDataSet::SetConnection(TZConnection* connection) {
    if (d_->conn == connection)
        return;
    // Closed while the old connection is still set; setting the same connection again leaves an
    // open dataset open.
    Close();
    if (d_->conn)
        d_->conn->UnregisterDataSet(this);
    d_->conn = connection;
    if (connection)
        connection->RegisterDataSet(this);
}

TSQLStrings& TDataSet::SQL() {
    return d_->sql;
}

const TSQLStrings& TDataSet::SQL() const {
    return d_->sql;
}

TParams& TDataSet::Params() {
    return d_->params;
}

TParam& TDataSet::ParamByName(const QString& name) {
    if (TParam* p = d_->params.FindParam(name))
        return *p;
    d_->fail(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TDataSet::Open() {
    Impl& d = *d_;
    if (d.state != dsInactive)
        return;
    d.hook(BeforeOpen);
    // The state is still inactive here, so a statement that throws leaves the dataset closed.
    Result r = d.readsInBackground() ? d.startReading() : d.execute();
    // Fields added with AddField are kept and only bound to the result; without them, one field is
    // made per column on every opening.
    if (d.fields.empty() || d.defaultFields) {
        d.fields.clear();
        for (const Column& c : r.columns) {
            d.fields.push_back(defaultField(c));
            d.fields.back()->dataSet_ = this;
        }
        d.defaultFields = true;
        d.reindexFields();
    }
    // Must come before install, which takes the result over.
    d.bindFields(r);
    d.install(std::move(r));
    d.cur = 0;
    d.bof = true;
    // On an empty result both ends are true at once, so a loop until Eof runs no turn.
    d.eof = d.store.empty();
    d.state = dsBrowse;
    d.calcFields();
    d.notify(Event::State);
    d.notify(Event::Opened);
    d.notify(Event::Data);
    d.hook(AfterOpen);
    d.hook(AfterScroll);
}

void TDataSet::Close() {
    Impl& d = *d_;
    if (d.state == dsInactive)
        return;
    d.hook(BeforeClose);
    d.release();
    d.state = dsInactive;
    // A reread deferred by masterChanged is dropped, as there are no open rows left to renew.
    d.master.takePending();
    // Destroys the fields Open made: pointers to them are dangling from here on, also for whoever
    // receives the notices below. Fields from AddField survive.
    if (d.defaultFields) {
        d.fields.clear();
        d.fieldIndex.clear();
        d.defaultFields = false;
    }
    d.notify(Event::State);
    d.notify(Event::Closed);
    d.notify(Event::Data);
    d.hook(AfterClose);
}

bool TDataSet::Active() const {
    return d_->state != dsInactive;
}

void TDataSet::SetActive(bool active) {
    active ? Open() : Close();
}

void TDataSet::Refresh() {
    Impl& d = *d_;
    d.checkActive();
    if (d.editing())
        Cancel();
    // The current record is found again by its key columns (all columns when none is a key).
    std::vector<std::pair<int, RawValue>> key;
    if (d.cur < d.store.count()) {
        char** row = d.store.row(d.cur);
        bool anyKey = false;
        for (const Column& c : d.store.columns())
            anyKey = anyKey || c.primaryKey;
        for (int c = 0; c < d.store.ncols(); ++c)
            if (!anyKey || d.store.columns()[static_cast<size_t>(c)].primaryKey)
                key.emplace_back(c, d.store.raw(row, c));
    }
    const int oldCur = d.cur;
    d.reread();
    const int found = key.empty() ? -1 : d.findRow([&d, &key](int r) {
        for (const auto& [c, v] : key) {
            const char* p;
            qsizetype len;
            const bool has = d.store.cell(r, c, &p, &len);
            // Null matches only null; other values must be equal byte for byte.
            if (!(has ? v && QByteArrayView(p, len) == QByteArrayView(*v) : !v))
                return false;
        }
        return true;
    });
    // The record is gone, so its old position is kept if possible. With old index 7, this waits
    // for an eighth row; if only 5 come, the clamp below gives index 4.
    if (found < 0)
        d.waitUntil([&d, oldCur] { return d.store.count() > oldCur; });
    d.cur = found >= 0 ? found : std::clamp(oldCur, 0, std::max(d.store.count() - 1, 0));
    d.bof = d.eof = d.store.empty();
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterScroll);
}

TDataSetState TDataSet::State() const {
    return d_->state;
}

void TDataSet::First() {
    Impl& d = *d_;
    d.checkBrowseMode();
    const bool moved = d.cur != 0;
    d.cur = 0;
    d.bof = true;
    d.eof = d.store.empty();
    // On the first row already, the flags are set but neither the views nor AfterScroll are
    // called.
    if (moved)
        d.scrolled();
}

void TDataSet::Next() {
    Impl& d = *d_;
    d.checkBrowseMode();
    // At the last held row more may still be arriving, so the end is declared only after the wait.
    if (d.cur + 1 >= d.store.count())
        d.waitUntil([&d] { return d.cur + 1 < d.store.count(); });
    if (d.cur + 1 < d.store.count()) {
        ++d.cur;
        d.bof = d.eof = false;
        d.scrolled();
    } else {
        // The cursor stays on the last row: of 3 rows, the third Next from the first leaves index
        // 2 and sets eof, so a loop until Eof sees the last row too.
        d.eof = true;
    }
}

void TDataSet::Prior() {
    Impl& d = *d_;
    d.checkBrowseMode();
    if (d.cur > 0) {
        --d.cur;
        d.bof = d.eof = false;
        d.scrolled();
    } else {
        d.bof = true;
    }
}

void TDataSet::Last() {
    Impl& d = *d_;
    d.checkBrowseMode();
    // A condition that never holds makes the wait last until the reading is over.
    d.waitUntil([] { return false; });
    const int last = std::max(d.store.count() - 1, 0);
    const bool moved = d.cur != last;
    d.cur = last;
    d.eof = true;
    d.bof = d.store.empty();
    if (moved)
        d.scrolled();
}

// Steps row by row, with AfterScroll at each, and returns the signed distance really covered:
// MoveBy(5) from the first of 3 rows gives 2.
int TDataSet::MoveBy(int distance) {
    const int from = d_->cur;
    d_->checkBrowseMode();
    if (distance > 0)
        while (distance-- > 0 && !Eof())
            Next();
    else
        while (distance++ < 0 && !Bof())
            Prior();
    return d_->cur - from;
}

// A closed dataset is at both ends, so loops over it stop at once.
bool TDataSet::Eof() const {
    return d_->state == dsInactive || d_->eof;
}

bool TDataSet::Bof() const {
    return d_->state == dsInactive || d_->bof;
}

// Counts from 1, with 0 for closed or empty; during an insert it is the place of the new row.
int TDataSet::RecNo() const {
    const Impl& d = *d_;
    if (d.state == dsInactive)
        return 0;
    if (d.state == dsInsert)
        return d.edit.insertPos() + 1;
    return d.store.empty() ? 0 : d.cur + 1;
}

void TDataSet::SetRecNo(int recNo) {
    Impl& d = *d_;
    d.checkBrowseMode();
    if (d.store.empty())
        return;
    // Clamped to the rows held now, without waiting for more: 500 with 200 held goes to row 200.
    const int target = std::clamp(recNo, 1, d.store.count()) - 1;
    if (target == d.cur)
        return;
    d.moveTo(target);
}

int TDataSet::RecordCount() const {
    return d_->state == dsInactive ? 0 : d_->store.count();
}

bool TDataSet::IsEmpty() const {
    return d_->store.empty() && d_->state != dsInsert;
}

// Takes ownership; the returned pointer belongs to the dataset. The dataset must be closed, and
// names differing only in case count as duplicates, since FindField looks them up in lower case.
TField* TDataSet::AddField(std::unique_ptr<TField> field) {
    Impl& d = *d_;
    if (d.state != dsInactive)
        d.fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (d.defaultFields) {
        d.fields.clear();
        d.defaultFields = false;
    }
    if (FindField(field->FieldName()))
        d.fail(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()));
    field->dataSet_ = this;
    d.fields.push_back(std::move(field));
    d.reindexFields();
    return d.fields.back().get();
}

int TDataSet::FieldCount() const {
    return static_cast<int>(d_->fields.size());
}

TField* TDataSet::Fields(int index) const {
    if (index < 0 || index >= FieldCount())
        d_->fail(QStringLiteral("List index out of bounds (%1)").arg(index));
    return d_->fields[static_cast<size_t>(index)].get();
}

// Returns null for an unknown name, where FieldByName fails.
TField* TDataSet::FindField(const QString& name) const {
    return d_->fieldIndex.value(name.toLower());
}

TField& TDataSet::FieldByName(const QString& name) const {
    if (TField* f = FindField(name))
        return *f;
    d_->fail(QStringLiteral("Field '%1' not found").arg(name));
}

bool TDataSet::DefaultFields() const {
    return d_->defaultFields;
}

TDataSource* TDataSet::MasterSource() const {
    return d_->master.source();
}

void TDataSet::SetMasterSource(TDataSource* master) {
    d_->master.follow(master, this, [this] { masterChanged(); });
}

void TDataSet::masterChanged() {
    Impl& d = *d_;
    if (d.state == dsInactive)
        return;
    if (d.editing()) {
        // Reading again now would discard the record being edited, so the change is only noted.
        d.master.defer();
        return;
    }
    d.reread();
    // The rows now belong to another master record, so the cursor starts over instead of looking
    // for the old one as Refresh does.
    d.cur = 0;
    d.bof = true;
    d.eof = d.store.empty();
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterScroll);
}

void TDataSet::DisableControls() {
    d_->notifier.disable();
}

void TDataSet::EnableControls() {
    Impl& d = *d_;
    if (!d.notifier.enable())
        return;
    // One pair of notices stands for whatever changed while the controls were disabled.
    d.notify(Event::State);
    d.notify(Event::Data);
}

// View rows include the one being inserted: 3 held rows and an insert at index 1 give 4 view rows,
// with ViewRow at 1. RecordCount stays 3.
int TDataSet::ViewRowCount() const {
    const Impl& d = *d_;
    return d.state == dsInactive ? 0 : d.store.count() + (d.state == dsInsert ? 1 : 0);
}

int TDataSet::ViewRow() const {
    const Impl& d = *d_;
    if (d.state == dsInsert)
        return d.edit.insertPos();
    return d.state == dsInactive || d.store.empty() ? -1 : d.cur;
}

// A field of another dataset, a closed dataset or a cell without a value gives an invalid QVariant
// instead of an error.
QVariant TDataSet::ValueAt(int viewRow, const TField& field) const {
    const char* p;
    qsizetype len;
    if (field.DataSet() != this || d_->state == dsInactive || !d_->fieldCell(field, viewRow, &p, &len))
        return {};
    return field.FromRaw(p, len);
}

QString TDataSet::TextAt(int viewRow, const TField& field) const {
    const char* p;
    qsizetype len;
    if (field.DataSet() != this || d_->state == dsInactive || !d_->fieldCell(field, viewRow, &p, &len))
        return {};
    return field.RawToText(p, len);
}

// Fails on a closed dataset, but returns false when there is no current row.
bool TDataSet::rawView(const TField& f, const char** data, qsizetype* len) const {
    d_->checkActive();
    const int row = ViewRow();
    return row >= 0 && d_->fieldCell(f, row, data, len);
}

void TDataSet::fieldLayoutChanged() {
    if (d_->state != dsInactive)
        d_->notify(Event::Data);
}

void TDataSet::attachDataSource(TDataSource* ds) {
    d_->notifier.attach(ds);
}

void TDataSet::detachDataSource(TDataSource* ds) {
    d_->notifier.detach(ds);
}

// ---- Kinds ---------------------------------------------------------------------------------------

TZQuery::TZQuery(QObject* parent) : TDataSet(parent) {}

TZReadOnlyQuery::TZReadOnlyQuery(QObject* parent) : TDataSet(parent) {}
