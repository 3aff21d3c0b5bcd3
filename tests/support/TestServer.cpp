#include "TestServer.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <atomic>
#include <stdexcept>

namespace testsupport {

namespace {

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
    return s;
}

MysqlPtr connectRaw(const QString& database) {
    const ServerSettings s = serverSettings();
    MysqlPtr m(mysql_init(nullptr));
    if (!m)
        throw std::runtime_error("mysql_init failed");
    mysql_options(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8(),
                     db = database.toUtf8();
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
        if (MYSQL_RES* r = mysql_store_result(m))
            mysql_free_result(r);
    } while (mysql_next_result(m) == 0);
}

QString scalar(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    MYSQL_RES* r = mysql_store_result(m);
    if (!r)
        return {};
    QString out;
    if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) {
        const unsigned long* len = mysql_fetch_lengths(r);
        out = QString::fromUtf8(row[0], static_cast<qsizetype>(len[0]));
    }
    mysql_free_result(r);
    return out;
}

QStringList rows(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> r(mysql_store_result(m), mysql_free_result);
    QStringList linhas;
    if (!r)
        return linhas;
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        const unsigned long* len = mysql_fetch_lengths(r.get());
        QStringList cols;
        for (unsigned i = 0; i < n; ++i)
            cols << (row[i] ? QString::fromUtf8(row[i], static_cast<qsizetype>(len[i]))
                            : QStringLiteral("NULL"));
        linhas << cols.join(u'|');
    }
    return linhas;
}

QString uniqueName(const QString& prefix) {
    static std::atomic<int> counter{0};
    return QStringLiteral("%1_%2_%3")
        .arg(prefix.toLower())
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

ScratchDatabase::ScratchDatabase(const QString& prefix) : name_(uniqueName(prefix)), conn_(connectRaw()) {
    exec(conn_.get(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    exec(conn_.get(), QStringLiteral("CREATE DATABASE `%1`").arg(name_));
    exec(conn_.get(), QStringLiteral("USE `%1`").arg(name_));
}

ScratchDatabase::~ScratchDatabase() {
    try {
        exec(conn_.get(), QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name_));
    } catch (...) {
        // A test that broke the connection must not hide its own failure behind this one.
    }
}

} // namespace testsupport
