// Measures "Importar pessoas" on 100,000 people: a spreadsheet's CSV file (UTF-8 with BOM, ";",
// formatted CPF/CNPJ, the city by name and state) read, mapped by its header, checked line by line
// and imported in one transaction through the data module's connection, against the client
// library alone inserting the same rows (as they are stored) in multi-row INSERTs of the same
// size, escaped by mysql_real_escape_string, in one transaction. Each side in its own process,
// rounds interleaved, the table emptied before each; medians and their ratio printed as a
// Markdown section for docs/benchmarks.md. bench/run.sh bench_importacao starts a private server;
// VANTORO_BENCH_ROWS changes the number of people.
#include "BancoPessoas.h"
#include "JanelaBench.h"
#include "data/UDM1.h"
#include "data/UImportaPessoas.h"
#include "data/USenha.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

using namespace bench;

namespace {

struct Figures {
    double ms = 0;
    long long rows = 0;
    long long refused = 0;
};

double ms(const QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Appends the two check digits of a CPF (9 digits) or a CNPJ (12 digits).
QString ComDigitos(QString numero) {
    const bool cpf = numero.size() == 9;
    for (int k = 0; k < 2; ++k) {
        int soma = 0;
        const int n = static_cast<int>(numero.size());
        for (int i = 0; i < n; ++i)
            soma += numero.at(i).digitValue() * (cpf ? n + 1 - i : 2 + (n - 1 - i) % 8);
        const int resto = soma % 11;
        numero += QString::number(resto < 2 ? 0 : 11 - resto);
    }
    return numero;
}

// The columns the import fills, in the order it writes them, and the file's header.
const QStringList kColunas = {"grupo",  "tipo", "razaoSocial", "nomeFantasia", "cpfCnpj",
                              "rgIe",   "tel",  "cel",         "bairro",       "logradouro",
                              "numero", "cep",  "codCidade",   "email",        "idOperador"};

struct Pessoas {
    QByteArray csv;
    std::vector<QList<QByteArray>> linhas; // as stored, one value per column of kColunas
};

Pessoas Gera(const Settings& s, int n) {
    struct Cidade {
        QByteArray codigo, uf, nome;
    };
    std::vector<Cidade> cidades;
    {
        const MysqlPtr c = connectRaw(s, true);
        const char* sql = "SELECT codCidade, uf, cidade FROM cidades ORDER BY codCidade";
        if (mysql_query(c.get(), sql) != 0)
            exit(1);
        const ResultPtr r = StoreResult(c.get());
        while (MYSQL_ROW row = mysql_fetch_row(r.get()))
            cidades.push_back({row[0], row[1], row[2]});
    }
    Pessoas p;
    p.csv = "\xEF\xBB\xBFGrupo;Tipo;Razão Social;Nome Fantasia;CNPJ/CPF;RG/IE;Fone;Celular;Bairro;Logradouro;"
            "Número;CEP;Cidade;UF;e-mail\r\n";
    p.linhas.reserve(static_cast<size_t>(n));
    static const char* const grupos[] = {"C", "F", "T"};
    static const char* const bairros[] = {"Centro", "Jardim América", "Vila Nova", "Industrial"};
    for (int i = 1; i <= n; ++i) {
        const bool fisica = i % 2;
        const QString documento = fisica ? ComDigitos(QString::number(100000000 + i))
                                         : ComDigitos(QString::number(10000000 + i) + QStringLiteral("0001"));
        const QString formatado =
            fisica
                ? QStringLiteral("%1.%2.%3-%4")
                      .arg(documento.mid(0, 3), documento.mid(3, 3), documento.mid(6, 3), documento.mid(9, 2))
                : QStringLiteral("%1.%2.%3/%4-%5")
                      .arg(documento.mid(0, 2), documento.mid(2, 3), documento.mid(5, 3), documento.mid(8, 4),
                           documento.mid(12, 2));
        const QString tel =
            QStringLiteral("(11)%1-%2").arg(3000 + i % 6000).arg(i % 10000, 4, 10, QLatin1Char('0'));
        const QString cel =
            QStringLiteral("(21)%1-%2").arg(8000 + i % 1999).arg(i % 9973, 4, 10, QLatin1Char('0'));
        const QString cep = QStringLiteral("%1.%2-%3")
                                .arg(10 + i % 89)
                                .arg(i % 1000, 3, 10, QLatin1Char('0'))
                                .arg(i % 997, 3, 10, QLatin1Char('0'));
        const Cidade& cidade = cidades[static_cast<size_t>(i) % cidades.size()];
        const QList<QByteArray> v = {
            grupos[i % 3],
            fisica ? "F" : "J",
            QStringLiteral("Comercial São %1 Ltda").arg(i).toUtf8(),
            QStringLiteral("Fantasia %1").arg(i * 7).toUtf8(),
            documento.toUtf8(),
            QByteArray::number(i * 13 % 1000000000),
            tel.toUtf8(),
            cel.toUtf8(),
            bairros[i % 4],
            QStringLiteral("Rua %1, bloco \"B\"").arg(i % 5000).toUtf8(),
            QByteArray::number(i % 9999),
            cep.toUtf8(),
            cidade.codigo,
            QStringLiteral("contato%1@exemplo.com.br").arg(i).toUtf8(),
            "1",
        };
        p.csv += v[0] + ';' + v[1] + ';' + v[2] + ';' + v[3] + ';' + formatado.toUtf8() + ';' + v[5] + ';' +
                 v[6] + ';' + v[7] + ';' + v[8] + ";\"" + QByteArray(v[9]).replace("\"", "\"\"") + "\";" +
                 v[10] + ';' + v[11] + ';' + cidade.nome + ';' + cidade.uf + ';' + v[13] + "\r\n";
        p.linhas.push_back(v);
    }
    return p;
}

void Esvazia(const Settings& s) {
    const MysqlPtr m = connectRaw(s, true);
    run(m.get(), QStringLiteral("TRUNCATE TABLE pessoas"));
    run(m.get(), QStringLiteral("TRUNCATE TABLE historico"));
}

long long Conta(const Settings& s) {
    const MysqlPtr c = connectRaw(s, true);
    if (mysql_query(c.get(), "SELECT COUNT(*) FROM pessoas") != 0)
        exit(1);
    const ResultPtr r = StoreResult(c.get());
    MYSQL_ROW row = mysql_fetch_row(r.get());
    return row ? QByteArray(row[0]).toLongLong() : 0;
}

// The client library alone: the stored values escaped into multi-row INSERTs of about half a
// megabyte, as the import sends them, and one COMMIT.
Figures Biblioteca(const Settings& s, int n) {
    Figures f;
    const Pessoas p = Gera(s, n);
    const MysqlPtr c = connectRaw(s, true);
    MYSQL* m = c.get();
    run(m, QStringLiteral("SET autocommit = 0"));
    QByteArray inicio = "INSERT INTO pessoas (";
    for (qsizetype i = 0; i < kColunas.size(); ++i)
        inicio += (i ? ",`" : "`") + kColunas[i].toUtf8() + '`';
    inicio += ") VALUES ";
    QElapsedTimer t;
    t.start();
    QByteArray sql;
    QByteArray escapado;
    const auto envia = [&] {
        if (mysql_real_query(m, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
            fprintf(stderr, "%s\n", mysql_error(m));
            exit(1);
        }
        sql.clear();
    };
    for (const QList<QByteArray>& linha : p.linhas) {
        sql += sql.isEmpty() ? inicio : QByteArray(",");
        sql += '(';
        for (qsizetype i = 0; i < linha.size(); ++i) {
            escapado.resize(linha[i].size() * 2 + 1);
            escapado.resize(static_cast<qsizetype>(mysql_real_escape_string(
                m, escapado.data(), linha[i].constData(), static_cast<unsigned long>(linha[i].size()))));
            sql += (i ? ",'" : "'") + escapado + '\'';
        }
        sql += ')';
        if (sql.size() > (1 << 19))
            envia();
    }
    if (!sql.isEmpty())
        envia();
    if (mysql_commit(m) != 0)
        exit(1);
    f.ms = ms(t);
    f.rows = static_cast<long long>(p.linhas.size());
    return f;
}

// The program: the file read, mapped by its header, checked and imported through the data
// module's connection, timed from the file's name to the commit.
Figures Programa(const Settings& s, const QString& arquivo) {
    int argc = 1;
    char nome[] = "bench_importacao";
    char* argv[] = {nome, nullptr};
    QCoreApplication app(argc, argv);
    TDM1 dm;
    Conecta(*dm.ZConnection, s);
    dm.ZConnection->Connect();
    IdOperadorLogado = QStringLiteral("1");
    Figures f;
    QElapsedTimer t;
    t.start();
    TImportacaoPessoas importacao(*dm.ZConnection, *dm.zqPessoas);
    const TArquivoCSV lido = LeArquivoCSV(arquivo);
    const double lendo = ms(t);
    importacao.Confere(lido, MapeamentoInicial(lido.cabecalho, importacao.Campos()));
    const double conferindo = ms(t);
    const TResultadoImportacao r = importacao.Importa(TRepetidos::Ignorar);
    fprintf(stderr, "read %.0f ms, checked %.0f ms, imported %.0f ms\n", lendo, conferindo - lendo,
            ms(t) - conferindo);
    f.ms = ms(t);
    f.rows = r.inseridas;
    f.refused = importacao.Recusas().size();
    if (f.refused)
        fprintf(stderr, "line %d refused: %s\n", importacao.Recusas()[0].linha,
                qPrintable(importacao.Recusas()[0].motivo));
    return f;
}

} // namespace

int main() {
    const Settings s = settings("bench_importacao");
    const int n = linhasDoBench(100000);
    generate(s, 1);
    CompletaCatalogo(s);
    Esvazia(s);
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("pessoas.csv"));
    // Every side makes what it needs in a process of its own: a child forked from a parent that
    // holds a hundred thousand rows pays a copy-on-write fault for each page of that heap it
    // touches, which a program started by a person does not.
    const Figures arquivoFeito = inChild<Figures>([&] {
        const Pessoas p = Gera(s, n);
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(p.csv) != p.csv.size())
            exit(1);
        return Figures{0, static_cast<long long>(p.csv.size()), 0};
    });
    const double megabytes = static_cast<double>(arquivoFeito.rows) / 1e6;
    fprintf(stderr, "file of %d people, %.1f MB\n", n, megabytes);

    // Warms the server's buffer pool and the file's pages.
    inChild<Figures>([&] { return Biblioteca(s, n); });
    Esvazia(s);
    constexpr int rounds = 5;
    std::vector<double> programa, biblioteca;
    for (int r = 0; r < rounds; ++r) {
        const Figures a = inChild<Figures>([&] { return Programa(s, arquivo); });
        if (a.rows != n || a.refused != 0 || Conta(s) != n) {
            fprintf(stderr, "the import wrote %lld people and refused %lld lines\n", a.rows, a.refused);
            return 1;
        }
        Esvazia(s);
        const Figures b = inChild<Figures>([&] { return Biblioteca(s, n); });
        if (Conta(s) != n)
            return 1;
        Esvazia(s);
        programa.push_back(a.ms);
        biblioteca.push_back(b.ms);
        fprintf(stderr, "round %d: import %.0f ms, client library %.0f ms\n", r + 1, a.ms, b.ms);
    }
    dropDatabase(s);
    const double imp = mediana(programa), ref = mediana(biblioteca);
    printf("## Importing people\n\n");
    printf("Machine: %s.\n\n", qPrintable(machine()));
    printf(
        "A CSV file of %d people (%.1f MB: UTF-8 with BOM, \";\", formatted CPF/CNPJ, phones and CEP, the "
        "city by "
        "name and state among 5,570) imported by `TImportacaoPessoas` on the data module's connection: read, "
        "mapped by its header, every line checked, written in one transaction. The reference is the client "
        "library alone inserting the same rows, as stored, in multi-row INSERTs of the same size with "
        "`mysql_real_escape_string`, one COMMIT. The table is emptied before each side; each side in its own "
        "process; %d interleaved rounds, medians (`bench/run.sh bench_importacao`).\n\n",
        n, megabytes, rounds);
    printf("| | client library | import | ratio | goal |\n|---|---|---|---|---|\n");
    printf("| %d people | %.0f ms | %.0f ms | %.2f | ≤ 1.5 |\n", n, ref, imp, imp / ref);
    return 0;
}
