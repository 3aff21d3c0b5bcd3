#pragma once

// The inside of TDataSet, shared by the files that implement it, one per concern:
//   DataSet.cpp          opening, closing, re-reading, navigation, fields, master link,
//                        notifications and the views a grid reads
//   DataSetRead.cpp      the statement, the stored result (row store) and reading its values
//   DataSetEdit.cpp      the edit buffer: insert, edit, cancel, setting fields
//   DataSetPost.cpp      writing: update statements, generated statements, post and delete
//   DataSetSort.cpp      the in-memory sort
//   DataSetLocate.cpp    Locate and its row tests
//   DataSetBookmark.cpp  bookmarks
// Nothing outside platform/db includes this header.

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/RowStore.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"

#include <QHash>
#include <QPointer>
#include <functional>
#include <memory>
#include <mysql.h>
#include <optional>
#include <unordered_map>
#include <vector>

namespace dataset {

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

inline bool isNumeric(const TField& f) {
    return f.DataType() == ftLargeint || f.DataType() == ftInteger || f.DataType() == ftFloat;
}

inline bool isText(const TField& f) {
    return f.DataType() == ftString || f.DataType() == ftMemo;
}

} // namespace dataset

struct TDataSet::Impl {
    using Column = dataset::Column;
    using Event = dataset::Event;
    using RawValue = dataset::RawValue;
    using Result = dataset::Result;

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

    // Rows this program wrote, with the transaction they were written in: after a rollback
    // such a row shows values the server no longer holds.
    std::unordered_map<char**, quint64> postedIn;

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

    // ---- Notifications and hooks (DataSet.cpp) ----------------------------------------------------
    void notify(Event e, TField* f = nullptr);
    void hook(const TDataSetNotifyEvent& h) {
        if (h)
            h(*q);
    }
    void calcFields();
    void scrolled();

    // ---- Statement and row store (DataSetRead.cpp) ------------------------------------------------
    QVariant paramValue(const TParam& p) const;
    QByteArray statement() const;
    // Runs the statement and stores its whole result.
    Result execute();
    static bool layoutHolds(MYSQL_RES* res, MYSQL_ROW row, int n);
    // The safe path for a client library whose stored rows are laid out otherwise.
    static Result copied(Result r);
    int columnOf(const QString& name, const Result& r) const;
    void bindFields(const Result& r);
    void install(Result r);
    void reindexFields();
    // Runs the statement again on an open dataset, keeping its fields. The rows held are released
    // before the new result is read, so that two results are never held at once; when the read
    // fails the dataset is closed.
    void reread();
    // Drops the rows held (and any edit of them).
    void release();

    // ---- Values (DataSetRead.cpp) ----------------------------------------------------------------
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
    bool viewCell(int viewRow, int col, const char** d, qsizetype* len) const;
    bool lookupValue(const TField& f, int viewRow, const char** d, qsizetype* len) const;
    bool fieldCell(const TField& f, int viewRow, const char** d, qsizetype* len) const;
    RawValue rowRaw(char** row, const TField& f) const;
    // The column is its table's auto-increment column: fields made from the result carry no flag
    // of their own, yet a generated insert must read the new key back.
    bool autoIncrementColumn(int c) const;
    RawValue bufRaw(const TField& f) const;

    // ---- Writing (DataSetPost.cpp) ----------------------------------------------------------------
    QString literal(const TField& f, const RawValue& v) const;
    // Fills an update statement: ":name" is the field's value in `current`, ":OLD_name" its
    // value in `old`.
    QByteArray fillStatement(const TSQLStrings& lines, const std::function<RawValue(const TField&)>& current,
                             const std::function<RawValue(const TField&)>& old) const;
    // The table written when no update object is given: that of the key columns, else that of
    // the first column; only its own columns are written, never those read through a join.
    QString mainTable(QString* database) const;
    std::vector<const TField*> writable(const QString& table) const;
    QString whereOld(const std::vector<const TField*>& cols, char** oldRow) const;
    QByteArray generated(TDataSetState mode) const;
    // Runs a write; returns the rows it touched, or -1 when nothing was sent.
    qint64 write(const QByteArray& stmt);
    // A record's write that the server refused for an ordinary mistake (a required field left
    // empty, a key that exists, a text or character its column cannot hold): the same refusal in
    // the program's words, naming the field by its label. Any other error goes on as it came.
    [[noreturn]] void rethrowWriteError(const std::exception& e) const;
    // Before a modify: reads the edited row again by its key, locked until the transaction
    // ends, and fails with changedByOthers() when another program deleted it or changed a value
    // of one of this dataset's fields since it was read, so that the later of two saves of one
    // record is refused instead of silently overwriting the earlier. Nothing is checked when
    // the result does not hold the table's key.
    void checkUnchanged() const;
    static QString changedByOthers();

    // ---- Edit buffer (DataSetEdit.cpp) ------------------------------------------------------------
    void leaveEdit();
    void afterEditEnded();
    void checkBrowseMode();
    void beginInsert(bool atEnd);

    // ---- Sort (DataSetSort.cpp) -------------------------------------------------------------------
    TField* sortFieldPtr() const;
    void applySort(bool keepCurrent);

    // ---- Locate (DataSetLocate.cpp) ---------------------------------------------------------------
    using RowTest = std::function<bool(int)>;
    RowTest matcher(const TField& f, const QVariant& value, TLocateOptions options) const;
};
