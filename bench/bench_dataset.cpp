// Measures the dataset layer against the client library alone on the people query of the data
// module: 1,000,000 people joined to their cities, with and without protocol compression. The
// open is set against two references on the client library alone, one reading each value's
// bytes and one converting every value to a QString; a Refresh and a re-open after a change of
// the SQL text are set against the first open's peak memory. Each side runs in a forked child so
// that its peak memory is its own; the sides are interleaved over several rounds and medians are
// printed, with a Markdown section for docs/benchmarks.md.
//
// The server comes from VANTORO_DB_HOST/PORT/USER/PASSWORD (or VANTORO_TEST_*); bench/run.sh
// starts a private one. VANTORO_BENCH_ROWS changes the number of people (default 1,000,000),
// VANTORO_BENCH_ROUNDS the number of rounds (default 5).
#include "BancoPessoas.h"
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

using namespace bench;

namespace {

double msSince(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double openMs = 0;  // statement, transfer and storing
    double totalMs = 0; // open + walking every value
    double locateMs = 0;
    double refreshMs = 0;
    long peakKb = 0;        // after the open and the walk
    long openPeakKb = 0;    // after the open alone
    long refreshPeakKb = 0; // after a Refresh of that open
    long reopenPeakKb = 0;  // after a change of the SQL text and an open again
    long baseKb = 0;
    long long rows = 0;
    long long chars = 0; // checksum of what was read, so that no side skips work
};

// The client library alone: store the result, then walk it reading each value's bytes (the
// least any reader can do: a grid converts only the rows it paints) or converting every value
// to a QString (what reading every field as text costs).
Figures rawSide(const Settings& s, bool compress, bool convert) {
    Figures f;
    f.baseKb = statusKb("VmRSS:");
    const MysqlPtr m = connectRaw(s, true, compress);
    const QByteArray q = kPessoasSQL.join(QLatin1Char('\n')).toUtf8();
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(m.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
        exit(1);
    const ResultPtr r = StoreResult(m.get());
    f.openMs = msSince(t);
    f.openPeakKb = statusKb("VmHWM:");
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        const unsigned long* len = mysql_fetch_lengths(r.get());
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                f.chars += convert ? QString::fromUtf8(row[i], static_cast<qsizetype>(len[i])).size()
                                   : static_cast<long long>(len[i]) + static_cast<unsigned char>(row[i][0]);
        ++f.rows;
    }
    f.totalMs = msSince(t);
    f.peakKb = statusKb("VmHWM:");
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

struct PessoasQuery {
    TZConnection conn;
    TZQuery q;
    PessoasQuery(const Settings& s, bool compress) {
        conn.SetHostName(QString::fromUtf8(s.host));
        conn.SetPort(static_cast<int>(s.port));
        conn.SetUser(QString::fromUtf8(s.user));
        conn.SetPassword(QString::fromUtf8(s.password));
        conn.SetDatabase(QString::fromUtf8(s.database));
        if (compress)
            conn.SetProperties({QStringLiteral("compress=yes")});
        conn.SetAutoCommit(false);
        conn.SetTransactIsolationLevel(tiReadCommitted);
        conn.Connect();
        q.setObjectName(QStringLiteral("zqPessoas"));
        q.SetConnection(&conn);
        q.SQL() = kPessoasSQL;
        declarePessoasFields(q);
    }
};

Figures datasetSide(const Settings& s, bool compress) {
    Figures f;
    f.baseKb = statusKb("VmRSS:");
    PessoasQuery p(s, compress);
    TZQuery& q = p.q;
    std::vector<TField*> fields;
    for (int i = 0; i < q.FieldCount(); ++i)
        fields.push_back(q.Fields(i));
    QElapsedTimer t;
    t.start();
    q.Open();
    f.openMs = msSince(t);
    f.openPeakKb = statusKb("VmHWM:");
    for (q.First(); !q.Eof(); q.Next()) {
        for (TField* field : fields)
            f.chars += field->AsString().size();
        ++f.rows;
    }
    f.totalMs = msSince(t);
    f.peakKb = statusKb("VmHWM:");
    // "Buscar": the case-insensitive prefix search, here for a text no row has (every row read).
    q.First();
    QElapsedTimer l;
    l.start();
    const bool found = q.Locate(QStringLiteral("razaoSocial"), QStringLiteral("padaria zzz"),
                                loCaseInsensitive | loPartialKey);
    f.locateMs = msSince(l);
    if (found)
        f.chars = -1;
    return f;
}

// A list re-read (a title click, a filter, the re-read after a delete): Refresh of an open
// query, then a change of its SQL text and an open again; the peak after each against the peak
// after the first open.
Figures refreshSide(const Settings& s, bool compress) {
    Figures f;
    f.baseKb = statusKb("VmRSS:");
    PessoasQuery p(s, compress);
    TZQuery& q = p.q;
    q.Open();
    f.openPeakKb = statusKb("VmHWM:");
    q.Last();
    QElapsedTimer t;
    t.start();
    q.Refresh();
    f.refreshMs = msSince(t);
    f.refreshPeakKb = statusKb("VmHWM:");
    f.rows = q.RecordCount();
    q.SQL().SetStrings(6, QStringLiteral("/*ORDER BY idPessoa*/"));
    q.SQL().SetStrings(7, QStringLiteral("ORDER BY idPessoa DESC"));
    q.Open();
    f.reopenPeakKb = statusKb("VmHWM:");
    if (q.RecordCount() != f.rows)
        f.rows = -1;
    return f;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

template <class Get> double medianOf(const std::vector<Figures>& runs, Get get) {
    std::vector<double> v;
    for (const Figures& f : runs)
        v.push_back(get(f));
    return median(v);
}

} // namespace

int main() {
    const Settings s = settings("bench_dataset");
    const int rows = linhasDoBench(1000000);
    const int rounds = qEnvironmentVariableIsSet("VANTORO_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                           : 5;
    QElapsedTimer g;
    g.start();
    generate(s, rows);
    fprintf(stderr, "generated %d people in %.1f s\n", rows, static_cast<double>(g.elapsed()) / 1000);

    // A first read warms the server's buffer pool; then every side runs once per round, the
    // sides interleaved, and each figure is the median of its rounds.
    inChild<Figures>([&] { return rawSide(s, true, false); });
    struct Mode {
        bool compress;
        std::vector<Figures> bytes, text, dataset, refresh;
    } modes[2] = {{true, {}, {}, {}, {}}, {false, {}, {}, {}, {}}};
    for (int round = 0; round < rounds; ++round)
        for (Mode& m : modes) {
            m.dataset.push_back(inChild<Figures>([&] { return datasetSide(s, m.compress); }));
            m.bytes.push_back(inChild<Figures>([&] { return rawSide(s, m.compress, false); }));
            m.refresh.push_back(inChild<Figures>([&] { return refreshSide(s, m.compress); }));
            m.text.push_back(inChild<Figures>([&] { return rawSide(s, m.compress, true); }));
            fprintf(stderr,
                    "round %d, compression %s: open %.0f ms (bytes %.0f, text %.0f), refresh peak %.3f\n",
                    round + 1, m.compress ? "on" : "off", m.dataset.back().openMs, m.bytes.back().openMs,
                    m.text.back().openMs,
                    static_cast<double>(m.refresh.back().refreshPeakKb) / m.refresh.back().openPeakKb);
        }
    dropDatabase(s);
    for (const Mode& m : modes)
        for (size_t i = 0; i < m.dataset.size(); ++i)
            if (m.dataset[i].rows != m.text[i].rows || m.dataset[i].chars != m.text[i].chars ||
                m.bytes[i].rows != m.text[i].rows || m.refresh[i].rows != m.text[i].rows) {
                fprintf(stderr, "the sides read different data\n");
                return 1;
            }

    const auto ms = [](const std::vector<Figures>& r, double Figures::*field) {
        return medianOf(r, [field](const Figures& f) { return f.*field; });
    };
    const auto mb = [](const std::vector<Figures>& r, long Figures::*field) {
        return medianOf(r, [field](const Figures& f) { return static_cast<double>(f.*field) / 1024.0; });
    };
    const auto ratio = [](const std::vector<Figures>& r, long Figures::*top, long Figures::*bottom) {
        return medianOf(r, [top, bottom](const Figures& f) {
            return static_cast<double>(f.*top) / static_cast<double>(f.*bottom);
        });
    };

    printf("## Dataset layer\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "`zqPessoas` (the data module's eight-line SELECT, 25 persistent fields) over %lld people joined to "
        "5,570 cities. Every side runs in a process of its own (so that its peak memory, VmHWM, is its "
        "own); the sides are interleaved and each figure is the median of %d rounds.\n\n",
        modes[0].dataset.front().rows, rounds);
    printf("References, both on the client library alone (`mysql_store_result` of the same SELECT):\n\n"
           "- **bytes**: then reads each value's bytes and nothing more, the physical limit (a grid converts "
           "only the rows it paints);\n"
           "- **text**: then converts every value to a `QString`.\n\n");
    printf("| compression | measure | bytes | text | dataset | ÷ bytes | ÷ text "
           "|\n|---|---|---|---|---|---|---|\n");
    bool ok = true;
    for (const Mode& m : modes) {
        const char* c = m.compress ? "on" : "off";
        const double ob = ms(m.bytes, &Figures::openMs), ot = ms(m.text, &Figures::openMs),
                     od = ms(m.dataset, &Figures::openMs);
        const double tb = ms(m.bytes, &Figures::totalMs), tt = ms(m.text, &Figures::totalMs),
                     td = ms(m.dataset, &Figures::totalMs);
        const double pb = mb(m.bytes, &Figures::openPeakKb), pt = mb(m.text, &Figures::openPeakKb),
                     pd = mb(m.dataset, &Figures::openPeakKb);
        printf("| %s | open (query, transfer, store) | %.0f ms | %.0f ms | %.0f ms | %.3f | %.3f |\n", c, ob,
               ot, od, od / ob, od / ot);
        printf("| %s | open + every value read (bytes / as text) | %.0f ms | %.0f ms | %.0f ms | %.3f | %.3f "
               "|\n",
               c, tb, tt, td, td / tb, td / tt);
        printf("| %s | peak memory after the open | %.0f MB | %.0f MB | %.0f MB | %.3f | %.3f |\n", c, pb, pt,
               pd, pd / pb, pd / pt);
        ok = ok && pd / pb <= 1.10;
    }
    printf("\n| compression | re-read | time | peak memory ÷ the first open's | goal "
           "|\n|---|---|---|---|---|\n");
    for (const Mode& m : modes) {
        const double r = ratio(m.refresh, &Figures::refreshPeakKb, &Figures::openPeakKb);
        const double o = ratio(m.refresh, &Figures::reopenPeakKb, &Figures::openPeakKb);
        printf("| %s | `Refresh` | %.0f ms | %.3f | ≤ 1.10 |\n", m.compress ? "on" : "off",
               ms(m.refresh, &Figures::refreshMs), r);
        printf("| %s | SQL text changed, `Open` again | | %.3f | ≤ 1.10 |\n", m.compress ? "on" : "off", o);
        ok = ok && r <= 1.10 && o <= 1.10;
    }
    printf("\n\"Buscar\" (case-insensitive prefix, no match: every row read): %.0f ms, %.1f %% of the open "
           "(compression on).\n\n",
           ms(modes[0].dataset, &Figures::locateMs),
           100 * ms(modes[0].dataset, &Figures::locateMs) / ms(modes[0].dataset, &Figures::openMs));
    printf("Process size before connecting: %.0f MB.\n\n", mb(modes[0].bytes, &Figures::baseKb));
    fprintf(stderr, "%s\n", ok ? "memory goals met" : "a memory goal was missed");
    return 0;
}
