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
// Two floors that no program on this machine goes below, run in the same processes:
//   - the grid's page painted again with its data unchanged, against Qt's own table view and item
//     model showing the same texts in a view of the same size and columns;
//   - the client library alone doing the detail list's statement and a save's UPDATE and COMMIT on
//     one session while another session of the same process streams the million people (a thread
//     copying each row, at the reading thread's lowered priority), against the same when idle.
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
#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <sys/resource.h>
#include <thread>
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
// The shared session's samples, the same on every side: in each of the rounds, once the list has
// been arriving for a moment, a detail list and a save, one pair right after the other (the
// program takes its events in between); as many on the idle program (or session). No pause between
// the samples: it would measure the idle processors' waking more than the work (an idle virtual
// processor is slow to wake, so the idle side would come out the slower).
constexpr int Rodadas = 3, Amostras = 14, PrimeiraAmostra = 100;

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
    double killMs = 0;    // closing a list still arriving until the server has no statement of it
    double paintMs = 0;   // the grid's page painted again, its data unchanged
    double qtPaintMs = 0; // Qt's own table view painting the same texts
    double qtBareMs = 0;  // ... with a delegate that paints nothing: the view's own part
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

// The median of a view's page painted again.
double tempoDePintura(QAbstractItemView* vista) {
    std::vector<double> vezes;
    for (int i = 0; i < 4 * Vezes; ++i) {
        QElapsedTimer t;
        t.start();
        vista->viewport()->repaint();
        vezes.push_back(ms(t));
    }
    return mediana(vezes);
}

// Paints no cell: what is left of a page is the view's own work (its grid lines, the cells'
// options, the background).
class TNadaPinta : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}
};

// Qt's own table view and item model holding the texts the grid shows on its page, as large as the
// grid and with its columns' widths, row height and font: the floor of painting that page.
std::unique_ptr<QTableView> tabelaDoQt(const QTableView& grade) {
    auto tabela = std::make_unique<QTableView>();
    QAbstractItemModel* m = grade.model();
    const int linhas = std::min(m->rowCount(), grade.viewport()->height() / grade.rowHeight(0) + 1);
    auto* itens = new QStandardItemModel(linhas, m->columnCount(), tabela.get());
    for (int r = 0; r < linhas; ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            itens->setData(itens->index(r, c), m->index(r, c).data(Qt::DisplayRole));
    tabela->setModel(itens);
    tabela->setFont(grade.font());
    tabela->verticalHeader()->hide();
    tabela->verticalHeader()->setDefaultSectionSize(grade.rowHeight(0));
    tabela->setWordWrap(false);
    for (int c = 0; c < m->columnCount(); ++c)
        tabela->setColumnWidth(c, grade.columnWidth(c));
    tabela->resize(grade.size());
    tabela->show();
    QApplication::processEvents();
    tabela->viewport()->resize(grade.viewport()->size());
    return tabela;
}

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
        f.paintMs = tempoDePintura(lista->DBGridEx);
        f.qtPaintMs = tempoDePintura(tabelaDoQt(*lista->DBGridEx).get());
        {
            const std::unique_ptr<QTableView> vazia = tabelaDoQt(*lista->DBGridEx);
            vazia->setItemDelegate(new TNadaPinta(vazia.get()));
            f.qtBareMs = tempoDePintura(vazia.get());
        }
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
    // The program's own events go on before and between the samples, as around a user's actions.
    const auto espera = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, static_cast<int>(ms - t.elapsed()));
    };
    std::vector<double> det, sal, detIdle, salIdle;
    p.fecha(p.abre()); // connects both sessions
    for (int r = 0; r < Rodadas; ++r) {
        TlstPessoasBench* lista = p.abre();
        espera(PrimeiraAmostra);
        for (int i = 0; i < Amostras && pessoas.Loading(); ++i) {
            det.push_back(detalhe());
            sal.push_back(salva());
            QApplication::processEvents();
        }
        p.fecha(lista);
        lista = p.abre();
        pessoas.WaitLoaded();
        for (int i = 0; i < Amostras; ++i) {
            detIdle.push_back(detalhe());
            salIdle.push_back(salva());
            QApplication::processEvents();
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

// The client library alone: the detail list's statement and a save (UPDATE and COMMIT) on one
// session, while another session streams the people in a thread of the process and when idle.
Figures libraryShared(const Settings& s) {
    Figures f;
    const MysqlPtr fluxo = connectRaw(s, true);
    const MysqlPtr acoes = connectRaw(s, true);
    const MysqlPtr killer = connectRaw(s, true);
    run(acoes.get(), QStringLiteral("SET autocommit=0"));
    const auto consulta = [&](const QByteArray& q) {
        if (mysql_real_query(acoes.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
            exit(1);
        const ResultPtr r = StoreResult(acoes.get());
    };
    const auto detalhe = [&] {
        QElapsedTimer t;
        t.start();
        consulta("SELECT * FROM licencas WHERE idPessoa= 1 ORDER BY idLicenca");
        return ms(t);
    };
    int volta = 0;
    const auto salva = [&] {
        QElapsedTimer t;
        t.start();
        consulta("UPDATE pessoas SET email='lib" + QByteArray::number(++volta) +
                 "@exemplo.com.br' WHERE idPessoa= 1");
        consulta("COMMIT");
        return ms(t);
    };
    std::vector<double> det, sal, detIdle, salIdle;
    for (int r = 0; r < Rodadas; ++r) {
        std::atomic<bool> parar{false}, lendo{true};
        std::thread leitor([&] {
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            const QByteArray q = pessoasSql();
            if (mysql_real_query(fluxo.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
                exit(1);
            MYSQL_RES* res = mysql_use_result(fluxo.get());
            const unsigned n = mysql_num_fields(res);
            std::vector<std::unique_ptr<char[]>> blocos;
            size_t livre = 0;
            char* ponta = nullptr;
            while (MYSQL_ROW row = mysql_fetch_row(res)) {
                const unsigned long* tam = mysql_fetch_lengths(res);
                for (unsigned c = 0; c < n; ++c) {
                    if (tam[c] + 1 > livre) {
                        livre = std::max<size_t>(1 << 20, tam[c] + 1);
                        blocos.emplace_back(new char[livre]);
                        ponta = blocos.back().get();
                    }
                    if (row[c])
                        memcpy(ponta, row[c], tam[c]);
                    ponta[tam[c]] = 0;
                    ponta += tam[c] + 1;
                    livre -= tam[c] + 1;
                }
                if (parar.load(std::memory_order_relaxed)) {
                    run(killer.get(), QStringLiteral("KILL QUERY %1").arg(mysql_thread_id(fluxo.get())));
                    while (mysql_fetch_row(res)) {
                    }
                    break;
                }
            }
            mysql_free_result(res);
            lendo = false;
        });
        QThread::msleep(PrimeiraAmostra);
        for (int i = 0; i < Amostras && lendo; ++i) {
            det.push_back(detalhe());
            sal.push_back(salva());
        }
        parar = true;
        leitor.join();
        for (int i = 0; i < Amostras; ++i) {
            detIdle.push_back(detalhe());
            salIdle.push_back(salva());
        }
    }
    f.loadingSamples = static_cast<int>(det.size());
    f.detailLoadingMs = mediana(det);
    f.saveLoadingMs = mediana(sal);
    f.detailIdleMs = mediana(detIdle);
    f.saveIdleMs = mediana(salIdle);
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
    printf(
        "| people | library: first 50 rows | library: first 50 rows after 20 ms idle | list read again "
        "until its "
        "first 50 rows are held (ratio) | list "
        "read again until its first page is painted (ratio; goal ≤ 1.5) | window made and its first page "
        "painted (ratio; goal < 200 ms) | window's first open "
        "(connects "
        "its session) | library: whole result stored | window: every row held (ratio; goal ≤ 1.10) | peak "
        "memory, library / window (ratio; goal ≤ 1.10) | page painted again: grid / Qt's table view "
        "(ratio; goal ≤ 1.1, both writing the same formatted texts) / Qt's table view painting no cell |\n");
    printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::vector<Figures> programa, biblioteca;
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
        const double pg = medianaDe(win, &Figures::paintMs), pq = medianaDe(win, &Figures::qtPaintMs);
        printf("| %d | %.2f ms | %.2f ms | %.2f ms (%.2f) | %.2f ms (%.2f) | %.2f ms (%.2f) | %.2f ms | %.0f "
               "ms | %.0f "
               "ms (%.3f) | %.0f MB / %.0f MB (%.3f) | %.2f / %.2f ms (%.2f) / %.2f ms |\n",
               linhas, lf, medianaDe(lib, &Figures::firstQuietMs), of, of / lf, rf, rf / lf, wf, wf / lf,
               medianaDe(win, &Figures::coldFirstMs), lw, ww, ww / lw, lk / 1024, wk / 1024, wk / lk, pg, pq,
               pg / pq, medianaDe(win, &Figures::qtBareMs));
        fflush(stdout);
        if (linhas == tamanhos.last()) {
            CompletaCatalogo(s);
            for (int r = 0; r < 2; ++r) {
                biblioteca.push_back(inChild<Figures>([&] { return libraryShared(s); }));
                programa.push_back(inChild<Figures>([&] { return sharedSide(s); }));
            }
        }
        dropDatabase(s);
    }
    const auto media = [](const std::vector<Figures>& v, double Figures::*campo) {
        double soma = 0;
        for (const Figures& f : v)
            soma += f.*campo;
        return v.empty() ? 0 : soma / static_cast<double>(v.size());
    };
    int amostras = 0;
    for (const Figures& f : programa)
        amostras += f.loadingSamples;
    printf("\nAt %d people, while the list is still arriving (%d samples) against the idle program; the "
           "client library alone doing the same statements while a thread streams the people on another "
           "session, as the floor (two runs of each, interleaved; the mean of their medians):\n\n",
           tamanhos.last(), amostras);
    printf("| | idle | while arriving | ratio | goal | client library: idle / streaming (ratio) |\n"
           "|---|---|---|---|---|---|\n");
    const auto linha = [&](const char* nome, double Figures::*idle, double Figures::*carga) {
        const double pi = media(programa, idle), pc = media(programa, carga);
        const double bi = media(biblioteca, idle), bc = media(biblioteca, carga);
        printf("| %s | %.2f ms | %.2f ms | %.2f | ≤ 1.2 | %.2f / %.2f ms (%.2f) |\n", nome, pi, pc, pc / pi,
               bi, bc, bc / bi);
    };
    linha("detail list (the person's licences) opened", &Figures::detailIdleMs, &Figures::detailLoadingMs);
    linha("person saved (post and commit)", &Figures::saveIdleMs, &Figures::saveLoadingMs);
    double kill = 0;
    for (const Figures& f : programa)
        kill = std::max(kill, f.killMs);
    printf("\nClosing a list still arriving until the server lists no statement of it (worst of 10): %.0f ms "
           "(goal: within 1 s).\n",
           kill);
    return 0;
}

#include "bench_progressiva.moc"
