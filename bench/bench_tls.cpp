// Measures what encryption costs the program: every figure with TLS (the verified mode, the
// server's certificate checked against its CA) against the same without it (the clear-text mode),
// on one server that offers TLS and allows clear text, protocol compression on as the data module
// sets it. Each side runs in a process of its own, rounds interleaved (each round in the other
// order), medians reported:
//   - a save through the data module as the record window saves: the person the people query
//     stands on changed, posted with its history and committed on the shared session
//     (SalvaEConfirma), 10,000 people; and the same with two data modules in one process, one
//     clear and one encrypted, their saves alternated one by one so that the machine's load falls
//     on both alike;
//   - the people list (TlstPessoas through the MDI manager, read progressively) until its grid has
//     painted its first page, at 10,000 people and at 1,000,000 (VANTORO_BENCH_ROWS changes the
//     larger): the first open, which connects the list's reading session (its TLS handshake), and
//     the median of the later ones, on a kept session;
//   - the whole list stored: the data module's people query opened on every person of the larger
//     database.
// With VANTORO_BENCH_GALERA_TLS and VANTORO_BENCH_GALERA_PLAIN naming node 1's connection.env of an
// encrypted and of a plain Galera cluster (bench/run.sh bench_tls starts both, two nodes and the
// arbitrator), also the time of one new person's save on node 1 of each (report, no goal).
// Prints the ratios and a Markdown section for docs/benchmarks.md. bench/run.sh bench_tls starts
// the servers; VANTORO_BENCH_ROUNDS changes the number of rounds (5).
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/UEsperaLeitura.h"
#include "platform/ui/UMDI.h"
#include "registers/UlstPessoas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <vector>

using namespace bench;

namespace {

constexpr int kSalvamentos = 40, kAberturas = 9, kSalvamentosNoCluster = 60;

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

struct Figures {
    double salvarMs = 0;                   // median of one save: post, history, commit
    double voltaMs = 0;                    // median of one short statement's round trip on the shared session
    double paresSemMs = 0, paresComMs = 0; // saves alternated one by one in one process: medians
    double paresRazao = 0;                 // ... and the median of neighbouring saves' ratios
    double frioMs = 0;                     // the list window's first open, which connects its reading session
    double paginaMs = 0;                   // median of the later opens until the first page is painted
    double inteiraMs = 0;                  // every person stored
    long long linhas = 0;                  // rows the query held, so that both sides are seen to read alike
    char versao[16] = {};                  // the session's TLS version, empty in clear text
};

// The server's settings as the program takes them, encrypted (verified against `ca`) or not.
struct Servidor {
    Settings s;
    QString ca;
};

void Aplica(TZConnection& c, const Servidor& servidor, bool tls) {
    Conecta(c, servidor.s);
    c.SetProperty(QStringLiteral("tls"), tls ? QStringLiteral("verificado") : QStringLiteral("desligado"));
    c.SetProperty(QStringLiteral("tls_ca"), tls ? servidor.ca : QString());
}

void Versao(Figures& f, const TZConnection& c) {
    qstrncpy(f.versao, c.TlsVersion().toLatin1().constData(), sizeof f.versao);
}

// The application object of a measuring process.
struct Aplicacao {
    int argc = 1;
    char nome[10] = "bench_tls";
    char* argv[1] = {nome};
    QApplication app{argc, argv};
};

// One program: the application object, the data module on the server, the MDI parent.
struct Programa {
    Aplicacao aplicacao;
    TDM1 dm;
    std::unique_ptr<TfrmPaiBench> pai;

    Programa(const Servidor& servidor, bool tls) {
        Aplica(*dm.ZConnection, servidor, tls);
        IdOperadorLogado = QStringLiteral("1");
        InstalaEsperaDeLeitura();
        MDI = std::make_unique<TMDI>();
        pai.reset(TForm::Create<TfrmPaiBench>(nullptr));
        MDI->SetFormPai(pai.get());
        pai->show();
        QApplication::processEvents();
        dm.ZConnection->Connect();
    }
    ~Programa() {
        pai.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MDI.reset();
    }
};

// `vezes` saves of the people query as the record window saves, each after `preenche` has put the
// record in edit or insert: the median time of one.
template <class Preenche> Figures salvaVezes(Programa& p, int vezes, Preenche preenche) {
    TZQuery& q = *p.dm.zqPessoas;
    std::vector<double> tempos;
    for (int i = 0; i < vezes; ++i) {
        preenche(q, i);
        QElapsedTimer t;
        t.start();
        if (!SalvaEConfirma(q))
            throw std::runtime_error("the save stopped at a required field");
        tempos.push_back(ms(t));
    }
    Figures f;
    f.salvarMs = mediana(tempos);
    Versao(f, *p.dm.ZConnection);
    return f;
}

// The person the query stands on, saved again and again with another name.
Figures salva(const Servidor& servidor, bool tls, int idPessoa) {
    Programa p(servidor, tls);
    p.dm.zqPessoas->Open();
    if (!p.dm.zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa))
        throw std::runtime_error("the person to save is not in the list");
    Figures f = salvaVezes(p, kSalvamentos, [](TZQuery& q, int i) {
        q.Edit();
        q.FieldByName(QStringLiteral("razaoSocial"))
            .SetAsString(QStringLiteral("PESSOA MEDIDA %1")
                             .arg(i % 2 ? QStringLiteral("UM") : QStringLiteral("DOIS")));
    });
    // What one round trip costs, apart from the save's own work.
    std::vector<double> voltas;
    for (int i = 0; i < kSalvamentos; ++i) {
        QElapsedTimer t;
        t.start();
        p.dm.ZConnection->ExecuteDirect(QStringLiteral("DO 0"));
        voltas.push_back(ms(t));
    }
    f.voltaMs = mediana(voltas);
    return f;
}

// Two data modules in one process, one in clear text and one encrypted, each on a person of its
// own: their saves alternate one by one, in pairs of both orders, so that a change of the
// machine's load meets both alike.
Figures salvaAosPares(const Servidor& servidor, int idPessoa) {
    Aplicacao aplicacao;
    IdOperadorLogado = QStringLiteral("1");
    TDM1 claro, cifrado;
    TZQuery* q[2] = {claro.zqPessoas, cifrado.zqPessoas};
    for (const bool tls : {false, true}) {
        TDM1& dm = tls ? cifrado : claro;
        Aplica(*dm.ZConnection, servidor, tls);
        dm.zqPessoas->Open();
        if (!dm.zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa + (tls ? 1 : 0)))
            throw std::runtime_error("the person to save is not in the list");
    }
    std::vector<double> vezes[2], razoes;
    for (int i = 0; i < 2 * kSalvamentos; ++i) {
        const int lado = (i % 2) != ((i / 2) % 2) ? 1 : 0;
        q[lado]->Edit();
        q[lado]
            ->FieldByName(QStringLiteral("razaoSocial"))
            .SetAsString(QStringLiteral("PESSOA MEDIDA %1")
                             .arg(i / 2 % 2 ? QStringLiteral("UM") : QStringLiteral("DOIS")));
        QElapsedTimer t;
        t.start();
        if (!SalvaEConfirma(*q[lado]))
            throw std::runtime_error("the save stopped at a required field");
        vezes[lado].push_back(ms(t));
        if (i % 2)
            razoes.push_back(vezes[1].back() / vezes[0].back());
    }
    if (!claro.ZConnection->TlsVersion().isEmpty() ||
        !cifrado.ZConnection->TlsVersion().startsWith(QLatin1String("TLSv1.")))
        throw std::runtime_error("the two sessions are not one clear and one encrypted");
    Figures f;
    f.paresSemMs = mediana(vezes[0]);
    f.paresComMs = mediana(vezes[1]);
    f.paresRazao = mediana(razoes);
    Versao(f, *cifrado.ZConnection);
    return f;
}

// The people list window until its first page is painted, closed, and opened again.
Figures lista(const Servidor& servidor, bool tls) {
    Programa p(servidor, tls);
    const auto abre = [&p] {
        QElapsedTimer t;
        t.start();
        MDI->CriarLst<TlstPessoas>();
        auto* lista = p.pai->findChild<TlstPessoas*>();
        lista->DBGridEx->viewport()->repaint();
        const double tempo = ms(t);
        lista->Close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return tempo;
    };
    Figures f;
    f.frioMs = abre();
    std::vector<double> vezes;
    for (int i = 0; i < kAberturas; ++i)
        vezes.push_back(abre());
    f.paginaMs = mediana(vezes);
    Versao(f, *p.dm.ZConnection);
    return f;
}

// The data module's people query opened on every person, stored whole.
Figures inteira(const Servidor& servidor, bool tls) {
    Programa p(servidor, tls);
    QElapsedTimer t;
    t.start();
    p.dm.zqPessoas->Open();
    Figures f;
    f.inteiraMs = ms(t);
    f.linhas = p.dm.zqPessoas->RecordCount();
    Versao(f, *p.dm.ZConnection);
    return f;
}

// A node's connection.env (KEY=value, the value quoted by the shell's %q).
Servidor NoDoCluster(const char* variavel, const char* prefixo) {
    QFile f(QString::fromLocal8Bit(qgetenv(variavel)));
    if (!f.open(QIODevice::ReadOnly)) {
        fprintf(stderr, "%s: cannot read %s\n", variavel, qPrintable(f.fileName()));
        exit(2);
    }
    Servidor n;
    n.s.database = QByteArray(prefixo) + "_" + QByteArray::number(getpid());
    for (const QByteArray& linha : f.readAll().split('\n')) {
        const qsizetype igual = linha.indexOf('=');
        QByteArray valor = linha.mid(igual + 1);
        valor.replace("\\", "");
        const QByteArray chave = linha.left(igual);
        if (chave == "VANTORO_DB_HOST")
            n.s.host = valor;
        else if (chave == "VANTORO_DB_PORT")
            n.s.port = valor.toUInt();
        else if (chave == "VANTORO_DB_USER")
            n.s.user = valor;
        else if (chave == "VANTORO_DB_PASSWORD")
            n.s.password = valor;
        else if (chave == "VANTORO_DB_TLS_CA")
            n.ca = QString::fromLocal8Bit(valor);
    }
    return n;
}

// The program's own start-up makes the node's database (its tables and cities); the people the
// saves add then reach the other members.
Figures criaNoCluster(const Servidor& no, bool tls) {
    Aplicacao aplicacao;
    TDM1 dm;
    Aplica(*dm.ZConnection, no, tls);
    VerificaEstrutura(*dm.ZConnection);
    return {};
}

// New people saved on node 1, each reaching the other members before its commit returns.
Figures salvaNoCluster(const Servidor& no, bool tls, int rodada) {
    Programa p(no, tls);
    p.dm.zqPessoas->Open();
    return salvaVezes(p, kSalvamentosNoCluster, [rodada](TZQuery& q, int i) {
        q.Append();
        q.FieldByName(QStringLiteral("grupo")).SetAsString(QStringLiteral("C"));
        q.FieldByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("J"));
        q.FieldByName(QStringLiteral("razaoSocial"))
            .SetAsString(QStringLiteral("ESCRITORIO %1 %2").arg(rodada).arg(i));
    });
}

void PreparaBanco(const Settings& s, int pessoas, int idPessoa) {
    generate(s, pessoas);
    CompletaCatalogo(s);
    // The generated documents carry no check digits; the person saved needs right ones.
    run(connectRaw(s, true).get(),
        QStringLiteral("UPDATE pessoas SET cpfCnpj = IF(tipo = 'F', '52998224725', '11222333000181') "
                       "WHERE idPessoa IN (%1, %2)")
            .arg(idPessoa)
            .arg(idPessoa + 1));
}

// Both sides of one measure, `rounds` times, in alternating order; the median of each side.
struct Par {
    std::vector<Figures> claro, cifrado;
    template <class M> double semTls(M Figures::*campo) const { return medianaDe(claro, campo); }
    template <class M> double comTls(M Figures::*campo) const { return medianaDe(cifrado, campo); }
    template <class M> double razao(M Figures::*campo) const { return comTls(campo) / semTls(campo); }
};

template <class Fn> void Rodada(Par& par, int r, Fn fn) {
    for (const bool tls : r % 2 ? std::vector<bool>{true, false} : std::vector<bool>{false, true})
        (tls ? par.cifrado : par.claro).push_back(inChild<Figures>([&] { return fn(tls); }));
}

void Confere(const Par& par, const char* medida) {
    for (const Figures& f : par.claro)
        if (f.versao[0]) {
            fprintf(stderr, "%s: the clear-text side was encrypted (%s)\n", medida, f.versao);
            exit(1);
        }
    for (const Figures& f : par.cifrado)
        if (!QByteArray(f.versao).startsWith("TLSv1.")) {
            fprintf(stderr, "%s: the TLS side was not encrypted\n", medida);
            exit(1);
        }
}

} // namespace

int main() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Servidor pequeno{settings("bench_tls_p"), QString::fromLocal8Bit(qgetenv("VANTORO_DB_TLS_CA"))};
    Servidor grande{settings("bench_tls_g"), pequeno.ca};
    if (pequeno.ca.isEmpty()) {
        fprintf(stderr,
                "the server offers no TLS (VANTORO_DB_TLS_CA is empty); run bench/run.sh bench_tls\n");
        return 2;
    }
    const int pequenas = 10000, grandes = linhasDoBench(1000000), pessoa = pequenas / 2;
    QElapsedTimer g;
    g.start();
    PreparaBanco(pequeno.s, pequenas, pessoa);
    PreparaBanco(grande.s, grandes, pessoa);
    fprintf(stderr, "generated %d and %d people in %.1f s\n", pequenas, grandes,
            static_cast<double>(g.elapsed()) / 1000);
    const bool cluster = qEnvironmentVariableIsSet("VANTORO_BENCH_GALERA_TLS");
    Servidor noCifrado, noClaro;
    if (cluster) {
        noCifrado = NoDoCluster("VANTORO_BENCH_GALERA_TLS", "bench_tls_c");
        noClaro = NoDoCluster("VANTORO_BENCH_GALERA_PLAIN", "bench_tls_c");
        inChild<Figures>([&] { return criaNoCluster(noCifrado, true); });
        inChild<Figures>([&] { return criaNoCluster(noClaro, false); });
    }

    inChild<Figures>([&] { return inteira(grande, false); }); // warms the server's buffer pool
    const int rounds = qEnvironmentVariableIsSet("VANTORO_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                           : 5;
    Par salvar, paginaP, paginaG, todas, noCluster;
    std::vector<Figures> pares;
    for (int r = 0; r < rounds; ++r) {
        Rodada(salvar, r, [&](bool tls) { return salva(pequeno, tls, pessoa); });
        pares.push_back(inChild<Figures>([&] { return salvaAosPares(pequeno, pessoa); }));
        Rodada(paginaP, r, [&](bool tls) { return lista(pequeno, tls); });
        Rodada(paginaG, r, [&](bool tls) { return lista(grande, tls); });
        Rodada(todas, r, [&](bool tls) { return inteira(grande, tls); });
        if (cluster) {
            noCluster.cifrado.push_back(inChild<Figures>([&] { return salvaNoCluster(noCifrado, true, r); }));
            noCluster.claro.push_back(inChild<Figures>([&] { return salvaNoCluster(noClaro, false, r); }));
        }
        fprintf(
            stderr,
            "round %d: save %.2f / %.2f ms; first page %.1f / %.1f ms (10,000), %.1f / %.1f ms (%d); whole "
            "list %.0f / %.0f ms (without / with TLS)\n",
            r + 1, salvar.claro.back().salvarMs, salvar.cifrado.back().salvarMs,
            paginaP.claro.back().paginaMs, paginaP.cifrado.back().paginaMs, paginaG.claro.back().paginaMs,
            paginaG.cifrado.back().paginaMs, grandes, todas.claro.back().inteiraMs,
            todas.cifrado.back().inteiraMs);
    }
    dropDatabase(pequeno.s);
    dropDatabase(grande.s);
    const std::pair<const Par*, const char*> medidas[] = {
        {&salvar, "save"}, {&paginaP, "first page"}, {&paginaG, "first page"}, {&todas, "whole list"}};
    for (const auto& [par, nome] : medidas)
        Confere(*par, nome);
    if (cluster)
        Confere(noCluster, "cluster");
    if (todas.claro[0].linhas != todas.cifrado[0].linhas || todas.claro[0].linhas != grandes) {
        fprintf(stderr, "the sides read different data (%lld/%lld rows)\n", todas.claro[0].linhas,
                todas.cifrado[0].linhas);
        return 1;
    }

    printf("## Encryption\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "One private server offering TLS (its own CA, TLS version %s), the program's session in the verified "
        "mode against the same in clear text, protocol compression on as the data module sets it. Each side "
        "in its own process, %d interleaved rounds, medians (`bench/run.sh bench_tls`).\n\n",
        salvar.cifrado[0].versao, rounds);
    printf("| | without TLS | with TLS | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| a person saved through the data module (post, history, commit; median of %d a process), %d "
           "people | "
           "%.2f ms | %.2f ms | %.3f | ≤ 1.10 |\n",
           kSalvamentos, pequenas, salvar.semTls(&Figures::salvarMs), salvar.comTls(&Figures::salvarMs),
           salvar.razao(&Figures::salvarMs));
    const std::pair<const Par*, int> paginas[] = {{&paginaP, pequenas}, {&paginaG, grandes}};
    printf("| the same, the two kinds of save alternated one by one in one process (%d of each a process; "
           "median of the neighbouring saves' ratios) | %.2f ms | %.2f ms | %.3f | ≤ 1.10 |\n",
           kSalvamentos, medianaDe(pares, &Figures::paresSemMs), medianaDe(pares, &Figures::paresComMs),
           medianaDe(pares, &Figures::paresRazao));
    printf("| one statement's round trip on the shared session (`DO 0`) | %.3f ms | %.3f ms | %.3f | |\n",
           salvar.semTls(&Figures::voltaMs), salvar.comTls(&Figures::voltaMs),
           salvar.razao(&Figures::voltaMs));
    for (const auto& [par, n] : paginas) {
        printf("| `TlstPessoas` until its first page is painted, %d people (median of %d opens on a kept "
               "reading "
               "session) | %.1f ms | %.1f ms | %.3f | flat with size |\n",
               n, kAberturas, par->semTls(&Figures::paginaMs), par->comTls(&Figures::paginaMs),
               par->razao(&Figures::paginaMs));
        printf("| the same, the window's first open (it connects its reading session), %d people | %.1f ms | "
               "%.1f "
               "ms | %.3f | |\n",
               n, par->semTls(&Figures::frioMs), par->comTls(&Figures::frioMs), par->razao(&Figures::frioMs));
    }
    printf("| the whole list stored: `zqPessoas` opened on %d people | %.0f ms | %.0f ms | %.3f | ≤ 1.10 |\n",
           grandes, todas.semTls(&Figures::inteiraMs), todas.comTls(&Figures::inteiraMs),
           todas.razao(&Figures::inteiraMs));
    if (cluster)
        printf("| a new person saved on node 1 of a cluster of two nodes and the arbitrator (median of %d a "
               "process), plain cluster against encrypted | %.2f ms | %.2f ms | %.3f | (report) |\n",
               kSalvamentosNoCluster, noCluster.semTls(&Figures::salvarMs),
               noCluster.comTls(&Figures::salvarMs), noCluster.razao(&Figures::salvarMs));
    printf("\nFirst page with TLS, %d people ÷ %d people: %.3f (without TLS: %.3f).\n", grandes, pequenas,
           paginaG.comTls(&Figures::paginaMs) / paginaP.comTls(&Figures::paginaMs),
           paginaG.semTls(&Figures::paginaMs) / paginaP.semTls(&Figures::paginaMs));
    return 0;
}
