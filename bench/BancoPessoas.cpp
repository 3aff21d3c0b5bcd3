/*
 * Creates, fills and drops the scratch database of a benchmark, and reads memory and machine
 * figures from the system. The Settings built from the environment go first to generate, which
 * lays out the tables through the program's own TDB and then fills them over a raw connection, and
 * last to dropDatabase. Missing settings and failed connections or statements end the process with
 * a message on stderr, so callers get no error to check.
 */
#include "BancoPessoas.h"

#include "data/UDM1.h"
#include "data/URegistro.h"
#include "schema/UDB.h"
#include "schema/UDefCidades.h"
#include "schema/UDefPessoas.h"
#include "util/UArquivo.h"

#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace bench {

namespace {

// An empty first variable counts as unset and falls through to the second.
QByteArray env(const char* a, const char* b) {
    QByteArray v = qgetenv(a);
    return v.isEmpty() ? qgetenv(b) : v;
}

} // namespace

Settings settings(const char* prefix) {
    Settings s;
    s.host = env("VANTORO_DB_HOST", "VANTORO_TEST_HOST");
    // Unset or non-numeric text gives 0 here, which replaces the 3306 of the struct.
    s.port = env("VANTORO_DB_PORT", "VANTORO_TEST_PORT").toUInt();
    s.user = env("VANTORO_DB_USER", "VANTORO_TEST_USER");
    s.password = env("VANTORO_DB_PASSWORD", "VANTORO_TEST_PASSWORD");
    if (s.host.isEmpty() || s.user.isEmpty()) {
        fprintf(stderr, "set VANTORO_DB_HOST, _PORT, _USER and _PASSWORD (or run bench/run.sh)\n");
        exit(2);
    }
    // With prefix bench_dataset and process 4321 the name is bench_dataset_4321. A forked child
    // has another id, so settings must be called before the fork and its result shared.
    s.database = QByteArray(prefix) + "_" + QByteArray::number(getpid());
    return s;
}

// Filled by dynamic initialisation before main, so a static initialiser in another source must not
// read it.
const QStringList kPessoasSQL = RegistroPessoas().sql;

// The options must be set before mysql_real_connect, since charset and compression are agreed in
// the handshake. Without withDatabase the session has no default schema, which dropDatabase relies
// on.
MysqlPtr connectRaw(const Settings& s, bool withDatabase, bool compress) {
    MysqlPtr m = NewMysql();
    mysql_options(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (compress)
        mysql_options(m.get(), MYSQL_OPT_COMPRESS, nullptr);
    if (!mysql_real_connect(m.get(), s.host.constData(), s.user.constData(), s.password.constData(),
                            withDatabase ? s.database.constData() : nullptr, s.port, nullptr, 0)) {
        fprintf(stderr, "connect: %s\n", mysql_error(m.get()));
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
    // Any result has to be taken off the connection, or the next statement on it fails as out of
    // sync; the temporary handle frees it at once.
    StoreResult(m);
}

// A variable that is set but not numeric gives 0, not padrao.
int linhasDoBench(int padrao) {
    return qEnvironmentVariableIsSet("VANTORO_BENCH_ROWS")
               ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROWS")
               : padrao;
}

// The schema step must come first: connectRaw below names the database and fails while it does not
// exist.
void generate(const Settings& s, int rows) {
    // The two tables and their key as the program's own start-up makes them from its catalog, so
    // that the benchmarks read the layout the program has. Its dump mark goes to a folder that
    // goes with it, and the status line keeps no pause.
    {
        const QTemporaryDir dados;
        SetPastaExecutavel(dados.path());
        const int pausa = StatusPause();
        SetStatusPause(0);
        TDB db;
        db.Host = QString::fromUtf8(s.host);
        db.Porta = static_cast<quint16>(s.port);
        db.Usuario = QString::fromUtf8(s.user);
        db.Senha = QString::fromUtf8(s.password);
        db.Banco = QString::fromUtf8(s.database);
        db.AddTabela(DefCidades());
        db.AddTabela(DefPessoas());
        db.AddChaveEstrangeira(DefFkClientesCidades1());
        try {
            db.CriarDB();
        } catch (const std::exception& e) {
            fprintf(stderr, "%s\n", e.what());
            exit(1);
        }
        SetStatusPause(pausa);
        // Cleared while the folder still exists; dados deletes it at the closing brace.
        SetPastaExecutavel(QString());
    }
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    // Cities go in before the people that refer to them. The seq_1_to_N tables belong to MariaDB's
    // Sequence engine. Row 1 becomes '0000001', 'RJ' and 'Santa ' plus 14 hex digits.
    run(m, QStringLiteral(
               "INSERT INTO cidades SELECT LPAD(seq, 7, '0'), "
               "ELT(1 + seq % 9, 'SP', 'RJ', 'MG', 'RS', 'PR', 'SC', 'BA', 'GO', 'PE'), "
               "CONCAT(ELT(1 + seq % 4, 'São ', 'Santa ', 'Nova ', 'Porto '), LEFT(MD5(seq), 14)), 'I' "
               "FROM seq_1_to_5570"));
    // Values derive from seq alone, so runs of the same size get the same people. 1 + seq % 5570
    // stays within the 5,570 city codes, which the foreign key needs. Row 2 is group 'T', type
    // 'J', city '0000003', with plate 'ABC2': the vehicle columns are filled just for group 'T'.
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
}

// Connecting without a default schema and using IF EXISTS lets this succeed even when the database
// is already gone.
void dropDatabase(const Settings& s) {
    run(connectRaw(s, false).get(),
        QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(QString::fromUtf8(s.database)));
}

// The key includes its colon: "VmRSS:   20480 kB" is cut after it, trimmed and split, giving
// 20480. A key that is not found gives 0.
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    return 0;
}

// QFile buffers the byte, so it reaches the kernel when f closes on return. If the file cannot be
// opened, the old peak stays.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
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
    // The page count is made a double before multiplying: 4194304 pages of 4096 bytes print as
    // 16.0.
    return QStringLiteral("%1 × %2, %3 GB RAM, %4, client library %5")
        .arg(sysconf(_SC_NPROCESSORS_ONLN))
        .arg(cpu)
        .arg(static_cast<double>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / (1 << 30), 0, 'f', 1)
        .arg(QSysInfo::prettyProductName(), QString::fromLatin1(mysql_get_client_info()));
}

} // namespace bench

// Takes a copy because sorting reorders it. For 4, 1, 3, 2 the index is 4 / 2 = 2, which gives 3.
double bench::mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
