// A new database and a second start on it: the statements sent, what the server holds after, the
// dump taken once before the first structural change, and a second start that only reads.
#include "Provisionamento.h"
#include "schema/UCatalogo.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <utility>

using namespace provtest;
using namespace testsupport;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The statements of a run found by what they are, not by where they fall, so that a table or key
// added to the catalog moves none of the checks.
class Enviados {
public:
    explicit Enviados(QStringList sql) : sql_(std::move(sql)) {}

    // The place of the one statement holding `trecho`; -1, failing the test, when none or several do.
    qsizetype Onde(const QString& trecho) const {
        qsizetype achado = -1;
        for (qsizetype i = 0; i < sql_.size(); ++i)
            if (sql_[i].contains(trecho)) {
                if (achado >= 0) {
                    ADD_FAILURE() << "more than one statement holds " << trecho.toStdString();
                    return -1;
                }
                achado = i;
            }
        if (achado < 0)
            ADD_FAILURE() << "no statement holds " << trecho.toStdString();
        return achado;
    }
    QString Texto(const QString& trecho) const {
        const qsizetype i = Onde(trecho);
        return i < 0 ? QString() : sql_[i];
    }

    // The reads, whole, in order.
    QStringList Leituras() const { return Filtra(true); }
    // What the run changed: the first line of every other statement, in order.
    QStringList Escritas() const { return PrimeirasLinhas(Filtra(false)); }

private:
    QStringList Filtra(bool leituras) const {
        QStringList r;
        for (const QString& s : sql_)
            if (s.startsWith(QStringLiteral("SELECT")) == leituras)
                r << s;
        return r;
    }
    QStringList sql_;
};

QString CriaTabela(const QString& banco, const QString& tabela) {
    return QStringLiteral("CREATE TABLE  %1.`%2` (").arg(banco, tabela);
}

// What a new database gets, in order: the database, every table of the catalog, every key, then
// the stored function's steps.
QStringList EscritasDoBancoNovo(const QString& b) {
    QStringList r{QStringLiteral("CREATE DATABASE `%1` /*!40100 DEFAULT CHARACTER SET latin1 */").arg(b)};
    for (const auto tabela : Catalogo().Tabelas)
        r << CriaTabela(b, tabela()->Nome);
    for (const auto chave : Catalogo().Chaves)
        r << QStringLiteral("ALTER TABLE %1.%2").arg(b, chave()->Tabela);
    return r << QStringLiteral("INSERT INTO `%1`.`configuracoes` (grupo, chave, valor) VALUES (\"MYSQL\", "
                               "\"VERSAO_GETID\", \"0\")")
                    .arg(b)
             << QStringLiteral("DROP FUNCTION IF EXISTS `%1`.`getId`").arg(b)
             << QStringLiteral("CREATE FUNCTION `%1`.`getId`(_tabela varchar(100)) RETURNS bigint(20)").arg(b)
             << QStringLiteral("UPDATE `%1`.`configuracoes`").arg(b);
}

// The server's names of the catalog's tables, sorted.
QStringList TabelasDoCatalogo() {
    QStringList r;
    for (const auto tabela : Catalogo().Tabelas)
        r << tabela()->Nome.toLower();
    r.sort();
    return r;
}

// The catalog's keys as information_schema lists them: name|table|referenced|on update|on delete.
QStringList ChavesDoCatalogo() {
    const auto regra = [](quint8 r) {
        switch (r) {
        case Regra::Cascade:
            return QStringLiteral("CASCADE");
        case Regra::SetNull:
            return QStringLiteral("SET NULL");
        case Regra::Restrict:
        case Regra::Restrict2:
            return QStringLiteral("RESTRICT");
        default:
            return QStringLiteral("NO ACTION");
        }
    };
    QStringList r;
    for (const auto def : Catalogo().Chaves) {
        const auto chave = def();
        r << QStringList{chave->Nome, chave->Tabela.toLower(), chave->TabelaRef.toLower(),
                         regra(chave->OnUpdate), regra(chave->OnDelete)}
                 .join(QLatin1Char('|'));
    }
    r.sort();
    return r;
}

TEST(NewDatabase, CreatesEverythingInOrderAndThenOnlyReads) {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ScratchDatabase db(QStringLiteral("novo"));
    exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
    const QString b = db.name();

    // The dump must exist when the database is created: watch for it at that statement.
    bool dumpAntesDoCreate = false;
    auto e = NovaExecucao(b);
    RegistraVantoro(*e->db);
    e->db->Observador = [&](const QString& sql) {
        e->sql << sql;
        if (sql.startsWith(QStringLiteral("CREATE DATABASE")))
            dumpAntesDoCreate = QFile::exists(amb.Backup(b));
    };
    e->db->CriarDB();
    const Enviados sql(e->sql);
    e.reset();

    // Nothing is written but what the catalog asks for, in its order: every key after every table.
    EXPECT_EQ(sql.Escritas(), EscritasDoBancoNovo(b));
    EXPECT_EQ(sql.Leituras().value(0), QStringLiteral("SELECT @@lower_case_table_names AS valor"))
        << "the server's folding of names is checked before anything";
    EXPECT_EQ(sql.Texto(QStringLiteral("FROM SCHEMATA")),
              QStringList({"SELECT", "  COUNT(*) AS qtde", "FROM SCHEMATA",
                           QStringLiteral("WHERE SCHEMA_NAME= '%1'").arg(b)})
                  .join(CRLF));
    EXPECT_LT(sql.Onde(QStringLiteral("FROM SCHEMATA")), sql.Onde(QStringLiteral("CREATE DATABASE")))
        << "asked whether the database exists before it is created";

    // The statements whose text is known in full.
    EXPECT_EQ(sql.Texto(CriaTabela(b, QStringLiteral("cidades"))),
              QStringList({
                              CriaTabela(b, QStringLiteral("cidades")),
                              "`codCidade` VARCHAR(7) NOT NULL,",
                              "`uf` VARCHAR(2),",
                              "`cidade` VARCHAR(30),",
                              "`chk` VARCHAR(1) DEFAULT 'I' COMMENT 'I: insert; U: update; N: nada',",
                              "PRIMARY KEY (`codCidade`)",
                              ") ENGINE=InnoDB DEFAULT CHARSET=utf8;",
                          })
                  .join(CRLF));
    EXPECT_EQ(sql.Texto(QStringLiteral("ADD CONSTRAINT `fk_Licencas_pessoas`")),
              QStringList({
                              QStringLiteral("ALTER TABLE %1.Licencas").arg(b),
                              "  ADD CONSTRAINT `fk_Licencas_pessoas`",
                              "    FOREIGN KEY `fk_Licencas_pessoas` (`idPessoa`)",
                              "    REFERENCES `pessoas` (`idPessoa`)",
                              "    ON DELETE Cascade",
                              "    ON UPDATE Cascade",
                          })
                  .join(CRLF));
    EXPECT_EQ(sql.Texto(QStringLiteral("CREATE FUNCTION")).count(CRLF), 16)
        << "the stored function's 17 lines";

    EXPECT_TRUE(dumpAntesDoCreate);
    // The new database's dump is the file that marks this build's, saying there was nothing to
    // dump: no tool ran, so no "Unknown database" is left in the log of a first start that went
    // well.
    QFile marca(amb.Backup(b));
    ASSERT_TRUE(marca.open(QIODevice::ReadOnly));
    EXPECT_EQ(marca.readAll(),
              QStringLiteral("-- Nada a copiar: o banco de dados %1 ainda não existia quando esta "
                             "versão do programa o criou.\n")
                  .arg(b)
                  .toUtf8());
    EXPECT_FALSE(QFile::exists(amb.Log("mysqldump.txt")));
    EXPECT_EQ(status.textos.first(), QStringLiteral("Criando Banco de dados: ") + b);
    EXPECT_TRUE(status.textos.contains(QStringLiteral("Criando tabela: Licencas")));
    EXPECT_TRUE(status.textos.contains(QStringLiteral("Criando chave extrangeira: fk_Clientes_Cidades1")));
    EXPECT_TRUE(caixas.boxes.isEmpty());

    // What the server holds now.
    MYSQL* m = db.raw();
    EXPECT_EQ(rows(m, QStringLiteral("SELECT TABLE_NAME FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = '%1' ORDER BY 1")
                          .arg(b)),
              TabelasDoCatalogo());
    // A record's history is one range of the history's key, newest event last.
    EXPECT_EQ(rows(m, QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE WHERE "
                                     "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'historico' AND CONSTRAINT_NAME = "
                                     "'PRIMARY' ORDER BY ORDINAL_POSITION")
                          .arg(b)),
              QStringList({"tabela", "chave", "evento", "ordem"}));
    EXPECT_EQ(
        rows(m, QStringLiteral("SELECT CONSTRAINT_NAME, TABLE_NAME, REFERENCED_TABLE_NAME, "
                               "UPDATE_RULE, DELETE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS "
                               "WHERE CONSTRAINT_SCHEMA = '%1' ORDER BY 1")
                    .arg(b)),
        ChavesDoCatalogo());
    EXPECT_EQ(scalar(m, QStringLiteral("SELECT valor FROM `%1`.configuracoes WHERE grupo = 'MYSQL' AND "
                                       "chave = 'VERSAO_GETID'")
                            .arg(b)),
              "1");
    // The stored function works: the next key of this server (2 of 3) from auto_increment 1.
    exec(m, QStringLiteral("INSERT INTO `%1`.configuracoes VALUES ('MYSQL', 'IDSERV', '2'), "
                           "('MYSQL', 'QTDESERV', '3')")
                .arg(b));
    EXPECT_EQ(scalar(m, QStringLiteral("SELECT `%1`.getId('pessoas')").arg(b)), "2");

    // A second start: only the reads, nothing reported, no dump, no box.
    QFile::remove(amb.Backup(b));
    status.textos.clear();
    EXPECT_EQ(Provisiona(b), sql.Leituras()) << "the first start's reads, and nothing else";
    EXPECT_TRUE(status.textos.isEmpty()) << status.textos.join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(amb.Backup(b)));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

} // namespace
