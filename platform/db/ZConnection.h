#pragma once

#include "platform/db/MysqlHandle.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TDataSet;
struct SessionSettings;

// Transaction isolation levels. The data module uses tiReadCommitted.
enum TZTransactIsolationLevel {
    tiNone,
    tiReadUncommitted,
    tiReadCommitted,
    tiRepeatableRead,
    tiSerializable
};

// A connection to a MariaDB/MySQL server through the client library.
//
// The connection owns its session's handle (MysqlPtr): disconnecting, losing the session and
// destroying the connection close it; Handle() only lends it.
//
// Settings are plain properties, read when the connection is made; changing one while connected
// takes effect at the next connection. The connection is made by the first operation that
// needs it (a query's Open, ExecSQL, Commit, QuotedString ...) or explicitly by Connect().
// The character set is always utf8mb4; the isolation level and the auto-commit flag are set
// right after connecting. Properties are "key=value" texts; "compress=yes" turns on protocol
// compression; "connect_timeout", "read_timeout" and "write_timeout" give those limits in seconds
// (10, 600 and 60 when absent; see Connect), after which the operation fails as a lost or
// unreachable server does. "lock_wait_timeout" bounds, on every session the connection makes, the
// wait for a table another session holds (the server's own default is a day). "tls" gives how every session
// is encrypted (util/UTls.h: desligado, preferido, the default, exigido, verificado), "tls_ca" the CA file
// the server's certificate is checked against, "tls_cert" and "tls_key" a client certificate; the same
// settings go to the reading sessions. A required mode never falls back to clear text: a server without TLS,
// a certificate that does not verify, an unreadable file each throw the program's own message
// (TlsMissingMessage, TlsCertificateMessage, TlsNameMessage, TlsFileMessage) before any
// statement is sent.
//
// Errors: every failure of the server or the client library throws EBancoDeDados (util/UErro.h)
// carrying its number (mysql_errno), whose message is the client library's own text, e.g.
// "Duplicate entry ...", except: a server that cannot be reached gives UnreachableMessage() + CR
// + the library's text, a cluster node cut off from the others NodeNotReadyMessage() + CR + the
// server's text, and conflicts the program's own message (below). A session lost under a
// statement throws EConexaoPerdida, a unit of work undone ETransacaoDesfeita; the settings the
// program refuses (the tls properties) throw plain Exception.
//
// Every session runs with STRICT_TRANS_TABLES added to the server's sql_mode, so a value the
// column cannot hold is refused instead of being cut or replaced.
//
// A lost connection (server restarted, wait_timeout, connection killed): the operation that
// finds it throws with the client library's message and the connection becomes disconnected;
// the next operation connects again. The client library's automatic reconnect is off, so a
// transaction is never silently replaced by a new one. The unit of work is everything written
// since the last Commit or Rollback:
//   - changes written in the lost transaction and not committed make the next Commit throw
//     ETransacaoDesfeita(TZConnection::LostChangesMessage()) instead of reporting success (the server has
//     already rolled them back); that refused Commit also rolls back whatever was written after the
//     reconnection, so no later Commit saves half a unit of work;
//   - a Rollback clears that state, also when it finds the connection dead (the server has
//     rolled back already, which is what was asked), so the next Commit reports nothing lost;
//   - a deadlock (or a cluster's certification conflict) makes the server roll back the whole
//     transaction, not only the statement; a lock wait that timed out is rolled back whole by
//     the connection too. The statement throws RolledBackChangesMessage() instead of the
//     server's text, and the next Commit throws it the same way when writes were lost;
//   - a plain SELECT that meets such a conflict in a transaction that wrote nothing runs once
//     more in a new transaction (a cluster node reports a conflict of an idle transaction to
//     its next statement).
class TZConnection : public QObject {
    Q_OBJECT
public:
    explicit TZConnection(QObject* parent = nullptr);
    ~TZConnection() override;

    // "mysql-5" (or any "mysql..." / "mariadb..." protocol name): only MySQL servers are spoken to.
    QString Protocol() const { return protocol_; }
    void SetProtocol(const QString& v) { protocol_ = v; }
    QString HostName() const { return host_; }
    void SetHostName(const QString& v) { host_ = v; }
    int Port() const { return port_; } // 3306 by default
    void SetPort(int v) { port_ = v; }
    QString Database() const { return database_; }
    void SetDatabase(const QString& v) { database_ = v; }
    // The schema name used for information_schema look-ups; set by the owner (the data module
    // sets it to Database()).
    QString Catalog() const { return catalog_; }
    void SetCatalog(const QString& v) { catalog_ = v; }
    QString User() const { return user_; }
    void SetUser(const QString& v) { user_ = v; }
    QString Password() const { return password_; }
    void SetPassword(const QString& v) { password_ = v; }
    QStringList Properties() const { return properties_; }
    void SetProperties(const QStringList& v) { properties_ = v; }
    // One property's text (empty when missing), and setting it in place of the one there (an
    // empty value removes it).
    QString Property(const QString& key) const;
    void SetProperty(const QString& key, const QString& value);
    // On by default (as the client library); the data module turns it off.
    bool AutoCommit() const { return autoCommit_; }
    void SetAutoCommit(bool v);
    TZTransactIsolationLevel TransactIsolationLevel() const { return isolation_; }
    void SetTransactIsolationLevel(TZTransactIsolationLevel v) { isolation_ = v; }

    bool Connected() const { return mysql_ != nullptr; }
    void Connect();
    // Closes every dataset of this connection, then the connection. Uncommitted changes are
    // rolled back by the server. Never throws.
    void Disconnect();

    // Commit / roll back the current transaction. With nothing connected, Commit connects first
    // (so it also reports a server that cannot be reached).
    void Commit();
    void Rollback();

    // After a plain read: ends the open transaction when it has written nothing and no dataset
    // of this connection is editing or inserting a record. A read with auto-commit off would
    // otherwise keep its transaction, and the metadata locks of every table it read, for as long
    // as a window stays open, and another program's ALTER TABLE (and every read queued behind
    // it) would wait for it. Never throws: a failure shows at the next statement.
    void EndReadTransaction();

    // Whether a statement is a SELECT that takes no row locks.
    static bool PlainRead(const QByteArray& sql);
    // Whether a statement may change rows, whatever it returns (INSERT ... RETURNING does both):
    // anything but SELECT, SHOW, DESCRIBE, EXPLAIN and WITH.
    static bool MayWrite(const QByteArray& sql);

    // Runs one statement that returns no rows; returns the number of affected rows.
    qint64 ExecuteDirect(const QString& sql);

    // Literals: the one way values enter SQL text. QuotedString gives 'text' escaped by the
    // client library for this connection (quotes, backslashes, NUL, control characters; any
    // Unicode passes unchanged); EscapeString the same without the surrounding quotes (for a
    // LIKE pattern built by the caller). Both connect first when needed.
    QString QuotedString(const QString& text);
    QString EscapeString(const QString& text);
    // The same escaping of UTF-8 bytes appended to a statement being built (quotes not added):
    // for statements of many values, without a QString each.
    void AppendEscaped(QByteArray& sql, QByteArrayView utf8);
    // `name` with any backtick doubled.
    static QString QuotedIdentifier(const QString& name);
    // An SQL literal for a parameter value: NULL, 1/0 for bool, digits for integers, a
    // round-tripping decimal for doubles, 'yyyy-mm-dd' for a QDate, 'yyyy-mm-dd hh:mm:ss' for a
    // QDateTime, a hex literal X'..' for bytes (sent unchanged) and QuotedString for everything
    // else.
    QString Literal(const QVariant& value);

    static QString LostChangesMessage();
    // The same refusal when the server itself rolled the transaction back (a deadlock: it
    // undoes the whole transaction, not only the statement that met it).
    static QString RolledBackChangesMessage();
    // The first line of the error when the server cannot be reached at all.
    static QString UnreachableMessage(const QString& host, int port);
    // The first line of the error of a cluster node cut off from the others.
    static QString NodeNotReadyMessage();
    // The refusals of the tls properties: an unknown mode; a file that cannot be read (key is the
    // settings file's key: TLSCA, TLSCertificado, TLSChave); a server that offers no TLS when the
    // mode requires it; a certificate not from the CA; a certificate from the CA but not for the
    // host's name.
    static QString TlsModeMessage(const QString& value);
    static QString TlsFileMessage(const QString& key, const QString& file, const QString& reason);
    static QString TlsMissingMessage(const QString& host, int port, const QString& mode);
    static QString TlsCertificateMessage(const QString& host, int port, const QString& caFile);
    static QString TlsNameMessage(const QString& host, int port);

    // The protocol protecting the open session ("TLSv1.3"), or an empty text when the session is
    // in clear text or there is none.
    QString TlsVersion() const;

    // The number of the transaction now open; every Commit, Rollback or loss of the session
    // ends it and the next one has the next number. TransactionUndone tells whether a
    // transaction ended without its writes being committed (rolled back, or lost with the
    // session), so that a dataset knows a record it wrote then no longer matches the server.
    quint64 Transaction() const { return transaction_; }
    // Whether the open transaction has written anything not yet committed.
    bool UncommittedWrites() const { return uncommittedWrites_; }
    bool TransactionUndone(quint64 transaction) const { return undone_.contains(transaction); }
    // Whether a transaction was undone by a deadlock or a cluster's certification conflict with
    // another session: trying the same work again at once may well succeed. Not after a lock
    // wait that timed out (it would wait as long again), nor after a lost connection, after which
    // nobody can tell whether a commit that was under way took place.
    bool TransactionConflicted(quint64 transaction) const { return conflicts_.contains(transaction); }

    // ---- For the dataset layer ------------------------------------------------------------
    // Runs one statement; on failure throws with the client library's message and, when the
    // connection is lost, disconnects. The result (if any) is left for the caller to take with
    // StoreResult(Handle()). Connects first when needed.
    void RealQuery(const QByteArray& sql);
    // Runs one statement and lets any rows it returns go; returns the rows it touched.
    qint64 Execute(const QByteArray& sql);
    // RealQuery in two halves, so that the caller does its own work while the server runs the
    // statement: SendQuery returns once the statement is on its way; ReadQueryResult waits for
    // the outcome (throwing as RealQuery does) and leaves the result to StoreResult. Nothing
    // else may go on the session in between.
    void SendQuery(const QByteArray& sql);
    void ReadQueryResult();
    // The live handle, lent: the connection keeps owning it (connects first when needed).
    st_mysql* Handle();
    void RegisterDataSet(TDataSet* ds);
    void UnregisterDataSet(TDataSet* ds);
    // Throws the current client error (EBancoDeDados with its number), disconnecting when it
    // means the connection is gone.
    [[noreturn]] void RaiseError();

    // ---- Sessions for reads in a thread of their own ----------------------------------------
    // A long read runs on a session of its own, so that the shared one (record windows, detail
    // lists, saves) is never held by it. The factory connects such a session with this
    // connection's settings as they are now (auto-commit on: each read sees what was committed
    // when it began), throwing Connect's messages; it is a copy, safe to call from another thread.
    using SessionFactory = std::function<MysqlPtr()>;
    SessionFactory ReaderSessions() const;
    // A session kept from an earlier read, or null.
    MysqlPtr TakeIdleSession();
    // How a reading thread gives its session back when its read has ended (or was stopped and
    // the session is sound); from any thread. The connection keeps a couple; Disconnect closes
    // them.
    using SessionKeeper = std::function<void(MysqlPtr)>;
    SessionKeeper IdleSessionKeeper();
    // Stops the statement that the server's session `serverThread` runs (KILL QUERY, sent on the
    // shared session, or on one made for it). Never throws: a statement that has ended, or a
    // server out of reach, leaves nothing to stop.
    void KillQuery(unsigned long serverThread);

    // A read on a thread of its own, as the connection that owns the thread sees it.
    class BackgroundRead {
    public:
        virtual ~BackgroundRead() = default;
        // Whether the thread has done its work: joining it then waits for nothing.
        virtual bool Ended() const = 0;
        // Ends the read at once, from the program's thread: its statement killed (KillQuery) and
        // its sessions' waits on the network cut, so that neither a slow server nor one out of
        // reach holds the thread.
        virtual void Abort(TZConnection& connection) = 0;
    };
    // The connection owns the thread that runs `read` from now on: no reading thread outlives
    // its connection or a disconnection. Disconnect and the destructor abort every read still
    // running and join its thread; one whose read has ended is joined at the next adoption.
    void AdoptReadingThread(std::thread thread, std::shared_ptr<BackgroundRead> read);
    // Waits until every reading thread of this connection has ended, stopping none.
    void WaitForReadingThreads();

signals:
    // A session was opened (the first, or a new one after a loss): what protects it may differ
    // from the last one's (TlsVersion).
    void connected();

private:
    SessionSettings sessionSettings() const;
    void applySessionSettings();
    void dropLostConnection(unsigned error);
    void endTransaction(bool committed);
    // After a statement that succeeded: in an open transaction, one without a result wrote.
    void statementRan(st_mysql* m, bool mayWrite);
    // The server dropped the open transaction: what it had written is gone, and the next Commit
    // says so with message.
    void transactionRolledBack(const QString& message, unsigned error, bool conflict = false);
    // Aborts every read still running on a thread of this connection and joins every thread.
    void endReadingThreads();

    QString protocol_ = QStringLiteral("mysql-5");
    QString host_;
    int port_ = 3306;
    QString database_;
    QString catalog_;
    QString user_;
    QString password_;
    QStringList properties_;
    bool autoCommit_ = true;
    TZTransactIsolationLevel isolation_ = tiNone;

    MysqlPtr mysql_; // the one open session; reset closes it
    // Sessions of ended reads, given back from the reading threads.
    std::mutex idleMutex_;
    std::vector<MysqlPtr> idle_;
    struct ReadingThread {
        std::thread thread;
        std::shared_ptr<BackgroundRead> read;
    };
    std::vector<ReadingThread> readingThreads_;
    bool uncommittedWrites_ = false; // a write ran in the open transaction
    bool sentMayWrite_ = false;      // the statement SendQuery sent may write
    bool lostChanges_ = false;       // ... and the server dropped it before a commit
    QString lostMessage_;            // what the next Commit says then
    unsigned lostError_ = 0;         // ... and the number of what undid it
    QList<TDataSet*> dataSets_;
    quint64 transaction_ = 1;
    QSet<quint64> undone_;
    QSet<quint64> conflicts_;
};
