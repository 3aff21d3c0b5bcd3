// Measures what the history costs a record window's save: the people list open on every person,
// the record window opened on one ("Editar"), its name changed, then "Salvar" until the window
// has closed. With history the save also writes the changed columns' rows (one more statement in
// the same transaction); without it the people query's hooks are the data module's own, as they
// were before the history. The two kinds of save alternate one by one in the same process, so a
// change of the machine's load meets both alike; several processes, medians. Prints the ratio and
// a Markdown section for docs/benchmarks.md. bench/run.sh bench_historico starts a private server;
// VANTORO_BENCH_ROWS changes the number of people (10,000 by default), VANTORO_BENCH_ROUNDS the
// number of processes (9).
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/USenha.h"
#include "platform/ui/UMDI.h"
#include "registers/UfchPessoas.h"
#include "registers/UlstPessoas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <algorithm>
#include <vector>

using namespace bench;

namespace {

constexpr int kRepeticoes = 40;

struct Figures {
    double salvarSem = 0, salvarCom = 0;          // medians of one save, from "Salvar" to the window closed
    double razao = 0;                             // median of the ratios of neighbouring saves
    double rapidaSem = 0, rapidaCom = 0;          // the fastest tenth of each kind: the least disturbed
    double idaEVolta = 0;                         // median of one statement's round trip, same session
    double idaEVoltaLonga = 0;                    // the same for a statement of 600 bytes
    long long perguntasSem = 0, perguntasCom = 0; // statements one open, change and save sent
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double Decil(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 10];
}

long long Perguntas(MYSQL* monitor) {
    run(monitor, QStringLiteral("SELECT 1")); // keeps the two counts apart from the client's own
    const QByteArray q = "SHOW GLOBAL STATUS LIKE 'Questions'";
    if (mysql_real_query(monitor, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        exit(1);
    const ResultPtr r = StoreResult(monitor);
    MYSQL_ROW row = mysql_fetch_row(r.get());
    return row ? QByteArray(row[1]).toLongLong() : 0;
}

Figures salva(const Settings& s, int idPessoa) {
    int argc = 1;
    char nome[] = "bench_historico";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    TZQuery* q = dm.zqPessoas;
    const TDataSetNotifyEvent historico[] = {q->BeforePost, q->AfterPost};
    const auto usa = [&](bool comHistorico) {
        if (comHistorico) {
            q->BeforePost = historico[0];
            q->AfterPost = historico[1];
        } else {
            q->BeforePost = [&dm](TDataSet& ds) { dm.zqOperadoresBeforePost(ds); };
            q->AfterPost = {};
        }
    };
    IdOperadorLogado = QStringLiteral("1");
    MDI = std::make_unique<TMDI>();
    std::unique_ptr<TfrmPaiBench> pai(TForm::Create<TfrmPaiBench>(nullptr));
    MDI->SetFormPai(pai.get());
    pai->show();
    MDI->CriarLst<TlstPessoas>();
    auto* lista = pai->findChild<TlstPessoas*>();
    QApplication::processEvents();
    q->Locate(QStringLiteral("idPessoa"), idPessoa);

    Figures f;
    const MysqlPtr monitor = connectRaw(s, false);
    std::vector<double> sem, com, razoes;
    for (int i = 0; i < 2 * kRepeticoes; ++i) {
        // Pairs in both orders: without then with, with then without.
        const bool comHistorico = (i % 2) != ((i / 2) % 2);
        usa(comHistorico);
        const long long antes = Perguntas(monitor.get());
        lista->BtnEditClick();
        auto* janela = pai->findChild<TfchPessoas*>();
        if (!janela) {
            fprintf(stderr, "the record window did not open\n");
            exit(1);
        }
        QApplication::processEvents();
        q->FieldByName(QStringLiteral("razaoSocial"))
            .SetAsString(QStringLiteral("PESSOA MEDIDA %1")
                             .arg(i % 2 ? QStringLiteral("UM") : QStringLiteral("DOIS")));
        QElapsedTimer t;
        t.start();
        janela->BtnOkClick(janela->actSalvar);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        (comHistorico ? com : sem).push_back(ms(t));
        if (pai->findChild<TfchPessoas*>()) {
            fprintf(stderr, "the record window did not close on save\n");
            exit(1);
        }
        (comHistorico ? f.perguntasCom : f.perguntasSem) = Perguntas(monitor.get()) - antes - 2;
        if (i % 2)
            razoes.push_back(com.back() / sem.back());
    }
    f.salvarSem = mediana(sem);
    f.salvarCom = mediana(com);
    f.rapidaSem = Decil(sem);
    f.rapidaCom = Decil(com);
    std::vector<double> voltas;
    for (int i = 0; i < kRepeticoes; ++i) {
        QElapsedTimer t;
        t.start();
        dm.ZConnection->ExecuteDirect(QStringLiteral("DO 0"));
        voltas.push_back(ms(t));
    }
    f.idaEVolta = mediana(voltas);
    // As long as the history's statement: past the client library's threshold it is compressed.
    const QString longa = QStringLiteral("DO 0 /*") + QString(600, QLatin1Char('x')) + QStringLiteral("*/");
    voltas.clear();
    for (int i = 0; i < kRepeticoes; ++i) {
        QElapsedTimer t;
        t.start();
        dm.ZConnection->ExecuteDirect(longa);
        voltas.push_back(ms(t));
    }
    f.idaEVoltaLonga = mediana(voltas);
    f.razao = mediana(razoes);
    pai.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MDI.reset();
    return f;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_historico");
    const int rows = linhasDoBench(10000);
    generate(s, rows);
    const int pessoa = rows / 2;
    {
        const MysqlPtr m = connectRaw(s, true);
        // The generated documents carry no check digits; the person saved needs right ones.
        run(m.get(),
            QStringLiteral("UPDATE pessoas SET cpfCnpj = IF(tipo = 'F', '52998224725', '11222333000181') "
                           "WHERE idPessoa = %1")
                .arg(pessoa));
        // The history's table as the catalog makes it (the people benchmark database has only
        // the people and their cities).
        run(m.get(),
            QStringLiteral("CREATE TABLE historico (tabela VARCHAR(30) NOT NULL, chave VARCHAR(100) "
                           "NOT NULL, evento BIGINT UNSIGNED NOT NULL, ordem INT UNSIGNED NOT NULL, "
                           "operacao VARCHAR(1) NOT NULL, idOperador INT UNSIGNED, dataHora DATETIME "
                           "NOT NULL, campo VARCHAR(64) NOT NULL, valorAntigo TEXT, valorNovo TEXT, "
                           "PRIMARY KEY (tabela, chave, evento, ordem)) ENGINE=InnoDB DEFAULT "
                           "CHARSET=utf8"));
        // A history that has been in use for a while: 200,000 rows of other records.
        run(m.get(),
            QStringLiteral("INSERT INTO historico SELECT 'pessoas', idPessoa, 1000000 * idPessoa, 3, 'A', "
                           "1, NOW(), 'razaoSocial', 'ANTES', razaoSocial FROM pessoas LIMIT 200000"));
    }

    inChild<Figures>([&] { return salva(s, pessoa); }); // warms the server
    const int rounds = qEnvironmentVariableIsSet("VANTORO_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                           : 9;
    std::vector<double> com, sem, razoes, rapSem, rapCom, voltas, longas;
    Figures ultimo;
    for (int r = 0; r < rounds; ++r) {
        ultimo = inChild<Figures>([&] { return salva(s, pessoa); });
        sem.push_back(ultimo.salvarSem);
        com.push_back(ultimo.salvarCom);
        razoes.push_back(ultimo.razao);
        rapSem.push_back(ultimo.rapidaSem);
        rapCom.push_back(ultimo.rapidaCom);
        voltas.push_back(ultimo.idaEVolta);
        longas.push_back(ultimo.idaEVoltaLonga);
        fprintf(stderr, "round %d: save %.2f ms without history, %.2f ms with; pairs' ratio %.3f\n", r + 1,
                ultimo.salvarSem, ultimo.salvarCom, ultimo.razao);
    }
    dropDatabase(s);
    const double mSem = mediana(sem), mCom = mediana(com);
    printf("## History\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf("`TfchPessoas` opened from `TlstPessoas` (%d people) on one person, its name changed, then "
           "\"Salvar\" until the window closed; the history table holds 200,000 rows of other records. Saves "
           "with and without history alternate one by one, %d of each per process, %d processes; medians "
           "(`bench/run.sh bench_historico`).\n\n",
           rows, kRepeticoes, rounds);
    printf("| | without history | with history | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| \"Salvar\" until the window closed | %.2f ms | %.2f ms | %.3f | ≤ 1.10 |\n", mSem, mCom,
           mCom / mSem);
    printf("| the same, median of neighbouring saves' ratios | | | %.3f | ≤ 1.10 |\n", mediana(razoes));
    printf(
        "| the fastest tenth of the saves (the least disturbed by the machine's load) | %.2f ms | %.2f ms | "
        "%.3f | ≤ 1.10 |\n",
        mediana(rapSem), mediana(rapCom), mediana(rapCom) / mediana(rapSem));
    printf("| one statement's round trip on the same session (`DO 0`) | %.2f ms | | | |\n", mediana(voltas));
    printf(
        "| the same statement made 600 bytes long, so that the connection compresses it | %.2f ms | | | |\n",
        mediana(longas));
    printf("| statements sent by one open, change and save | %lld | %lld | | |\n", ultimo.perguntasSem,
           ultimo.perguntasCom);
    return 0;
}
