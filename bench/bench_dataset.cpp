// Measures the dataset layer against the client library alone on the people query of the data
// module: 1,000,000 people joined to their cities, read with protocol compression, every field
// of every row read as text. Each side runs in a forked child so that its peak memory is its
// own. Prints the ratios and a Markdown section for docs/benchmarks.md.
//
// The server comes from VANTORO_DB_HOST/PORT/USER/PASSWORD (or VANTORO_TEST_*); bench/run.sh
// starts a private one. VANTORO_BENCH_ROWS changes the number of people (default 1,000,000).
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <algorithm>
#include <cstdio>
#include <mysql.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Settings {
    QByteArray host, user, password;
    unsigned port = 3306;
    QByteArray database;
};

QByteArray env(const char* a, const char* b) {
    QByteArray v = qgetenv(a);
    return v.isEmpty() ? qgetenv(b) : v;
}

Settings settings() {
    Settings s;
    s.host = env("VANTORO_DB_HOST", "VANTORO_TEST_HOST");
    s.port = env("VANTORO_DB_PORT", "VANTORO_TEST_PORT").toUInt();
    s.user = env("VANTORO_DB_USER", "VANTORO_TEST_USER");
    s.password = env("VANTORO_DB_PASSWORD", "VANTORO_TEST_PASSWORD");
    if (s.host.isEmpty() || s.user.isEmpty()) {
        fprintf(stderr, "set VANTORO_DB_HOST, _PORT, _USER and _PASSWORD (or run bench/run.sh)\n");
        exit(2);
    }
    s.database = "bench_dataset_" + QByteArray::number(getpid());
    return s;
}

// The people query of the data module, line by line.
const QStringList kPessoasSQL = {
    QStringLiteral("SELECT p.*,"),
    QStringLiteral("  cid.uf, cid.cidade"),
    QStringLiteral("FROM pessoas  AS p"),
    QStringLiteral("  LEFT JOIN cidades AS cid ON (cid.codCidade = p.codCidade)"),
    QString(),
    QString(),
    QStringLiteral("ORDER BY idPessoa"),
    QString(),
};

MYSQL* connectRaw(const Settings& s, bool withDatabase) {
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(m, MYSQL_OPT_COMPRESS, nullptr);
    if (!mysql_real_connect(m, s.host.constData(), s.user.constData(), s.password.constData(),
                            withDatabase ? s.database.constData() : nullptr, s.port, nullptr, 0)) {
        fprintf(stderr, "connect: %s\n", mysql_error(m));
        exit(1);
    }
    return m;
}

void run(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0) {
        fprintf(stderr, "%s\nin: %s\n", mysql_error(m), q.left(200).constData());
        exit(1);
    }
    if (MYSQL_RES* r = mysql_store_result(m))
        mysql_free_result(r);
}

void generate(const Settings& s, int rows) {
    MYSQL* m = connectRaw(s, false);
    run(m, QStringLiteral("CREATE DATABASE `%1`").arg(QString::fromUtf8(s.database)));
    run(m, QStringLiteral("USE `%1`").arg(QString::fromUtf8(s.database)));
    // The catalog's layout of the two tables.
    run(m, QStringLiteral(
               "CREATE TABLE cidades (codCidade VARCHAR(7) NOT NULL, uf VARCHAR(2), cidade VARCHAR(30), "
               "chk VARCHAR(1) DEFAULT 'I', PRIMARY KEY (codCidade)) ENGINE=InnoDB DEFAULT CHARSET=utf8"));
    run(m,
        QStringLiteral(
            "CREATE TABLE pessoas (idPessoa INT UNSIGNED NOT NULL AUTO_INCREMENT, grupo VARCHAR(1), "
            "codCidade VARCHAR(7), tipo VARCHAR(1), razaoSocial VARCHAR(45) NOT NULL, nomeFantasia "
            "VARCHAR(45), "
            "cpfCnpj VARCHAR(18), rgIe VARCHAR(20), im VARCHAR(15), suframa VARCHAR(9), bairro VARCHAR(30), "
            "logradouro VARCHAR(40), numero VARCHAR(5), complemento VARCHAR(15), cep VARCHAR(10), tel "
            "VARCHAR(13), "
            "cel VARCHAR(13), email VARCHAR(100), placaVeiculo VARCHAR(9), ufVeiculo VARCHAR(2), rntc "
            "VARCHAR(20), "
            "chk VARCHAR(1) DEFAULT 'I', idOperador INT UNSIGNED, PRIMARY KEY (idPessoa), "
            "CONSTRAINT fk_Clientes_Cidades1 FOREIGN KEY (codCidade) REFERENCES cidades (codCidade) "
            "ON UPDATE CASCADE) ENGINE=InnoDB DEFAULT CHARSET=utf8"));
    run(m, QStringLiteral(
               "INSERT INTO cidades SELECT LPAD(seq, 7, '0'), "
               "ELT(1 + seq % 9, 'SP', 'RJ', 'MG', 'RS', 'PR', 'SC', 'BA', 'GO', 'PE'), "
               "CONCAT(ELT(1 + seq % 4, 'São ', 'Santa ', 'Nova ', 'Porto '), LEFT(MD5(seq), 14)), 'I' "
               "FROM seq_1_to_5570"));
    run(m,
        QStringLiteral(
            "INSERT INTO pessoas (grupo, codCidade, tipo, razaoSocial, nomeFantasia, cpfCnpj, rgIe, im, "
            "suframa, "
            "bairro, logradouro, numero, complemento, cep, tel, cel, email, placaVeiculo, ufVeiculo, rntc, "
            "chk, "
            "idOperador) SELECT ELT(1 + seq % 3, 'C', 'F', 'T'), LPAD(1 + seq % 5570, 7, '0'), "
            "IF(seq % 2, 'F', 'J'), "
            "CONCAT(ELT(1 + seq % 5, 'Comercial ', 'Distribuidora ', 'Mercado ', 'Transportes ', 'Padaria "
            "'), "
            "UPPER(LEFT(MD5(seq), 12)), ' Ltda'), LEFT(MD5(seq + 7), 20), "
            "CONCAT(LPAD(seq % 100, 2, '0'), '.', LPAD(seq % 1000, 3, '0'), '.', LPAD(seq % 997, 3, '0'), "
            "'/0001-', LPAD(seq % 97, 2, '0')), LPAD(seq * 13 % 1000000000, 9, '0'), "
            "IF(seq % 4 = 0, LPAD(seq, 8, '0'), NULL), IF(seq % 50 = 0, LPAD(seq % 1000000000, 9, '0'), "
            "NULL), "
            "ELT(1 + seq % 4, 'Centro', 'Jardim América', 'Vila Nova', 'Industrial'), "
            "CONCAT('Rua ', LEFT(MD5(seq * 3), 16)), seq % 9999, IF(seq % 3 = 0, 'Sala 2', NULL), "
            "CONCAT(LPAD(seq % 100, 2, '0'), '.', LPAD(seq % 1000, 3, '0'), '-', LPAD(seq % 997, 3, '0')), "
            "CONCAT('(11)', LPAD(seq % 10000, 4, '0'), '-', LPAD(seq % 9973, 4, '0')), "
            "CONCAT('(21)', LPAD(seq % 9999, 4, '0'), '-', LPAD(seq % 9967, 4, '0')), "
            "CONCAT(LEFT(MD5(seq), 10), '@exemplo.com.br'), IF(seq % 3 = 2, CONCAT('ABC', seq % 10000), "
            "NULL), "
            "IF(seq % 3 = 2, 'SP', NULL), IF(seq % 3 = 2, LPAD(seq, 8, '0'), NULL), 'I', 1 "
            "FROM seq_1_to_%1")
            .arg(rows));
    mysql_close(m);
}

void dropDatabase(const Settings& s) {
    MYSQL* m = connectRaw(s, false);
    run(m, QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(QString::fromUtf8(s.database)));
    mysql_close(m);
}

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Figures {
    double openMs = 0;  // statement, transfer and storing
    double totalMs = 0; // open + walking every field as text
    double locateMs = 0;
    long peakKb = 0;
    long baseKb = 0;
    long long rows = 0;
    long long chars = 0; // checksum of the text read, so neither side skips work
};

Figures rawSide(const Settings& s) {
    Figures f;
    f.baseKb = statusKb("VmRSS:");
    MYSQL* m = connectRaw(s, true);
    const QByteArray q = kPessoasSQL.join(QLatin1Char('\n')).toUtf8();
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        exit(1);
    MYSQL_RES* r = mysql_store_result(m);
    f.openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                f.chars += QString::fromUtf8(row[i], static_cast<qsizetype>(len[i])).size();
        ++f.rows;
    }
    f.totalMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    f.peakKb = statusKb("VmHWM:");
    mysql_free_result(r);
    mysql_close(m);
    return f;
}

void declarePessoasFields(TZQuery& q) {
    const struct {
        const char* name;
        int size; // 0: 64-bit integer
    } fields[] = {
        {"idPessoa", 0},    {"grupo", 1},   {"tipo", 1},         {"razaoSocial", 45}, {"nomeFantasia", 45},
        {"cpfCnpj", 18},    {"rgIe", 20},   {"tel", 13},         {"cel", 13},         {"bairro", 30},
        {"logradouro", 40}, {"numero", 5},  {"complemento", 15}, {"cep", 10},         {"im", 15},
        {"codCidade", 7},   {"email", 100}, {"placaVeiculo", 9}, {"ufVeiculo", 2},    {"rntc", 20},
        {"uf", 2},          {"cidade", 30}, {"suframa", 9},      {"chk", 1},          {"idOperador", 0}};
    for (const auto& f : fields) {
        if (f.size == 0)
            q.AddField<TLargeintField>(QString::fromLatin1(f.name));
        else
            q.AddField<TStringField>(QString::fromLatin1(f.name), f.size);
    }
}

Figures datasetSide(const Settings& s) {
    Figures f;
    f.baseKb = statusKb("VmRSS:");
    TZConnection conn;
    conn.SetHostName(QString::fromUtf8(s.host));
    conn.SetPort(static_cast<int>(s.port));
    conn.SetUser(QString::fromUtf8(s.user));
    conn.SetPassword(QString::fromUtf8(s.password));
    conn.SetDatabase(QString::fromUtf8(s.database));
    conn.SetProperties({QStringLiteral("compress=yes")});
    conn.SetAutoCommit(false);
    conn.SetTransactIsolationLevel(tiReadCommitted);
    conn.Connect();
    TZQuery q;
    q.setObjectName(QStringLiteral("zqPessoas"));
    q.SetConnection(&conn);
    q.SQL() = kPessoasSQL;
    declarePessoasFields(q);
    std::vector<TField*> fields;
    for (int i = 0; i < q.FieldCount(); ++i)
        fields.push_back(q.Fields(i));
    QElapsedTimer t;
    t.start();
    q.Open();
    f.openMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    for (q.First(); !q.Eof(); q.Next()) {
        for (TField* field : fields)
            f.chars += field->AsString().size();
        ++f.rows;
    }
    f.totalMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    f.peakKb = statusKb("VmHWM:");
    // "Buscar": the case-insensitive prefix search, here for a text no row has (every row read).
    q.First();
    QElapsedTimer l;
    l.start();
    const bool found = q.Locate(QStringLiteral("razaoSocial"), QStringLiteral("padaria zzz"),
                                loCaseInsensitive | loPartialKey);
    f.locateMs = static_cast<double>(l.nsecsElapsed()) / 1e6;
    if (found)
        f.chars = -1;
    return f;
}

// Runs one side in a child process and brings its figures back through a pipe.
template <class Fn> Figures inChild(Fn fn) {
    int fd[2];
    if (pipe(fd) != 0)
        exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Figures f;
        try {
            f = fn();
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
            _exit(1);
        }
        if (write(fd[1], &f, sizeof f) != static_cast<ssize_t>(sizeof f))
            _exit(1);
        _exit(0);
    }
    close(fd[1]);
    Figures f;
    const ssize_t got = read(fd[0], &f, sizeof f);
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != static_cast<ssize_t>(sizeof f) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "a measuring child failed\n");
        exit(1);
    }
    return f;
}

QString machine() {
    QString cpu;
    QFile f(QStringLiteral("/proc/cpuinfo"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("model name")) {
            cpu = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            break;
        }
    return QStringLiteral("%1 × %2, %3 GB RAM, %4, client library %5")
        .arg(sysconf(_SC_NPROCESSORS_ONLN))
        .arg(cpu)
        .arg(static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (1 << 30), 0, 'f', 1)
        .arg(QSysInfo::prettyProductName(), QString::fromLatin1(mysql_get_client_info()));
}

} // namespace

int main() {
    const Settings s = settings();
    const int rows = qEnvironmentVariableIsSet("VANTORO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROWS")
                         : 1000000;
    QElapsedTimer g;
    g.start();
    generate(s, rows);
    fprintf(stderr, "generated %d people in %.1f s\n", rows, static_cast<double>(g.elapsed()) / 1000);

    // A first read warms the server's buffer pool; then the sides alternate and each keeps its
    // best run, so that neither gains from going second.
    inChild([&] { return rawSide(s); });
    Figures raw, ds;
    for (int round = 0; round < 2; ++round) {
        const Figures d = inChild([&] { return datasetSide(s); });
        const Figures r = inChild([&] { return rawSide(s); });
        fprintf(stderr, "round %d: dataset %.0f ms, client library %.0f ms\n", round + 1, d.totalMs,
                r.totalMs);
        if (round == 0 || d.totalMs < ds.totalMs)
            ds = d;
        if (round == 0 || r.totalMs < raw.totalMs)
            raw = r;
    }
    dropDatabase(s);
    if (ds.rows != raw.rows || ds.chars != raw.chars) {
        fprintf(stderr, "the two sides read different data (%lld/%lld rows, %lld/%lld characters)\n", ds.rows,
                raw.rows, ds.chars, raw.chars);
        return 1;
    }

    const double timeRatio = ds.totalMs / raw.totalMs;
    const double memRatio = static_cast<double>(ds.peakKb) / static_cast<double>(raw.peakKb);
    const double locateShare = ds.locateMs / ds.openMs;
    printf("## Dataset layer\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "`zqPessoas` (the data module's eight-line SELECT, 25 persistent fields) over %lld people joined to "
        "5,570 cities, protocol compression on; open and read every field of every row as text. Each side "
        "runs "
        "in its own process; best of two alternating runs after a warm-up read.\n\n",
        ds.rows);
    printf("| | client library alone | dataset layer | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| open (query, transfer, store) | %.0f ms | %.0f ms | %.3f | |\n", raw.openMs, ds.openMs,
           ds.openMs / raw.openMs);
    printf("| open + read every field as text | %.0f ms | %.0f ms | %.3f | ≤ 1.15 |\n", raw.totalMs,
           ds.totalMs, timeRatio);
    printf("| peak memory (VmHWM) | %.0f MB | %.0f MB | %.3f | ≤ 1.3 |\n", raw.peakKb / 1024.0,
           ds.peakKb / 1024.0, memRatio);
    printf("| \"Buscar\" (case-insensitive prefix, no match: every row) | | %.0f ms | %.1f %% of the open | "
           "≤ 5 %% |\n\n",
           ds.locateMs, 100 * locateShare);
    printf("Process size before connecting: %ld MB (client library side), %ld MB (dataset side).\n\n",
           raw.baseKb / 1024, ds.baseKb / 1024);
    const bool ok = timeRatio <= 1.15 && memRatio <= 1.3 && locateShare <= 0.05;
    fprintf(stderr, "%s\n", ok ? "all goals met" : "a goal was missed");
    return 0;
}
