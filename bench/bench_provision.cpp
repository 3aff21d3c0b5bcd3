// Measures start-up provisioning against the cheapest way to send the same statements:
//  (a) an up-to-date database: the whole provisioning run (connection, catalogue reads, the
//      extras checks) against the same read statements sent bare through the client library on
//      one connection;
//  (b) a new database: the whole provisioning run (the automatic dump included) against the same
//      statements fed to the `mariadb` command-line client.
// Status pauses are off for both. Prints the ratios and a Markdown section for
// docs/benchmarks.md.
//
// The server comes from VANTORO_DB_HOST/PORT/USER/PASSWORD (or VANTORO_TEST_*); bench/run.sh
// starts a private one. VANTORO_BENCH_ROUNDS changes the rounds of (a) (default 40; (b) runs a
// quarter of them).
#include "platform/db/MysqlHandle.h"
#include "schema/UDB.h"
#include "schema/UDefVantoro.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <mysql.h>
#include <stdexcept>
#include <vector>

namespace {

struct Settings {
    QString host, user, password;
    quint16 port = 3306;
};

QString env(const char* a, const char* b) {
    const QString v = qEnvironmentVariable(a);
    return v.isEmpty() ? qEnvironmentVariable(b) : v;
}

Settings settings() {
    Settings s;
    s.host = env("VANTORO_DB_HOST", "VANTORO_TEST_HOST");
    s.port = static_cast<quint16>(env("VANTORO_DB_PORT", "VANTORO_TEST_PORT").toUInt());
    s.user = env("VANTORO_DB_USER", "VANTORO_TEST_USER");
    s.password = env("VANTORO_DB_PASSWORD", "VANTORO_TEST_PASSWORD");
    if (s.host.isEmpty() || s.user.isEmpty()) {
        fprintf(stderr, "set VANTORO_DB_HOST, _PORT, _USER and _PASSWORD (or run bench/run.sh)\n");
        exit(2);
    }
    return s;
}

// Provisions the database with the whole catalog; returns the statements sent.
QStringList provisiona(const Settings& s, const QString& banco) {
    QStringList sql;
    TDB db;
    db.Host = s.host;
    db.Porta = s.port;
    db.Usuario = s.user;
    db.Senha = s.password;
    db.Banco = banco;
    db.Observador = [&sql](const QString& t) { sql << t; };
    RegistraVantoro(db);
    db.CriarDB();
    return sql;
}

// The statements as the server receives them: the catalogue parameter bound (NULL while the
// dialect has no database yet, as when it opens them on connecting).
QStringList comParametro(const QStringList& sql, const QString& banco) {
    QStringList r;
    int catalogos = 0;
    for (QString s : sql) {
        if (s.contains(QStringLiteral("= :schema")))
            s.replace(QStringLiteral(":schema"),
                      ++catalogos <= 2 ? QStringLiteral("NULL") : "'" + banco + "'");
        r << s;
    }
    return r;
}

void bare(const Settings& s, const QList<QByteArray>& sql) {
    const MysqlPtr c = NewMysql();
    MYSQL* m = c.get();
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const QByteArray host = s.host.toUtf8(), user = s.user.toUtf8(), pass = s.password.toUtf8();
    if (!mysql_real_connect(m, host.constData(), user.constData(), pass.constData(), "information_schema",
                            s.port, nullptr, 0))
        throw std::runtime_error(mysql_error(m));
    for (const QByteArray& q : sql) {
        if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
            throw std::runtime_error(mysql_error(m));
        if (const ResultPtr r = StoreResult(m)) {
            while (mysql_fetch_row(r.get())) {
            }
        }
    }
}

void exec(const Settings& s, const QString& sql) {
    bare(s, {sql.toUtf8()});
}

// The mariadb client reading the statements from standard input, the password in an option file.
void cliente(const Settings& s, const QString& opcoes, const QStringList& sql) {
    QString entrada = QStringLiteral("DELIMITER $$\n");
    for (const QString& q : sql)
        entrada += q + QStringLiteral("\n$$\n");
    QProcess p;
    p.start(QStringLiteral("mariadb"),
            {"--defaults-extra-file=" + opcoes, "--host=" + s.host, "--port=" + QString::number(s.port),
             "--user=" + s.user, "information_schema"});
    p.write(entrada.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw std::runtime_error("mariadb failed: " + p.readAllStandardError().toStdString());
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The server hands a new connection a thread from its cache, and the thread of a connection just
// closed is still busy for a moment; alternating two sides without a pause pairs each side with
// its own server thread, whose speed on the catalogue queries differs by up to half. A short
// unmeasured pause lets both sides get the same thread.
template <class F> double mede(F&& f) {
    QThread::msleep(20);
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const Settings s = settings();
    const int rodadas = std::max(4, qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS") > 0
                                        ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                                        : 40);
    SetStatusPause(0);
    QTemporaryDir pasta;
    // Dumps and logs land here; the current directory holds no seed file, so the cities step only
    // checks (a seed would measure the server's inserts, the same on both sides).
    SetPastaExecutavel(pasta.path() + "/exe/");
    QDir().mkpath(pasta.path() + "/exe");
    QDir().mkpath(pasta.path() + "/cwd");
    QDir::setCurrent(pasta.path() + "/cwd");
    const QString opcoes = pasta.path() + "/cliente.cnf";
    {
        QFile f(opcoes);
        f.open(QIODevice::WriteOnly);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QString senha = s.password;
        senha.replace("\\", "\\\\").replace("\"", "\\\"");
        f.write("[client]\npassword=\"" + senha.toUtf8() + "\"\n");
    }
    const QString base = QStringLiteral("bench_prov_%1").arg(QCoreApplication::applicationPid());

    try {
        // (a) Up to date.
        const QString pronto = base + "_a";
        provisiona(s, pronto);
        QList<QByteArray> leituras;
        for (const QString& q : comParametro(provisiona(s, pronto), pronto))
            leituras << q.toUtf8();
        std::vector<double> tProv, tBare;
        for (int i = 0; i < rodadas; ++i) {
            tProv.push_back(mede([&] { provisiona(s, pronto); }));
            tBare.push_back(mede([&] { bare(s, leituras); }));
        }
        exec(s, "DROP DATABASE `" + pronto + "`");

        // (b) New database: a fresh name every round on each side.
        const QStringList modelo = comParametro(provisiona(s, base + "_m"), base + "_m");
        exec(s, "DROP DATABASE `" + base + "_m`");
        std::vector<double> tNovo, tCliente;
        const int novas = std::max(3, rodadas / 4);
        for (int i = 0; i < novas; ++i) {
            const QString a = QStringLiteral("%1_p%2").arg(base).arg(i),
                          b = QStringLiteral("%1_c%2").arg(base).arg(i);
            QStringList sql;
            for (const QString& q : modelo)
                sql << QString(q).replace(base + "_m", b);
            tNovo.push_back(mede([&] { provisiona(s, a); }));
            tCliente.push_back(mede([&] { cliente(s, opcoes, sql); }));
            exec(s, "DROP DATABASE `" + a + "`");
            exec(s, "DROP DATABASE `" + b + "`");
        }

        const double pa = mediana(tProv), ba = mediana(tBare), pn = mediana(tNovo), cn = mediana(tCliente);
        printf("## Provisioning\n\n");
        printf("Machine: %s, %s; median of %d rounds for the up-to-date database and %d for new ones, the "
               "two sides alternating; status pauses off.\n\n",
               qPrintable(QSysInfo::prettyProductName()), qPrintable(QSysInfo::currentCpuArchitecture()),
               rodadas, novas);
        printf("| | reference | provisioning | ratio | goal |\n|---|---|---|---|---|\n");
        printf("| up-to-date database (%lld reads) | %.1f ms (client library, one connection) | %.1f ms | "
               "%.3f | ≤ 1.2 |\n",
               static_cast<long long>(leituras.size()), ba, pa, pa / ba);
        printf("| new database (%lld statements) | %.1f ms (`mariadb` client) | %.1f ms (dump included) | "
               "%.3f | ≤ 1.2 |\n",
               static_cast<long long>(modelo.size()), cn, pn, pn / cn);
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", qPrintable(MensagemDe(e)));
        return 1;
    }
}
