// Measures the progressive list on the people query of the data module (people joined to their
// cities, protocol compression on as the data module sets it), at 1,000, 100,000 and 1,000,000
// people (VANTORO_BENCH_SIZES, comma-separated, changes them). Every side runs in a process of its
// own, rounds interleaved, medians reported:
//   - first page: the list window created through the MDI manager until its grid has painted its
//     first page, against the client library's own time to the first 50 rows of the same SELECT
//     read with mysql_use_result, on a session already connected (the window's second and later
//     opens use a kept session; its first open, which connects one, is reported apart);
//   - whole result: the window until every row is held, and the peak memory that took, against
//     the client library storing the same result (mysql_store_result), time and peak;
//   - at the largest size, a detail list (the selected person's licences) opened and a person
//     saved (post and commit, as the record window saves) while the list is still arriving,
//     against the same on the idle program; and the time from closing a list still arriving
//     until the server shows no statement of it.
// Prints the ratios and a Markdown section for docs/benchmarks.md. bench/run.sh bench_progressiva
// starts a private server.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/UQuery.h"
#include "forms/UlstBase.h"
#include "platform/ui/UEsperaLeitura.h"
#include "platform/ui/UMDI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <vector>

using namespace bench;

namespace {

class TlstPessoasBench : public TlstBase {
    Q_OBJECT
public:
    explicit TlstPessoasBench(QWidget* owner = nullptr) : TlstBase(owner) {
        DBGridEx->SetDataSource(DM1->dsPessoas);
    }
};

constexpr int Vezes = 9;

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double firstMs = 0;      // first page (median of the warm opens) or the library's first 50 rows
    double firstQuietMs = 0; // the library's first 50 rows after its session sat idle 20 ms
    double coldFirstMs = 0;  // the window's first open, which connects its reading session
    double readFirstMs = 0;  // an open window's list read again until its first page is painted
    double openMs = 0;       // ... of which the open, until the first rows are held
    double wholeMs = 0;      // every row held
    long wholeKb = 0;        // growth of the peak meanwhile
    double detailIdleMs = 0, detailLoadingMs = 0;
    double saveIdleMs = 0, saveLoadingMs = 0;
    int loadingSamples = 0;
    double killMs = 0; // closing a list still arriving until the server has no statement of it
    long long rows = 0;
};

QByteArray pessoasSql() {
    return kPessoasSQL.join(QLatin1Char('\n')).toUtf8();
}

// The client library alone on one session: the first 50 rows (use_result), several times; then
// the whole result stored once.
Figures librarySide(const Settings& s) {
    Figures f;
    const MysqlPtr m = connectRaw(s, true);
    const MysqlPtr killer = connectRaw(s, true);
    const QByteArray q = pessoasSql();
    // The first 50 rows, then the statement killed, as often as the window's side opens; `pausa`
    // before each.
    const auto primeiras = [&](int pausa) {
        std::vector<double> vezes;
        for (int i = 0; i < Vezes; ++i) {
            QThread::msleep(static_cast<unsigned long>(pausa));
            QElapsedTimer t;
            t.start();
            if (mysql_real_query(m.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
                exit(1);
            MYSQL_RES* r = mysql_use_result(m.get());
            for (int n = 0; n < 50 && mysql_fetch_row(r); ++n) {
            }
            vezes.push_back(ms(t));
            run(killer.get(), QStringLiteral("KILL QUERY %1").arg(mysql_thread_id(m.get())));
            mysql_free_result(r);
        }
        return mediana(vezes);
    };
    f.firstMs = primeiras(0);
    // The same after the session and the server sat idle for a moment, as between two reads of a
    // list: an idle virtual processor is slow to wake, and the program's reads never follow each
    // other as closely as this loop's.
    f.firstQuietMs = primeiras(20);

    const long base = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(m.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
        exit(1);
    const ResultPtr r = StoreResult(m.get());
    f.wholeMs = ms(t);
    f.wholeKb = statusKb("VmHWM:") - base;
    f.rows = static_cast<long long>(mysql_num_rows(r.get()));
    return f;
}

struct Programa {
    int argc = 1;
    char nome[18] = "bench_progressiva";
    char* argv[1] = {nome};
    QApplication app{argc, argv};
    TDM1 dm;
    std::unique_ptr<TfrmPaiBench> pai;

    explicit Programa(const Settings& s) {
        Conecta(*dm.ZConnection, s);
        InstalaEsperaDeLeitura();
        MDI = std::make_unique<TMDI>();
        pai.reset(TForm::Create<TfrmPaiBench>(nullptr));
        MDI->SetFormPai(pai.get());
        pai->show();
        QApplication::processEvents();
    }
    ~Programa() {
        pai.reset();
        MDI.reset();
    }
    TlstPessoasBench* abre() {
        MDI->CriarLst(ClasseDe<TlstPessoasBench>());
        auto* lista = pai->findChild<TlstPessoasBench*>();
        lista->DBGridEx->viewport()->repaint();
        return lista;
    }
    void fecha(TlstPessoasBench* lista) {
        lista->Close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The list window: its first page, cold then warm; then every row.
Figures windowSide(const Settings& s) {
    Figures f;
    Programa p(s);
    p.dm.ZConnection->Connect();
    QElapsedTimer t;
    t.start();
    p.fecha(p.abre());
    f.coldFirstMs = ms(t);
    std::vector<double> first;
    for (int i = 0; i < Vezes; ++i) {
        t.start();
        TlstPessoasBench* lista = p.abre();
        first.push_back(ms(t));
        p.fecha(lista);
    }
    f.firstMs = mediana(first);

    // The read alone: the window stays, its list is closed and opened again.
    {
        TlstPessoasBench* lista = p.abre();
        TDataSet& q = *p.dm.zqPessoas;
        std::vector<double> leitura, abertura;
        for (int i = 0; i < Vezes; ++i) {
            q.Close();
            QApplication::processEvents();
            t.start();
            q.Open();
            abertura.push_back(ms(t));
            lista->DBGridEx->viewport()->repaint();
            leitura.push_back(ms(t));
        }
        f.readFirstMs = mediana(leitura);
        f.openMs = mediana(abertura);
        p.fecha(lista);
    }

    const long base = statusKb("VmRSS:");
    resetPeak();
    t.start();
    p.abre();
    // The program goes on while the rows arrive: its event loop takes them.
    while (p.dm.zqPessoas->Loading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    f.wholeMs = ms(t);
    f.wholeKb = statusKb("VmHWM:") - base;
    f.rows = p.dm.zqPessoas->RecordCount();
    return f;
}

// The shared session's work while a list arrives, against the same on the idle program.
Figures sharedSide(const Settings& s) {
    Figures f;
    Programa p(s);
    TDataSet& pessoas = *p.dm.zqPessoas;
    TDataSet& licencas = *p.dm.zqLicencas;
    const auto detalhe = [&] {
        QElapsedTimer t;
        t.start();
        licencas.Close();
        licencas.Open();
        return ms(t);
    };
    int volta = 0;
    const auto salva = [&] {
        QElapsedTimer t;
        t.start();
        pessoas.Edit();
        pessoas.FieldByName(QStringLiteral("email"))
            .SetAsString(QStringLiteral("volta%1@exemplo.com.br").arg(++volta));
        SalvaEConfirma(pessoas);
        return ms(t);
    };
    // While arriving: as many as the read lasts, the program's own events taken in between.
    const auto durante = [&](std::vector<double>& det, std::vector<double>& sal) {
        TlstPessoasBench* lista = p.abre();
        while (pessoas.Loading() && det.size() < 40) {
            QApplication::processEvents();
            det.push_back(detalhe());
            QApplication::processEvents();
            sal.push_back(salva());
        }
        p.fecha(lista);
    };
    std::vector<double> det, sal, detIdle, salIdle;
    p.fecha(p.abre()); // connects both sessions
    for (int r = 0; r < 3; ++r) {
        durante(det, sal);
        TlstPessoasBench* lista = p.abre();
        pessoas.WaitLoaded();
        for (int i = 0; i < 15; ++i) {
            detIdle.push_back(detalhe());
            salIdle.push_back(salva());
        }
        p.fecha(lista);
    }
    f.loadingSamples = static_cast<int>(det.size());
    f.detailLoadingMs = mediana(det);
    f.saveLoadingMs = mediana(sal);
    f.detailIdleMs = mediana(detIdle);
    f.saveIdleMs = mediana(salIdle);

    // Closing while the rows arrive: until the server lists no statement on pessoas.
    const MysqlPtr olho = connectRaw(s, true);
    const QByteArray quantos = "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                               "CONCAT('%FROM pes', 'soas%')";
    std::vector<double> kill;
    for (int i = 0; i < 5; ++i) {
        TlstPessoasBench* lista = p.abre();
        QElapsedTimer t;
        t.start();
        p.fecha(lista);
        for (;;) {
            mysql_real_query(olho.get(), quantos.constData(), static_cast<unsigned long>(quantos.size()));
            const ResultPtr r = StoreResult(olho.get());
            MYSQL_ROW row = r ? mysql_fetch_row(r.get()) : nullptr;
            if (!row || QByteArray(row[0]) == "0" || t.elapsed() > 10000)
                break;
            QThread::msleep(2);
        }
        kill.push_back(ms(t));
    }
    f.killMs = *std::max_element(kill.begin(), kill.end());
    return f;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_progressiva");
    QList<int> tamanhos{1000, 100000, 1000000};
    if (qEnvironmentVariableIsSet("VANTORO_BENCH_SIZES")) {
        tamanhos.clear();
        for (const QString& t : qEnvironmentVariable("VANTORO_BENCH_SIZES").split(QLatin1Char(',')))
            tamanhos << t.toInt();
    }
    printf("## Progressive list\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf("`bench/run.sh bench_progressiva`: the people list (`TlstBase` through the MDI manager on "
           "`zqPessoas`, people joined to 5,570 cities, compression on, offscreen platform). Each side in "
           "its own process, 3 interleaved rounds, medians.\n\n");
    printf("| people | library: first 50 rows | library: first 50 rows after 20 ms idle | list read again "
           "until its "
           "first 50 rows are held (ratio) | list "
           "read again until its first page is painted (ratio; goal ≤ 1.5) | window made and its first page "
           "painted (ratio; goal < 200 ms) | window's first open "
           "(connects "
           "its session) | library: whole result stored | window: every row held (ratio; goal ≤ 1.10) | peak "
           "memory, library / window (ratio; goal ≤ 1.10) |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|\n");
    Figures ultimo;
    for (const int linhas : tamanhos) {
        QElapsedTimer g;
        g.start();
        generate(s, linhas);
        fprintf(stderr, "generated %d people in %.1f s\n", linhas, static_cast<double>(g.elapsed()) / 1000);
        inChild<Figures>([&] { return librarySide(s); }); // warms the server's buffer pool
        std::vector<Figures> lib, win;
        for (int r = 0; r < 3; ++r) {
            lib.push_back(inChild<Figures>([&] { return librarySide(s); }));
            win.push_back(inChild<Figures>([&] { return windowSide(s); }));
            fprintf(stderr, "%d people, round %d: first %.2f / %.2f ms, whole %.0f / %.0f ms\n", linhas,
                    r + 1, lib.back().firstMs, win.back().firstMs, lib.back().wholeMs, win.back().wholeMs);
        }
        if (lib[0].rows != win[0].rows) {
            fprintf(stderr, "the sides read different data (%lld/%lld rows)\n", lib[0].rows, win[0].rows);
            return 1;
        }
        const double lf = medianaDe(lib, &Figures::firstMs), wf = medianaDe(win, &Figures::firstMs),
                     rf = medianaDe(win, &Figures::readFirstMs);
        const double lw = medianaDe(lib, &Figures::wholeMs), ww = medianaDe(win, &Figures::wholeMs);
        const double lk = medianaDe(lib, &Figures::wholeKb), wk = medianaDe(win, &Figures::wholeKb);
        const double of = medianaDe(win, &Figures::openMs);
        printf("| %d | %.2f ms | %.2f ms | %.2f ms (%.2f) | %.2f ms (%.2f) | %.2f ms (%.2f) | %.2f ms | %.0f "
               "ms | %.0f "
               "ms (%.3f) | %.0f MB / %.0f MB (%.3f) |\n",
               linhas, lf, medianaDe(lib, &Figures::firstQuietMs), of, of / lf, rf, rf / lf, wf, wf / lf,
               medianaDe(win, &Figures::coldFirstMs), lw, ww, ww / lw, lk / 1024, wk / 1024, wk / lk);
        fflush(stdout);
        if (linhas == tamanhos.last()) {
            CompletaCatalogo(s);
            ultimo = inChild<Figures>([&] { return sharedSide(s); });
        }
        dropDatabase(s);
    }
    printf("\nAt %d people, while the list is still arriving (%d samples) against the idle program:\n\n",
           tamanhos.last(), ultimo.loadingSamples);
    printf("| | idle | while arriving | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| detail list (the person's licences) opened | %.2f ms | %.2f ms | %.2f | ≤ 1.2 |\n",
           ultimo.detailIdleMs, ultimo.detailLoadingMs, ultimo.detailLoadingMs / ultimo.detailIdleMs);
    printf("| person saved (post and commit) | %.2f ms | %.2f ms | %.2f | ≤ 1.2 |\n", ultimo.saveIdleMs,
           ultimo.saveLoadingMs, ultimo.saveLoadingMs / ultimo.saveIdleMs);
    printf("\nClosing a list still arriving until the server lists no statement of it (worst of 5): %.0f ms "
           "(goal: within 1 s).\n",
           ultimo.killMs);
    return 0;
}

#include "bench_progressiva.moc"
