// Measures the renewals window ("Licenças a vencer") on 100,000 licences of 20,000 customers,
// every one ending within the window's 30 days so that each is listed: the window opened through
// the MDI manager until the first page of its grid is painted, against the client library alone
// storing the same SELECT (today written into it); and the chart's figures read and summed alone,
// the part of the window's time the chart takes. Each side in its own process, rounds
// interleaved, medians and their ratio printed as a Markdown section for docs/benchmarks.md.
// bench/run.sh bench_renovacoes starts a private server.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/USenha.h"
#include "platform/ui/UMDI.h"
#include "registers/UGraficoRenovacoes.h"
#include "registers/UHoje.h"
#include "registers/URenovacoesAFrente.h"
#include "registers/UfrmRenovacoes.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace bench;

namespace {

constexpr int kClientes = 20000;
constexpr int kLicencas = 100000;
constexpr int kModulos = 20;

struct Figures {
    double ms = 0;
    double graficoMs = 0; // until the chart is painted too
    long long rows = 0;
    long long check = 0;
    long rssKb = 0;
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Licences whose ends fall from today + 30 back over four years, validities of 1 to 36 months;
// each of its own customer and module (five modules a customer), since a later licence of the
// same pair would supersede an earlier one and leave it unlisted.
void geraLicencas(const Settings& s) {
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    run(m, QStringLiteral(
               "CREATE TABLE modulos (codModulo VARCHAR(10) NOT NULL, descricao VARCHAR(45) NOT NULL, "
               "valorAnual DECIMAL(10,0) NOT NULL, idOperador INT, PRIMARY KEY (codModulo))"));
    run(m,
        QStringLiteral("CREATE TABLE licencas (idLicenca INT NOT NULL AUTO_INCREMENT, idPessoa INT NOT NULL, "
                       "codModulo VARCHAR(10) NOT NULL, dtLancamento DATE NOT NULL, dtInicio DATE NOT NULL, "
                       "atualizar VARCHAR(1) NOT NULL DEFAULT 'N', validade INT NOT NULL, idOperador INT, "
                       "PRIMARY KEY (idLicenca), KEY (idPessoa), KEY (codModulo))"));
    QStringList modulos;
    for (int i = 0; i < kModulos; ++i)
        modulos << QStringLiteral("('M%1', 'MODULO %1', %2, 1)").arg(i).arg(500 + 100 * i);
    run(m, QStringLiteral("INSERT INTO modulos VALUES ") + modulos.join(QLatin1Char(',')));
    const QDate limite = QDate::currentDate().addDays(30);
    QStringList linhas;
    for (int i = 0; i < kLicencas; ++i) {
        const int meses = 1 + i % 36;
        const QDate inicio = limite.addDays(-(i % 1460)).addMonths(-meses);
        linhas << QStringLiteral("(%1,'M%2','%3','%3',%4,1)")
                      .arg(1 + i % kClientes)
                      .arg((i / kClientes + i % kClientes) % kModulos)
                      .arg(inicio.toString(Qt::ISODate))
                      .arg(meses);
        if (linhas.size() == 5000) {
            run(m,
                QStringLiteral("INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                               "idOperador) VALUES ") +
                    linhas.join(QLatin1Char(',')));
            linhas.clear();
        }
    }
}

Figures biblioteca(const Settings& s) {
    Figures f;
    const MysqlPtr m = connectRaw(s, true);
    const QByteArray sql =
        TfrmRenovacoes::ComandoSQL()
            .replace(QStringLiteral(":hoje"),
                     QLatin1Char('\'') + QDate::currentDate().toString(Qt::ISODate) + QLatin1Char('\''))
            .replace(QStringLiteral(":dias"), QStringLiteral("30"))
            .toUtf8();
    QElapsedTimer t;
    t.start();
    if (mysql_real_query(m.get(), sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        fprintf(stderr, "%s\n", mysql_error(m.get()));
        exit(1);
    }
    const ResultPtr r = StoreResult(m.get());
    f.ms = ms(t);
    f.rows = static_cast<long long>(mysql_num_rows(r.get()));
    f.rssKb = statusKb("VmHWM:");
    return f;
}

// The chart's figures alone: the licence ends of the year ahead read and summed, as the window
// does after its list.
Figures grafico(const Settings& s) {
    int argc = 1;
    char nome[] = "bench_renovacoes";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    dm.ZConnection->Connect();
    Figures f;
    QElapsedTimer t;
    t.start();
    const TRenovacoesAFrente r =
        SomaRenovacoes(LeVencimentos(*dm.ZConnection, QDate::currentDate()), QDate::currentDate());
    f.ms = ms(t);
    f.check = r.total;
    f.rssKb = statusKb("VmHWM:");
    return f;
}

Figures janela(const Settings& s) {
    int argc = 1;
    char nome[] = "bench_renovacoes";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    dm.ZConnection->Connect();
    IdOperadorLogado = QStringLiteral("1");
    MDI = std::make_unique<TMDI>();
    std::unique_ptr<TfrmPaiBench> pai(TForm::Create<TfrmPaiBench>(nullptr));
    MDI->SetFormPai(pai.get());
    pai->show();
    QApplication::processEvents();
    Figures f;
    QElapsedTimer t;
    t.start();
    MDI->CriarLst<TfrmRenovacoes>();
    auto* janela = pai->findChild<TfrmRenovacoes*>();
    if (!janela) {
        fprintf(stderr, "the renewals window did not open\n");
        exit(1);
    }
    janela->DBGridEx->viewport()->repaint();
    f.ms = ms(t);
    f.rows = janela->zqRenovacoes->RecordCount();
    // The chart follows as soon as the list is on screen.
    QApplication::processEvents();
    janela->Grafico->repaint();
    f.graficoMs = ms(t);
    f.rssKb = statusKb("VmHWM:");
    pai.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MDI.reset();
    return f;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_renovacoes");
    QElapsedTimer g;
    g.start();
    generate(s, kClientes);
    geraLicencas(s);
    fprintf(stderr, "generated %d licences of %d people in %.1f s\n", kLicencas, kClientes,
            static_cast<double>(g.elapsed()) / 1000);
    inChild<Figures>([&] { return biblioteca(s); }); // warms the server's buffer pool
    constexpr int rounds = 7;
    std::vector<double> jan, ref, graf, janGraf;
    Figures fj, fr, fg;
    for (int r = 0; r < rounds; ++r) {
        fj = inChild<Figures>([&] { return janela(s); });
        fr = inChild<Figures>([&] { return biblioteca(s); });
        fg = inChild<Figures>([&] { return grafico(s); });
        jan.push_back(fj.ms);
        janGraf.push_back(fj.graficoMs);
        ref.push_back(fr.ms);
        graf.push_back(fg.ms);
        fprintf(stderr, "round %d: window %.0f ms, library %.0f ms, chart alone %.0f ms (%lld/%lld rows)\n",
                r + 1, fj.ms, fr.ms, fg.ms, fj.rows, fr.rows);
    }
    dropDatabase(s);
    if (fj.rows != fr.rows || fj.rows != kLicencas) {
        fprintf(stderr, "the sides read different data (%lld/%lld rows)\n", fj.rows, fr.rows);
        return 1;
    }
    const double mj = mediana(jan), mr = mediana(ref);
    printf("## Renewals\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf("`TfrmRenovacoes` (\"Licenças a vencer\") through the MDI manager, %d licences of %d customers "
           "and %d "
           "modules, every one ending within the default 30 days so all are listed; offscreen platform. Each "
           "side in its own process; %d interleaved rounds, medians (`bench/run.sh bench_renovacoes`).\n\n",
           kLicencas, kClientes, kModulos, rounds);
    printf("| | client library (store the same SELECT) | renewals window | ratio | goal "
           "|\n|---|---|---|---|---|\n");
    printf("| opened until the first page of the grid is painted, with the total | %.0f ms | %.0f ms | %.3f "
           "| ≤ 1.2 "
           "|\n",
           mr, mj, mj / mr);
    printf("| the same until the chart of the year ahead, which follows, is painted too | | %.0f ms | %.3f | "
           "|\n",
           mediana(janGraf), mediana(janGraf) / mr);
    printf("| of which the chart's figures, read and summed alone | | %.0f ms | %.3f | |\n", mediana(graf),
           mediana(graf) / mr);
    printf("| peak memory of the process | %ld kB | %ld kB | | |\n", fr.rssKb, fj.rssKb);
    return 0;
}
