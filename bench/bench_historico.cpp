// Measures what the history costs a record window's save: the people list open on every person,
// the record window opened on one ("Editar"), its name changed, then "Salvar" until the window
// has closed. With history the save also writes the changed columns' rows (one more statement in
// the same transaction); without it the people query's hooks are the data module's own, as they
// were before the history. Each side runs in its own process, rounds interleaved; medians.
// Prints the ratio and a Markdown section for docs/benchmarks.md. bench/run.sh bench_historico
// starts a private server; VANTORO_BENCH_ROWS changes the number of people (10,000 by default).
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
    double salvarMs = 0;     // median of one save, from "Salvar" to the window closed
    double fichaMs = 0;      // median of one open, change and save
    long long perguntas = 0; // statements one open, change and save sent
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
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

Figures salva(const Settings& s, int idPessoa, bool comHistorico) {
    int argc = 1;
    char nome[] = "bench_historico";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    TDM1 dm;
    TConfiguracaoConexao c;
    c.host = QString::fromUtf8(s.host);
    c.porta = static_cast<int>(s.port);
    c.banco = QString::fromUtf8(s.database);
    c.usuario = QString::fromUtf8(s.user);
    c.senha = QString::fromUtf8(s.password);
    AplicaConfiguracaoConexao(*dm.ZConnection, c);
    if (!comHistorico) {
        TZQuery* q = dm.zqPessoas;
        q->BeforePost = [&dm](TDataSet& ds) { dm.zqOperadoresBeforePost(ds); };
        q->AfterPost = {};
        q->BeforeDelete = {};
        q->AfterDelete = {};
    }
    IdOperadorLogado = QStringLiteral("1");
    MDI = std::make_unique<TMDI>();
    std::unique_ptr<TfrmPaiBench> pai(TForm::Create<TfrmPaiBench>(nullptr));
    MDI->SetFormPai(pai.get());
    pai->show();
    MDI->CriarLst<TlstPessoas>();
    auto* lista = pai->findChild<TlstPessoas*>();
    QApplication::processEvents();
    dm.zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa);

    Figures f;
    const MysqlPtr monitor = connectRaw(s, false);
    std::vector<double> salvar, ficha;
    for (int i = 0; i < kRepeticoes; ++i) {
        const long long antes = Perguntas(monitor.get());
        QElapsedTimer t;
        t.start();
        lista->BtnEditClick();
        auto* janela = pai->findChild<TfchPessoas*>();
        if (!janela) {
            fprintf(stderr, "the record window did not open\n");
            exit(1);
        }
        QApplication::processEvents();
        dm.zqPessoas->FieldByName(QStringLiteral("razaoSocial"))
            .SetAsString(QStringLiteral("PESSOA MEDIDA %1")
                             .arg(i % 2 ? QStringLiteral("UM") : QStringLiteral("DOIS")));
        QElapsedTimer ts;
        ts.start();
        janela->BtnOkClick(janela->BtnOk);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        salvar.push_back(ms(ts));
        ficha.push_back(ms(t));
        if (pai->findChild<TfchPessoas*>()) {
            fprintf(stderr, "the record window did not close on save\n");
            exit(1);
        }
        f.perguntas = Perguntas(monitor.get()) - antes - 2;
    }
    f.salvarMs = mediana(salvar);
    f.fichaMs = mediana(ficha);
    pai.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MDI.reset();
    return f;
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_historico");
    const int rows = qEnvironmentVariableIsSet("VANTORO_BENCH_ROWS")
                         ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROWS")
                         : 10000;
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

    inChild<Figures>([&] { return salva(s, pessoa, true); }); // warms the server
    const int rounds = qEnvironmentVariableIsSet("VANTORO_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                           : 15;
    std::vector<double> com, sem, fichaCom, fichaSem, razoes;
    long long perguntasCom = 0, perguntasSem = 0;
    for (int r = 0; r < rounds; ++r) {
        // Each side goes first in every other round, so a drift of the machine's load falls on both.
        Figures a, b;
        if (r % 2) {
            b = inChild<Figures>([&] { return salva(s, pessoa, true); });
            a = inChild<Figures>([&] { return salva(s, pessoa, false); });
        } else {
            a = inChild<Figures>([&] { return salva(s, pessoa, false); });
            b = inChild<Figures>([&] { return salva(s, pessoa, true); });
        }
        razoes.push_back(b.salvarMs / a.salvarMs);
        sem.push_back(a.salvarMs);
        com.push_back(b.salvarMs);
        fichaSem.push_back(a.fichaMs);
        fichaCom.push_back(b.fichaMs);
        perguntasSem = a.perguntas;
        perguntasCom = b.perguntas;
        fprintf(stderr, "round %d: save %.2f ms without history, %.2f ms with (%.3f)\n", r + 1, a.salvarMs,
                b.salvarMs, b.salvarMs / a.salvarMs);
    }
    dropDatabase(s);
    const double mSem = mediana(sem), mCom = mediana(com), fSem = mediana(fichaSem), fCom = mediana(fichaCom);
    printf("## History\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf("`TfchPessoas` opened from `TlstPessoas` (%d people) on one person, its name changed, then "
           "\"Salvar\" until the window closed; the history table holds 200,000 rows of other records. Each "
           "side in its own process, %d interleaved rounds of %d saves, medians "
           "(`bench/run.sh bench_historico`).\n\n",
           rows, rounds, kRepeticoes);
    printf("| | without history | with history | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| \"Salvar\" until the window closed | %.2f ms | %.2f ms | %.3f | ≤ 1.10 |\n", mSem, mCom,
           mCom / mSem);
    printf("| the same, median of the rounds' ratios | | | %.3f | ≤ 1.10 |\n", mediana(razoes));
    printf("| \"Editar\", change, \"Salvar\" | %.2f ms | %.2f ms | %.3f | |\n", fSem, fCom, fCom / fSem);
    printf("| statements sent | %lld | %lld | | |\n", perguntasSem, perguntasCom);
    return 0;
}
