// Text columns an older build created narrower than the catalog: widened with their rows kept,
// after the automatic dump; wider columns and columns of another type are left alone.
#include "Provisionamento.h"
#include "schema/UDefVantoro.h"
#include "schema/USGDB.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A database provisioned by this build, then turned back by the test into an older one.
struct BancoAntigo {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ScratchDatabase db{QStringLiteral("alarga")};
    BancoAntigo() {
        exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
        Provisiona(db.name());
        QDir(amb.PastaExe() + "Backup").removeRecursively();
        status.textos.clear();
    }
    const QString& b() const { return db.name(); }
    void sql(const QString& s) { exec(db.raw(), s.arg(b())); }
    QStringList linhas(const QString& s) { return rows(db.raw(), s.arg(b())); }
    QStringList colunas() {
        return linhas(
            "SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
            "'%1' AND TABLE_NAME = 'pessoas' AND COLUMN_NAME IN ('tel', 'cel', 'email') ORDER BY 1");
    }
    // Runs the whole catalog; the statements other than reads, and whether the dump existed
    // when the first widening statement was sent.
    QStringList roda(bool* dumpAntes = nullptr) {
        auto e = NovaExecucao(b());
        RegistraVantoro(*e->db);
        e->db->Observador = [&](const QString& texto) {
            e->sql << texto;
            if (dumpAntes && texto.contains(QStringLiteral("MODIFY COLUMN")))
                *dumpAntes = *dumpAntes || QFile::exists(amb.Backup(b()));
        };
        e->db->CriarDB();
        QStringList escritas;
        for (const QString& s : e->sql)
            if (!s.startsWith(QStringLiteral("SELECT")))
                escritas << s;
        return escritas;
    }
};

struct CasoAlarga {
    const char* nome;
    const char* antes;    // turns the database into the older one, "%1" for it
    QStringList escritas; // statements expected, lines joined by CR LF, "%1" for the database
    QStringList status;   // texts of the status line
    QStringList colunas;  // cel, email, tel after the run
    bool dump;            // a dump is taken before the widening
};

TEST(ColumnWidening, ANarrowColumnIsWidenedNotAWideOneOrAnotherType) {
    const QStringList atuais = {"cel|varchar(14)", "email|varchar(100)", "tel|varchar(14)"};
    const CasoAlarga casos[] = {
        {"old 13-character phones",
         "ALTER TABLE `%1`.pessoas MODIFY tel VARCHAR(13), MODIFY cel VARCHAR(13)",
         {"ALTER TABLE  %1.`pessoas`\r\n  MODIFY COLUMN `tel` VARCHAR(14),\r\n  MODIFY COLUMN `cel` "
          "VARCHAR(14);"},
         {"Aumentando campos da tabela: pessoas"},
         atuais,
         true},
        {"only the narrower one",
         "ALTER TABLE `%1`.pessoas MODIFY tel VARCHAR(20), MODIFY cel VARCHAR(13)",
         {"ALTER TABLE  %1.`pessoas`\r\n  MODIFY COLUMN `cel` VARCHAR(14);"},
         {"Aumentando campos da tabela: pessoas"},
         {"cel|varchar(14)", "email|varchar(100)", "tel|varchar(20)"},
         true},
        {"missing column added, then narrower widened",
         "ALTER TABLE `%1`.pessoas DROP COLUMN email, MODIFY cel VARCHAR(13)",
         {"ALTER TABLE  %1.`pessoas`\r\n  ADD `email` VARCHAR(100);",
          "ALTER TABLE  %1.`pessoas`\r\n  MODIFY COLUMN `cel` VARCHAR(14);"},
         {"Criando campos da tabela: pessoas", "Aumentando campos da tabela: pessoas"},
         atuais,
         true},
        {"wider kept",
         "ALTER TABLE `%1`.pessoas MODIFY tel VARCHAR(40), MODIFY cel VARCHAR(15)",
         {},
         {},
         {"cel|varchar(15)", "email|varchar(100)", "tel|varchar(40)"},
         false},
        {"other type kept",
         "ALTER TABLE `%1`.pessoas MODIFY tel CHAR(13), MODIFY cel TINYTEXT",
         {},
         {},
         {"cel|tinytext", "email|varchar(100)", "tel|char(13)"},
         false},
    };
    for (const CasoAlarga& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoAntigo p;
        p.sql("INSERT INTO `%1`.cidades (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'Sao Paulo')");
        p.sql("INSERT INTO `%1`.pessoas (idPessoa, razaoSocial, codCidade, tel, cel) VALUES "
              "(1, 'Acme', '3550308', '(11)3804-9979', '(11)8765-4321'), (2, 'Beta', NULL, NULL, "
              "'(21)2222-3333')");
        p.sql(QString::fromUtf8(c.antes));
        const QString tipoCelAntes = p.linhas("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE "
                                              "TABLE_SCHEMA = '%1' AND TABLE_NAME = 'pessoas' AND "
                                              "COLUMN_NAME = 'cel'")
                                         .value(0);

        bool dumpAntes = false;
        const QStringList escritas = p.roda(&dumpAntes);

        QStringList esperadas;
        for (const QString& s : c.escritas)
            esperadas << ComBanco(s, p.b());
        EXPECT_EQ(escritas, esperadas);
        EXPECT_EQ(p.status.textos, c.status);
        EXPECT_EQ(p.colunas(), c.colunas);
        EXPECT_EQ(
            p.linhas("SELECT idPessoa, razaoSocial, codCidade, tel, cel FROM `%1`.pessoas ORDER BY 1"),
            QStringList({"1|Acme|3550308|(11)3804-9979|(11)8765-4321", "2|Beta|NULL|NULL|(21)2222-3333"}));
        EXPECT_EQ(dumpAntes, c.dump);
        if (c.dump) {
            // The dump holds the rows and the column as they were before the widening.
            const QString dump = LeArquivo(p.amb.Backup(p.b()));
            EXPECT_TRUE(dump.contains("(11)8765-4321")) << dump.left(300).toStdString();
            EXPECT_TRUE(dump.contains("`cel` " + tipoCelAntes)) << tipoCelAntes.toStdString();
            // A widened column takes a nine-digit mobile.
            p.sql("UPDATE `%1`.pessoas SET cel = '(11)98765-4321' WHERE idPessoa = 1");
            EXPECT_EQ(p.linhas("SELECT cel FROM `%1`.pessoas WHERE idPessoa = 1"),
                      QStringList{"(11)98765-4321"});
        } else {
            EXPECT_FALSE(QDir(p.amb.PastaExe() + "Backup").exists()) << "no dump when nothing is widened";
        }

        // The next start finds the database up to date and only reads.
        p.status.textos.clear();
        EXPECT_EQ(p.roda(), QStringList{});
        EXPECT_EQ(p.status.textos, QStringList{});
        EXPECT_TRUE(p.caixas.boxes.isEmpty());
    }
}

// A widening the server refuses (a NULL in a column the catalog declares NOT NULL) ends the run
// with the statement in the log, after the dump, and the rows untouched.
TEST(ColumnWidening, ARefusedWideningGoesToTheLog) {
    BancoAntigo p;
    p.sql("ALTER TABLE `%1`.pessoas MODIFY razaoSocial VARCHAR(30) NULL");
    p.sql("INSERT INTO `%1`.pessoas (idPessoa, razaoSocial, tel) VALUES (1, NULL, '(11)3804-9979')");
    const QString linhas = "ALTER TABLE  %1.`pessoas`\n  MODIFY COLUMN `razaoSocial` VARCHAR(45) NOT NULL;\n";
    try {
        p.roda();
        ADD_FAILURE() << "the run succeeded";
    } catch (const Exception& ex) {
        const QString inicio = QStringLiteral("TDB.CriarDB:\rTMysql.CriarTabela\r");
        EXPECT_TRUE(ex.Message().startsWith(inicio)) << ex.what();
    }
    EXPECT_EQ(LeArquivo(p.amb.Log("SQL_CriarTabela.txt")), ComBanco(linhas, p.b()));
    EXPECT_EQ(p.status.textos, QStringList{"Aumentando campos da tabela: pessoas"});
    EXPECT_TRUE(LeArquivo(p.amb.Backup(p.b())).contains("(11)3804-9979"));
    EXPECT_EQ(p.linhas("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND "
                       "TABLE_NAME = 'pessoas' AND COLUMN_NAME = 'razaoSocial'"),
              QStringList{"varchar(30)"});
    EXPECT_EQ(p.linhas("SELECT idPessoa, razaoSocial, tel FROM `%1`.pessoas"),
              QStringList{"1|NULL|(11)3804-9979"});
}

// Another program keeps a transaction open after reading the table a start-up must change (a
// list window left open): the change waits the bounded time, then the start-up stops naming the
// table, leaves the table as it was, and lets that program's reads go on. Once the other program
// ends its transaction, the next start-up makes the change.
TEST(ColumnWidening, ATableInUseByAnotherProgramStopsTheStartUpSayingWhich) {
    struct Caso {
        const char* nome;
        const char* antes; // "%1" for the database
        const char* tabela;
        const char* rotulo;   // of the step that waited
        const char* consulta; // the state the change would alter
        QString antesDaMudanca;
        QString depois;
    };
    const Caso casos[] = {
        {"narrower column", "ALTER TABLE `%1`.pessoas MODIFY cel VARCHAR(13)", "pessoas",
         "TMysql.CriarTabela",
         "SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = "
         "'pessoas' AND COLUMN_NAME = 'cel'",
         "varchar(13)", "varchar(14)"},
        {"missing column", "ALTER TABLE `%1`.pessoas DROP COLUMN email", "pessoas", "TMysql.CriarTabela",
         "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND TABLE_NAME = "
         "'pessoas' AND COLUMN_NAME = 'email'",
         "0", "1"},
        {"missing foreign key", "ALTER TABLE `%1`.maquinas DROP FOREIGN KEY fk_maquinas_pessoas", "maquinas",
         "TMySQL.CriarChaveEstrangeira",
         "SELECT COUNT(*) FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '%1' AND "
         "CONSTRAINT_NAME = 'fk_maquinas_pessoas'",
         "0", "1"},
    };
    TMysql::SetEsperaPorTabelaParaTestes(1);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        BancoAntigo p;
        p.sql(QString::fromUtf8(c.antes));
        MysqlPtr outro = connectRaw(p.b());
        exec(outro.get(), "START TRANSACTION");
        rows(outro.get(), QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(c.tabela));

        const auto inicio = std::chrono::steady_clock::now();
        QString erro;
        try {
            p.roda();
        } catch (const Exception& ex) {
            erro = ex.Message();
        }
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        EXPECT_EQ(erro,
                  QStringLiteral("TDB.CriarDB:\r%1\rOutro programa está usando a tabela %2, e a estrutura do "
                                 "banco de dados não pôde ser atualizada depois de 1 segundos de espera. "
                                 "Feche o programa nos outros computadores e inicie-o de novo.")
                      .arg(c.rotulo, c.tabela));
        EXPECT_LT(segundos, 20.0);
        EXPECT_EQ(p.linhas(c.consulta), QStringList{c.antesDaMudanca});
        // The other program's reads of the table are not queued behind a change still waiting.
        EXPECT_EQ(rows(outro.get(), QStringLiteral("SELECT COUNT(*) >= 0 FROM %1").arg(c.tabela)),
                  QStringList{"1"});

        exec(outro.get(), "COMMIT");
        p.roda();
        EXPECT_EQ(p.linhas(c.consulta), QStringList{c.depois});
    }
    TMysql::SetEsperaPorTabelaParaTestes(0);
}

} // namespace
