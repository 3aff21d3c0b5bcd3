/*
 * Runs a MariaDB server of its own for a test, with a chosen lower-case-table-names value. The
 * constructor installs a fresh data folder, picks a port, starts the server and returns only once
 * a login succeeds; each step that fails throws. The destructor stops the process, so the server
 * lives exactly as long as the object.
 */
#include "ServidorPrivado.h"

#include "platform/db/MysqlHandle.h"

#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <mysql.h>
#include <netinet/in.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace provtest {

namespace {

// A port the system says is free right now.
quint16 PortaLivre() {
    // The port stays zero in the zeroed address, which makes bind() choose a free one;
    // getsockname() then reads back which.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (s >= 0)
            ::close(s);
        throw std::runtime_error("no free port");
    }
    ::close(s);
    return ntohs(a.sin_port);
}

// Tests a full login, not just an open port, so a true answer means the server accepts clients.
bool Responde(quint16 porta) {
    const MysqlPtr m = NewMysql();
    return mysql_real_connect(m.get(), "127.0.0.1", "root", "", nullptr, porta, nullptr, 0) != nullptr;
}

// The server's programs: an ordinary user's PATH has no /usr/sbin, where Debian puts mariadbd.
QString Executavel(const QString& nome) {
    // The given folders are searched instead of PATH. When none has the program, the bare name is
    // returned and starting it falls back on PATH.
    const QString achado = QStandardPaths::findExecutable(
        nome, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin"),
               QStringLiteral("/usr/local/bin")});
    return achado.isEmpty() ? nome : achado;
}

// The server runs as whoever runs the tests: only root may name another user.
QString UsuarioAtual() {
    const passwd* p = ::getpwuid(::geteuid());
    if (!p)
        throw std::runtime_error("the current user has no name");
    return QString::fromLocal8Bit(p->pw_name);
}

} // namespace

ServidorPrivado::ServidorPrivado(int lowerCaseTableNames) {
    const QString dados = pasta_.path() + "/data";
    QProcess instala;
    const QString usuario = "--user=" + UsuarioAtual();
    // --no-defaults keeps the machine's option files out of the result. The "normal" method
    // creates root with an empty password, which Responde() relies on.
    instala.start(Executavel("mariadb-install-db"),
                  {"--no-defaults", "--datadir=" + dados, usuario, "--auth-root-authentication-method=normal",
                   "--skip-test-db"});
    if (!instala.waitForFinished(120000) || instala.exitCode() != 0)
        throw std::runtime_error("mariadb-install-db failed: " +
                                 instala.readAllStandardError().toStdString());

    porta_ = PortaLivre();
    servidor_.setStandardOutputFile(QProcess::nullDevice());
    servidor_.setStandardErrorFile(pasta_.path() + "/stderr.log");
    servidor_.start(Executavel("mariadbd"),
                    {"--no-defaults", "--datadir=" + dados, "--socket=" + pasta_.path() + "/sock",
                     "--port=" + QString::number(porta_), "--bind-address=127.0.0.1", usuario,
                     "--skip-name-resolve", "--innodb-buffer-pool-size=16M",
                     "--log-error=" + pasta_.path() + "/err.log",
                     "--lower-case-table-names=" + QString::number(lowerCaseTableNames)});
    if (!servidor_.waitForStarted(10000))
        throw std::runtime_error("mariadbd did not start");
    // Up to 120 tries with 250 ms between them, so about 30 seconds plus the time of the attempts.
    // The loop ends early if the process is no longer running.
    for (int i = 0; i < 120 && servidor_.state() == QProcess::Running; ++i) {
        if (Responde(porta_))
            return;
        QThread::msleep(250);
    }
    throw std::runtime_error("the private server did not answer");
}

ServidorPrivado::~ServidorPrivado() {
    // Asks for an orderly shutdown first and kills the process only if it is still running after
    // 30 seconds.
    servidor_.terminate();
    if (!servidor_.waitForFinished(30000)) {
        servidor_.kill();
        servidor_.waitForFinished(5000);
    }
}

} // namespace provtest
