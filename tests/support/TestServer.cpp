/*
 * Connects tests to a MariaDB server, either the shared one described by environment variables or
 * a private one driven through a shell script. Settings flow from the environment, or from the
 * file the script leaves in its folder, into a ServerSettings, which connectRaw turns into an open
 * client handle. The query helpers borrow that handle and turn failures of the statement they send
 * into exceptions. The two scoped classes build on these: a database lives on one connection of
 * its own, a private server in one temporary folder, and each is torn down by its destructor,
 * which swallows errors.
 */
#include "TestServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <csignal>
#include <pwd.h>
#include <stdexcept>
#include <sys/types.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A variable set to an empty string counts as missing, because qgetenv's result is tested only for
// emptiness.
QString requiredEnv(const char* name) {
    const QByteArray v = qgetenv(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) +
                                 " is not set: run the tests through scripts/test.sh, which starts the "
                                 "scratch MariaDB server");
    return QString::fromUtf8(v);
}

} // namespace

ServerSettings serverSettings() {
    ServerSettings s;
    s.host = requiredEnv("VANTORO_TEST_HOST");
    s.port = requiredEnv("VANTORO_TEST_PORT").toUInt();
    s.user = requiredEnv("VANTORO_TEST_USER");
    s.password = requiredEnv("VANTORO_TEST_PASSWORD");
    // Optional, unlike the others: unset yields an empty string, and connectRaw then sets no TLS
    // options.
    s.tlsCa = qEnvironmentVariable("VANTORO_TEST_TLS_CA");
    return s;
}

MysqlPtr connectAdmin() {
    const QString socket = requiredEnv("VANTORO_TEST_SOCKET");
    MysqlPtr m = NewMysql();
    if (!m)
        throw std::runtime_error("mysql_init failed");
    mysql_options(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The server's install made the operating-system user that started it its administrator.
    const passwd* pw = ::getpwuid(::geteuid());
    // These named byte arrays must outlive the connect call, which receives bare pointers into
    // them. A user id without a passwd entry falls back to root.
    const QByteArray path = socket.toLocal8Bit(), user = pw ? QByteArray(pw->pw_name) : QByteArray("root");
    if (!mysql_real_connect(m.get(), nullptr, user.constData(), nullptr, nullptr, 0, path.constData(), 0))
        throw std::runtime_error(std::string("cannot connect to the scratch server as its administrator: ") +
                                 mysql_error(m.get()));
    return m;
}

MysqlPtr connectRaw(const QString& database) {
    return connectRaw(serverSettings(), database);
}

MysqlPtr connectRaw(const ServerSettings& s, const QString& database) {
    MysqlPtr m = NewMysql();
    if (!m)
        throw std::runtime_error("mysql_init failed");
    mysql_options(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8(),
                     db = database.toUtf8(), ca = s.tlsCa.toLocal8Bit();
    // Client options take effect at connect time, so the CA and the certificate check have to be
    // set before mysql_real_connect.
    if (!s.tlsCa.isEmpty()) {
        my_bool verifica = 1;
        mysql_options(m.get(), MYSQL_OPT_SSL_CA, ca.constData());
        mysql_options(m.get(), MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verifica);
    }
    // An empty name goes as null, so the session starts with no default database. ScratchDatabase
    // relies on this, since its database does not exist yet when it connects.
    if (!mysql_real_connect(m.get(), host.constData(), user.constData(), pass.constData(),
                            database.isEmpty() ? nullptr : db.constData(), s.port, nullptr, 0))
        throw std::runtime_error(std::string("cannot connect to the scratch server: ") +
                                 mysql_error(m.get()));
    return m;
}

void exec(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    // Drain any result so that the connection is ready for the next statement.
    do {
        // The returned owner is a temporary that frees the result at the end of this statement,
        // before mysql_next_result moves on.
        StoreResult(m);
    } while (mysql_next_result(m) == 0);
}

QString scalar(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    const ResultPtr r = StoreResult(m);
    if (!r)
        return {};
    QString out;
    if (MYSQL_ROW row = mysql_fetch_row(r.get()); row && row[0]) {
        const unsigned long* len = mysql_fetch_lengths(r.get());
        // The explicit length keeps values with embedded zero bytes whole.
        out = QString::fromUtf8(row[0], static_cast<qsizetype>(len[0]));
    }
    return out;
}

// A row (1, NULL, 'a') becomes "1|NULL|a" with the default nullText. Separators inside values are
// not escaped, and a query that matches no rows gives the same empty list as a statement without a
// result.
QStringList rows(MYSQL* m, const QString& sql, const QString& nullText) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    const ResultPtr r = StoreResult(m);
    QStringList linhas;
    if (!r)
        return linhas;
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        // The lengths belong to the row just fetched, so they are asked for again on each pass.
        const unsigned long* len = mysql_fetch_lengths(r.get());
        QStringList cols;
        for (unsigned i = 0; i < n; ++i)
            cols << (row[i] ? QString::fromUtf8(row[i], static_cast<qsizetype>(len[i])) : nullText);
        linhas << cols.join(u'|');
    }
    return linhas;
}

// With process id 812, the first call for "TlsProv" gives "tlsprov_812_1". The atomic counter
// keeps names distinct across threads, and the process id across test binaries running side by
// side.
QString uniqueName(const QString& prefix) {
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3")
        .arg(prefix.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

ScratchDatabase::ScratchDatabase(const QString& prefix) : name_(uniqueName(prefix)), conn_(connectRaw()) {
    // Process ids are reused, so a run that died early may have left a database of this very name.
    exec(conn_.get(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    exec(conn_.get(), QStringLiteral("CREATE DATABASE `%1`").arg(name_));
    // Makes the new database the default for statements sent through raw().
    exec(conn_.get(), QStringLiteral("USE `%1`").arg(name_));
}

ScratchDatabase::~ScratchDatabase() {
    try {
        // Members are destroyed after this body, so the connection is still open here.
        exec(conn_.get(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (...) {
        // A test that broke the connection must not hide its own failure behind this one.
    }
}

PrivateServer::PrivateServer(const QStringList& serverOptions,
                             const QHash<QString, QString>& scriptEnvironment)
    : options_(serverOptions), environment_(scriptEnvironment) {
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder for the private server");
    // Returns only once the script has exited with success, so the connection file is read after
    // that.
    run("start");
    QFile env(dir_.filePath(QStringLiteral("connection.env")));
    if (!env.open(QIODevice::ReadOnly))
        throw std::runtime_error("the private server wrote no connection.env");
    QHash<QString, QString> values;
    for (const QByteArray& line : env.readAll().split('\n')) {
        // Splits at the first '=' only: "A=b=c" gives key "A" and value "b=c". Lines without a
        // key, blank ones included, are skipped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    settings_.host = values.value(QStringLiteral("VANTORO_DB_HOST"));
    settings_.port = values.value(QStringLiteral("VANTORO_DB_PORT")).toUInt();
    settings_.user = values.value(QStringLiteral("VANTORO_DB_USER"));
    settings_.password = values.value(QStringLiteral("VANTORO_DB_PASSWORD"));
    settings_.tlsCa = values.value(QStringLiteral("VANTORO_DB_TLS_CA"));
}

PrivateServer::~PrivateServer() {
    try {
        run("stop");
    } catch (...) {
        // A server that will not stop must not hide the test's own result.
    }
}

// Folder, options and environment stay the same across both runs, and settings_ keeps what the
// constructor read.
void PrivateServer::restart() {
    run("stop");
    run("start");
}

void PrivateServer::start() {
    run("start");
}

void PrivateServer::crash() {
    QFile pidFile(dir_.filePath(QStringLiteral("mysqld.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("the private server has no pid file");
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
    // Unreadable text converts to 0, and kill() with 0 or a negative number would signal a whole
    // process group, hence the check before the call.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        throw std::runtime_error("cannot kill the private server");
    // Signal 0 delivers nothing and only probes whether the process exists. The wait is bounded:
    // 400 turns of 25 ms, about 10 seconds.
    for (int i = 0; i < 400 && ::kill(pid, 0) == 0; ++i)
        QThread::msleep(25);
}

void PrivateServer::run(const char* command) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The options travel as one string, such as "--general-log=1 --general-log-file=geral.log".
    // The caller's variables are inserted afterwards, so they win over inherited ones of the same
    // name.
    env.insert(QStringLiteral("VANTORO_DB_SERVER_OPTIONS"), options_.join(u' '));
    for (auto i = environment_.cbegin(); i != environment_.cend(); ++i)
        env.insert(i.key(), i.value());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("bash"), {QStringLiteral(VANTORO_SOURCE_DIR "/scripts/dbserver.sh"),
                                     QString::fromLatin1(command), dir_.path()});
    // A script that cannot be launched, outlasts 120 seconds, crashes or exits nonzero ends in the
    // same exception. Its message carries error output too, because the channels are merged.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(std::string("dbserver.sh ") + command +
                                 " failed: " + p.readAll().toStdString());
}

} // namespace testsupport
