// The cities seed across restarts, broken files, hostile files and a server killed in the middle
// of a new database: the next start-up always ends with the whole schema and every city once.
#include "Provisionamento.h"
#include "schema/UCatalogo.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QFile>
#include <gtest/gtest.h>
#include <mysqld_error.h>

using namespace provtest;
using namespace testsupport;

namespace {

const QString kCampinas = QStringLiteral(
    "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ('3509502', 'SP', 'Campinas')");
const QString kRio =
    QStringLiteral("INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ('3304557', 'RJ', 'Rio')");

// Provisions the whole catalog on another server than the shared one; each statement is shown
// to `antes`, numbered from 1, before it is sent.
void ProvisionaEm(const ServerSettings& s, const QString& banco,
                  const std::function<void(int, const QString&)>& antes = {}) {
    TDB db;
    db.Host = s.host;
    db.Porta = static_cast<quint16>(s.port);
    db.Usuario = s.user;
    db.Senha = s.password;
    db.Banco = banco;
    int numero = 0;
    db.Observador = [&](const QString& sql) {
        ++numero;
        if (antes)
            antes(numero, sql);
    };
    RegistraVantoro(db);
    db.CriarDB();
}

// A database that does not exist yet, dropped again at the end.
struct BancoNovo {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ScratchDatabase db{QStringLiteral("semente")};
    BancoNovo() { exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name())); }
    void semente(const QStringList& linhas) {
        amb.EscreveAtual("cidades.sql", linhas.join('\n').toUtf8() + '\n');
    }
    QString erro() {
        try {
            Provisiona(db.name());
        } catch (const Exception& e) {
            numero = NumeroDoErro(e);
            return e.Message();
        }
        return QStringLiteral("(no error)");
    }
    unsigned numero = 0; // the server's, under the labels of the last erro()
    QStringList cidades() {
        return rows(db.raw(), QStringLiteral("SELECT codCidade FROM `%1`.cidades ORDER BY 1").arg(db.name()));
    }
};

// InnoDB only estimates information_schema's row count: after a restart it reads 0 on a full
// table (always, while the statistics are not recalculated). The seed counts the table itself,
// so that start-up runs no seed line and succeeds.
TEST(CitiesSeed, AFullTableAfterARestartWithZeroStatisticsIsNotSeededAgain) {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    amb.EscreveAtual("cidades.sql", (kCampinas + '\n' + kRio + '\n').toUtf8());
    PrivateServer servidor({QStringLiteral("--innodb-stats-auto-recalc=OFF")});
    ProvisionaEm(servidor.settings(), "cheia");
    servidor.restart();
    MysqlPtr m = connectRaw(servidor.settings());
    ASSERT_EQ(scalar(m.get(), "SELECT table_rows FROM information_schema.TABLES WHERE table_schema = 'cheia' "
                              "AND table_name = 'cidades'"),
              "0");

    QStringList sql;
    ASSERT_NO_THROW(ProvisionaEm(servidor.settings(), "cheia", [&](int, const QString& s) { sql << s; }));
    EXPECT_EQ(sql.filter("INSERT INTO `cheia`.`cidades`"), QStringList{})
        << "a seed statement ran on a full table";
    EXPECT_EQ(rows(m.get(), "SELECT codCidade FROM cheia.cidades ORDER BY 1"),
              QStringList({"3304557", "3509502"}));
}

// A seed whose second line fails leaves no city: the next start-up seeds again, whole.
TEST(CitiesSeed, AnInterruptedLoadLeavesNoCityAndSeedsAtTheNextStartUp) {
    BancoNovo b;
    const QString longa = QStringLiteral(
        "INSERT INTO `:schema`.`cidades` (codCidade, uf, cidade) VALUES ('12345678', 'SP', 'X')");
    b.semente({kCampinas, longa, kRio});
    const QString erro = b.erro();
    EXPECT_TRUE(erro.startsWith("TDB.CriarDB:\rTMysql.ExecutaExtras:\r")) << erro.toStdString();
    EXPECT_EQ(b.numero, unsigned(ER_DATA_TOO_LONG)) << erro.toStdString();
    EXPECT_EQ(b.cidades(), QStringList{});
    EXPECT_EQ(LeArquivo(b.amb.Log("SQL_ExecutaExtras.txt")),
              QString(longa).replace(":schema", b.db.name()) + '\n');

    b.semente({kCampinas, kRio});
    EXPECT_EQ(b.erro(), "(no error)");
    EXPECT_EQ(b.cidades(), QStringList({"3304557", "3509502"}));
}

// A hostile cidades.sql in the folder the program starts from: the first line that is no
// inclusion of cities stops the step before anything of the file runs.
TEST(CitiesSeed, AFileWithOtherStatementsRunsNoLine) {
    const struct Caso {
        const char* nome;
        QString linha;
    } casos[] = {
        {"changes the operators", "UPDATE `:schema`.`operadores` SET pas = 'x'"},
        {"creates a table", "CREATE TABLE `:schema`.`intrusa` (id INT)"},
        {"copies passwords into cities",
         "INSERT INTO `:schema`.`cidades` SELECT idOperador, 'SP', pas, 'I' FROM `:schema`.operadores"},
        {"another table", "INSERT INTO `:schema`.`operadores` (log, pas) VALUES ('intruso', 'x')"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoNovo b;
        b.semente({kCampinas, c.linha, kRio});
        EXPECT_EQ(b.erro(),
                  "TDB.CriarDB:\rTMysql.ExecutaExtras:\rO arquivo cidades.sql foi recusado: a linha 2 "
                  "não é uma inclusão na tabela cidades (INSERT INTO `:schema`.`cidades` ... VALUES "
                  "...). Nada do arquivo foi gravado.");
        EXPECT_EQ(b.cidades(), QStringList{});
        EXPECT_EQ(scalar(b.db.raw(), QStringLiteral("SELECT COUNT(*) FROM `%1`.operadores").arg(b.db.name())),
                  "0");
        EXPECT_EQ(rows(b.db.raw(), QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                                  "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'intrusa'")
                                       .arg(b.db.name())),
                  QStringList{});
    }
}

// The server killed (SIGKILL) just before statement N of a new database's provisioning, for N
// spread over the whole run: the next start-up completes the schema and the seed, with every
// city of the installation's file exactly once.
TEST(CitiesSeed, AServerKilledAtStatementNGetsEverythingAtTheNextStartUp) {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VANTORO_SOURCE_DIR "/data/cidades.sql"),
                            amb.PastaAtual() + "cidades.sql"));
    PrivateServer servidor;
    const ServerSettings& s = servidor.settings();
    std::function<void(int, const QString&)> antes;
    const auto provisiona = [&](const QString& banco) { ProvisionaEm(s, banco, antes); };

    // One clean run tells where the phases of a new database are.
    QStringList comandos;
    antes = [&](int, const QString& sql) { comandos << sql.section(QStringLiteral("\r\n"), 0, 0); };
    provisiona(QStringLiteral("referencia"));
    const auto indice = [&](const QString& inicio, int desde = 0) {
        for (int i = desde; i < comandos.size(); ++i)
            if (comandos[i].startsWith(inicio))
                return i + 1;
        ADD_FAILURE() << "no statement starts with " << inicio.toStdString();
        return 1;
    };
    const int inicioSemente = indice("START TRANSACTION");
    const int pontos[] = {indice("CREATE DATABASE"),
                          indice("CREATE TABLE"),
                          indice("CREATE TABLE") + 4 /* the fifth table */,
                          indice("ALTER TABLE"),
                          inicioSemente + 1,
                          inicioSemente + 7,
                          indice("COMMIT"),
                          indice("CREATE FUNCTION"),
                          static_cast<int>(comandos.size())};
    ASSERT_EQ(indice("COMMIT") - inicioSemente - 1, 12) << "one statement per line of the file";

    MysqlPtr m = connectRaw(s);
    for (const int n : pontos) {
        SCOPED_TRACE(QStringLiteral("killed before statement %1 (%2)")
                         .arg(n)
                         .arg(comandos.value(n - 1))
                         .toStdString());
        const QString banco = QStringLiteral("crash_%1").arg(n);
        antes = [&](int i, const QString&) {
            if (i == n)
                servidor.crash();
        };
        EXPECT_THROW(provisiona(banco), Exception);
        servidor.start();
        antes = nullptr;
        ASSERT_NO_THROW(provisiona(banco));

        m = connectRaw(s);
        EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                 "TABLE_SCHEMA = '%1'")
                                      .arg(banco)),
                  QString::number(Catalogo().Tabelas.size()));
        EXPECT_EQ(
            scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                           "WHERE CONSTRAINT_SCHEMA = '%1'")
                                .arg(banco)),
            "4");
        EXPECT_EQ(
            scalar(m.get(), QStringLiteral("SELECT CONCAT(COUNT(*), '/', COUNT(DISTINCT codCidade), '/', "
                                           "MIN(codCidade), '/', MAX(codCidade)) FROM `%1`.cidades")
                                .arg(banco)),
            "5570/5570/1100015/5300108");
        EXPECT_EQ(
            scalar(m.get(), QStringLiteral("SELECT CONCAT(valor, '/', (SELECT COUNT(*) FROM "
                                           "information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '%1' AND "
                                           "ROUTINE_NAME = 'getId')) FROM `%1`.configuracoes WHERE grupo = "
                                           "'MYSQL' AND chave = 'VERSAO_GETID'")
                                .arg(banco)),
            "1/1");
    }
}

} // namespace
