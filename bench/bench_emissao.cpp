// Measures "Emitir arquivo de licença" for 10,000 customers at once (each with two machines and
// three licences in force beside an older one they supersede): `EmiteLicencas` on the data
// module's connection reads and locks the customers, numbers the files on the server, signs and
// writes one file each, records the files' digests and commits. Two references in the same run:
// libsodium signing the very same texts (read back from the program's files) and the files written
// with open/write/close, nothing else (the goal's); and the same plus the client library alone
// running the database's part, statement after statement, as a plain program would. The key's
// unlocking (Argon2id, once per issue whatever the number of customers) is timed apart. Each side
// in its own process, rounds interleaved, the files removed between them (the records stay); medians
// and their ratios printed as a Markdown section for docs/benchmarks.md. bench/run.sh bench_emissao
// starts a private server; VANTORO_BENCH_ROWS changes the number of customers,
// VANTORO_BENCH_ROUNDS the rounds.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UAssinatura.h"
#include "data/UDM1.h"
#include "data/UEmissaoLicenca.h"
#include "data/USenha.h"
#include "data/UVigencia.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>
#include <vector>

using namespace bench;

namespace {

struct Figures {
    double ms = 0;
    double abrir = 0; // the key's unlocking
    long long arquivos = 0;
    long long bytes = 0;
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

const QString Frase = QStringLiteral("frase-senha do benchmark");
const QDate Hoje(2031, 3, 14);

// n customers (legal persons with a CNPJ), two machines each, and of each of three modules a
// licence in force plus, for one of them, the older licence it superseded; an administrator.
void Semeia(const Settings& s, int n) {
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    run(m, QStringLiteral("TRUNCATE TABLE pessoas"));
    run(m, QStringLiteral("INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj) "
                          "SELECT seq, 'C', 'J', CONCAT('CLIENTE ', seq, ' COMERCIO LTDA'), "
                          "CONCAT(LPAD(seq, 8, '0'), '000199') FROM seq_1_to_%1")
               .arg(n));
    run(m, QStringLiteral("INSERT INTO maquinas (idPessoa, serial, descricao) SELECT seq DIV 2 + 1, "
                          "CONCAT('SN-', seq), 'CAIXA' FROM seq_0_to_%1")
               .arg(2 * n - 1));
    run(m,
        QStringLiteral("INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES "
                       "('EST', 'ESTOQUE', 900), ('FIN', 'FINANCEIRO', 1200), ('NFE', 'NOTA FISCAL', 1500)"));
    run(m, QStringLiteral(
               "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) "
               "SELECT p.seq, m.codModulo, '2031-01-01', DATE_ADD('2030-06-01', INTERVAL p.seq MOD 300 "
               "DAY), 12 FROM seq_1_to_%1 p JOIN modulos m "
               "UNION ALL SELECT seq, 'FIN', '2029-01-01', '2029-06-01', 12 FROM seq_1_to_%1")
               .arg(n));
    // The index the catalog's foreign key gives a licence's customer.
    run(m, QStringLiteral("ALTER TABLE licencas ADD CONSTRAINT fk_Licencas_pessoas FOREIGN KEY (idPessoa) "
                          "REFERENCES pessoas (idPessoa) ON DELETE CASCADE ON UPDATE CASCADE"));
    run(m, QStringLiteral("INSERT INTO grupos (idGrupo, descricao, dados) VALUES (1, 'ADMINISTRADOR', "
                          "'-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1')"));
    run(m, QStringLiteral("INSERT INTO operadores (idOperador, idGrupo, log) VALUES (1, 1, 'BENCH')"));
}

// The files of the last round removed. The records stay: the table grows by a round's files, as it
// does in use, and a TRUNCATE just before a round left the server recreating the table's file
// while the round's first statements ran.
void Esvazia(const QString& pasta) {
    QDir d(pasta);
    for (const QString& f : d.entryList(QDir::Files))
        d.remove(f);
}

struct Programa {
    Programa(const Settings& s) : app(argc, argv) {
        Conecta(*dm.ZConnection, s);
        dm.ZConnection->Connect();
        IdOperadorLogado = QStringLiteral("1");
    }
    int argc = 1;
    char nome[14] = "bench_emissao";
    char* argv[2] = {nome, nullptr};
    QCoreApplication app;
    TDM1 dm;
};

// The program: the key opened with the passphrase, then every customer's file issued into the
// folder, named as "Licenças a vencer" names them.
Figures Emite(const Settings& s, int n, const QString& pasta) {
    Programa p(s);
    QList<qint64> ids;
    ids.reserve(n);
    for (int i = 1; i <= n; ++i)
        ids.append(i);
    const QDir destino(pasta);
    Figures f;
    QElapsedTimer t;
    t.start();
    const TAssinante assinante = TAssinante::Abre(*p.dm.ZConnection, TSegredo::DeTexto(Frase));
    f.abrir = ms(t);
    t.restart();
    const TEmissaoLicencas feito = EmiteLicencas(
        *p.dm.ZConnection, assinante, ids, Hoje, IdOperadorLogado, [&destino](const TClienteLicenca& c) {
            return destino.filePath(NomeDoArquivoDeLicenca(c.conteudo, c.idPessoa, true));
        });
    f.ms = ms(t);
    f.arquivos = static_cast<long long>(feito.emitidas.size());
    if (!feito.recusadas.empty())
        fprintf(stderr, "refused: %s\n", qPrintable(feito.recusadas.front().recusa));
    return f;
}

// The texts the program signed, read back from its files (the signature line left out), in the
// order of the customers.
std::vector<std::pair<QByteArray, QByteArray>> Textos(const QString& lidos, const QString& pasta) {
    std::vector<std::pair<QByteArray, QByteArray>> textos; // the file to write, the text to sign
    const QDir origem(lidos);
    for (const QString& nome : origem.entryList(QDir::Files)) {
        QFile f(origem.filePath(nome));
        if (!f.open(QIODevice::ReadOnly))
            exit(1);
        QByteArray texto = f.readAll();
        texto.truncate(texto.lastIndexOf("assinatura: "));
        textos.emplace_back(QDir(pasta).filePath(nome).toLocal8Bit(), texto);
    }
    return textos;
}

// Signs a text, writes its file with open/write/close; the file's size.
qsizetype AssinaEGrava(const QByteArray& nome, const QByteArray& texto, const unsigned char* sk,
                       unsigned char resumo[crypto_hash_sha256_BYTES] = nullptr) {
    unsigned char assinatura[crypto_sign_BYTES];
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(texto.constData()),
                         static_cast<unsigned long long>(texto.size()), sk);
    char base64[sodium_base64_ENCODED_LEN(crypto_sign_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, assinatura, sizeof assinatura, sodium_base64_VARIANT_ORIGINAL);
    const QByteArray arquivo = texto + "assinatura: " + base64 + '\n';
    if (resumo)
        crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char*>(arquivo.constData()),
                           static_cast<unsigned long long>(arquivo.size()));
    const int fd = open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, arquivo.constData(), static_cast<size_t>(arquivo.size())) != arquivo.size() ||
        close(fd) != 0)
        exit(1);
    return arquivo.size();
}

// The reference: the texts the program signed, read back from its files (not timed), signed by
// libsodium and written, each to a file of its own, with open/write/close.
Figures Biblioteca(const QString& lidos, const QString& pasta) {
    if (sodium_init() < 0)
        exit(1);
    const auto textos = Textos(lidos, pasta);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    Figures f;
    QElapsedTimer t;
    t.start();
    for (const auto& [nome, texto] : textos)
        f.bytes += AssinaEGrava(nome, texto, sk);
    f.ms = ms(t);
    f.arquivos = static_cast<long long>(textos.size());
    return f;
}

// The second reference: the same signing and files, and the database's part run by the client
// library alone, one statement after the other on a connection with the program's compression: the
// three reads (customers locked), the numbers in INSERTs of 500 rows, the digests in UPDATEs of 500,
// one COMMIT.
Figures BibliotecaEBanco(const Settings& s, const QString& lidos, const QString& pasta, int n) {
    if (sodium_init() < 0)
        exit(1);
    const auto textos = Textos(lidos, pasta);
    unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(pk, sk);
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    run(m, QStringLiteral("SET autocommit = 0"));
    const auto consulta = [m](const QByteArray& sql) {
        if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
            fprintf(stderr, "%s\n", mysql_error(m));
            exit(1);
        }
        return StoreResult(m);
    };
    QByteArray ids;
    for (int i = 1; i <= n; ++i)
        ids += (i > 1 ? "," : "") + QByteArray::number(i);
    const QByteArray condicao = "idPessoa IN (" + ids + ')';
    const QByteArray fim = FimDaLicenca(QStringLiteral("l")).toUtf8();
    Figures f;
    QElapsedTimer t;
    t.start();
    long long linhas = 0;
    for (const QByteArray& sql :
         {"SELECT idPessoa, cpfCnpj, razaoSocial FROM pessoas WHERE " + condicao +
              " ORDER BY idPessoa FOR UPDATE",
          "SELECT idPessoa, serial FROM maquinas WHERE " + condicao + " ORDER BY idPessoa, serial",
          "SELECT l.idPessoa, l.codModulo, DATE_FORMAT(" + fim + ", '%Y-%m-%d') FROM " +
              LicencasEmVigor(QString::fromUtf8(condicao)).toUtf8() + " l WHERE " + fim +
              " > '2031-03-14' ORDER BY l.idPessoa, l.codModulo"}) {
        const ResultPtr r = consulta(sql);
        while (mysql_fetch_row(r.get()))
            ++linhas;
    }
    constexpr std::size_t lote = 500;
    for (std::size_t de = 0; de < textos.size(); de += lote) {
        const std::size_t ate = std::min(textos.size(), de + lote);
        QByteArray sql =
            "INSERT INTO arquivosLicenca (idPessoa, cliente, emissao, dataHora, chave, idOperador) VALUES ";
        for (std::size_t i = de; i < ate; ++i)
            sql += (i > de ? ",(" : "(") + QByteArray::number(static_cast<qulonglong>(i + 1)) +
                   ",'00.000.001/0001-99','2031-03-14',NOW(),'0123456789abcdef',1)";
        QByteArray numeros, digestos;
        const ResultPtr r = consulta(sql + " RETURNING numero");
        for (std::size_t i = de; i < ate; ++i) {
            const MYSQL_ROW numero = mysql_fetch_row(r.get());
            unsigned char resumo[crypto_hash_sha256_BYTES];
            f.bytes += AssinaEGrava(textos[i].first, textos[i].second, sk, resumo);
            numeros += (i > de ? "," : "") + QByteArray(numero[0]);
            digestos +=
                ",'" + QByteArray(reinterpret_cast<const char*>(resumo), sizeof resumo).toHex() + '\'';
        }
        consulta("UPDATE arquivosLicenca SET sha256 = ELT(FIELD(numero," + numeros + ')' + digestos +
                 ") WHERE numero IN (" + numeros + ')');
    }
    if (mysql_commit(m) != 0)
        exit(1);
    f.ms = ms(t);
    f.arquivos = static_cast<long long>(textos.size());
    if (linhas != 6LL * n)
        fprintf(stderr, "the reads gave %lld rows\n", linhas);
    return f;
}

} // namespace

int main() {
    const Settings s = settings("bench_emissao");
    const int n = linhasDoBench(10000);
    generate(s, 1);
    CompletaCatalogo(s);
    Semeia(s, n);
    QTemporaryDir programa, referencia;
    inChild<Figures>([&] {
        Programa p(s);
        CriaChaveDeAssinatura(*p.dm.ZConnection, TSegredo::DeTexto(Frase), IdOperadorLogado);
        return Figures{};
    });

    // Warms the server's buffer pool, the folder and the pages of every side.
    inChild<Figures>([&] { return Emite(s, n, programa.path()); });
    inChild<Figures>([&] { return Biblioteca(programa.path(), referencia.path()); });
    inChild<Figures>([&] { return BibliotecaEBanco(s, programa.path(), referencia.path(), n); });
    const int rounds = qEnvironmentVariableIsSet("VANTORO_BENCH_ROUNDS")
                           ? qEnvironmentVariableIntValue("VANTORO_BENCH_ROUNDS")
                           : 5;
    std::vector<double> emissao, abertura, biblioteca, comBanco, razoes, razoesBanco;
    long long bytes = 0;
    for (int r = 0; r < rounds; ++r) {
        Esvazia(programa.path());
        Esvazia(referencia.path());
        const Figures a = inChild<Figures>([&] { return Emite(s, n, programa.path()); });
        const Figures b = inChild<Figures>([&] { return Biblioteca(programa.path(), referencia.path()); });
        Esvazia(referencia.path());
        const Figures c =
            inChild<Figures>([&] { return BibliotecaEBanco(s, programa.path(), referencia.path(), n); });
        if (a.arquivos != n || b.arquivos != n || c.arquivos != n) {
            fprintf(stderr, "the program issued %lld files, the references wrote %lld and %lld\n", a.arquivos,
                    b.arquivos, c.arquivos);
            return 1;
        }
        emissao.push_back(a.ms);
        abertura.push_back(a.abrir);
        biblioteca.push_back(b.ms);
        comBanco.push_back(c.ms);
        // Each round's sides run within a few seconds of each other: their ratio follows a machine
        // whose load changes from one round to the next better than the ratio of the medians.
        razoes.push_back(a.ms / b.ms);
        razoesBanco.push_back(a.ms / c.ms);
        bytes = b.bytes;
        fprintf(stderr,
                "round %d: issue %.0f ms (+ key %.0f ms); libsodium and the files %.0f ms, with the client "
                "library's statements %.0f ms\n",
                r + 1, a.ms, a.abrir, b.ms, c.ms);
    }
    dropDatabase(s);
    const double emi = mediana(emissao), abre = mediana(abertura), ref = mediana(biblioteca),
                 banco = mediana(comBanco);
    printf("## Issuing licence files\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "\"Emitir arquivo de licença\" for %d customers at once (two machines and three modules in force "
        "each, %.0f bytes a file): `EmiteLicencas` on the data module's connection reads and locks the "
        "customers, their machines and their licences in force, numbers the files on the server "
        "(`INSERT … RETURNING`, 500 rows a statement), signs and writes each file as soon as its number is "
        "back while the server runs the next statement, stores the files' SHA-256 and commits. The "
        "goal's reference is libsodium signing the very same texts (`crypto_sign_detached`) and writing "
        "each file with open/write/close. The second reference adds the database's part done by the "
        "client library alone, one statement after the other (the same reads, INSERTs and UPDATEs). The "
        "key's unlocking (Argon2id at the interactive level, once per issue) is shown apart. Each side "
        "in its own process; %d interleaved rounds, medians (`bench/run.sh bench_emissao`).\n\n",
        n, static_cast<double>(bytes) / n, rounds);
    printf("| reference | reference | issue | ratio of the medians | median of the rounds' ratios | goal "
           "|\n|---|---|---|---|---|---|\n");
    printf("| libsodium + files | %.0f ms | %.0f ms | %.2f | %.2f | ≤ 1.5 |\n", ref, emi, emi / ref,
           mediana(razoes));
    printf("| libsodium + files + the client library's statements | %.0f ms | %.0f ms | %.2f | %.2f | |\n",
           banco, emi, emi / banco, mediana(razoesBanco));
    printf("| libsodium + files, the issue with the key's unlocking | %.0f ms | %.0f ms | %.2f | | |\n", ref,
           emi + abre, (emi + abre) / ref);
    return 0;
}
