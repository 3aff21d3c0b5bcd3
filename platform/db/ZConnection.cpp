#include "platform/db/ZConnection.h"

#include "platform/db/DataSet.h"
#include "platform/db/DataSetImpl.h"
#include "platform/db/SessionInterrupt.h"
#include "util/UErro.h"
#include "util/UTls.h"

#include <QDateTime>
#include <QFile>
#include <cmath>
#include <errmsg.h>
#include <malloc.h>
#include <mysql.h>
#include <mysqld_error.h>

namespace {

// Errors after which the session no longer exists on the server: whatever it had not
// committed is gone, and the handle cannot be used again.
bool connectionLost(unsigned err) {
    return err == CR_SERVER_GONE_ERROR || err == CR_SERVER_LOST || err == ER_CONNECTION_KILLED ||
           err == CR_SERVER_LOST_EXTENDED || err == 4031 /* client idle timeout (MySQL 8) */ ||
           err == CR_SSL_CONNECTION_ERROR /* an established session's TLS stream broken: cut off */;
}

QString isolationStatement(TZTransactIsolationLevel level) {
    switch (level) {
    case tiReadUncommitted:
        return QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ UNCOMMITTED");
    case tiReadCommitted:
        return QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
    case tiRepeatableRead:
        return QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ");
    case tiSerializable:
        return QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL SERIALIZABLE");
    case tiNone:
        break;
    }
    return {};
}

bool propertyOn(const QStringList& properties, const QString& key) {
    for (const QString& p : properties) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0 || p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString v = p.mid(eq + 1).trimmed().toLower();
        return v == QLatin1String("yes") || v == QLatin1String("true") || v == QLatin1String("1");
    }
    return false;
}

// A whole number of seconds from the properties ("read_timeout=5"), or the default when the key
// is missing or holds no positive number.
unsigned propertySeconds(const QStringList& properties, const QString& key, unsigned fallback) {
    for (const QString& p : properties) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq < 0 || p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const uint v = p.mid(eq + 1).trimmed().toUInt(&ok);
        return ok && v > 0 ? v : fallback;
    }
    return fallback;
}

// The text of a property ("tls_ca=/etc/..."), or an empty text when it is missing.
QString propertyText(const QStringList& properties, const QString& key) {
    for (const QString& p : properties) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        if (eq >= 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return p.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

TZConnection::TZConnection(QObject* parent) : QObject(parent) {}

TZConnection::~TZConnection() {
    const QList<TDataSet*> sets = dataSets_;
    for (TDataSet* ds : sets)
        ds->SetConnection(nullptr);
    endReadingThreads();
}

QString TZConnection::Property(const QString& key) const {
    return propertyText(properties_, key);
}

void TZConnection::SetProperty(const QString& key, const QString& value) {
    properties_.removeIf([&](const QString& p) {
        const qsizetype eq = p.indexOf(QLatin1Char('='));
        return eq >= 0 && p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0;
    });
    if (!value.isEmpty())
        properties_ << key + QLatin1Char('=') + value;
}

void TZConnection::SetAutoCommit(bool v) {
    autoCommit_ = v;
    if (mysql_ && mysql_autocommit(mysql_.get(), v) != 0)
        RaiseError();
}

// What a session is made with: copied, so that a thread of its own can make one too.
struct SessionSettings {
    QByteArray host, user, password, database;
    int port = 3306;
    bool compress = false;
    unsigned connectTimeout = 10, readTimeout = 600, writeTimeout = 60;
    // The "tls" property's text, read again where the session is made so that a wrong word is
    // reported there, with the files of tls_ca, tls_cert and tls_key.
    QString tls;
    QByteArray tlsCa, tlsCert, tlsKey;
};

namespace {

// zlib's work area for each compressed packet is about a quarter of a megabyte. The C library
// gives an allocation of that size a mapping of its own, or trims the heap after it, so every
// compressed statement mapped and unmapped memory: thousands of system calls for a few hundred
// saves, a good part of a short statement's time. Kept in the heap instead, for the whole process
// (the reading threads' sessions compress too).
void keepCompressionMemory() {
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        return true;
    }();
    Q_UNUSED(kept);
}

ModoTls tlsMode(const SessionSettings& s) {
    const std::optional<ModoTls> modo = LeModoTls(s.tls);
    if (!modo)
        throw Exception(TZConnection::TlsModeMessage(s.tls));
    return *modo;
}

// A file the client library would read for the handshake: one that is missing or unreadable is
// named with its setting before anything is sent, instead of the library's bare errno text.
void checkTlsFile(const QByteArray& path, const char* key) {
    if (path.isEmpty())
        return;
    QFile f(QFile::decodeName(path));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            TZConnection::TlsFileMessage(QString::fromLatin1(key), f.fileName(), f.errorString()));
}

void setTlsOptions(MYSQL* m, const SessionSettings& s, ModoTls modo, bool verifyName) {
    if (modo == ModoTls::Desligado)
        return;
    // The library asks the server for TLS whenever the server offers it, and falls back to clear
    // text when it does not; the required modes refuse that fallback (connectSession).
    my_bool on = 1;
    mysql_options(m, MYSQL_OPT_SSL_ENFORCE, &on);
    if (!s.tlsCa.isEmpty())
        mysql_options(m, MYSQL_OPT_SSL_CA, s.tlsCa.constData());
    if (!s.tlsCert.isEmpty())
        mysql_options(m, MYSQL_OPT_SSL_CERT, s.tlsCert.constData());
    if (!s.tlsKey.isEmpty())
        mysql_options(m, MYSQL_OPT_SSL_KEY, s.tlsKey.constData());
    if (verifyName)
        mysql_options(m, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
}

// Whether the server's certificate at least comes from the CA: a handshake without the host-name
// check, logged in as nobody (the server refuses the login, never the handshake), so that no
// credential is sent to a server whose certificate has just failed.
bool certificateFromCa(const SessionSettings& s) {
    MysqlPtr probe = NewMysql();
    if (!probe)
        return false;
    mysql_options(probe.get(), MYSQL_OPT_CONNECT_TIMEOUT, &s.connectTimeout);
    mysql_options(probe.get(), MYSQL_OPT_READ_TIMEOUT, &s.connectTimeout);
    setTlsOptions(probe.get(), s, ModoTls::Exigido, false);
    if (mysql_real_connect(probe.get(), s.host.constData(), "vantoro-tls-probe", "", nullptr,
                           static_cast<unsigned>(s.port), nullptr, 0))
        return true;
    return mysql_errno(probe.get()) < CR_MIN_ERROR;
}

// The handshake failed in TLS: why, in the program's words, with the library's text below.
QString tlsFailure(const SessionSettings& s, MYSQL* m, ModoTls modo, const QString& libraryText) {
    const QString host = QString::fromUtf8(s.host);
    // The server's greeting came before the failure and says whether it speaks TLS at all.
    if (!(m->server_capabilities & CLIENT_SSL))
        return TZConnection::TlsMissingMessage(host, s.port, NomeModoTls(modo)) + QChar(13) + libraryText;
    if (modo == ModoTls::Verificado && !s.tlsCa.isEmpty() && certificateFromCa(s))
        return TZConnection::TlsNameMessage(host, s.port) + QChar(13) + libraryText;
    return TZConnection::TlsCertificateMessage(host, s.port, QFile::decodeName(s.tlsCa)) + QChar(13) +
           libraryText;
}

// A connected session, or the exception Connect throws for that server.
MysqlPtr connectSession(const SessionSettings& s) {
    const ModoTls modo = tlsMode(s);
    checkTlsFile(s.tlsCa, "TLSCA");
    checkTlsFile(s.tlsCert, "TLSCertificado");
    checkTlsFile(s.tlsKey, "TLSChave");
    MysqlPtr owned = NewMysql();
    MYSQL* m = owned.get();
    if (!m)
        throw Exception(QStringLiteral("mysql_init failed: out of memory"));
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    TSessionInterrupt::MakeInterruptible(m);
    setTlsOptions(m, s, modo, modo == ModoTls::Verificado);
    my_bool off = 0;
    mysql_options(m, MYSQL_OPT_RECONNECT, &off);
    if (s.compress)
        mysql_options(m, MYSQL_OPT_COMPRESS, nullptr);
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &s.connectTimeout);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &s.readTimeout);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &s.writeTimeout);
    // CLIENT_FOUND_ROWS: an UPDATE reports the rows it matched, so that a modify that found no
    // row is told apart from one that changed nothing.
    if (!mysql_real_connect(m, s.host.constData(), s.user.constData(), s.password.constData(),
                            s.database.isEmpty() ? nullptr : s.database.constData(),
                            static_cast<unsigned>(s.port), nullptr, CLIENT_FOUND_ROWS)) {
        const unsigned err = mysql_errno(m);
        const QString msg = QString::fromUtf8(mysql_error(m));
        if (err == CR_SSL_CONNECTION_ERROR && modo != ModoTls::Desligado)
            throw EBancoDeDados(tlsFailure(s, m, modo, msg), err);
        // A server out of reach says so in the program's words first; a refused login or an
        // unknown database is the server's own answer and stays as it is.
        if (err >= CR_MIN_ERROR && err <= CR_MAX_ERROR)
            throw EBancoDeDados(
                TZConnection::UnreachableMessage(QString::fromUtf8(s.host), s.port) + QChar(13) + msg, err);
        throw EBancoDeDados(msg, err);
    }
    // The library fell back to clear text on a server that offers no TLS. Nothing has been
    // asked of the session yet; it is closed unused.
    if ((modo == ModoTls::Exigido || modo == ModoTls::Verificado) && !mysql_get_ssl_cipher(m)) {
        throw EBancoDeDados(
            TZConnection::TlsMissingMessage(QString::fromUtf8(s.host), s.port, NomeModoTls(modo)),
            CR_SSL_CONNECTION_ERROR);
    }
    return owned;
}

} // namespace

SessionSettings TZConnection::sessionSettings() const {
    SessionSettings s;
    s.host = host_.toUtf8();
    s.user = user_.toUtf8();
    s.password = password_.toUtf8();
    s.database = database_.toUtf8();
    s.port = port_;
    s.compress = propertyOn(properties_, QStringLiteral("compress"));
    // Without timeouts a server that accepts and never answers, or stalls in the middle of a
    // statement, holds the caller, and the window waiting on it, until the operating system gives
    // up on the socket, which is hours. Connecting, the server's greeting included, takes a
    // reachable server well under a second even over a VPN: 10 s. Reading must outlast the
    // longest work the program legitimately waits for: sorting and sending the first row of a
    // million-row list takes seconds, and a row lock is waited for up to the server's
    // innodb_lock_wait_timeout (50 s by default) before the server answers itself; 600 s leaves
    // a slow, loaded server ten times that and still ends a stall. A write only blocks while the
    // server reads nothing at all: 60 s.
    s.connectTimeout = propertySeconds(properties_, QStringLiteral("connect_timeout"), 10);
    s.readTimeout = propertySeconds(properties_, QStringLiteral("read_timeout"), 600);
    s.writeTimeout = propertySeconds(properties_, QStringLiteral("write_timeout"), 60);
    s.tls = propertyText(properties_, QStringLiteral("tls"));
    s.tlsCa = QFile::encodeName(propertyText(properties_, QStringLiteral("tls_ca")));
    s.tlsCert = QFile::encodeName(propertyText(properties_, QStringLiteral("tls_cert")));
    s.tlsKey = QFile::encodeName(propertyText(properties_, QStringLiteral("tls_key")));
    return s;
}

void TZConnection::Connect() {
    if (mysql_)
        return;
    const SessionSettings settings = sessionSettings();
    if (settings.compress)
        keepCompressionMemory();
    mysql_ = connectSession(settings);
    uncommittedWrites_ = false;
    try {
        applySessionSettings();
    } catch (...) {
        mysql_.reset();
        throw;
    }
    emit connected();
}

TZConnection::SessionFactory TZConnection::ReaderSessions() const {
    // Auto-commit and the isolation level are stated, never taken from the server's defaults: on
    // a server configured with autocommit=0 a kept reading session held one old snapshot for
    // good (a list read again missed a person just saved) and the metadata locks of every table
    // it had read, so another program's ALTER TABLE at start-up waited for it in vain.
    return [s = sessionSettings(), iso = isolationStatement(isolation_).toUtf8()] {
        MysqlPtr session = connectSession(s);
        MYSQL* m = session.get();
        if (mysql_autocommit(m, 1) != 0 ||
            (!iso.isEmpty() &&
             mysql_real_query(m, iso.constData(), static_cast<unsigned long>(iso.size())) != 0))
            throw EBancoDeDados(QString::fromUtf8(mysql_error(m)), mysql_errno(m));
        return session;
    };
}

MysqlPtr TZConnection::TakeIdleSession() {
    std::lock_guard lock(idleMutex_);
    if (idle_.empty())
        return nullptr;
    MysqlPtr s = std::move(idle_.back());
    idle_.pop_back();
    return s;
}

TZConnection::SessionKeeper TZConnection::IdleSessionKeeper() {
    // The reading threads that call it never outlive the connection.
    return [this](MysqlPtr session) {
        std::unique_lock kept(idleMutex_);
        // A couple cover a list and a pick list read at once, or a list read again while its
        // stopped read gives its session back; more would only hold server threads.
        if (session && idle_.size() < 2)
            idle_.push_back(std::move(session));
        kept.unlock();
        // Otherwise closed here, outside the lock.
    };
}

void TZConnection::AdoptReadingThread(std::thread thread, std::shared_ptr<BackgroundRead> read) {
    std::erase_if(readingThreads_, [](ReadingThread& t) {
        if (!t.read->Ended())
            return false;
        t.thread.join();
        return true;
    });
    readingThreads_.push_back({std::move(thread), std::move(read)});
}

void TZConnection::WaitForReadingThreads() {
    for (ReadingThread& t : readingThreads_)
        t.thread.join();
    readingThreads_.clear();
}

void TZConnection::endReadingThreads() {
    // All are told first, so that they end side by side.
    for (ReadingThread& t : readingThreads_)
        t.read->Abort(*this);
    WaitForReadingThreads();
}

void TZConnection::KillQuery(unsigned long serverThread) {
    if (serverThread == 0)
        return;
    const QByteArray kill = "KILL QUERY " + QByteArray::number(static_cast<qulonglong>(serverThread));
    try {
        // The shared session when it is there: it is idle whenever the program's own thread runs
        // this, and a KILL neither joins nor ends its transaction. Otherwise one made for it.
        MysqlPtr own;
        MYSQL* m = mysql_.get();
        if (!m) {
            own = connectSession(sessionSettings());
            m = own.get();
        }
        // The statement may have ended meanwhile ("Unknown thread id"): nothing is left to stop.
        if (mysql_real_query(m, kill.constData(), static_cast<unsigned long>(kill.size())) != 0 &&
            m == mysql_.get() && connectionLost(mysql_errno(m)))
            dropLostConnection(mysql_errno(m));
    } catch (const std::exception&) {
        // A server out of reach has no statement of ours running either.
    }
}

void TZConnection::applySessionSettings() {
    MYSQL* m = mysql_.get();
    if (mysql_autocommit(m, autoCommit_) != 0)
        RaiseError();
    // A server configured without strict mode cuts a long text or replaces a character its column
    // cannot hold and reports success; strict, it refuses the statement, so nothing is saved
    // other than what was typed. Added to the server's own modes, which stay as they are.
    static const QByteArray strict = QByteArrayLiteral(
        "SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@SESSION.sql_mode), "
        "@@SESSION.sql_mode, TRIM(LEADING ',' FROM CONCAT(@@SESSION.sql_mode, ',STRICT_TRANS_TABLES')))");
    if (mysql_real_query(m, strict.constData(), static_cast<unsigned long>(strict.size())) != 0)
        RaiseError();
    const QString iso = isolationStatement(isolation_);
    if (!iso.isEmpty()) {
        const QByteArray q = iso.toUtf8();
        if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
            RaiseError();
    }
    // Set on every session, so that a reconnection keeps the bound its owner chose.
    if (const unsigned espera = propertySeconds(properties_, QStringLiteral("lock_wait_timeout"), 0);
        espera > 0) {
        const QByteArray q = "SET SESSION lock_wait_timeout = " + QByteArray::number(espera);
        if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
            RaiseError();
    }
}

void TZConnection::Disconnect() {
    const QList<TDataSet*> sets = dataSets_;
    for (TDataSet* ds : sets) {
        try {
            ds->Close();
        } catch (...) {
            // Closing must not stop the disconnection; a failing AfterClose hook is the owner's.
        }
    }
    // Before the shared session goes: it sends the KILLs.
    endReadingThreads();
    // Kept sessions go too: the next connection may be to another server or as another user.
    std::vector<MysqlPtr> idleOnes;
    {
        std::lock_guard lock(idleMutex_);
        idleOnes.swap(idle_);
    }
    if (mysql_) {
        mysql_.reset();
        endTransaction(false);
    }
    uncommittedWrites_ = false;
}

void TZConnection::endTransaction(bool committed) {
    if (!committed)
        undone_.insert(transaction_);
    ++transaction_;
}

void TZConnection::Commit() {
    if (lostChanges_) {
        lostChanges_ = false;
        // The unit of work the caller is committing began before the loss; what it wrote since
        // the reconnection is only its second half and must not be saved alone by a later
        // Commit.
        if (mysql_) {
            try {
                Rollback();
            } catch (...) {
                // The refusal below is the report; a failing rollback leaves nothing committed.
            }
        }
        throw ETransacaoDesfeita(lostMessage_, lostError_);
    }
    MYSQL* m = Handle();
    if (mysql_commit(m) != 0) {
        try {
            RaiseError();
        } catch (...) {
            // This failure is itself the report that the changes were not saved.
            lostChanges_ = false;
            throw;
        }
    }
    uncommittedWrites_ = false;
    endTransaction(true);
}

void TZConnection::Rollback() {
    lostChanges_ = false;
    if (!mysql_)
        return;
    if (mysql_rollback(mysql_.get()) != 0) {
        // A connection found dead has lost its transaction already: that is what was asked
        // for, so the next Commit has nothing lost to report.
        if (connectionLost(mysql_errno(mysql_.get()))) {
            uncommittedWrites_ = false;
            dropLostConnection(mysql_errno(mysql_.get()));
            return;
        }
        RaiseError();
    }
    uncommittedWrites_ = false;
    endTransaction(false);
}

void TZConnection::EndReadTransaction() {
    if (!mysql_ || autoCommit_ || uncommittedWrites_ || lostChanges_)
        return;
    for (const TDataSet* ds : std::as_const(dataSets_))
        if (ds->State() == dsEdit || ds->State() == dsInsert)
            return;
    if (mysql_commit(mysql_.get()) != 0)
        return;
    endTransaction(true);
}

qint64 TZConnection::ExecuteDirect(const QString& sql) {
    return Execute(sql.toUtf8());
}

qint64 TZConnection::Execute(const QByteArray& sql) {
    RealQuery(sql);
    MYSQL* m = mysql_.get();
    StoreResult(m); // rows nobody asked for: dropped at once
    return static_cast<qint64>(mysql_affected_rows(m));
}

QString TZConnection::EscapeString(const QString& text) {
    QByteArray out;
    AppendEscaped(out, text.toUtf8());
    return QString::fromUtf8(out);
}

void TZConnection::AppendEscaped(QByteArray& sql, QByteArrayView utf8) {
    MYSQL* m = Handle();
    const qsizetype at = sql.size();
    sql.resize(at + 2 * utf8.size() + 1);
    const unsigned long n =
        mysql_real_escape_string(m, sql.data() + at, utf8.data(), static_cast<unsigned long>(utf8.size()));
    sql.resize(at + static_cast<qsizetype>(n));
}

QString TZConnection::QuotedString(const QString& text) {
    return QLatin1Char('\'') + EscapeString(text) + QLatin1Char('\'');
}

QString TZConnection::QuotedIdentifier(const QString& name) {
    QString n = name;
    n.replace(QLatin1Char('`'), QLatin1String("``"));
    return QLatin1Char('`') + n + QLatin1Char('`');
}

QString TZConnection::Literal(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        return std::isfinite(d) ? QString::number(d, 'g', 17) : QStringLiteral("NULL");
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'')
                           : QStringLiteral("NULL");
    }
    case QMetaType::QDateTime: {
        const QDateTime d = value.toDateTime();
        return d.isValid()
                   ? QLatin1Char('\'') + d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'')
                   : QStringLiteral("NULL");
    }
    case QMetaType::QByteArray:
        // Bytes are sent as they are, whatever they hold: a hex literal keeps them out of any
        // text conversion.
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default:
        return QuotedString(value.toString());
    }
}

QString TZConnection::RolledBackChangesMessage() {
    return QStringLiteral("O servidor desfez a transação por um conflito com outro usuário antes de as "
                          "alterações serem confirmadas; elas não foram gravadas.");
}

QString TZConnection::UnreachableMessage(const QString& host, int port) {
    return QStringLiteral("Não foi possível conectar ao servidor de banco de dados %1:%2.")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port);
}

QString TZConnection::TlsVersion() const {
    if (!mysql_ || !mysql_get_ssl_cipher(mysql_.get()))
        return {};
    const char* version = nullptr;
    if (mariadb_get_infov(mysql_.get(), MARIADB_CONNECTION_TLS_VERSION, &version) != 0 || !version)
        return QStringLiteral("TLS");
    return QString::fromLatin1(version);
}

QString TZConnection::TlsModeMessage(const QString& value) {
    return QStringLiteral("O valor \"%1\" da chave TLS não é válido; use desligado, preferido, exigido ou "
                          "verificado.")
        .arg(value);
}

QString TZConnection::TlsFileMessage(const QString& key, const QString& file, const QString& reason) {
    return QStringLiteral("O arquivo %1, indicado na chave %2 da configuração da conexão, não pôde ser lido: "
                          "%3. Nenhuma conexão foi feita.")
        .arg(file, key, reason);
}

QString TZConnection::TlsMissingMessage(const QString& host, int port, const QString& mode) {
    return QStringLiteral(
               "O servidor de banco de dados %1:%2 não oferece conexão criptografada (TLS), e a "
               "chave TLS da configuração da conexão pede \"%3\". A conexão foi encerrada antes de "
               "qualquer comando; ative o TLS no servidor.")
        .arg(host)
        .arg(port)
        .arg(mode);
}

QString TZConnection::TlsCertificateMessage(const QString& host, int port, const QString& caFile) {
    if (caFile.isEmpty())
        return QStringLiteral("O certificado do servidor de banco de dados %1:%2 não é de uma autoridade "
                              "certificadora conhecida. Indique na chave TLSCA da configuração da conexão o "
                              "arquivo da autoridade que o emitiu. Nenhum dado foi enviado.")
            .arg(host)
            .arg(port);
    return QStringLiteral("O certificado do servidor de banco de dados %1:%2 não foi emitido pela autoridade "
                          "certificadora do arquivo %3 (chave TLSCA da configuração da conexão). Nenhum dado "
                          "foi enviado.")
        .arg(host)
        .arg(port)
        .arg(caFile);
}

QString TZConnection::TlsNameMessage(const QString& host, int port) {
    return QStringLiteral("O certificado do servidor de banco de dados %1:%2 é da autoridade certificadora "
                          "da chave TLSCA, mas não foi emitido para o nome \"%1\" (chave Host da "
                          "configuração da conexão). Use o nome que consta do certificado. Nenhum dado foi "
                          "enviado.")
        .arg(host)
        .arg(port);
}

QString TZConnection::LostChangesMessage() {
    return QStringLiteral("A conexão com o servidor foi perdida antes de as alterações serem confirmadas; "
                          "elas não foram gravadas.");
}

void TZConnection::RealQuery(const QByteArray& sql) {
    MYSQL* m = Handle();
    if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        // A cluster node undoes an idle transaction whose reads conflict with a write replicated
        // from another node, and tells the next statement. When that transaction wrote nothing,
        // a plain read loses nothing by running again in a new one.
        if (mysql_errno(m) == ER_LOCK_DEADLOCK && !uncommittedWrites_ && PlainRead(sql)) {
            transactionRolledBack(RolledBackChangesMessage(), ER_LOCK_DEADLOCK, true);
            if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) == 0)
                return;
        }
        RaiseError();
    }
    statementRan(m, MayWrite(sql));
}

bool TZConnection::MayWrite(const QByteArray& sql) {
    const QByteArray s = sql.trimmed().left(8).toUpper();
    return !(s.startsWith("SELECT") || s.startsWith("SHOW") || s.startsWith("DESC") ||
             s.startsWith("EXPLAIN") || s.startsWith("WITH") || s.startsWith('('));
}

void TZConnection::statementRan(st_mysql* m, bool mayWrite) {
    // A statement with a result may have written too (INSERT ... RETURNING): counted by what it
    // is, so that a read meanwhile neither ends its transaction nor runs again in a new one.
    if (!autoCommit_ && (mysql_field_count(m) == 0 || mayWrite))
        uncommittedWrites_ = true;
}

void TZConnection::SendQuery(const QByteArray& sql) {
    MYSQL* m = Handle();
    if (mysql_send_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0)
        RaiseError();
    sentMayWrite_ = MayWrite(sql);
}

void TZConnection::ReadQueryResult() {
    MYSQL* m = Handle();
    if (mysql_read_query_result(m) != 0) {
        // Its writes, if it made any before failing, are undone with the statement; the
        // transaction's earlier ones are counted already.
        RaiseError();
    }
    statementRan(m, sentMayWrite_);
}

st_mysql* TZConnection::Handle() {
    if (!mysql_)
        Connect();
    return mysql_.get();
}

void TZConnection::RegisterDataSet(TDataSet* ds) {
    if (!dataSets_.contains(ds))
        dataSets_.append(ds);
}

void TZConnection::UnregisterDataSet(TDataSet* ds) {
    dataSets_.removeAll(ds);
}

void TZConnection::RaiseError() {
    MYSQL* m = mysql_.get();
    unsigned err = m ? mysql_errno(m) : 0;
    QString msg = m ? QString::fromUtf8(mysql_error(m)) : QStringLiteral("Not connected");
    // An established session whose TLS stream breaks (a read timeout, a server that went away)
    // has lost its connection like a plain one: said and handled the same way.
    if (err == CR_SSL_CONNECTION_ERROR) {
        err = CR_SERVER_LOST;
        msg = QStringLiteral("Lost connection to server during query (%1)").arg(msg);
    }
    if (connectionLost(err)) {
        dropLostConnection(err);
        throw EConexaoPerdida(msg, err);
    }
    if (err == ER_LOCK_DEADLOCK || err == ER_LOCK_WAIT_TIMEOUT) {
        // A deadlock, or a cluster's certification conflict, undoes the whole transaction. A
        // lock wait that timed out undoes only the statement, which would leave the unit of
        // work half written: it is undone whole too, so both end the same way, with a message
        // of the program's own rather than the server's.
        if (err == ER_LOCK_WAIT_TIMEOUT)
            mysql_rollback(m);
        // Only a deadlock is worth trying again at once; a lock held that long would make the
        // user wait as long once more.
        transactionRolledBack(RolledBackChangesMessage(), err, err == ER_LOCK_DEADLOCK);
        throw ETransacaoDesfeita(RolledBackChangesMessage(), err);
    }
    if (err == ER_ROW_IS_REFERENCED || err == ER_ROW_IS_REFERENCED_2)
        throw EBancoDeDados(QStringLiteral("O registro é usado por outros registros e não pode ser apagado."),
                            err);
    // The program sends no command a server does not know: this is what a cluster node answers
    // while it is cut off from the others ("WSREP has not yet prepared node for application use").
    if (err == ER_UNKNOWN_COM_ERROR)
        throw EBancoDeDados(NodeNotReadyMessage() + QChar(13) + msg, err);
    if (!m)
        throw Exception(msg);
    throw EBancoDeDados(msg, err);
}

QString TZConnection::NodeNotReadyMessage() {
    return QStringLiteral(
        "O servidor de banco de dados está fora do cluster neste momento (sem contato com os "
        "demais nós); tente de novo em instantes ou use outro servidor.");
}

bool TZConnection::PlainRead(const QByteArray& sql) {
    const QByteArray s = sql.trimmed().toUpper();
    return s.startsWith("SELECT") && !s.contains("FOR UPDATE") && !s.contains("LOCK IN SHARE MODE");
}

void TZConnection::transactionRolledBack(const QString& message, unsigned error, bool conflict) {
    if (uncommittedWrites_) {
        lostChanges_ = true;
        lostMessage_ = message;
        lostError_ = error;
    }
    uncommittedWrites_ = false;
    if (conflict)
        conflicts_.insert(transaction_);
    endTransaction(false);
}

void TZConnection::dropLostConnection(unsigned error) {
    mysql_.reset();
    transactionRolledBack(LostChangesMessage(), error);
}
