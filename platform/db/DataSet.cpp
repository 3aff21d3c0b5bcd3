#include "platform/db/DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/db/RowStore.h"
#include "platform/db/ZConnection.h"
#include "platform/db/ZUpdateSQL.h"
#include "util/UErro.h"

#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <algorithm>
#include <mysql.h>
#include <numeric>

namespace {

struct ResultFree {
    void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
};
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultFree>;

struct Column {
    QString name;
    QString table;    // original table
    QString database; // original database
    QString origName; // original column
    bool primaryKey = false;
    enum_field_types type = MYSQL_TYPE_NULL;
    unsigned flags = 0;
    unsigned long length = 0;
    unsigned charsetnr = 0;
};

using RawValue = std::optional<QByteArray>;

// A result read from the server: the rows in the client library's layout (see RowStore.h),
// or in rows of our own when that layout cannot be relied on.
struct Result {
    ResultPtr res;
    std::vector<Column> columns;
    std::vector<char**> rows;
    std::vector<std::unique_ptr<char*[]>> owned;
};

enum class Event { State, Opened, Closed, Data, Record, Field, UpdateData };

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
        return std::make_unique<TStringField>(c.name, static_cast<int>(std::max<unsigned long>(chars, 1)));
    }
    }
}

bool isNumeric(const TField& f) {
    return f.DataType() == ftLargeint || f.DataType() == ftInteger || f.DataType() == ftFloat;
}

bool isText(const TField& f) {
    return f.DataType() == ftString || f.DataType() == ftMemo;
}

// ASCII case folding for the fast prefix search; -1 for a byte outside ASCII.
inline int foldAscii(unsigned char b) {
    if (b >= 0x80)
        return -1;
    return (b >= 'A' && b <= 'Z') ? b + 32 : b;
}

} // namespace

struct TDataSet::Impl {
    TDataSet* q;
    QPointer<TZConnection> conn;
    TSQLStrings sql;
    TParams params;
    TParsedSQL parsed;
    std::vector<std::unique_ptr<TField>> fields;
    QHash<QString, TField*> fieldIndex; // lower-case name
    bool defaultFields = false;
    bool hasCalc = false;
    TDataSetState state = dsInactive;

    Result data;
    std::vector<quint32> ords; // the place of each row in the server's order (bookmarks)
    quint32 nextOrd = 0;
    int cur = 0;
    bool eof = true, bof = true;

    std::vector<RawValue> buf; // edit buffer, per column
    char** editRow = nullptr;  // the row being edited, for old values
    int insertPos = -1;
    bool modified = false;
    std::vector<RawValue> calc; // calculated fields' values, per field
    bool inCalc = false;
    mutable QByteArray scratch;

    qint64 rowsAffected = 0;
    bool readOnly = false;
    QPointer<TDataSource> master;
    QList<QMetaObject::Connection> masterLinks;
    bool masterPending = false;
    QString sortField;
    TSortType sortType = stAscending;
    QList<TDataSource*> sources;
    int disabled = 0;
    bool suppressed = false;

    explicit Impl(TDataSet* owner) : q(owner) {}

    int ncols() const { return static_cast<int>(data.columns.size()); }
    int count() const { return static_cast<int>(data.rows.size()); }
    bool editing() const { return state == dsEdit || state == dsInsert; }

    QString prefix() const {
        const QString n = q->objectName();
        return n.isEmpty() ? QString() : n + QStringLiteral(": ");
    }
    [[noreturn]] void fail(const QString& msg) const { throw Exception(prefix() + msg); }
    void checkActive() const {
        if (state == dsInactive)
            fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
    }
    void checkModify() const {
        if (!q->CanModify())
            fail(QStringLiteral("Cannot modify a read-only dataset"));
    }
    TZConnection* connection() const {
        if (!conn)
            fail(QStringLiteral("Connection not assigned"));
        return conn;
    }

    void notify(Event e, TField* f = nullptr) {
        if (disabled > 0) {
            suppressed = true;
            return;
        }
        const QList<TDataSource*> list = sources;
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
            }
        }
    }
    void hook(const TDataSetNotifyEvent& h) {
        if (h)
            h(*q);
    }
    void calcFields() {
        if (!hasCalc)
            return;
        std::fill(calc.begin(), calc.end(), std::nullopt);
        if (!q->OnCalcFields)
            return;
        inCalc = true;
        auto restore = qScopeGuard([this] { inCalc = false; });
        q->OnCalcFields(*q);
    }
    void scrolled() {
        calcFields();
        notify(Event::Record);
        hook(q->AfterScroll);
    }

    // ---- Statements ----------------------------------------------------------------------------
    QVariant paramValue(const TParam& p) const {
        if (master && master->DataSet()) {
            TDataSet* m = master->DataSet();
            if (TField* f = m->FindField(p.Name()))
                return m->Active() ? f->Value() : QVariant();
        }
        return p.Value();
    }
    QByteArray statement() const {
        TZConnection* c = connection();
        QString out = parsed.texts.value(0);
        for (qsizetype i = 0; i < parsed.names.size(); ++i) {
            const TParam* p = const_cast<TParams&>(params).FindParam(parsed.names[i]);
            out += c->Literal(p ? paramValue(*p) : QVariant());
            out += parsed.texts[i + 1];
        }
        return out.toUtf8();
    }

    Result execute() {
        TZConnection* c = connection();
        c->RealQuery(statement());
        MYSQL* h = c->Handle();
        Result r;
        r.res.reset(mysql_store_result(h));
        if (!r.res) {
            if (mysql_field_count(h) != 0)
                c->RaiseError();
            fail(QStringLiteral("The statement returned no result set"));
        }
        const unsigned n = mysql_num_fields(r.res.get());
        MYSQL_FIELD* mf = mysql_fetch_fields(r.res.get());
        r.columns.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Column& col = r.columns[i];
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
        r.rows.reserve(static_cast<size_t>(mysql_num_rows(r.res.get())));
        bool layoutChecked = false;
        while (MYSQL_ROW row = mysql_fetch_row(r.res.get())) {
            if (!layoutChecked) {
                layoutChecked = true;
                if (!layoutHolds(r.res.get(), row, static_cast<int>(n)))
                    return copied(std::move(r));
            }
            r.rows.push_back(row);
        }
        return r;
    }
    static bool layoutHolds(MYSQL_RES* res, MYSQL_ROW row, int n) {
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (int c = 0; c < n; ++c) {
            const char* d;
            qsizetype len;
            if (rowstore::cell(row, c, n, &d, &len) && static_cast<unsigned long>(len) != lengths[c])
                return false;
        }
        return true;
    }
    // The safe path for a client library whose stored rows are laid out otherwise.
    static Result copied(Result r) {
        const int n = static_cast<int>(r.columns.size());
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
        r.res.reset();
        return r;
    }

    int columnOf(const QString& name, const Result& r) const {
        for (size_t i = 0; i < r.columns.size(); ++i)
            if (r.columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    void bindFields(const Result& r) {
        for (auto& f : fields) {
            if (f->FieldKind() != fkData) {
                f->binding_ = {};
                continue;
            }
            const int c = columnOf(f->FieldName(), r);
            if (c < 0)
                fail(QStringLiteral("Field '%1' not found").arg(f->FieldName()));
            const Column& col = r.columns[static_cast<size_t>(c)];
            f->binding_ = {c, col.table, col.origName, col.primaryKey};
        }
    }
    void install(Result r) {
        data = std::move(r);
        ords.resize(data.rows.size());
        std::iota(ords.begin(), ords.end(), 0u);
        nextOrd = static_cast<quint32>(ords.size());
        buf.clear();
        editRow = nullptr;
        insertPos = -1;
        modified = false;
        calc.assign(fields.size(), std::nullopt);
        applySort(false);
    }
    void reindexFields() {
        fieldIndex.clear();
        hasCalc = false;
        for (size_t i = 0; i < fields.size(); ++i) {
            fields[i]->index_ = static_cast<int>(i);
            fieldIndex.insert(fields[i]->FieldName().toLower(), fields[i].get());
            hasCalc = hasCalc || fields[i]->FieldKind() == fkCalculated;
        }
    }

    // Runs the statement again on an open dataset, keeping its fields.
    void reread() {
        Result r = execute();
        bindFields(r);
        install(std::move(r));
    }

    // ---- Values ----------------------------------------------------------------------------------
    bool cellAt(int row, int col, const char** d, qsizetype* len) const {
        return rowstore::cell(data.rows[static_cast<size_t>(row)], col, ncols(), d, len);
    }
    static bool rawOf(const RawValue& v, const char** d, qsizetype* len) {
        if (!v)
            return false;
        *d = v->constData();
        *len = v->size();
        return true;
    }
    // A view row's raw value of a data column; buffer rows included.
    bool viewCell(int viewRow, int col, const char** d, qsizetype* len) const {
        if (state == dsInsert) {
            if (viewRow == insertPos)
                return rawOf(buf[static_cast<size_t>(col)], d, len);
            if (viewRow > insertPos)
                --viewRow;
        } else if (state == dsEdit && viewRow == cur) {
            return rawOf(buf[static_cast<size_t>(col)], d, len);
        }
        if (viewRow < 0 || viewRow >= count())
            return false;
        return cellAt(viewRow, col, d, len);
    }
    bool lookupValue(const TField& f, int viewRow, const char** d, qsizetype* len) const {
        TDataSet* l = f.LookupDataSet();
        if (!l || !l->Active())
            return false;
        const QStringList ours = f.KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        const QStringList theirs = f.LookupKeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        TField* result = l->FindField(f.LookupResultField());
        if (ours.size() != theirs.size() || ours.isEmpty() || !result)
            return false;
        std::vector<RawValue> keys;
        for (const QString& k : ours) {
            const TField& kf = q->FieldByName(k);
            const char* kd;
            qsizetype kl;
            const int col = kf.ColumnBinding().column;
            keys.push_back(col >= 0 && viewCell(viewRow, col, &kd, &kl) ? RawValue(QByteArray(kd, kl))
                                                                        : std::nullopt);
        }
        Impl& ld = *l->d_;
        for (int r = 0; r < ld.count(); ++r) {
            bool match = true;
            for (qsizetype k = 0; k < theirs.size() && match; ++k) {
                const TField& lf = l->FieldByName(theirs[k]);
                const char* vd;
                qsizetype vl;
                const bool has =
                    lf.ColumnBinding().column >= 0 && ld.cellAt(r, lf.ColumnBinding().column, &vd, &vl);
                const RawValue& key = keys[static_cast<size_t>(k)];
                match = has && key && QByteArrayView(vd, vl) == QByteArrayView(*key);
            }
            if (match && result->ColumnBinding().column >= 0 &&
                ld.cellAt(r, result->ColumnBinding().column, d, len)) {
                scratch = QByteArray(*d, *len);
                *d = scratch.constData();
                return true;
            }
        }
        return false;
    }
    bool fieldCell(const TField& f, int viewRow, const char** d, qsizetype* len) const {
        switch (f.FieldKind()) {
        case fkCalculated:
            return viewRow == q->ViewRow() && rawOf(calc[static_cast<size_t>(f.Index())], d, len);
        case fkLookup:
            return lookupValue(f, viewRow, d, len);
        case fkData:
            break;
        }
        return viewCell(viewRow, f.ColumnBinding().column, d, len);
    }
    RawValue rowRaw(char** row, const TField& f) const {
        const char* d;
        qsizetype len;
        if (!row || f.ColumnBinding().column < 0 ||
            !rowstore::cell(row, f.ColumnBinding().column, ncols(), &d, &len))
            return std::nullopt;
        return QByteArray(d, len);
    }
    // The column is its table's auto-increment column: fields made from the result carry no flag
    // of their own, yet a generated insert must read the new key back.
    bool autoIncrementColumn(int c) const {
        return c >= 0 && (data.columns[static_cast<size_t>(c)].flags & AUTO_INCREMENT_FLAG);
    }
    RawValue bufRaw(const TField& f) const {
        const int c = f.ColumnBinding().column;
        return c >= 0 ? buf[static_cast<size_t>(c)] : std::nullopt;
    }

    // ---- Writing ----------------------------------------------------------------------------
    QString literal(const TField& f, const RawValue& v) const {
        if (!v)
            return QStringLiteral("NULL");
        return conn->Literal(f.FromRaw(v->constData(), v->size()));
    }
    // Fills an update statement: ":name" is the field's value in `current`, ":OLD_name" its
    // value in `old`.
    QByteArray fillStatement(const TSQLStrings& lines, const std::function<RawValue(const TField&)>& current,
                             const std::function<RawValue(const TField&)>& old) const {
        const TParsedSQL p = TParsedSQL::Parse(lines.Text());
        QString out = p.texts.value(0);
        for (qsizetype i = 0; i < p.names.size(); ++i) {
            const QString& n = p.names[i];
            const bool isOld = n.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive);
            const TField& f = q->FieldByName(isOld ? n.mid(4) : n);
            out += literal(f, isOld ? old(f) : current(f));
            out += p.texts[i + 1];
        }
        return out.toUtf8();
    }
    // The table written when no update object is given: that of the key columns, else that of
    // the first column; only its own columns are written, never those read through a join.
    QString mainTable(QString* database) const {
        for (const Column& c : data.columns)
            if (c.primaryKey && !c.table.isEmpty()) {
                *database = c.database;
                return c.table;
            }
        for (const Column& c : data.columns)
            if (!c.table.isEmpty()) {
                *database = c.database;
                return c.table;
            }
        fail(QStringLiteral("No table to update"));
    }
    std::vector<const TField*> writable(const QString& table) const {
        std::vector<const TField*> out;
        for (const auto& f : fields)
            if (f->FieldKind() == fkData && f->ColumnBinding().table == table &&
                !f->ColumnBinding().originalName.isEmpty())
                out.push_back(f.get());
        return out;
    }
    QString whereOld(const std::vector<const TField*>& cols, char** oldRow) const {
        std::vector<const TField*> keys;
        for (const TField* f : cols)
            if (f->ColumnBinding().primaryKey)
                keys.push_back(f);
        const bool limit = keys.empty();
        if (limit)
            keys = cols;
        QStringList conds;
        for (const TField* f : keys)
            conds << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName) +
                         QStringLiteral(" <=> ") + literal(*f, rowRaw(oldRow, *f));
        return QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND ")) +
               (limit ? QStringLiteral(" LIMIT 1") : QString());
    }
    QByteArray generated(TDataSetState mode) const {
        QString db;
        const QString table = mainTable(&db);
        const QString target =
            (db.isEmpty() ? QString() : TZConnection::QuotedIdentifier(db) + QLatin1Char('.')) +
            TZConnection::QuotedIdentifier(table);
        const auto cols = writable(table);
        if (mode == dsInsert) {
            // An empty field is sent as NULL, as the update statements send it: left out, the
            // server would store the column's default while the record shows it empty.
            QStringList names, values;
            for (const TField* f : cols) {
                names << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName);
                values << literal(*f, bufRaw(*f));
            }
            return (QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") +
                    names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                    values.join(QLatin1Char(',')) + QLatin1Char(')'))
                .toUtf8();
        }
        if (mode == dsEdit) {
            QStringList sets;
            for (const TField* f : cols)
                if (bufRaw(*f) != rowRaw(editRow, *f))
                    sets << TZConnection::QuotedIdentifier(f->ColumnBinding().originalName) +
                                QStringLiteral(" = ") + literal(*f, bufRaw(*f));
            if (sets.isEmpty())
                return {};
            return (QStringLiteral("UPDATE ") + target + QStringLiteral(" SET ") +
                    sets.join(QLatin1Char(',')) + whereOld(cols, editRow))
                .toUtf8();
        }
        return (QStringLiteral("DELETE FROM ") + target + whereOld(cols, data.rows[static_cast<size_t>(cur)]))
            .toUtf8();
    }
    // Runs a write; returns the rows it touched, or -1 when nothing was sent.
    qint64 write(const QByteArray& stmt) {
        if (stmt.trimmed().isEmpty())
            return -1;
        TZConnection* c = connection();
        c->RealQuery(stmt);
        MYSQL* h = c->Handle();
        if (MYSQL_RES* r = mysql_store_result(h))
            mysql_free_result(r);
        return static_cast<qint64>(mysql_affected_rows(h));
    }

    void leaveEdit() {
        buf.clear();
        editRow = nullptr;
        insertPos = -1;
        modified = false;
        state = dsBrowse;
    }
    void afterEditEnded() {
        if (masterPending) {
            masterPending = false;
            q->masterChanged();
        }
    }
    void checkBrowseMode() {
        checkActive();
        if (editing()) {
            if (modified)
                q->Post();
            else
                q->Cancel();
        }
    }

    void beginInsert(bool atEnd) {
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

    // ---- Sort ------------------------------------------------------------------------------------
    TField* sortFieldPtr() const {
        QString n = sortField.trimmed();
        if (n.size() >= 2 && n.startsWith(QLatin1Char('\'')) && n.endsWith(QLatin1Char('\'')))
            n = n.mid(1, n.size() - 2);
        return n.isEmpty() ? nullptr : q->FindField(n);
    }
    void applySort(bool keepCurrent) {
        TField* f = sortFieldPtr();
        if (data.rows.size() < 2)
            return;
        char** current = keepCurrent && cur < count() ? data.rows[static_cast<size_t>(cur)] : nullptr;
        const size_t n = data.rows.size();
        std::vector<size_t> idx(n);
        std::iota(idx.begin(), idx.end(), size_t{0});
        const bool desc = sortType == stDescending;
        const int col = f ? f->ColumnBinding().column : -1;
        if (!f || sortType == stIgnored || col < 0) {
            // Back to the order the server sent.
            if (std::is_sorted(ords.begin(), ords.end()))
                return;
            std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return ords[a] < ords[b]; });
        } else if (isNumeric(*f)) {
            std::vector<std::optional<double>> keys(n);
            for (size_t i = 0; i < n; ++i)
                if (const RawValue v = rowRaw(data.rows[i], *f)) {
                    bool ok = false;
                    const double d = v->toDouble(&ok);
                    keys[i] = ok ? std::optional<double>(d) : std::nullopt;
                }
            std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
                return desc ? keys[b] < keys[a] : keys[a] < keys[b];
            });
        } else if (isText(*f)) {
            std::vector<std::optional<QString>> keys(n);
            for (size_t i = 0; i < n; ++i) {
                const char* d;
                qsizetype len;
                if (rowstore::cell(data.rows[i], col, ncols(), &d, &len))
                    keys[i] = QString::fromUtf8(d, len);
            }
            auto less = [&](size_t a, size_t b) {
                if (!keys[a] || !keys[b])
                    return !keys[a] && keys[b];
                return keys[a]->compare(*keys[b], Qt::CaseInsensitive) < 0;
            };
            std::stable_sort(idx.begin(), idx.end(),
                             [&](size_t a, size_t b) { return desc ? less(b, a) : less(a, b); });
        } else {
            std::vector<RawValue> keys(n);
            for (size_t i = 0; i < n; ++i)
                keys[i] = rowRaw(data.rows[i], *f);
            std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) {
                return desc ? keys[b] < keys[a] : keys[a] < keys[b];
            });
        }
        std::vector<char**> rows(n);
        std::vector<quint32> o(n);
        for (size_t i = 0; i < n; ++i) {
            rows[i] = data.rows[idx[i]];
            o[i] = ords[idx[i]];
        }
        data.rows.swap(rows);
        ords.swap(o);
        if (current)
            cur =
                static_cast<int>(std::find(data.rows.begin(), data.rows.end(), current) - data.rows.begin());
    }

    // ---- Locate ----------------------------------------------------------------------------------
    using RowTest = std::function<bool(int)>;
    RowTest matcher(const TField& f, const QVariant& value, TLocateOptions options) const {
        const bool partial = options & loPartialKey;
        const Qt::CaseSensitivity cs =
            (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (value.isNull())
            return [this, &f](int r) { return !rowRaw(data.rows[static_cast<size_t>(r)], f); };
        const int col = f.ColumnBinding().column;
        const QString text = value.typeId() == QMetaType::QDate && f.DataType() == ftDate
                                 ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                 : value.toString();
        if (col >= 0 && isText(f) && !partial && cs == Qt::CaseSensitive) {
            const QByteArray key = text.toUtf8();
            return [this, col, key](int r) {
                const char* d;
                qsizetype len;
                return cellAt(r, col, &d, &len) && QByteArrayView(d, len) == QByteArrayView(key);
            };
        }
        if (col >= 0 && isText(f) && partial && cs == Qt::CaseInsensitive) {
            bool ascii = true;
            for (QChar c : text)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii) {
                QByteArray key = text.toLatin1();
                for (char& c : key)
                    c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
                return [this, col, key, text](int r) {
                    const char* d;
                    qsizetype len;
                    if (!cellAt(r, col, &d, &len))
                        return key.isEmpty();
                    if (len < key.size())
                        return false;
                    for (qsizetype i = 0; i < key.size(); ++i) {
                        const int b = foldAscii(static_cast<unsigned char>(d[i]));
                        if (b < 0) // a character beyond ASCII may still fold onto the key
                            return QString::fromUtf8(d, len).startsWith(text, Qt::CaseInsensitive);
                        if (b != key[i])
                            return false;
                    }
                    return true;
                };
            }
        }
        if (col >= 0 && isNumeric(f) && !partial) {
            bool ok = false;
            const double want = value.toDouble(&ok);
            if (ok)
                return [this, &f, want](int r) {
                    const RawValue v = rowRaw(data.rows[static_cast<size_t>(r)], f);
                    bool good = false;
                    return v && v->toDouble(&good) == want && good;
                };
        }
        return [this, &f, text, partial, cs](int r) {
            const char* d;
            qsizetype len;
            const QString t = fieldCell(f, r, &d, &len) ? f.RawToText(d, len) : QString();
            return partial ? t.startsWith(text, cs) : t.compare(text, cs) == 0;
        };
    }
};

// ---- TDataSet ----------------------------------------------------------------------------------

TDataSet::TDataSet(QObject* parent) : QObject(parent), d_(std::make_unique<Impl>(this)) {
    d_->sql.OnChange = [this] {
        Close();
        d_->parsed = TParsedSQL::Parse(d_->sql.Text());
        d_->params.Rebuild(d_->parsed.DistinctNames());
    };
}

TDataSet::~TDataSet() {
    d_->sql.OnChange = nullptr;
    BeforeClose = AfterClose = nullptr;
    Close();
    SetMasterSource(nullptr);
    if (d_->conn)
        d_->conn->UnregisterDataSet(this);
    const QList<TDataSource*> sources = d_->sources;
    for (TDataSource* s : sources)
        s->SetDataSet(nullptr);
}

TZConnection* TDataSet::Connection() const {
    return d_->conn;
}

void TDataSet::SetConnection(TZConnection* connection) {
    if (d_->conn == connection)
        return;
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
    Result r = d.execute();
    if (d.fields.empty() || d.defaultFields) {
        d.fields.clear();
        for (const Column& c : r.columns) {
            d.fields.push_back(defaultField(c));
            d.fields.back()->dataSet_ = this;
        }
        d.defaultFields = true;
        d.reindexFields();
    }
    d.bindFields(r);
    d.install(std::move(r));
    d.cur = 0;
    d.bof = true;
    d.eof = d.data.rows.empty();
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
    d.data = Result();
    d.ords.clear();
    d.leaveEdit();
    d.state = dsInactive;
    d.masterPending = false;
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
    if (d.cur < d.count()) {
        char** row = d.data.rows[static_cast<size_t>(d.cur)];
        bool anyKey = false;
        for (const Column& c : d.data.columns)
            anyKey = anyKey || c.primaryKey;
        for (int c = 0; c < d.ncols(); ++c)
            if (!anyKey || d.data.columns[static_cast<size_t>(c)].primaryKey) {
                const char* p;
                qsizetype len;
                key.emplace_back(c, rowstore::cell(row, c, d.ncols(), &p, &len) ? RawValue(QByteArray(p, len))
                                                                                : std::nullopt);
            }
    }
    const int oldCur = d.cur;
    d.reread();
    int found = -1;
    for (int r = 0; r < d.count() && found < 0 && !key.empty(); ++r) {
        bool same = true;
        for (const auto& [c, v] : key) {
            const char* p;
            qsizetype len;
            const bool has = d.cellAt(r, c, &p, &len);
            same = same && (has ? v && QByteArrayView(p, len) == QByteArrayView(*v) : !v);
        }
        if (same)
            found = r;
    }
    d.cur = found >= 0 ? found : std::clamp(oldCur, 0, std::max(d.count() - 1, 0));
    d.bof = d.eof = d.data.rows.empty();
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterScroll);
}

qint64 TDataSet::ExecSQL() {
    Impl& d = *d_;
    const qint64 n = d.write(d.statement());
    d.rowsAffected = n < 0 ? 0 : n;
    return d.rowsAffected;
}

qint64 TDataSet::RowsAffected() const {
    return d_->rowsAffected;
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
    d.eof = d.data.rows.empty();
    if (moved)
        d.scrolled();
}

void TDataSet::Next() {
    Impl& d = *d_;
    d.checkBrowseMode();
    if (d.cur + 1 < d.count()) {
        ++d.cur;
        d.bof = d.eof = false;
        d.scrolled();
    } else {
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
    const int last = std::max(d.count() - 1, 0);
    const bool moved = d.cur != last;
    d.cur = last;
    d.eof = true;
    d.bof = d.data.rows.empty();
    if (moved)
        d.scrolled();
}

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

bool TDataSet::Eof() const {
    return d_->state == dsInactive || d_->eof;
}
bool TDataSet::Bof() const {
    return d_->state == dsInactive || d_->bof;
}

int TDataSet::RecNo() const {
    const Impl& d = *d_;
    if (d.state == dsInactive)
        return 0;
    if (d.state == dsInsert)
        return d.insertPos + 1;
    return d.data.rows.empty() ? 0 : d.cur + 1;
}

void TDataSet::SetRecNo(int recNo) {
    Impl& d = *d_;
    d.checkBrowseMode();
    if (d.data.rows.empty())
        return;
    const int target = std::clamp(recNo, 1, d.count()) - 1;
    if (target == d.cur)
        return;
    d.cur = target;
    d.bof = d.eof = false;
    d.scrolled();
}

int TDataSet::RecordCount() const {
    return d_->state == dsInactive ? 0 : d_->count();
}

bool TDataSet::IsEmpty() const {
    return d_->data.rows.empty() && d_->state != dsInsert;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    Impl& d = *d_;
    d.checkBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    if (names.size() > 1 && keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values << keyValues;
    if (names.isEmpty() || names.size() != values.size())
        d.fail(QStringLiteral("Locate needs one value per field"));
    std::vector<Impl::RowTest> tests;
    for (qsizetype i = 0; i < names.size(); ++i)
        tests.push_back(d.matcher(FieldByName(names[i].trimmed()), values[i], options));
    for (int r = 0; r < d.count(); ++r) {
        bool all = true;
        for (const auto& t : tests)
            all = all && t(r);
        if (all) {
            d.cur = r;
            d.bof = d.eof = false;
            d.scrolled();
            return true;
        }
    }
    return false;
}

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

void TDataSet::Post() {
    Impl& d = *d_;
    d.checkActive();
    if (!d.editing())
        return;
    d.notify(Event::UpdateData);
    d.hook(BeforePost);
    for (const auto& f : d.fields)
        if (f->Required() && f->FieldKind() == fkData && f->IsNull())
            throw Exception(QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    const bool inserting = d.state == dsInsert;
    if (updatable()) {
        QByteArray stmt;
        QString written; // the table of generated statements
        if (TZUpdateSQL* u = updateObject()) {
            auto current = [&d](const TField& f) { return d.bufRaw(f); };
            auto old = [&d, inserting](const TField& f) {
                return inserting ? RawValue() : d.rowRaw(d.editRow, f);
            };
            stmt = d.fillStatement(inserting ? u->InsertSQL() : u->ModifySQL(), current, old);
        } else {
            stmt = d.generated(d.state);
            QString database;
            written = d.mainTable(&database);
        }
        const qint64 n = d.write(stmt);
        if (n == 0 && !inserting)
            d.fail(
                QStringLiteral("O registro não foi encontrado no banco de dados: foi alterado ou apagado por "
                               "outro usuário."));
        if (inserting && n > 0)
            if (const my_ulonglong id = mysql_insert_id(d.conn->Handle()))
                for (const auto& f : d.fields)
                    if (f->FieldKind() == fkData && !d.bufRaw(*f) &&
                        (f->AutoIncrement() || (!written.isEmpty() && f->ColumnBinding().table == written &&
                                                d.autoIncrementColumn(f->ColumnBinding().column))))
                        d.buf[static_cast<size_t>(f->ColumnBinding().column)] = QByteArray::number(id);
    }
    d.data.owned.push_back(rowstore::build(d.buf));
    char** row = d.data.owned.back().get();
    if (inserting) {
        d.data.rows.insert(d.data.rows.begin() + d.insertPos, row);
        d.ords.insert(d.ords.begin() + d.insertPos, d.nextOrd++);
        d.cur = d.insertPos;
    } else {
        d.data.rows[static_cast<size_t>(d.cur)] = row;
    }
    d.leaveEdit();
    d.bof = d.eof = false;
    d.calcFields();
    d.notify(Event::State);
    d.notify(Event::Data);
    d.hook(AfterPost);
    d.afterEditEnded();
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

void TDataSet::Delete() {
    Impl& d = *d_;
    d.checkActive();
    d.checkModify();
    if (d.state == dsInsert) {
        Cancel();
        return;
    }
    if (d.state == dsEdit)
        Cancel();
    if (d.data.rows.empty())
        d.fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    d.hook(BeforeDelete);
    char** row = d.data.rows[static_cast<size_t>(d.cur)];
    QByteArray stmt;
    if (TZUpdateSQL* u = updateObject()) {
        auto values = [&d, row](const TField& f) { return d.rowRaw(row, f); };
        stmt = d.fillStatement(u->DeleteSQL(), values, values);
    } else {
        stmt = d.generated(dsBrowse);
    }
    d.write(stmt);
    d.data.rows.erase(d.data.rows.begin() + d.cur);
    d.ords.erase(d.ords.begin() + d.cur);
    d.cur = std::clamp(d.cur, 0, std::max(d.count() - 1, 0));
    d.bof = d.eof = d.data.rows.empty();
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterDelete);
    d.hook(AfterScroll);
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
    return d_->master;
}

void TDataSet::SetMasterSource(TDataSource* master) {
    Impl& d = *d_;
    for (const auto& c : d.masterLinks)
        disconnect(c);
    d.masterLinks.clear();
    d.master = master;
    if (!master)
        return;
    d.masterLinks << connect(master, &TDataSource::dataChanged, this, &TDataSet::masterChanged);
    d.masterLinks << connect(master, &TDataSource::recordChanged, this, &TDataSet::masterChanged);
}

void TDataSet::masterChanged() {
    Impl& d = *d_;
    if (d.state == dsInactive)
        return;
    if (d.editing()) {
        d.masterPending = true;
        return;
    }
    d.reread();
    d.cur = 0;
    d.bof = true;
    d.eof = d.data.rows.empty();
    d.calcFields();
    d.notify(Event::Data);
    d.hook(AfterScroll);
}

QString TDataSet::SortedFields() const {
    return d_->sortField;
}

void TDataSet::SetSortedFields(const QString& fieldName) {
    d_->sortField = fieldName;
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}

TSortType TDataSet::SortType() const {
    return d_->sortType;
}

void TDataSet::SetSortType(TSortType type) {
    d_->sortType = type;
    if (d_->state == dsBrowse) {
        d_->applySort(true);
        d_->notify(Event::Data);
    }
}

TBookmark TDataSet::GetBookmark() const {
    const Impl& d = *d_;
    if (d.state == dsInactive || d.data.rows.empty())
        return {};
    return {static_cast<qint64>(d.ords[static_cast<size_t>(d.cur)])};
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) const {
    const Impl& d = *d_;
    return !bookmark.IsNull() &&
           std::find(d.ords.begin(), d.ords.end(), static_cast<quint32>(bookmark.row)) != d.ords.end();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    Impl& d = *d_;
    d.checkBrowseMode();
    const auto it = bookmark.IsNull()
                        ? d.ords.end()
                        : std::find(d.ords.begin(), d.ords.end(), static_cast<quint32>(bookmark.row));
    if (it == d.ords.end())
        d.fail(QStringLiteral("Record not found"));
    d.cur = static_cast<int>(it - d.ords.begin());
    d.bof = d.eof = false;
    d.scrolled();
}

void TDataSet::DisableControls() {
    ++d_->disabled;
}

void TDataSet::EnableControls() {
    Impl& d = *d_;
    if (d.disabled == 0 || --d.disabled > 0 || !d.suppressed)
        return;
    d.suppressed = false;
    d.notify(Event::State);
    d.notify(Event::Data);
}

int TDataSet::ViewRowCount() const {
    const Impl& d = *d_;
    return d.state == dsInactive ? 0 : d.count() + (d.state == dsInsert ? 1 : 0);
}

int TDataSet::ViewRow() const {
    const Impl& d = *d_;
    if (d.state == dsInsert)
        return d.insertPos;
    return d.state == dsInactive || d.data.rows.empty() ? -1 : d.cur;
}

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

bool TDataSet::rawView(const TField& f, const char** data, qsizetype* len) const {
    d_->checkActive();
    const int row = ViewRow();
    return row >= 0 && d_->fieldCell(f, row, data, len);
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

void TDataSet::fieldLayoutChanged() {
    if (d_->state != dsInactive)
        d_->notify(Event::Data);
}

void TDataSet::attachDataSource(TDataSource* ds) {
    if (!d_->sources.contains(ds))
        d_->sources.append(ds);
}

void TDataSet::detachDataSource(TDataSource* ds) {
    d_->sources.removeAll(ds);
}

// ---- Kinds ---------------------------------------------------------------------------------------

TZQuery::TZQuery(QObject* parent) : TDataSet(parent) {}

TZReadOnlyQuery::TZReadOnlyQuery(QObject* parent) : TDataSet(parent) {}
