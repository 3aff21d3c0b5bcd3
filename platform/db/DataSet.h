#pragma once

#include "platform/db/Fields.h"
#include "platform/db/Params.h"
#include "platform/db/SQLStrings.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TZConnection;
class TDataSource;
class TZUpdateSQL;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TSortType { stAscending, stDescending, stIgnored };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2, loAccentInsensitive = 4 };
using TLocateOptions = int; // an OR of TLocateOption values

// A position in a dataset that survives sorting, posting and re-reading the same statement:
// it names the row by its place in the result as the server sent it (rows appended later get
// places after those). IsNull() for "no record".
struct TBookmark {
    qint64 row = -1;
    bool IsNull() const { return row < 0; }
    friend bool operator==(const TBookmark&, const TBookmark&) = default;
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;

// How the program waits for rows still arriving (TDataSet::SetWaitHandler): it runs until
// done() is true, calling TDataSet::WaitForRows in between, and returns false when the user
// stopped the wait (it has then called StopLoading).
using TWaitHandler = std::function<bool(TDataSet&, const std::function<bool()>& done)>;

// Thrown by an open or a re-read that the user stopped before its first rows came.
class TReadStopped : public std::runtime_error {
public:
    TReadStopped();
};

// The common dataset: a statement whose whole result is read into memory when it opens (or,
// progressive, as it arrives), a
// cursor over the rows, fields that read the current row, and (for the updatable kind) an edit
// buffer posted through generated or given statements.
//
// Lifetime and ownership: a dataset owns its fields; the connection, the master data source and
// the update object are not owned and must outlive their use (the connection detaches its
// datasets when it is destroyed). The objectName() is the component name used in messages
// ("zqPessoas: Field 'x' not found").
//
// SQL text: SQL() is a list of lines; any change closes the dataset and parses its parameters
// again (":name" outside quotes and comments; see TParsedSQL). Parameter values are bound as
// literals through the connection's quoting; an unset parameter is NULL. Parameter values
// survive text changes for names that remain.
//
// Fields: declared in code with AddField before opening (persistent fields: only these exist,
// in this order, whatever else the result holds; each data field must name a result column,
// compared without regard to case, or Open throws "<name>: Field 'x' not found"). With none
// declared, Open makes one field per result column (TLargeintField for BIGINT and unsigned
// INT, TIntegerField for smaller integers, TFloatField for FLOAT, DOUBLE and DECIMAL,
// TDateField for DATE, TMemoField for TEXT/BLOB, TStringField for the rest), dropped again at
// Close.
//
// States: dsInactive (closed), dsBrowse (open), dsEdit (Edit on a record), dsInsert (Append or
// Insert). Operations that need an open dataset throw "<name>: Cannot perform this operation
// on a closed dataset"; Edit, Append, Insert and Delete on a dataset that cannot be modified
// throw "<name>: Cannot modify a read-only dataset".
//
// Master link: with a master data source, every parameter whose name is a field of the master
// dataset takes that field's value in the master's current record, and an open dataset is read
// again whenever the master opens, moves to another record, is re-read, posts, cancels or
// deletes. While this dataset is itself editing or inserting, the re-read waits until the edit
// is posted or cancelled, so a record being typed is never lost.
//
// Hooks run on this dataset; an exception from a Before* hook stops the operation.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* parent = nullptr);
    ~TDataSet() override;

    TZConnection* Connection() const;
    void SetConnection(TZConnection* connection);

    TSQLStrings& SQL();
    const TSQLStrings& SQL() const;
    TParams& Params();
    TParam& ParamByName(const QString& name);

    // ---- Opening ------------------------------------------------------------------------------
    void Open();
    void Close(); // cancels a pending edit; never throws for a closed dataset
    bool Active() const;
    void SetActive(bool active);
    // Reads the statement again and moves to the record that was current (found by the result's
    // primary-key columns, or by all columns when it has none); when it is gone, stays at the
    // same record number (or the last). Cancels a pending edit first. The rows held are let go
    // before the new result is read, so a re-read never needs memory for two results; when the
    // read fails (a lost connection, say) the dataset is left closed and the error goes on.
    void Refresh();
    // Runs the statement as a command (no rows). Returns the number of affected rows.
    qint64 ExecSQL();
    qint64 RowsAffected() const;

    TDataSetState State() const;

    // ---- Reading in the background -------------------------------------------------------------
    // A progressive dataset opens (and re-reads) as soon as its first rows arrive and goes on
    // reading the rest in a thread, on a session of its own, while the program runs; the data
    // sources hear of each batch (rowsAppended) and of the read's progress (loadChanged).
    // RecordCount() counts the rows held so far. What needs rows still to come waits for them,
    // through the wait handler: Next past the last row held, Last, Locate, a bookmark to a row
    // not yet held, the current record after a Refresh. Rows that arrive while a record is
    // edited or inserted are held back until it is posted or cancelled; with an in-memory sort
    // they are sorted in as they come, a larger batch at a time. A read is never progressive while
    // the connection has writes not yet committed: another session would not see them. The
    // connection owns the reading threads (TZConnection::AdoptReadingThread); each is named
    // ReadingThreadName.
    static constexpr const char* ReadingThreadName = "vantoro-leitura"; // at most 15 characters
    bool Progressive() const;
    void SetProgressive(bool progressive);
    // Rows of the last read are still arriving.
    bool Loading() const;
    // Every row of the last read is held (false while loading, and after a read that was stopped
    // or failed half-way: then LoadError() says why, or LoadStopped() that the user stopped it).
    bool LoadComplete() const;
    QString LoadError() const;
    bool LoadStopped() const;
    // Ends the read under way at once, keeping the rows held; the server's statement is killed.
    void StopLoading();
    // Waits for every row, through the wait handler; false when the user stopped it (the rows held
    // stay, LoadComplete() is false).
    bool WaitLoaded();
    // Waits up to ms for more rows of the read under way and takes them; for wait handlers.
    void WaitForRows(int ms);
    // The program's way of waiting (for everyone's datasets); without one, waits block quietly.
    static void SetWaitHandler(TWaitHandler handler);
    // For the tests: every row read in the background waits this long first, so that a read is
    // surely still under way when the test acts.
    static void SetReadDelayForTests(int microsecondsPerRow);

    // ---- Navigation (a pending edit or insert is posted first, as moving leaves the record) --
    void First();
    void Next();
    void Prior();
    void Last();
    int MoveBy(int distance); // returns how far it moved
    bool Eof() const;         // true after Next on the last record, and on an empty dataset
    bool Bof() const;         // true after First and Prior on the first record
    int RecNo() const;        // 1 for the first record; 0 when empty or closed
    void SetRecNo(int recNo);
    int RecordCount() const; // records held, not counting one being inserted
    bool IsEmpty() const;

    // Moves to the first record, counted from the start, whose fields (names separated by ";")
    // equal the values (one value, or a QVariantList for several fields). loCaseInsensitive
    // ignores letter case; loAccentInsensitive ignores accents and the cedilla, and the case
    // with them ("gestao" finds "GESTÃO"), as the server's collation does; loPartialKey accepts a
    // value that begins with the given text (compared as text). Returns false and stays when
    // there is none.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);

    // ---- Editing ------------------------------------------------------------------------------
    // True for an updatable dataset (TZQuery) that is not ReadOnly.
    bool CanModify() const;
    bool ReadOnly() const;
    void SetReadOnly(bool readOnly);
    void Append(); // a new record at the end
    void Insert(); // a new record before the current one
    // Edit on an empty dataset starts a new record instead (as Insert).
    void Edit();
    // Runs BeforePost, then the insert or modify statement. On failure the dataset stays in its
    // edit or insert state with the values typed, and the error (the server's message) goes on.
    // A modify first reads the row again, locked, and is refused ("O registro não foi
    // encontrado no banco de dados: foi alterado ou apagado por outro usuário.") when another
    // program deleted it or changed one of this dataset's fields since it was read; a modify
    // that matches no row is refused the same way.
    void Post();
    void Cancel();
    // Whether the server holds the current record as this dataset shows it: the row read again by
    // its key, every field of its table reading the same. False when the row is missing or
    // differs, and when the result holds no key to name it by. Used after a commit whose answer
    // was lost with the connection, to learn whether it took place.
    bool StoredAsCurrent();
    // Runs the delete statement for the current record and drops it from the dataset. A delete
    // that matches no row fails with the same message as a modify and the record stays.
    void Delete();
    // A field of the record being edited or inserted was set.
    bool Modified() const;
    // Asks the controls (updateData of the data sources) to write a typed text that is not yet
    // in its field, as Post does first; for checks of the record before it is posted. Throws
    // "<name>: Dataset not in edit or insert mode" in any other state.
    void UpdateRecord();

    // ---- Fields ---------------------------------------------------------------------------
    // Declares a persistent field (the dataset takes ownership); only while closed.
    TField* AddField(std::unique_ptr<TField> field);
    template <class F, class... Args> F* AddField(const QString& name, Args&&... args) {
        return static_cast<F*>(AddField(std::make_unique<F>(name, std::forward<Args>(args)...)));
    }
    int FieldCount() const;
    TField* Fields(int index) const;
    TField* FindField(const QString& name) const; // case-insensitive; nullptr when absent
    TField& FieldByName(const QString& name) const;
    bool DefaultFields() const; // the fields were made from the result's columns

    // ---- Master link, sort, bookmarks ---------------------------------------------------------
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* master);

    // In-memory sort of the rows read, by one field. The name may be written between single
    // quotes ("'razaoSocial'"). Nulls come first in ascending order; texts compare without
    // regard to case. Applies at once to an open dataset (keeping the current record) and
    // after every open; an empty name or stIgnored puts the rows back in the server's order.
    QString SortedFields() const;
    void SetSortedFields(const QString& fieldName);
    TSortType SortType() const;
    void SetSortType(TSortType type);

    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark& bookmark) const;
    // Throws "<name>: Record not found" when the bookmark names no record of this dataset.
    void GotoBookmark(const TBookmark& bookmark);

    // ---- Notifications ------------------------------------------------------------------------
    // While disabled (nesting counted), data sources are not told of changes; EnableControls
    // then reports one whole change.
    void DisableControls();
    void EnableControls();

    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, AfterScroll;
    TDataSetNotifyEvent OnNewRecord;  // after a new record is set up, before AfterInsert
    TDataSetNotifyEvent OnCalcFields; // fills calculated fields when the current record changes

    // ---- For views (grids): rows as shown, without moving the cursor ------------------------
    // A record being inserted is shown at its place, so ViewRowCount() is RecordCount() + 1
    // then. ViewRow() is the current record's row (0-based), -1 when there is none.
    int ViewRowCount() const;
    int ViewRow() const;
    QVariant ValueAt(int viewRow, const TField& field) const;
    QString TextAt(int viewRow, const TField& field) const;

protected:
    // The kind of dataset: false for read-only queries.
    virtual bool updatable() const { return false; }
    virtual TZUpdateSQL* updateObject() const { return nullptr; }

private:
    friend class TField;
    friend class TDataSource;
    struct Impl;
    std::unique_ptr<Impl> d_;

    // Current record's raw value of a field (false for null).
    bool rawView(const TField& f, const char** data, qsizetype* len) const;
    void setRaw(TField& f, std::optional<QByteArray> v);
    QVariant oldValue(const TField& f) const;
    void fieldLayoutChanged();
    void attachDataSource(TDataSource* ds);
    void detachDataSource(TDataSource* ds);
    void masterChanged();
};

// A query that can be edited: posts and deletes through its update object's statements, or,
// without one, through statements generated for the table of its key columns.
class TZQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TZQuery(QObject* parent = nullptr);
    TZUpdateSQL* UpdateObject() const { return update_; }
    void SetUpdateObject(TZUpdateSQL* u) { update_ = u; }

protected:
    bool updatable() const override { return true; }
    TZUpdateSQL* updateObject() const override { return update_; }

private:
    TZUpdateSQL* update_ = nullptr;
};

// A query that is only read.
class TZReadOnlyQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TZReadOnlyQuery(QObject* parent = nullptr);
};
