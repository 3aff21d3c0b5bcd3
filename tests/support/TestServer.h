#pragma once

#include "platform/db/MysqlHandle.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <mysql.h>

// The scratch MariaDB server that the test command starts. Its settings come from the
// environment (VANTORO_TEST_HOST, _PORT, _USER, _PASSWORD). A test that needs the server
// fails when it cannot reach it: there is no quiet skip.
namespace testsupport {

struct ServerSettings {
    QString host;
    unsigned port = 0;
    QString user;
    QString password;
    // The CA of a server that speaks TLS (VANTORO_TEST_TLS_CA, a node's VANTORO_DB_TLS_CA): when
    // set, raw connections and the programs' settings verify the server's certificate with it.
    QString tlsCa;
};

// Throws std::runtime_error naming the missing variable when the test command did not set it.
ServerSettings serverSettings();

// The program's own owners of the client library's handles.
using ::MysqlPtr;
using ::ResultPtr;

// A raw connection to the scratch server as its administrator (the operating-system user, over
// the private socket named by VANTORO_TEST_SOCKET), for what the program's user may not do, such
// as granting privileges to another user.
MysqlPtr connectAdmin();

// A raw client-library connection to the scratch server (utf8mb4), independent of the
// program's own dataset layer so that tests can check what really reached the server.
// Throws std::runtime_error with the client library's message on failure.
MysqlPtr connectRaw(const QString& database = {});
MysqlPtr connectRaw(const ServerSettings& server, const QString& database = {});

// Runs one statement on a raw connection; throws std::runtime_error with the server's message.
void exec(MYSQL* m, const QString& sql);

// First column of the first row as text; empty (null QString) when there is no row or it is NULL.
QString scalar(MYSQL* m, const QString& sql);

// Every row of the result, its columns joined by "|" (NULL as nullText); empty for a statement
// without a result. Throws std::runtime_error with the server's message.
QStringList rows(MYSQL* m, const QString& sql, const QString& nullText = QStringLiteral("NULL"));

// A uniquely named database that exists for the lifetime of the object and is dropped after.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& prefix = QStringLiteral("vt"));
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& name() const { return name_; }
    MYSQL* raw() { return conn_.get(); }

private:
    QString name_;
    MysqlPtr conn_;
};

// A server of the test's own (scripts/dbserver.sh in a temporary folder), for tests that stop or
// restart it: the shared scratch server must keep running for the tests beside them. Started by
// the constructor, stopped and removed by the destructor; throws std::runtime_error when the
// script fails.
// serverOptions are added to the server's command line at every start; scriptEnvironment are
// variables for the script (VANTORO_DB_TLS=require for a server that takes TLS connections only,
// VANTORO_DB_TLS_NAME for a certificate made out to another name). A server with TLS fills
// settings().tlsCa.
class PrivateServer {
public:
    explicit PrivateServer(const QStringList& serverOptions = {},
                           const QHash<QString, QString>& scriptEnvironment = {});
    // The folder the server lives in (its certificates in tls/).
    QString path() const { return dir_.path(); }
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    void restart();
    // Kills the server at once (SIGKILL), as a power cut would, and waits until it is gone;
    // start() brings it up again through its crash recovery.
    void crash();
    void start();
    const ServerSettings& settings() const { return settings_; }

private:
    void run(const char* command);

    QTemporaryDir dir_;
    QStringList options_;
    QHash<QString, QString> environment_;
    ServerSettings settings_;
};

// A name no other test of this run uses (prefix, process id, counter), in lower case.
QString uniqueName(const QString& prefix);

} // namespace testsupport
