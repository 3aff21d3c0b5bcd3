// Measures the list window on the people query of the data module: 1,000,000 people joined to
// their cities, protocol compression on as the data module sets it. Every side runs in its own
// process (rounds interleaved, medians reported):
//   - the client library alone: the same SELECT stored with mysql_store_result, each value's
//     bytes read and nothing more (what a grid that converts only the rows it paints cannot
//     beat), and the same converting every value to QString;
//   - the list window: created through the MDI manager, its grid painted once;
//   - the list window on 1,000 of those people, for the cost of a page.
// Prints the ratios and a Markdown section for docs/benchmarks.md. bench/run.sh bench_lista
// starts a private server; VANTORO_BENCH_ROWS changes the number of people.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/UQuery.h"
#include "forms/UExportacao.h"
#include "forms/UlstBase.h"
#include "platform/ui/UInputBox.h"
#include "platform/ui/UMDI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QTemporaryFile>
#include <QVBoxLayout>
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

class RespostaFixa : public IInputBoxService {
public:
    QString texto;
    QString InputBox(const QString&, const QString&, const QString&) override { return texto; }
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double firstPaintMs = 0; // from nothing to the first page on screen
    double topMs = 0, middleMs = 0, endMs = 0;
    double buscarMs = 0, titleMs = 0;
    double csvMs = 0, csvMB = 0; // every row exported as CSV
    long openKb = 0;             // growth of the peak while opening
    long refreshKb = 0;          // growth of the peak while re-reading in a new order
    long long rows = 0, check = 0;
};

Figures bytesSide(const Settings& s, bool toQString) {
    Figures f;
    const long base = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    const MysqlPtr m = connectRaw(s, true);
    const QByteArray q = kPessoasSQL.join(QLatin1Char('\n')).toUtf8();
    if (mysql_real_query(m.get(), q.constData(), static_cast<unsigned long>(q.size())) != 0)
        exit(1);
    const ResultPtr r = StoreResult(m.get());
    const unsigned n = mysql_num_fields(r.get());
    while (MYSQL_ROW row = mysql_fetch_row(r.get())) {
        const unsigned long* len = mysql_fetch_lengths(r.get());
        for (unsigned i = 0; i < n; ++i) {
            if (!row[i])
                continue;
            if (toQString) {
                f.check += QString::fromUtf8(row[i], static_cast<qsizetype>(len[i])).size();
            } else {
                for (unsigned long b = 0; b < len[i]; ++b)
                    f.check += static_cast<unsigned char>(row[i][b]);
            }
        }
        ++f.rows;
    }
    f.firstPaintMs = ms(t);
    f.openKb = statusKb("VmHWM:") - base;
    return f;
}

// Paints the grid's visible part now, as the window system would ask for it.
void pinta(TDBGrid* grade) {
    grade->viewport()->repaint();
}

Figures listSide(const Settings& s, int limite) {
    int argc = 1;
    char nome[] = "bench_lista";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    Figures f;
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    MDI = std::make_unique<TMDI>();
    std::unique_ptr<TfrmPaiBench> pai(TForm::Create<TfrmPaiBench>(nullptr));
    MDI->SetFormPai(pai.get());
    pai->show();
    if (limite > 0)
        SQLAddWhere(*dm.zqPessoas, QStringLiteral("p.idPessoa <= %1").arg(limite), false);
    QApplication::processEvents();

    const long base = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    MDI->CriarLst(ClasseDe<TlstPessoasBench>());
    auto* lista = pai->findChild<TlstPessoasBench*>();
    TDBGrid* grade = lista->DBGridEx;
    pinta(grade);
    f.firstPaintMs = ms(t);
    TDataSet& q = *dm.zqPessoas;
    // The list shows its first rows at once and reads the rest meanwhile; what follows is
    // measured on the whole list.
    q.WaitLoaded();
    f.openKb = statusKb("VmHWM:") - base;
    f.rows = q.RecordCount();

    // A page: the move, then the paint; the median of a few, since one paint is a few ms.
    const auto pagina = [&](auto mover) {
        std::vector<double> vezes;
        for (int i = 0; i < 15; ++i) {
            q.First();
            pinta(grade);
            QElapsedTimer p;
            p.start();
            mover();
            pinta(grade);
            vezes.push_back(ms(p));
        }
        std::sort(vezes.begin(), vezes.end());
        return vezes[vezes.size() / 2];
    };
    f.middleMs = pagina([&] { q.SetRecNo(q.RecordCount() / 2); });
    f.endMs = pagina([&] { q.Last(); });
    f.topMs = pagina([&] { q.SetRecNo(std::min(q.RecordCount(), 2)); });

    {
        QTemporaryFile arquivo;
        arquivo.open();
        QElapsedTimer e;
        e.start();
        ExportaCSV(q, CamposDaGrade(*grade), arquivo);
        arquivo.flush();
        f.csvMs = ms(e);
        f.csvMB = static_cast<double>(arquivo.size()) / (1 << 20);
    }

    // "Buscar" for a name near the end of the list, then a title click (a re-read in a new order).
    q.SetRecNo(std::max(1, q.RecordCount() - 10));
    RespostaFixa resposta;
    resposta.texto = q.FieldByName(QStringLiteral("razaoSocial")).AsString().toLower();
    q.First();
    SetInputBoxService(&resposta);
    lista->CampoLocalizar = QStringLiteral("razaoSocial");
    QElapsedTimer b;
    b.start();
    lista->BtnLocalizarClick();
    pinta(grade);
    f.buscarMs = ms(b);
    f.check = q.RecNo();
    SetInputBoxService(nullptr);

    resetPeak();
    QElapsedTimer o;
    o.start();
    lista->DBGridExTitleClick(q.FindField(QStringLiteral("cidade")));
    pinta(grade);
    f.titleMs = ms(o);
    f.refreshKb = statusKb("VmHWM:") - base;
    pai.reset();
    MDI.reset();
    return f;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_lista");
    const int rows = linhasDoBench(1000000);
    QElapsedTimer g;
    g.start();
    generate(s, rows);
    fprintf(stderr, "generated %d people in %.1f s\n", rows, static_cast<double>(g.elapsed()) / 1000);

    inChild<Figures>([&] { return bytesSide(s, false); }); // warms the server's buffer pool
    constexpr int rounds = 5;
    std::vector<Figures> bytes, strings, list, small;
    for (int r = 0; r < rounds; ++r) {
        list.push_back(inChild<Figures>([&] { return listSide(s, 0); }));
        bytes.push_back(inChild<Figures>([&] { return bytesSide(s, false); }));
        small.push_back(inChild<Figures>([&] { return listSide(s, 1000); }));
        strings.push_back(inChild<Figures>([&] { return bytesSide(s, true); }));
        fprintf(stderr, "round %d: window %.0f ms, bytes %.0f ms, QString %.0f ms\n", r + 1,
                list.back().firstPaintMs, bytes.back().firstPaintMs, strings.back().firstPaintMs);
    }
    dropDatabase(s);
    if (list[0].rows != bytes[0].rows) {
        fprintf(stderr, "the sides read different data (%lld/%lld rows)\n", list[0].rows, bytes[0].rows);
        return 1;
    }
    const double paint = medianaDe(list, &Figures::firstPaintMs),
                 ref = medianaDe(bytes, &Figures::firstPaintMs),
                 refStr = medianaDe(strings, &Figures::firstPaintMs);
    const double memList = medianaDe(list, &Figures::openKb), memRef = medianaDe(bytes, &Figures::openKb),
                 memRefresh = medianaDe(list, &Figures::refreshKb);
    printf("## List window\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "A list window (`TlstBase` through the MDI manager) on the data module's `zqPessoas`, %lld people "
        "joined to 5,570 cities, protocol compression on, offscreen platform, one page of the grid painted. "
        "Each side in its own process; %d interleaved rounds, medians.\n\n",
        list[0].rows, rounds);
    printf("| | reference | list window | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| until the first page is painted, against the client library reading each value's bytes | %.0f "
           "ms | "
           "%.0f ms | %.3f | ≤ 1.10 |\n",
           ref, paint, paint / ref);
    printf("| the same, against the client library converting every value to QString | %.0f ms | %.0f ms | "
           "%.3f | "
           "|\n",
           refStr, paint, paint / refStr);
    const struct {
        const char* nome;
        double Figures::*campo;
    } paginas[] = {{"top", &Figures::topMs}, {"middle", &Figures::middleMs}, {"end", &Figures::endMs}};
    for (const auto& p : paginas) {
        const double a = medianaDe(list, p.campo), b = medianaDe(small, p.campo);
        printf("| one page painted at the %s, against the same on 1,000 rows | %.2f ms | %.2f ms | %.2f | ≤ "
               "1.2 |\n",
               p.nome, b, a, a / b);
    }
    printf("| peak memory while opening, against the client library's stored result | %.0f MB | %.0f MB | "
           "%.3f | "
           "≤ 1.10 |\n",
           memRef / 1024, memList / 1024, memList / memRef);
    printf("| peak memory after a title click (re-read in a new order), against the first open | %.0f MB | "
           "%.0f MB | "
           "%.3f | ≤ 1.10 |\n",
           memList / 1024, memRefresh / 1024, memRefresh / memList);
    printf("| \"Buscar\" for a name near the end | | %.0f ms | | |\n", medianaDe(list, &Figures::buscarMs));
    printf("| title click: re-read in a new order and painted | | %.0f ms | | |\n",
           medianaDe(list, &Figures::titleMs));
    const double csvMB = medianaDe(list, &Figures::csvMB), csvMs = medianaDe(list, &Figures::csvMs);
    printf("| \"Exportar CSV…\" of every row (%.0f MB) | | %.0f ms | %.0f MB/s | ≥ 50 MB/s |\n\n", csvMB,
           csvMs, csvMB / (csvMs / 1000));
    return 0;
}

#include "bench_lista.moc"
