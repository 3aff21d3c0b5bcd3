// Measures the people register's windows on 1,000,000 people joined to their cities, protocol
// compression on as the data module sets it. Every side runs in its own process (rounds
// interleaved, medians reported):
//   - a change of the people list's group filter: the list window open on every person, then
//     "[C] Cliente" picked (SQLAddWhere closes the query and reads it again through the SQL
//     template) until the grid's first page is painted; against the client library alone
//     dropping the stored result of every person and storing the same filtered SELECT, with and
//     without reading each value's bytes;
//   - the record window opened on a person ("Editar") and saved unchanged ("Salvar"), with the
//     list open on every person; against the round trips that work needs, sent by the client
//     library alone (the states of the vehicle box, the row read again and locked, the UPDATE of
//     the 23 columns, the COMMIT).
// Prints the ratios and a Markdown section for docs/benchmarks.md. bench/run.sh bench_registers
// starts a private server; VANTORO_BENCH_ROWS changes the number of people.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "platform/ui/UMDI.h"
#include "registers/UfchPessoas.h"
#include "registers/UlstPessoas.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

using namespace bench;

namespace {

// The person the record window is opened on, in the middle of the list.
constexpr int kRepeticoes = 15;

struct Figures {
    double filtroMs = 0;     // filter change until the first page is painted / reference
    double fichaMs = 0;      // median of one open-and-save / of its round trips
    long long rows = 0;      // rows after the filter
    long long check = 0;     // what was read, so that no side skips work
    long long perguntas = 0; // statements one open-and-save sent
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

QStringList SqlFiltrado() {
    QStringList sql = kPessoasSQL;
    sql[5] = QStringLiteral("WHERE (1=1) AND grupo= 'C'");
    return sql;
}

ResultPtr Guarda(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0) {
        fprintf(stderr, "%s\n", mysql_error(m));
        exit(1);
    }
    return StoreResult(m);
}

long long Le(MYSQL_RES* r) {
    long long soma = 0;
    const unsigned n = mysql_num_fields(r);
    while (MYSQL_ROW row = mysql_fetch_row(r)) {
        const unsigned long* len = mysql_fetch_lengths(r);
        for (unsigned i = 0; i < n; ++i)
            if (row[i])
                soma += static_cast<long long>(len[i]) + static_cast<unsigned char>(row[i][0]);
    }
    return soma;
}

long long Perguntas(MYSQL* monitor) {
    const ResultPtr r = Guarda(monitor, QStringLiteral("SHOW GLOBAL STATUS LIKE 'Questions'"));
    MYSQL_ROW row = mysql_fetch_row(r.get());
    return row ? QByteArray(row[1]).toLongLong() : 0;
}

// The client library alone. The stored result of every person is dropped inside the measure,
// as the window's query drops its rows when the filter changes.
Figures filtroBiblioteca(const Settings& s, bool lerBytes) {
    Figures f;
    const MysqlPtr m = connectRaw(s, true);
    ResultPtr todos = Guarda(m.get(), kPessoasSQL.join(QLatin1Char('\n')));
    QElapsedTimer t;
    t.start();
    todos.reset();
    const ResultPtr r = Guarda(m.get(), SqlFiltrado().join(QLatin1Char('\n')));
    if (lerBytes)
        f.check = Le(r.get());
    f.filtroMs = ms(t);
    f.rows = static_cast<long long>(mysql_num_rows(r.get()));
    return f;
}

// The round trips of one open-and-save, sent by the client library alone.
Figures fichaBiblioteca(const Settings& s, int idPessoa) {
    Figures f;
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    run(m, QStringLiteral("SET autocommit = 0"));
    QStringList sets, colunas;
    {
        const ResultPtr p =
            Guarda(m, QStringLiteral("SELECT * FROM pessoas WHERE idPessoa = %1").arg(idPessoa));
        MYSQL_ROW linha = mysql_fetch_row(p.get());
        const unsigned n = mysql_num_fields(p.get());
        MYSQL_FIELD* campos = mysql_fetch_fields(p.get());
        for (unsigned i = 0; i < n; ++i) {
            colunas << QStringLiteral("`%1`").arg(QString::fromUtf8(campos[i].name));
            QString valor = QStringLiteral("NULL");
            if (linha[i]) {
                QByteArray e(static_cast<qsizetype>(strlen(linha[i]) * 2 + 1), '\0');
                e.resize(static_cast<qsizetype>(
                    mysql_real_escape_string(m, e.data(), linha[i], strlen(linha[i]))));
                valor = QLatin1Char('\'') + QString::fromUtf8(e) + QLatin1Char('\'');
            }
            sets << QStringLiteral("  %1 = %2").arg(QString::fromUtf8(campos[i].name), valor);
        }
    }
    const QString update = QStringLiteral("UPDATE pessoas SET\n") + sets.join(QStringLiteral(",\n")) +
                           QStringLiteral("\nWHERE\n  pessoas.idPessoa = '%1'").arg(idPessoa);
    // The dataset reads the row again, locked, before it writes it: a change made meanwhile by
    // someone else is not overwritten unseen.
    const QString relido =
        QStringLiteral("SELECT %1 FROM `%2`.`pessoas` WHERE `idPessoa` <=> '%3' FOR UPDATE")
            .arg(colunas.join(QLatin1Char(',')), QString::fromUtf8(s.database))
            .arg(idPessoa);
    std::vector<double> vezes;
    for (int i = 0; i < kRepeticoes; ++i) {
        QElapsedTimer t;
        t.start();
        // Each result is freed at the end of its statement, inside the measure.
        f.check += Le(Guarda(m, QStringLiteral("SELECT DISTINCT uf FROM cidades ORDER BY uf")).get());
        f.check += Le(Guarda(m, relido).get());
        run(m, update);
        if (mysql_commit(m) != 0)
            exit(1);
        vezes.push_back(ms(t));
    }
    f.fichaMs = mediana(vezes);
    f.perguntas = 4;
    return f;
}

void pinta(QWidget* grade) {
    grade->repaint();
}

// The people list on every person, in a window of the program's own kind.
template <class Medida> Figures janela(const Settings& s, Medida medida) {
    int argc = 1;
    char nome[] = "bench_registers";
    char* argv[] = {nome, nullptr};
    QApplication app(argc, argv);
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    IdOperadorLogado = QStringLiteral("1");
    MDI = std::make_unique<TMDI>();
    std::unique_ptr<TfrmPaiBench> pai(TForm::Create<TfrmPaiBench>(nullptr));
    MDI->SetFormPai(pai.get());
    pai->show();
    MDI->CriarLst<TlstPessoas>();
    auto* lista = pai->findChild<TlstPessoas*>();
    pinta(lista->DBGridEx->viewport());
    QApplication::processEvents();
    Figures f = medida(dm, *pai, *lista);
    pai.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MDI.reset();
    return f;
}

Figures filtroJanela(const Settings& s) {
    return janela(s, [](TDM1& dm, TForm&, TlstPessoas& lista) {
        Figures f;
        QElapsedTimer t;
        t.start();
        lista.cbGrupo->setCurrentIndex(1);
        lista.cbGrupoChange();
        pinta(lista.DBGridEx->viewport());
        f.filtroMs = ms(t);
        f.rows = dm.zqPessoas->RecordCount();
        return f;
    });
}

Figures fichaJanela(const Settings& s, int idPessoa) {
    return janela(s, [&s, idPessoa](TDM1& dm, TForm& pai, TlstPessoas& lista) {
        Figures f;
        const MysqlPtr monitor = connectRaw(s, false);
        dm.zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa);
        std::vector<double> vezes;
        for (int i = 0; i < kRepeticoes; ++i) {
            const long long antes = Perguntas(monitor.get());
            QElapsedTimer t;
            t.start();
            lista.BtnEditClick();
            auto* ficha = pai.findChild<TfchPessoas*>();
            if (!ficha) {
                fprintf(stderr, "the record window did not open\n");
                exit(1);
            }
            QApplication::processEvents();
            ficha->BtnOkClick(ficha->actSalvar);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            vezes.push_back(ms(t));
            if (pai.findChild<TfchPessoas*>()) {
                fprintf(stderr, "the record window did not close on save\n");
                exit(1);
            }
            // The monitor's own SHOW counts once.
            f.perguntas = Perguntas(monitor.get()) - antes - 1;
        }
        f.fichaMs = mediana(vezes);
        return f;
    });
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Settings s = settings("bench_registers");
    const int rows = linhasDoBench(1000000);
    QElapsedTimer g;
    g.start();
    generate(s, rows);
    CompletaCatalogo(s); // a save writes its history
    fprintf(stderr, "generated %d people in %.1f s\n", rows, static_cast<double>(g.elapsed()) / 1000);
    const int pessoa = rows / 2;
    {
        // The generated documents carry no check digits; the person saved needs right ones, or
        // the save stops at "CPF/CNPJ inválido".
        run(connectRaw(s, true).get(),
            QStringLiteral("UPDATE pessoas SET cpfCnpj = IF(tipo = 'F', '52998224725', '11222333000181') "
                           "WHERE idPessoa = %1")
                .arg(pessoa));
    }

    inChild<Figures>([&] { return filtroBiblioteca(s, true); }); // warms the server's buffer pool
    constexpr int rounds = 5;
    std::vector<Figures> filtro, semLer, lendo, ficha, viagens;
    for (int r = 0; r < rounds; ++r) {
        filtro.push_back(inChild<Figures>([&] { return filtroJanela(s); }));
        semLer.push_back(inChild<Figures>([&] { return filtroBiblioteca(s, false); }));
        lendo.push_back(inChild<Figures>([&] { return filtroBiblioteca(s, true); }));
        ficha.push_back(inChild<Figures>([&] { return fichaJanela(s, pessoa); }));
        viagens.push_back(inChild<Figures>([&] { return fichaBiblioteca(s, pessoa); }));
        fprintf(
            stderr,
            "round %d: filter %.0f ms (library %.0f / %.0f ms); record window %.1f ms (round trips %.1f ms, "
            "%lld statements)\n",
            r + 1, filtro.back().filtroMs, semLer.back().filtroMs, lendo.back().filtroMs,
            ficha.back().fichaMs, viagens.back().fichaMs, ficha.back().perguntas);
    }
    dropDatabase(s);
    if (filtro[0].rows != semLer[0].rows) {
        fprintf(stderr, "the sides read different data (%lld/%lld rows)\n", filtro[0].rows, semLer[0].rows);
        return 1;
    }
    const double janelaFiltro = medianaDe(filtro, &Figures::filtroMs),
                 refSemLer = medianaDe(semLer, &Figures::filtroMs),
                 refLendo = medianaDe(lendo, &Figures::filtroMs);
    const double janelaFicha = medianaDe(ficha, &Figures::fichaMs),
                 refFicha = medianaDe(viagens, &Figures::fichaMs);
    printf("## People list\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "`TlstPessoas` through the MDI manager on the data module's `zqPessoas`, %d people joined to 5,570 "
        "cities, protocol compression on, offscreen platform. Each side in its own process; %d interleaved "
        "rounds, medians (`bench/run.sh bench_registers`).\n\n",
        rows, rounds);
    printf("| | reference | people windows | ratio or difference | goal |\n|---|---|---|---|---|\n");
    printf(
        "| group filter changed to \"[C] Cliente\" (%lld rows) until the first page is painted, against the "
        "client library dropping the stored list and storing the same SELECT | %.0f ms | %.0f ms | %.3f | "
        "≤ 1.15 |\n",
        filtro[0].rows, refSemLer, janelaFiltro, janelaFiltro / refSemLer);
    printf("| the same, the reference also reading each value's bytes | %.0f ms | %.0f ms | %.3f | |\n",
           refLendo, janelaFiltro, janelaFiltro / refLendo);
    printf(
        "| record window opened on a person (\"Editar\") and saved unchanged (\"Salvar\"), against its %lld "
        "round trips sent by the client library alone (median of %d) | %.1f ms | %.1f ms | +%.1f ms | "
        "≤ +50 ms |\n",
        ficha[0].perguntas, kRepeticoes, refFicha, janelaFicha, janelaFicha - refFicha);
    return 0;
}
