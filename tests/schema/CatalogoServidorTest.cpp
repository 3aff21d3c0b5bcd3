#include "DiretorioAtual.h"
#include "schema/UCatalogo.h"
#include "support/TestServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace testsupport;

namespace {

QString comSchema(QString sql, const QString& schema) {
    return sql.replace(QStringLiteral(":schema"), schema, Qt::CaseInsensitive);
}

// The named column of the first row, as text; empty without a row.
QString coluna(MYSQL* m, const QString& sql, const QString& nome) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    const ResultPtr r = StoreResult(m);
    if (!r)
        return {};
    MYSQL_ROW row = mysql_fetch_row(r.get());
    const MYSQL_FIELD* campos = mysql_fetch_fields(r.get());
    for (unsigned i = 0; row && i < mysql_num_fields(r.get()); ++i)
        if (nome.compare(QString::fromUtf8(campos[i].name), Qt::CaseInsensitive) == 0)
            return row[i] ? QString::fromUtf8(row[i], mysql_fetch_lengths(r.get())[i]) : QString();
    throw std::runtime_error("no column " + nome.toStdString() + " in: " + q.toStdString());
}

// Runs a step the way provisioning does, on a connection whose default database is the server's
// catalog: the check, then every script when the check gives the value. Returns the scripts run.
int executa(MYSQL* m, TExtras& e, const QString& schema) {
    if (coluna(m, comSchema(e.Sql.join("\r\n"), schema), e.Campo) != e.Valor)
        return 0;
    int n = 0;
    for (e.FirstScript(); !e.EofScript(); e.NextScript(), ++n)
        exec(m, comSchema(e.Script()->join("\r\n"), schema));
    return n;
}

const char* const CRIA_CIDADES = "CREATE TABLE `%1`.`cidades` ("
                                 " codCidade VARCHAR(7) NOT NULL, uf VARCHAR(2), cidade VARCHAR(30),"
                                 " chk VARCHAR(1) DEFAULT 'I' COMMENT 'I: insert; U: update; N: nada',"
                                 " PRIMARY KEY (codCidade)) ENGINE=InnoDB DEFAULT CHARSET=utf8";

QString pastaDados() {
    return QStringLiteral(VANTORO_SOURCE_DIR "/data");
}

// Splits one INSERT line of the seed into its rows of quoted values; fails the test when the line
// is not exactly one statement of that form.
QList<QStringList> linhasDoInsert(const QString& linha) {
    static const QString inicio = "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ";
    QList<QStringList> linhas;
    EXPECT_TRUE(linha.startsWith(inicio)) << linha.left(80).toStdString();
    qsizetype i = inicio.size();
    auto valor = [&]() -> QString {
        if (i >= linha.size() || linha[i] != '\'')
            throw std::runtime_error("quoted value expected at " + std::to_string(i));
        QString v;
        for (++i; i < linha.size(); ++i) {
            if (linha[i] == '\\' && i + 1 < linha.size())
                v += linha[++i];
            else if (linha[i] == '\'' && i + 1 < linha.size() && linha[i + 1] == '\'')
                v += linha[++i];
            else if (linha[i] == '\'')
                return ++i, v;
            else
                v += linha[i];
        }
        throw std::runtime_error("unterminated value");
    };
    auto espera = [&](QChar c) {
        if (i >= linha.size() || linha[i] != c)
            throw std::runtime_error(std::string("'") + char(c.unicode()) + "' expected at " +
                                     std::to_string(i));
        ++i;
    };
    for (;;) {
        espera('(');
        QStringList linhaValores{valor()};
        espera(',');
        linhaValores << valor();
        espera(',');
        linhaValores << valor();
        espera(')');
        linhas << linhaValores;
        if (linha.mid(i) == ";")
            return linhas;
        espera(',');
    }
}

} // namespace

TEST(CidadesSql, FileHoldsEveryCityOnceInFewWellFormedStatements) {
    QFile f(pastaDados() + "/cidades.sql");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    const QStringList linhas = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_LE(linhas.size(), 20); // each line costs a progress pause at start-up

    static const QRegularExpression codigo("^\\d{7}$"), uf("^[A-Z]{2}$");
    QSet<QString> codigos;
    qsizetype linhasDeDados = 0;
    for (const QString& linha : linhas) {
        QList<QStringList> valores;
        ASSERT_NO_THROW(valores = linhasDoInsert(linha)) << linha.left(80).toStdString();
        for (const QStringList& v : valores) {
            EXPECT_TRUE(codigo.match(v[0]).hasMatch()) << v[0].toStdString();
            EXPECT_TRUE(uf.match(v[1]).hasMatch()) << v[1].toStdString();
            EXPECT_LE(v[2].size(), 30) << v[2].toStdString(); // characters, not bytes
            EXPECT_FALSE(v[2].trimmed().isEmpty());
            codigos.insert(v[0]);
        }
        linhasDeDados += valores.size();
    }
    EXPECT_EQ(linhasDeDados, 5570);
    EXPECT_EQ(codigos.size(), 5570);
}

// The installation's seed, read by the catalog's step from the data folder and run line by line on
// a catalog connection in utf8mb4 into a utf8 table, as start-up does it.
TEST(CidadesSql, SeedFillsAnEmptyCitiesTableOnceWithNamesIntact) {
    ScratchDatabase db;
    exec(db.raw(), QString(CRIA_CIDADES).arg(db.name()));
    MysqlPtr catalogo = connectRaw("information_schema");

    std::unique_ptr<TExtras> carga;
    {
        DiretorioAtual aqui(pastaDados());
        carga = DefCargaCidades();
    }
    ASSERT_GT(carga->QtdeScripts(), 0);
    EXPECT_EQ(executa(catalogo.get(), *carga, db.name()), carga->QtdeScripts());

    MYSQL* m = db.raw();
    EXPECT_EQ(scalar(m, "SELECT COUNT(*) FROM cidades"), "5570");
    EXPECT_EQ(scalar(m, "SELECT COUNT(*) FROM cidades WHERE chk = 'I'"), "5570");
    EXPECT_EQ(scalar(m, "SELECT MAX(CHAR_LENGTH(cidade)) FROM cidades"), "30");
    struct Cidade {
        const char *codigo, *uf, *nome;
    };
    for (const Cidade& c :
         {Cidade{"1100015", "RO", "Alta Floresta D'Oeste"}, Cidade{"2107407", "MA", "Olho d'Água das Cunhãs"},
          Cidade{"5105507", "MT", "Vila Bela da Sant. Trindade"},
          Cidade{"2209658", "PI", "S. Francisco de Assis do Piauí"}}) {
        EXPECT_EQ(scalar(m, QString("SELECT CONCAT(uf, '|', cidade) FROM cidades WHERE codCidade = '%1'")
                                .arg(c.codigo)),
                  QString(c.uf) + "|" + QString::fromUtf8(c.nome));
    }

    // With rows in place the check no longer matches: a second start-up loads nothing.
    EXPECT_EQ(executa(catalogo.get(), *carga, db.name()), 0);
    EXPECT_EQ(scalar(m, "SELECT COUNT(*) FROM cidades"), "5570");
}

// The three getId steps keep the function installed through the version row, and the function
// draws keys from this server's residue class.
TEST(GetId, StepsInstallItOnceAndReinstallOnANewVersion) {
    ScratchDatabase db;
    MYSQL* m = db.raw();
    exec(m, "CREATE TABLE configuracoes (grupo VARCHAR(50) NOT NULL, chave VARCHAR(50) NOT NULL,"
            " valor VARCHAR(500) NOT NULL, PRIMARY KEY (grupo, chave)) ENGINE=InnoDB DEFAULT CHARSET=utf8");
    exec(m,
         "CREATE TABLE itens (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY) ENGINE=InnoDB AUTO_INCREMENT=10");
    MysqlPtr catalogo = connectRaw("information_schema");

    auto rodada = [&] {
        std::vector<int> executados;
        for (auto builder : {DefVersaoGetId, DefApagarGetId, DefCriarGetId})
            executados.push_back(executa(catalogo.get(), *builder(), db.name()));
        return executados;
    };
    const QString versao = "SELECT valor FROM configuracoes WHERE grupo = 'MYSQL' AND chave = 'VERSAO_GETID'";

    // A new database: the row is created with "0", the drop finds nothing, the function is made.
    EXPECT_EQ(rodada(), (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(scalar(m, versao), "1");
    exec(m, "INSERT INTO configuracoes VALUES ('MYSQL', 'IDSERV', '2'), ('MYSQL', 'QTDESERV', '3')");
    EXPECT_EQ(scalar(m, "SELECT getId('itens')"), "11"); // the first id >= 10 with (id - 2) mod 3 = 0

    // Installed and current: nothing runs.
    EXPECT_EQ(rodada(), (std::vector<int>{0, 0, 0}));

    // Any other version drops the function and makes it again.
    exec(m, "UPDATE configuracoes SET valor = '2' WHERE chave = 'VERSAO_GETID'");
    EXPECT_EQ(rodada(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(scalar(m, versao), "1");
    EXPECT_EQ(scalar(m, "SELECT getId('itens')"), "11");
}
