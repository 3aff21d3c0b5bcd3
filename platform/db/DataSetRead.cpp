// The statement a dataset runs, the store of the rows it read (indexed in place, see
// RowStore.h) and the reading of its values, for the current record and for any row a view asks
// for.
#include "platform/db/DataSetImpl.h"

#include <algorithm>
#include <mysql.h>
#include <numeric>

using namespace dataset;

// ---- Store ---------------------------------------------------------------------------------------

int Result::columnOf(const QString& name) const {
    // Names are matched without regard to case and the first match wins: with two columns both
    // named id, the left one is returned.
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// Takes over the rows and numbers them in the order they came: three rows get ordinals 0, 1, 2 and
// nextOrd_ becomes 3, the ordinal of the first row inserted later. The marks in writtenIn_ are
// keyed by pointers to the old rows, so they go too.
void Store::install(Result r) {
    data_ = std::move(r);
    ords_.resize(data_.rows.size());
    std::iota(ords_.begin(), ords_.end(), 0u);
    nextOrd_ = static_cast<quint32>(ords_.size());
    writtenIn_.clear();
}

void Store::clear() {
    data_ = Result();
    ords_.clear();
    nextOrd_ = 0;
    writtenIn_.clear();
}

// Returns a copy of the cell's bytes, which stays usable after the row is replaced. A null row
// pointer, a negative column and a cell without a value all come back as nullopt.
RawValue Store::raw(char** r, int col) const {
    const char* d;
    qsizetype len;
    if (!r || col < 0 || !rowstore::cell(r, col, ncols(), &d, &len))
        return std::nullopt;
    return QByteArray(d, len);
}

// Only a negative col is caught here; the caller must keep col below the number of columns.
bool Store::autoIncrement(int col) const {
    return col >= 0 && (data_.columns[static_cast<size_t>(col)].flags & AUTO_INCREMENT_FLAG);
}

// Adds a row at pos or replaces the one there. The new row's memory belongs to data_.owned and
// data_.rows holds just the pointer. A replaced row's memory is not released here. An insert takes
// pos from 0 to the row count; a replacement needs an existing row.
void Store::put(const std::vector<RawValue>& values, std::optional<quint64> transaction, int pos,
                bool insert) {
    data_.owned.push_back(rowstore::build(values));
    char** r = data_.owned.back().get();
    // Keyed by the row pointer and not by position, so the mark still finds its row after
    // reorder() or an insert above it.
    if (transaction)
        writtenIn_[r] = *transaction;
    if (insert) {
        data_.rows.insert(data_.rows.begin() + pos, r);
        // ords_ must stay parallel to rows, hence the same pos. Inserting at 1 into ordinals 0, 1,
        // 2 gives 0, 3, 1, 2: the new row goes last when server order is restored. A replacement
        // keeps the old ordinal.
        ords_.insert(ords_.begin() + pos, nextOrd_++);
    } else {
        data_.rows[static_cast<size_t>(pos)] = r;
    }
}

// nextOrd_ is not lowered, so the ordinal of an erased row is not given to a later one.
void Store::erase(int pos) {
    data_.rows.erase(data_.rows.begin() + pos);
    ords_.erase(ords_.begin() + pos);
}

std::optional<quint64> Store::writtenIn(char** r) const {
    const auto it = writtenIn_.find(r);
    return it == writtenIn_.end() ? std::nullopt : std::optional<quint64>(it->second);
}

// order[i] is the old position of the row that moves to i: {2, 0, 1} turns A, B, C into C, A, B.
// It must name each row exactly once, or rows would be lost or doubled.
void Store::reorder(const std::vector<size_t>& order) {
    const size_t n = order.size();
    std::vector<char**> rows(n);
    std::vector<quint32> o(n);
    for (size_t i = 0; i < n; ++i) {
        rows[i] = data_.rows[order[i]];
        o[i] = ords_[order[i]];
    }
    data_.rows.swap(rows);
    ords_.swap(o);
}

bool Store::inServerOrder() const {
    return std::is_sorted(ords_.begin(), ords_.end());
}

// Searched linearly because ords_ is out of sequence once the rows are sorted. The result is -1
// when the row with that ordinal was erased.
int Store::rowOfPlace(quint32 place) const {
    const auto it = std::find(ords_.begin(), ords_.end(), place);
    return it == ords_.end() ? -1 : static_cast<int>(it - ords_.begin());
}

// ---- Statement -----------------------------------------------------------------------------------

std::vector<Column> dataset::columnsOf(MYSQL_RES* res) {
    // name is the alias the statement gave, while table and origName ignore aliases: for SELECT
    // p.nome AS cliente FROM pessoa p they are cliente, pessoa and nome. An expression has no
    // original name.
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* mf = mysql_fetch_fields(res);
    std::vector<Column> columns(n);
    for (unsigned i = 0; i < n; ++i) {
        Column& col = columns[i];
        col.name = QString::fromUtf8(mf[i].name, mf[i].name_length);
        col.table = QString::fromUtf8(mf[i].org_table, mf[i].org_table_length);
        col.database = QString::fromUtf8(mf[i].db, mf[i].db_length);
        col.origName = QString::fromUtf8(mf[i].org_name, mf[i].org_name_length);
        col.primaryKey = mf[i].flags & PRI_KEY_FLAG;
        col.type = mf[i].type;
        col.flags = mf[i].flags;
        col.length = mf[i].length;
        col.charsetnr = mf[i].charsetnr;
    }
    return columns;
}

// Joins the text pieces with the parameter values as literals. There is one more piece than there
// are names: text 0, value 0, text 1, value 1, text 2.
QByteArray TDataSet::Impl::statement() const {
    TZConnection* c = connection();
    QString out = parsed.texts.value(0);
    for (qsizetype i = 0; i < parsed.names.size(); ++i) {
        const TParam* p = const_cast<TParams&>(params).FindParam(parsed.names[i]);
        QVariant v;
        // A value supplied by the master goes before the parameter's own. A name without a
        // parameter leaves v invalid, and that is what Literal receives.
        if (p)
            v = master.paramValue(p->Name()).value_or(p->Value());
        out += c->Literal(v);
        out += parsed.texts[i + 1];
    }
    return out.toUtf8();
}

// Runs the statement and keeps pointers to the client library's rows instead of copying them, so
// r.res must live as long as r.rows. copied() is the fallback when the rows can't be indexed in
// place.
Result TDataSet::Impl::execute() {
    TZConnection* c = connection();
    const QByteArray texto = statement();
    c->RealQuery(texto);
    MYSQL* h = c->Handle();
    Result r;
    r.res = StoreResult(h);
    // No result although the statement has columns means that fetching it failed; zero columns
    // means a statement such as UPDATE, which yields no rows.
    if (!r.res) {
        if (mysql_field_count(h) != 0)
            c->RaiseError();
        fail(QStringLiteral("The statement returned no result set"));
    }
    // Every row is here now: the read needs its transaction no longer (a locking read keeps it,
    // its lock is what it was asked for).
    if (TZConnection::PlainRead(texto))
        c->EndReadTransaction();
    r.columns = columnsOf(r.res.get());
    const unsigned n = static_cast<unsigned>(r.columns.size());
    r.rows.reserve(static_cast<size_t>(mysql_num_rows(r.res.get())));
    bool layoutChecked = false;
    while (MYSQL_ROW row = mysql_fetch_row(r.res.get())) {
        // The layout is tested on the first row alone, before any pointer is kept.
        if (!layoutChecked) {
            layoutChecked = true;
            if (!layoutHolds(r.res.get(), row, static_cast<int>(n)))
                return copied(std::move(r));
        }
        r.rows.push_back(row);
    }
    return r;
}

// Compares the length that rowstore::cell works out from the row itself with the one the client
// library reports. Null cells are skipped. mysql_fetch_lengths describes the row fetched last, so
// this must run before the next fetch.
bool TDataSet::Impl::layoutHolds(MYSQL_RES* res, MYSQL_ROW row, int n) {
    const unsigned long* lengths = mysql_fetch_lengths(res);
    for (int c = 0; c < n; ++c) {
        const char* d;
        qsizetype len;
        if (rowstore::cell(row, c, n, &d, &len) && static_cast<unsigned long>(len) != lengths[c])
            return false;
    }
    return true;
}

Result TDataSet::Impl::copied(Result r) {
    const int n = static_cast<int>(r.columns.size());
    // execute() has already fetched the first row; without going back to row 0 it would be missing
    // from the copy.
    mysql_data_seek(r.res.get(), 0);
    r.rows.clear();
    std::vector<RawValue> values(static_cast<size_t>(n));
    while (MYSQL_ROW row = mysql_fetch_row(r.res.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(r.res.get());
        for (int c = 0; c < n; ++c)
            values[static_cast<size_t>(c)] =
                row[c] ? RawValue(QByteArray(row[c], static_cast<qsizetype>(lengths[c]))) : std::nullopt;
        r.owned.push_back(rowstore::build(values));
        r.rows.push_back(r.owned.back().get());
    }
    // The rows now point into r.owned and none into the result, so it can be freed.
    r.res.reset();
    return r;
}

// Works on a result not yet installed, so a missing column is reported before the store receives
// any row. Calculated and lookup fields get an empty binding, whose column is -1.
void TDataSet::Impl::bindFields(const Result& r) {
    for (auto& f : fields) {
        if (f->FieldKind() != fkData) {
            f->binding_ = {};
            continue;
        }
        const int c = r.columnOf(f->FieldName());
        if (c < 0)
            fail(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
        const Column& col = r.columns[static_cast<size_t>(c)];
        f->binding_ = {c, col.table, col.origName, col.primaryKey};
    }
}

// calc gets one slot per field, addressed by TField::Index(). The chosen sort is applied to the
// new rows, with no current row to follow.
void TDataSet::Impl::install(Result r) {
    store.install(std::move(r));
    edit.clear();
    calc.assign(fields.size(), std::nullopt);
    applySort(false);
}

void TDataSet::Impl::reindexFields() {
    fieldIndex.clear();
    hasCalc = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        fields[i]->index_ = static_cast<int>(i);
        fieldIndex.insert(fields[i]->FieldName().toLower(), fields[i].get());
        hasCalc = hasCalc || fields[i]->FieldKind() == fkCalculated;
    }
}

// The old rows are dropped before the read. If reading or binding throws, the dataset is closed
// and the error goes on to the caller.
void TDataSet::Impl::reread() {
    release();
    Result r;
    try {
        r = readsInBackground() ? startReading() : execute();
        bindFields(r);
    } catch (...) {
        q->Close();
        throw;
    }
    install(std::move(r));
}

// Leaves an empty dataset that counts as completely read, with the cursor at 0. The ordering is
// kept, so the next install() sorts by it again.
void TDataSet::Impl::release() {
    dropReader();
    held.clear();
    heldArena.reset();
    complete = true;
    loadError.clear();
    loadStopped = false;
    edit.clear();
    store.clear();
    cur = 0;
}

// Maps a view row to the store or the edit buffer. During an insert the view has one row more:
// with insertPos 2, view rows 0 and 1 are store rows 0 and 1, row 2 is the buffer, and row 3 is
// store row 2. A row out of range reads as null.
bool TDataSet::Impl::viewCell(int viewRow, int col, const char** d, qsizetype* len) const {
    if (state == dsInsert) {
        if (viewRow == edit.insertPos())
            return edit.cell(col, d, len);
        if (viewRow > edit.insertPos())
            --viewRow;
    } else if (state == dsEdit && viewRow == cur) {
        return edit.cell(col, d, len);
    }
    if (viewRow < 0 || viewRow >= store.count())
        return false;
    return store.cell(viewRow, col, d, len);
}

bool TDataSet::Impl::lookupValue(const TField& f, int viewRow, const char** d, qsizetype* len) const {
    TDataSet* l = f.LookupDataSet();
    if (!l || !l->Active())
        return false;
    const QStringList ours = f.KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList theirs = f.LookupKeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    TField* result = l->FindField(f.LookupResultField());
    if (ours.size() != theirs.size() || ours.isEmpty() || !result)
        return false;
    // The keys are read through viewCell, so a key being edited is looked up with its unposted
    // value.
    std::vector<RawValue> keys;
    for (const QString& k : ours) {
        const TField& kf = q->FieldByName(k);
        const char* kd;
        qsizetype kl;
        const int col = kf.ColumnBinding().column;
        keys.push_back(col >= 0 && viewCell(viewRow, col, &kd, &kl) ? RawValue(QByteArray(kd, kl))
                                                                    : std::nullopt);
    }
    // The search goes to the other dataset's store directly, so a row still in its edit buffer is
    // not seen.
    const dataset::Store& ls = l->d_->store;
    for (int r = 0; r < ls.count(); ++r) {
        bool match = true;
        for (qsizetype k = 0; k < theirs.size() && match; ++k) {
            const TField& lf = l->FieldByName(theirs[k]);
            const char* vd;
            qsizetype vl;
            const bool has =
                lf.ColumnBinding().column >= 0 && ls.cell(r, lf.ColumnBinding().column, &vd, &vl);
            const RawValue& key = keys[static_cast<size_t>(k)];
            // Keys match as raw bytes, so 1 and 01 differ, and a null on either side matches
            // nothing.
            match = has && key && QByteArrayView(vd, vl) == QByteArrayView(*key);
        }
        // A matching row whose result is null does not end the search; a later match may still
        // supply the value.
        if (match && result->ColumnBinding().column >= 0 &&
            ls.cell(r, result->ColumnBinding().column, d, len)) {
            // The bytes are copied to scratch, which is shared: the returned pointer holds only
            // until the next successful lookup.
            scratch = QByteArray(*d, *len);
            *d = scratch.constData();
            return true;
        }
    }
    return false;
}

bool TDataSet::Impl::fieldCell(const TField& f, int viewRow, const char** d, qsizetype* len) const {
    switch (f.FieldKind()) {
    case fkCalculated:
        // calc holds the values of one record, so a calculated field reads as null for any other
        // view row.
        return viewRow == q->ViewRow() && rawOf(calc[static_cast<size_t>(f.Index())], d, len);
    case fkLookup:
        return lookupValue(f, viewRow, d, len);
    case fkData:
        break;
    }
    return viewCell(viewRow, f.ColumnBinding().column, d, len);
}
