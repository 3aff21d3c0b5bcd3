// A new database and a second start on it: the statements sent, what the server holds after, the
// dump taken once before the first structural change, and a second start that only reads.
#include "Provisionamento.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

const QString CRLF = QStringLiteral("\r\n");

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
    const QStringList sql = e->sql;
    e.reset();

    const QStringList esperado = QStringList{
        QStringLiteral("SELECT @@lower_case_table_names AS valor"),
        QStringLiteral("SELECT"),
        QStringLiteral("SELECT"),
        QStringLiteral("SELECT"),
        QStringLiteral("CREATE DATABASE `%1` /*!40100 DEFAULT CHARACTER SET latin1 */").arg(b),
        QStringLiteral("SELECT"),
        QStringLiteral("CREATE TABLE  %1.`cidades` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`configuracoes` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`grupos` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`Licencas` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`maquinas` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`modulos` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`operadores` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`pessoas` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`historico` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`chavesAssinatura` (").arg(b),
        QStringLiteral("CREATE TABLE  %1.`arquivosLicenca` (").arg(b),
        QStringLiteral("SELECT"),
        QStringLiteral("ALTER TABLE %1.Licencas").arg(b),
        QStringLiteral("ALTER TABLE %1.Licencas").arg(b),
        QStringLiteral("ALTER TABLE %1.maquinas").arg(b),
        QStringLiteral("ALTER TABLE %1.pessoas").arg(b),
        QStringLiteral("SELECT COUNT(*) AS table_rows"),
        QStringLiteral("SELECT"),
        QStringLiteral("INSERT INTO `%1`.`configuracoes` (grupo, chave, valor) VALUES (\"MYSQL\", "
                       "\"VERSAO_GETID\", \"0\")")
            .arg(b),
        QStringLiteral("SELECT"),
        QStringLiteral("DROP FUNCTION IF EXISTS `%1`.`getId`").arg(b),
        QStringLiteral("SELECT COALESCE(COUNT(*), 0) AS qtde"),
        QStringLiteral("CREATE FUNCTION `%1`.`getId`(_tabela varchar(100)) RETURNS bigint(20)").arg(b),
        QStringLiteral("UPDATE `%1`.`configuracoes`").arg(b),
    };
    EXPECT_EQ(PrimeirasLinhas(sql), esperado);
    ASSERT_EQ(sql.size(), esperado.size());
    EXPECT_EQ(sql[3], QStringList({"SELECT", "  COUNT(*) AS qtde", "FROM SCHEMATA",
                                   QStringLiteral("WHERE SCHEMA_NAME= '%1'").arg(b)})
                          .join(CRLF));

    // The statements whose text is known in full.
    EXPECT_EQ(sql[6], QStringList({
                                      QStringLiteral("CREATE TABLE  %1.`cidades` (").arg(b),
                                      "`codCidade` VARCHAR(7) NOT NULL,",
                                      "`uf` VARCHAR(2),",
                                      "`cidade` VARCHAR(30),",
                                      "`chk` VARCHAR(1) DEFAULT 'I' COMMENT 'I: insert; U: update; N: nada',",
                                      "PRIMARY KEY (`codCidade`)",
                                      ") ENGINE=InnoDB DEFAULT CHARSET=utf8;",
                                  })
                          .join(CRLF));
    EXPECT_EQ(sql[16], QStringList({
                                       QStringLiteral("ALTER TABLE %1.Licencas").arg(b),
                                       "  ADD CONSTRAINT `fk_Licencas_pessoas`",
                                       "    FOREIGN KEY `fk_Licencas_pessoas` (`idPessoa`)",
                                       "    REFERENCES `pessoas` (`idPessoa`)",
                                       "    ON DELETE Cascade",
                                       "    ON UPDATE Cascade",
                                   })
                           .join(CRLF));
    EXPECT_EQ(sql[26].count(CRLF), 16) << "the stored function's 17 lines";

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
              QStringList({"arquivoslicenca", "chavesassinatura", "cidades", "configuracoes", "grupos", "historico",
                           "licencas", "maquinas", "modulos", "operadores", "pessoas"}));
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
        QStringList({"fk_Clientes_Cidades1|pessoas|cidades|CASCADE|NO ACTION",
                     "fk_Licencas_modulos|licencas|modulos|CASCADE|CASCADE",
                     "fk_Licencas_pessoas|licencas|pessoas|CASCADE|CASCADE",
                     "fk_maquinas_pessoas|maquinas|pessoas|CASCADE|CASCADE"}));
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
    const QStringList segunda = Provisiona(b);
    EXPECT_EQ(PrimeirasLinhas(segunda),
              QStringList({"SELECT @@lower_case_table_names AS valor", "SELECT", "SELECT", "SELECT", "SELECT",
                           "SELECT", "SELECT COUNT(*) AS table_rows", "SELECT", "SELECT",
                           "SELECT COALESCE(COUNT(*), 0) AS qtde"}));
    EXPECT_TRUE(status.textos.isEmpty()) << status.textos.join(" / ").toStdString();
    EXPECT_FALSE(QFile::exists(amb.Backup(b)));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

} // namespace
