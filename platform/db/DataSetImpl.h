#pragma once

// The inside of TDataSet, shared by the files that implement it. Impl composes one part per
// concern, each owning its state together with the functions that change it:
//   Store       (DataSetRead.cpp)   the rows read and the rows this program wrote, with their
//                                   places in the server's order (bookmarks)
//   EditBuffer  (DataSetEdit.cpp)   the record being edited or inserted, column by column
//   Posting     (DataSetPost.cpp)   the statements that write a record, and what they touched
//   Ordering    (DataSetSort.cpp)   the in-memory sort; the row tests of Locate
//               (DataSetLocate.cpp)
//   MasterLink  (DataSetLink.cpp)   the master data source and a re-read it is owed
//   Notifier    (DataSetLink.cpp)   the data sources told of every change
//   Reader      (DataSetLoad.cpp)   a result read in a thread and on a session of its own, its
//                                   rows handed over as they come
// Impl itself keeps what ties them together (DataSet.cpp): the statement, the fields, the state
// and the cursor. Bookmarks are in DataSetBookmark.cpp.
// Nothing outside platform/db includes this header.

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/MysqlHandle.h"
#include "platform/db/RowStore.h"
#include "platform/db/ZConnection.h"
#include "util/UArena.h"
#include "util/UErro.h"

#include <QHash>
#include <QPointer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <mysql.h>
#include <optional>
#include <unordered_map>
#include <utility>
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

// The columns of a result as the client library describes them.
std::vector<Column> columnsOf(MYSQL_RES* res);

// Memory that rows read in the background are copied into, in the layout of RowStore.h, a
// large block at a time: as compact as the client library's own stored result.
using Arena = TArena;

// A result read from the server: the rows in the client library's layout (see RowStore.h),
// or in rows of our own when that layout cannot be relied on.
struct Result {
    ResultPtr res;
    std::vector<Column> columns;
    std::vector<char**> rows;
    std::vector<std::unique_ptr<char*[]>> owned;
    // Rows that arrived in the background live here.
    std::vector<std::shared_ptr<Arena>> arenas;

    // The column of that name, compared without regard to case; -1 when there is none.
    int columnOf(const QString& name) const;
};

enum class Event { State, Opened, Closed, Data, Record, Field, UpdateData, Rows, Load };

inline bool isNumeric(const TField& f) {
    return f.DataType() == ftLargeint || f.DataType() == ftInteger || f.DataType() == ftFloat;
}

inline bool isText(const TField& f) {
    return f.DataType() == ftString || f.DataType() == ftMemo;
}

// The rows held: those read, in the order shown (sorted or not), and those this program wrote,
// each row with its place in the server's order, which names it for a bookmark.
class Store {
public:
    // Takes a freshly read result; its rows are numbered in the order the server sent them.
    void install(Result r);
    // Rows that arrived after the others, at the end, with the places that follow; their memory
    // is the arena's.
    void append(const std::vector<char**>& rows, const std::shared_ptr<Arena>& arena);
    // Lets every row go.
    void clear();

    int ncols() const { return static_cast<int>(data_.columns.size()); }
    int count() const { return static_cast<int>(data_.rows.size()); }
    bool empty() const { return data_.rows.empty(); }
    const std::vector<Column>& columns() const { return data_.columns; }
    char** row(int r) const { return data_.rows[static_cast<size_t>(r)]; }
    bool cell(int r, int col, const char** d, qsizetype* len) const {
        return rowstore::cell(row(r), col, ncols(), d, len);
    }
    // A column's raw value in a row of this store; nullopt for NULL, no row or no column.
    RawValue raw(char** row, int col) const;
    // The column is its table's auto-increment column.
    bool autoIncrement(int col) const;

    // A record this program wrote (in `transaction`, when it has a connection), kept in the rows'
    // layout; it replaces the row at `pos`, or is inserted there as a new row (with the next place
    // in the server's order).
    void put(const std::vector<RawValue>& values, std::optional<quint64> transaction, int pos, bool insert);
    void erase(int pos);
    // The transaction a row was written in by this program, if it was.
    std::optional<quint64> writtenIn(char** row) const;

    // Puts the rows in a new order: position i takes the row that was at order[i].
    void reorder(const std::vector<size_t>& order);
    bool inServerOrder() const;
    // Places in the server's order, for bookmarks: that of a row, and the row of a place (-1).
    quint32 placeOf(int r) const { return ords_[static_cast<size_t>(r)]; }
    int rowOfPlace(quint32 place) const;
    quint32 serverPlace(size_t i) const { return ords_[i]; }

private:
    Result data_;
    std::vector<quint32> ords_;
    quint32 nextOrd_ = 0;
    // Rows this program wrote, with the transaction they were written in: after a rollback such
    // a row shows values the server no longer holds.
    std::unordered_map<char**, quint64> writtenIn_;
};

// The record being edited or inserted: a value per column, the row it started from (for the old
// values) or the place where the new one is shown.
class EditBuffer {
public:
    // Starts editing a row of ncols columns, with its values.
    void beginEdit(char** row, int ncols);
    // Starts a new record of ncols empty columns, shown at row pos.
    void beginInsert(int ncols, int pos);
    void clear();

    bool modified() const { return modified_; }
    char** editRow() const { return editRow_; }
    int insertPos() const { return insertPos_; }
    const std::vector<RawValue>& values() const { return buf_; }
    RawValue value(int col) const { return col >= 0 ? buf_[static_cast<size_t>(col)] : std::nullopt; }
    bool cell(int col, const char** d, qsizetype* len) const;
    // A value typed into the record.
    void set(int col, RawValue v);
    // A value the server gave the record as it was written (a new key).
    void written(int col, const QByteArray& v) { buf_[static_cast<size_t>(col)] = v; }

private:
    std::vector<RawValue> buf_;
    char** editRow_ = nullptr;
    int insertPos_ = -1;
    bool modified_ = false;
};

// The in-memory sort of the rows read, by one field.
class Ordering {
public:
    const QString& field() const { return field_; }
    void setField(const QString& name) { field_ = name; }
    TSortType type() const { return type_; }
    void setType(TSortType type) { type_ = type; }
    // The name without the quotes it may be written in; empty for none.
    QString fieldName() const;
    // Sorts the store by f (the server's order without one); returns where the row that was at
    // `current` is now (current itself when it is -1).
    int apply(Store& store, const TField* f, int current) const;

private:
    QString field_;
    TSortType type_ = stAscending;
};

// Locate's test of one row against one field's value. cellOf reads any field of a row as a view
// does (lookup and calculated fields included).
using RowTest = std::function<bool(int)>;
using CellReader = std::function<bool(const TField&, int, const char**, qsizetype*)>;
RowTest matcher(const Store& store, const TField& f, const QVariant& value, TLocateOptions options,
                CellReader cellOf);

// The data source this dataset follows as a detail, and a re-read it owes the master while a
// record of its own is being edited.
class MasterLink {
public:
    TDataSource* source() const { return master_; }
    // Follows master (none with nullptr): changed runs when its rows or its record change.
    void follow(TDataSource* master, QObject* context, const std::function<void()>& changed);
    // A parameter's value taken from the master's field of that name, if it has one.
    std::optional<QVariant> paramValue(const QString& name) const;
    void defer() { pending_ = true; }
    // Whether a re-read was owed; it is not any more.
    bool takePending() { return std::exchange(pending_, false); }

private:
    QPointer<TDataSource> master_;
    QList<QMetaObject::Connection> links_;
    bool pending_ = false;
};

// The data sources linked to the dataset and what they are told.
class Notifier {
public:
    void attach(TDataSource* ds);
    void detach(TDataSource* ds) { sources_.removeAll(ds); }
    const QList<TDataSource*>& sources() const { return sources_; }
    void notify(Event e, TField* f = nullptr);
    // Rows [first, first + count) were added at the end.
    void rowsAppended(int first, int count);
    void disable() { ++disabled_; }
    // Ends one DisableControls; true when the last one ended and changes were held meanwhile.
    bool enable();

private:
    QList<TDataSource*> sources_;
    int disabled_ = 0;
    bool suppressed_ = false;
};

// A result read in a thread of its own, on a session of its own (TZConnection::ReaderSessions),
// so that the program shows the first rows at once and the shared session stays free. Rows are
// copied as they come into an arena the dataset's store then shares, and handed over in
// batches: the first as soon as `firstBatch` rows are in, then every few thousand rows or few
// milliseconds. The thread shares what it needs with the Reader, so the program may let go of a
// Reader at any time; the connection owns the thread, and ends it (TZConnection::BackgroundRead)
// and joins it when it disconnects or goes.
class Reader {
public:
    // What the program takes from the thread at one time.
    struct Taken {
        bool columnsKnown = false;
        std::vector<Column> columns;
        std::vector<char**> rows;
        bool done = false;
        QString error;              // why the read ended early, when it did (empty when stopped)
        std::exception_ptr failure; // ... the exception that said so, rethrown where it matters
    };

    // wake runs in the reading thread whenever something is ready to take and nothing was
    // since the last take; it must only post to the program's thread. The thread reads on a
    // session the connection kept from an earlier read, or connects one, and gives it back once
    // the read has ended, or has been stopped, with the session sound.
    Reader(QByteArray statement, TZConnection& connection, std::function<void()> wake, size_t firstBatch);
    // Asks the read to stop and lets go; the thread ends by itself, soon after a stop (see stop).
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const std::shared_ptr<Arena>& arena() const { return arena_; }
    // Everything that arrived since the last take.
    Taken take();
    // Blocks for up to ms until something arrives (or the read ends).
    void waitForMore(int ms);
    // Ends the read at once: the thread stops taking rows and the statement is killed on the
    // server (through `killer`, the program's own thread's way to send a KILL). The rows already
    // taken stay valid.
    void stop(const std::function<void(unsigned long)>& killer);
    bool finished() const;

    // For the tests: each row read waits this long, so that a read is surely still going.
    static void SetRowDelayForTests(int microseconds);

    // What the reading thread and the program share (DataSetLoad.cpp).
    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Arena> arena_;
};

} // namespace dataset

struct TDataSet::Impl {
    using Column = dataset::Column;
    using Event = dataset::Event;
    using RawValue = dataset::RawValue;
    using Result = dataset::Result;

    // Writing a record: fills the update object's statements or generates them, runs them, and
    // turns the server's refusals into the program's words, over the fields, rows and edit buffer
    // of the dataset it belongs to.
    class Posting {
    public:
        explicit Posting(Impl& d) : d_(d) {}
        qint64 rowsAffected = 0;

        // Writes the record being edited or inserted through the update object's statement, or
        // through a generated one without it; a new record takes the key the server gave it.
        void writeRecord(TZUpdateSQL* update, bool inserting);

        // Fills an update statement: ":name" is the field's value in `current`, ":OLD_name" its
        // value in `old`.
        QByteArray fillStatement(const TSQLStrings& lines,
                                 const std::function<RawValue(const TField&)>& current,
                                 const std::function<RawValue(const TField&)>& old) const;
        // The table written when no update object is given: that of the key columns, else that of
        // the first column; only its own columns are written, never those read through a join.
        QString mainTable(QString* database) const;
        QByteArray generated(TDataSetState mode) const;
        // Runs a write; returns the rows it touched, or -1 when nothing was sent.
        qint64 write(const QByteArray& stmt) const;
        // A record's write that the server refused for an ordinary mistake (a required field left
        // empty, a key that exists, a text or character its column cannot hold): the same refusal
        // in the program's words, naming the field by its label. Any other error goes on as it
        // came.
        [[noreturn]] void rethrowWriteError(const std::exception& e) const;
        // Before a modify: reads the edited row again by its key, locked until the transaction
        // ends, and fails with changedByOthers() when another program deleted it or changed a
        // value of one of this dataset's fields since it was read, so that the later of two
        // saves of one record is refused instead of silently overwriting the earlier. Nothing is
        // checked when the result does not hold the table's key.
        void checkUnchanged() const;
        static QString changedByOthers();
        // How the server holds a row of this dataset, read again by its key (locked until the
        // transaction ends when lock): NoKey when the result does not hold the table's key (or the
        // key names more than one row), else Missing, Same (every field of the table reads as
        // the row's value) or Different. With existenceOnly the values are not compared.
        enum class OnServer { NoKey, Missing, Same, Different };
        OnServer compareWithServer(char** row, bool lock, bool existenceOnly = false) const;

    private:
        // The key the server chose for the record just inserted goes into its empty
        // auto-increment fields: those marked so, and the table's own auto-increment column when
        // the statement was generated for writtenTable (fields made from the result carry no mark).
        void takeNewKey(const QString& writtenTable);
        QString literal(const TField& f, const RawValue& v) const;
        std::vector<const TField*> writable(const QString& table) const;
        QString whereOld(const std::vector<const TField*>& cols, char** oldRow) const;
        // "`key` <=> value" for each of the table's key columns, with the row's values.
        QStringList keyConditions(const QString& table, char** row) const;

        Impl& d_;
    };

    TDataSet* q;
    QPointer<TZConnection> conn;
    TSQLStrings sql;
    TParams params;
    TParsedSQL parsed;
    bool readOnly = false;

    std::vector<std::unique_ptr<TField>> fields;
    QHash<QString, TField*> fieldIndex; // lower-case name
    bool defaultFields = false;
    bool hasCalc = false;
    std::vector<RawValue> calc; // calculated fields' values, per field
    bool inCalc = false;
    mutable QByteArray scratch;

    TDataSetState state = dsInactive;
    int cur = 0;
    bool eof = true, bof = true;

    dataset::Store store;
    dataset::EditBuffer edit;
    Posting posting{*this};
    dataset::Ordering ordering;
    dataset::MasterLink master;
    dataset::Notifier notifier;

    // ---- Reading in the background (DataSetLoad.cpp) ---------------------------------------------
    bool progressive = false;
    bool opening = false;                    // waiting for the first rows of a read
    std::unique_ptr<dataset::Reader> reader; // the read under way, until it has ended
    bool complete = true;                    // every row of the last read is held
    QString loadError;                       // why the last read ended early
    bool loadStopped = false;                // ... because it was stopped
    std::vector<char**> held;                // arrived while a record was edited, or to be sorted in
    std::shared_ptr<dataset::Arena> heldArena;

    explicit Impl(TDataSet* owner) : q(owner) {}

    bool editing() const { return state == dsEdit || state == dsInsert; }

    QString prefix() const {
        const QString n = q->objectName();
        return n.isEmpty() ? QString() : n + QStringLiteral(": ");
    }
    [[noreturn]] void fail(const QString& msg) const { throw Exception(prefix() + msg); }
    void checkActive() const {
        if (state == dsInactive)
            throw EDataSetFechado(prefix() +
                                  QStringLiteral("Cannot perform this operation on a closed dataset"));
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
    void notify(Event e, TField* f = nullptr) { notifier.notify(e, f); }
    void hook(const TDataSetNotifyEvent& h) {
        if (h)
            h(*q);
    }
    void calcFields();
    void scrolled();
    // The cursor on row r, neither before the first nor after the last.
    void moveTo(int r);

    // ---- Statement and rows read (DataSetRead.cpp) ------------------------------------------------
    QByteArray statement() const;
    // Runs the statement and stores its whole result.
    Result execute();
    static bool layoutHolds(MYSQL_RES* res, MYSQL_ROW row, int n);
    // The safe path for a client library whose stored rows are laid out otherwise.
    static Result copied(Result r);
    void bindFields(const Result& r);
    void install(Result r);
    void reindexFields();
    // Runs the statement again on an open dataset, keeping its fields. The rows held are released
    // before the new result is read, so that two results are never held at once; when the read
    // fails the dataset is closed.
    void reread();
    // Drops the rows held (and any edit of them).
    void release();

    // ---- Reading in the background (DataSetLoad.cpp) ---------------------------------------------
    // Whether this read goes to a thread: a progressive dataset whose connection has written
    // nothing uncommitted (another session would not see those writes).
    bool readsInBackground() const;
    // Starts the read, waits for the first rows (or the end), and gives back the result so far.
    Result startReading();
    // Takes what the reader has ready into the store and tells the data sources.
    void takeRows();
    // Puts the rows held back into the store (after an edit ended, or a sort is due).
    void releaseHeld(bool force);
    // Ends the read under way (rows held so far stay; the statement is killed).
    void stopReading(bool byUser);
    // Lets the read under way go, killing its statement, taking nothing more.
    void dropReader();
    // Waits, through the program's wait handler, until ready() or the read has ended; false when
    // the user stopped it.
    bool waitUntil(const std::function<bool()>& ready);
    // The first row, counted from the start, that passes the test, waiting for rows still to
    // come; -1 when none does (or the user stopped the wait).
    int findRow(const std::function<bool(int)>& test);

    // ---- Values (DataSetRead.cpp) ----------------------------------------------------------------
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
    RawValue rowRaw(char** row, const TField& f) const { return store.raw(row, f.ColumnBinding().column); }
    RawValue bufRaw(const TField& f) const { return edit.value(f.ColumnBinding().column); }

    // ---- Edit buffer (DataSetEdit.cpp) ------------------------------------------------------------
    void leaveEdit();
    void afterEditEnded();
    void checkBrowseMode();
    void beginInsert(bool atEnd);

    // ---- Sort (DataSetSort.cpp) -------------------------------------------------------------------
    void applySort(bool keepCurrent);
};
