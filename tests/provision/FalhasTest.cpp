// What a failed or unusual run leaves: the statement that failed in its log, the label chain,
// earlier statements kept and nothing after; the phase each extras step runs in; the dump taken
// once per build; servers that cannot be used.
#include "Provisionamento.h"
#include "support/ScriptedMessageBox.h"
#include "util/ElfTeste.h"
#include "util/UErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysqld_error.h>

using namespace provtest;
using namespace testsupport;

namespace {

// Joins the lines of a statement as the observer receives it; the log files are compared with
// plain line feeds instead.
const QString CRLF = QStringLiteral("\r\n");

// A table with a key and a nullable INT column x. The default of x is passed through unchecked,
// which lets a case produce a CREATE TABLE that the server refuses; left empty, it writes no
// DEFAULT clause.
std::unique_ptr<TTabela> Tabela(const QString& nome, const QString& padraoDeX = {}) {
    auto t = std::make_unique<TTabela>();
    t->Nome = nome;
    t->AddCampo("id", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    t->AddCampo("x", TipoCampo::Int, 1, 0, padraoDeX, false, ModoNulo::Nulo, false, "");
    return t;
}

// A key from filha to mae.id. Par() reaches the pair that AddPar() has just added, so both halves
// land in the same pair. The column name is free, so a case can name one that filha lacks.
std::unique_ptr<TChaveEstrangeira> Chave(const QString& nome, const QString& campo) {
    auto k = std::make_unique<TChaveEstrangeira>();
    k->Nome = nome;
    k->Tabela = "filha";
    k->TabelaRef = "mae";
    k->AddPar()->CampoRef = "id";
    k->Par()->Campo = campo;
    return k;
}

// A step whose check reads "v" (the expression) from the optional FROM part; the scripts run
// when it reads "1".
std::unique_ptr<TExtras> Extras(quint8 fase, const QString& expressao, const QList<QStringList>& scripts = {},
                                const QString& de = {}) {
    // An expression such as 'f2' never equals the expected "1", so a step built with it leaves
    // just its check among the statements, which serves to see when it ran.
    auto e = std::make_unique<TExtras>();
    e->Sql = QStringList{"SELECT", expressao + " AS v"};
    // Added only when given, as an empty element would become an empty line in the statement.
    if (!de.isEmpty())
        e->Sql << de;
    e->Campo = "v";
    e->Valor = "1";
    e->Fase = fase;
    // Each inner list holds the lines of one statement, and the scripts run in the order they are
    // added here.
    for (const QStringList& s : scripts)
        *e->AddScript() = s;
    return e;
}

// One way to make provisioning fail, with the label and the log file that belong to the failing
// step. The lines in linhasDoLog are the failing statement itself, and serve to check both the log
// and the last statement sent.
struct CasoFalha {
    const char* nome;
    std::function<void(TDB&)> registra;
    // Some labels end in a colon and some do not, so the colon is part of the value and the test
    // adds only the carriage return.
    const char* prefixo; // the dialect's label
    const char* log;
    QStringList linhasDoLog; // "%1" for the database
};

// Each case registers mae and one thing the server refuses, then checks the exception, the log,
// the last statement sent and the rows left in mae. Reading mae at the end also proves that the
// table made before the failure is still there.
TEST(ProvisioningFailures, ARefusedStatementGoesToTheLogWithItsChainAndWhatRanStays) {
    const CasoFalha casos[] = {
        {"table",
         [](TDB& db) {
             db.AddTabela(Tabela("mae"));
             // 'abc' is no valid default for an INT column, so the server refuses filha after mae
             // has been created.
             db.AddTabela(Tabela("filha", "abc"));
         },
         "TMysql.CriarTabela",
         "SQL_CriarTabela.txt",
         {"CREATE TABLE  %1.`filha` (", "`id` INT UNSIGNED NOT NULL AUTO_INCREMENT,",
          "`x` INT DEFAULT 'abc',", "PRIMARY KEY (`id`)", ") ENGINE=InnoDB DEFAULT CHARSET=utf8;"}},
        {"key",
         [](TDB& db) {
             db.AddTabela(Tabela("mae"));
             db.AddTabela(Tabela("filha"));
             // filha has only id and x, so both tables are created and the ALTER TABLE is what
             // fails.
             db.AddChaveEstrangeira(Chave("fk_filha_mae", "naoExiste"));
         },
         "TMySQL.CriarChaveEstrangeira",
         "SQL_CriarChaveEstrangeira.txt",
         {"ALTER TABLE %1.filha", "  ADD CONSTRAINT `fk_filha_mae`",
          "    FOREIGN KEY `fk_filha_mae` (`naoExiste`)", "    REFERENCES `mae` (`id`)",
          "    ON DELETE No Action", "    ON UPDATE No Action"}},
        {"script",
         [](TDB& db) {
             db.AddTabela(Tabela("mae"));
             // The first script stores 7, the second names a table that does not exist, and the
             // third must never store 8.
             db.AddExtras(Extras(2, "1",
                                 {{"INSERT INTO `:schema`.mae (x) VALUES (7)"},
                                  {"INSERT INTO `:schema`.naoExiste", "  VALUES (1)"},
                                  {"INSERT INTO `:schema`.mae (x) VALUES (8)"}}));
         },
         "TMysql.ExecutaExtras:",
         "SQL_ExecutaExtras.txt",
         {"INSERT INTO `%1`.naoExiste", "  VALUES (1)"}},
        {"check",
         [](TDB& db) {
             db.AddTabela(Tabela("mae"));
             // Here the check itself fails, on an unknown column, before any script is considered.
             // Its FROM part shows that :schema is replaced in checks as well as in scripts.
             db.AddExtras(Extras(2, "naoExiste", {{"INSERT INTO `:schema`.mae (x) VALUES (9)"}},
                                 "FROM `:schema`.mae"));
         },
         "TMysql.ExecutaExtras:",
         "SQL_ExecutaExtras.txt",
         {"SELECT", "naoExiste AS v", "FROM `%1`.mae"}},
    };
    for (const CasoFalha& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        StatusGravado status;
        ScratchDatabase db(QStringLiteral("falha"));
        auto e = NovaExecucao(db.name());
        c.registra(*e->db);
        // Whatever comes after the failure must not run.
        e->db->AddExtras(Extras(2, "1", {{"INSERT INTO `:schema`.mae (x) VALUES (99)"}}));
        try {
            e->db->CriarDB();
            ADD_FAILURE() << "the run succeeded";
        } catch (const Exception& ex) {
            // TDB.CriarDB adds its label outside the dialect's. The server's wording can vary, so
            // the test asks only that something follows the labels.
            const QString inicio = QStringLiteral("TDB.CriarDB:\r") + c.prefixo + "\r";
            EXPECT_TRUE(ex.Message().startsWith(inicio)) << ex.what();
            EXPECT_GT(ex.Message().size(), inicio.size()) << "the server's message follows";
        }
        // The comparison is with the whole file, so the log must hold the failing statement and
        // nothing of the ones that succeeded before it.
        QString log;
        for (const QString& l : c.linhasDoLog)
            log += ComBanco(l, db.name()) + '\n';
        EXPECT_EQ(LeArquivo(amb.Log(c.log)), log);
        EXPECT_EQ(e->sql.last(), ComBanco(c.linhasDoLog.join(CRLF), db.name()))
            << "the failing statement ran last";
        // Only the script case leaves a row: 7 was stored before the failure and is not rolled
        // back. Neither 8 nor the 99 of the step registered last may appear.
        EXPECT_EQ(rows(db.raw(), QStringLiteral("SELECT x FROM `%1`.mae").arg(db.name())),
                  QString(c.nome) == "script" ? QStringList{"7"} : QStringList{});
    }
}

// Each step runs in its own phase whatever the order of registration.
TEST(ProvisioningFailures, ExtrasRunInTheirOwnPhase) {
    Ambiente amb;
    StatusGravado status;
    ScratchDatabase db(QStringLiteral("fase"));
    auto e = NovaExecucao(db.name());
    // Registered in reverse, 2, 1, 0, and before the table, so that running them in order of
    // registration would give another sequence.
    e->db->AddExtras(Extras(2, "'f2'"));
    e->db->AddExtras(Extras(1, "'f1'"));
    e->db->AddExtras(Extras(0, "'f0'"));
    e->db->AddTabela(Tabela("mae"));
    e->db->CriarDB();
    // The first three statements are skipped. Positions 3 to 9 are then the database check, f0,
    // the reading of the columns, CREATE TABLE, f1, the reading of the constraints and f2.
    // Positions 5, 6 and 8 are compared with themselves here, which fixes only their place; the
    // expectations below check their content. value() gives an empty string past the end, so a
    // short list fails the test instead of crashing it.
    EXPECT_EQ(e->sql.mid(3),
              QStringList({QStringList({"SELECT", "  COUNT(*) AS qtde", "FROM SCHEMATA",
                                        QStringLiteral("WHERE SCHEMA_NAME= '%1'").arg(db.name())})
                               .join(CRLF),
                           "SELECT\r\n'f0' AS v", e->sql.value(5), e->sql.value(6), "SELECT\r\n'f1' AS v",
                           e->sql.value(8), "SELECT\r\n'f2' AS v"}));
    EXPECT_TRUE(e->sql.value(5).contains("FROM `COLUMNS`"));
    EXPECT_TRUE(e->sql.value(6).startsWith(QStringLiteral("CREATE TABLE  %1.`mae`").arg(db.name())));
    EXPECT_TRUE(e->sql.value(8).contains("FROM TABLE_CONSTRAINTS AS TC"));
}

// The counters of the progress text are as wide as the total; a check that does not give the
// value exactly (no row, other letter case) runs nothing.
TEST(ProvisioningFailures, TheScriptCounterAndTheExactCheck) {
    // scripts is how many scripts the step gets, and status the progress texts expected, which
    // stay empty when the check must run nothing.
    struct Caso {
        int scripts;
        QString expressao;
        QString de;
        QStringList status;
    } casos[] = {
        {12, "1", {}, {}},
        {9, "1", {}, {}},
        {2, "1", "FROM DUAL WHERE 1 = 0", {}},
        {2, "'a'", {}, {}},
    };
    // With 12 scripts the counter is padded to two digits, from "01 de 12" to "12 de 12"; with 9,
    // below, it needs one digit and gets no padding.
    for (int i = 1; i <= 12; ++i)
        casos[0].status
            << QStringLiteral("Executando manuteção extra %1 de 12(passo)").arg(i, 2, 10, QChar('0'));
    for (int i = 1; i <= 9; ++i)
        casos[1].status << QStringLiteral("Executando manuteção extra %1 de 9(passo)").arg(i);
    ScratchDatabase db(QStringLiteral("cont"));
    const ServerSettings s = serverSettings();
    // The dialect is used directly, without TDB, so that ExecutaExtras is the only step under
    // test. CriarDB still comes first to name the database.
    TMysql d(s.host, s.user, s.password, static_cast<quint16>(s.port));
    d.CriarDB(db.name());
    for (Caso& c : casos) {
        SCOPED_TRACE(c.scripts);
        // Made anew for each case and before the step runs, so that it records the texts of this
        // case alone.
        StatusGravado status;
        auto e = Extras(2, c.expressao, {}, c.de);
        // The query reads "a" while the step asks for "A": a comparison that ignored case would
        // run the two scripts.
        e->Valor = c.expressao == "'a'" ? "A" : "1";
        e->Descricao = "passo";
        // DO 1 evaluates an expression, returns no rows and changes nothing, so only the progress
        // texts tell whether a script ran.
        for (int i = 0; i < c.scripts; ++i)
            *e->AddScript() = QStringList{"DO 1"};
        d.ExecutaExtras(*e);
        EXPECT_EQ(status.textos, c.status);
    }
}

// Writes an ELF file whose vantoro_version section holds "FileVersion=", the version and a closing
// NUL. The version is part of the file name too, so two builds can stand side by side in one
// folder. A short write throws, since a truncated file would give a misleading result later.
QString EscreveExecutavel(const QString& pasta, const QByteArray& versao) {
    const QString caminho = pasta + "/exe-" + QString::fromLatin1(versao);
    QFile f(caminho);
    const QByteArray bloco = "FileVersion=" + versao + '\0';
    const QByteArray bytes = elfteste::Monta(true, "vantoro_version", bloco).bytes;
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write the fake executable");
    return caminho;
}

// Makes the dialect take its build from the given file for as long as the object lives. The
// setting is static, shared by every TMysql, so the destructor resets it even when an ASSERT
// leaves the test early.
struct ExecutavelDeTeste {
    explicit ExecutavelDeTeste(const QString& arquivo) { TMysql::SetExecutavelParaTestes(arquivo); }
    ~ExecutavelDeTeste() { TMysql::SetExecutavelParaTestes(QString()); }
};

// One dump per build, taken before the table is created and holding the rows as they were.
TEST(ProvisioningFailures, OneDumpPerBuildBeforeATableIsCreated) {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    ScratchDatabase db(QStringLiteral("shop"));
    exec(db.raw(), "CREATE TABLE antiga (id INT PRIMARY KEY, nome VARCHAR(20))");
    exec(db.raw(), "INSERT INTO antiga VALUES (1, 'linha-antiga')");
    // Each call stands for one start-up, with a new execution. Only nova is registered; antiga is
    // there to supply a row that the dump must contain.
    const auto roda = [&] {
        auto e = NovaExecucao(db.name());
        e->db->AddTabela(Tabela("nova"));
        e->db->CriarDB();
    };

    {
        // The last part of the version, 17, is what tells this build's dump from others; the
        // object must stay alive during both runs of this block.
        ExecutavelDeTeste exe(EscreveExecutavel(amb.PastaExe(), "1.0.0.17"));
        roda();
        const QString dump = LeArquivo(amb.Backup(db.name(), "17"));
        EXPECT_TRUE(dump.contains("linha-antiga")) << dump.left(300).toStdString();
        EXPECT_FALSE(dump.contains("CREATE TABLE `nova`")) << "taken before the table was created";

        // The same build again, with the table missing again: the dump it has is kept.
        exec(db.raw(), "DROP TABLE nova");
        // The dump is replaced by a marker, because a second dump could look just like the first.
        // If the run took one again, "marca" would be gone.
        QFile f(amb.Backup(db.name(), "17"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("marca");
        f.close();
        roda();
        EXPECT_EQ(LeArquivo(amb.Backup(db.name(), "17")), "marca");
    }
    {
        // nova has to be missing again, or the run would have no table to create and no reason to
        // dump. Build 18 has no dump yet, so the one of build 17 must not count for it.
        exec(db.raw(), "DROP TABLE nova");
        ExecutavelDeTeste exe(EscreveExecutavel(amb.PastaExe(), "1.0.0.18"));
        roda();
        EXPECT_TRUE(LeArquivo(amb.Backup(db.name(), "18")).contains("linha-antiga"));
    }
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// A dump tool that fails (here one that writes half a dump and exits 2, as with wrong
// credentials, a kill or a full disk): the dump of an existing database is logged and removed,
// so that the next start-up dumps again; the empty file of a database that does not exist yet
// stays as this build's mark. Dumps are private.
TEST(ProvisioningFailures, AFailedDumpOfAnExistingDatabaseIsRemovedAndTheNextStartUpTakesItAgain) {
    Ambiente amb;
    StatusGravado status;
    ScriptedMessageBox caixas;
    QTemporaryDir falsa;
    ASSERT_TRUE(falsa.isValid());
    {
        // Stands in for the real tool: it writes something to standard output, so that a partial
        // file exists, an error to standard error, and ends with code 2.
        QFile f(falsa.path() + "/mysqldump");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "#!/bin/sh\necho '-- meio dump'\necho 'mysqldump: Got error: 1045: Access denied' >&2\nexit 2\n");
        // Closed before it is run: the text must be on disk, and Linux refuses to execute a file
        // that is still open for writing.
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    // The fake folder goes in front of the old PATH, so its mysqldump is found first while other
    // programs are still found.
    const auto comFerramentaQueFalha = [&](bool falha) {
        qputenv("PATH", falha ? falsa.path().toUtf8() + ':' + path : path);
    };
    // PATH belongs to the whole process, so it is put back however the test ends, including by an
    // exception.
    const auto restauraPath = qScopeGuard([&] { qputenv("PATH", path); });

    ScratchDatabase db(QStringLiteral("dumpfalho"));
    exec(db.raw(), "CREATE TABLE antiga (id INT PRIMARY KEY, nome VARCHAR(20))");
    exec(db.raw(), "INSERT INTO antiga VALUES (1, 'linha-antiga')");
    const auto roda = [&](const QString& banco) {
        auto e = NovaExecucao(banco);
        e->db->AddTabela(Tabela("nova"));
        e->db->CriarDB();
    };

    comFerramentaQueFalha(true);
    // No exception is expected: a dump that fails does not stop provisioning.
    roda(db.name());
    EXPECT_FALSE(QFile::exists(amb.Backup(db.name()))) << "a failed dump passed for this build's dump";
    const QString log = LeArquivo(amb.Log("CriaBackup.txt"));
    // The log must hold both the exit code and what the tool wrote to standard error.
    EXPECT_TRUE(log.contains("falhou (código de saída 2)")) << log.toStdString();
    EXPECT_TRUE(log.contains("Access denied")) << log.toStdString();
    EXPECT_EQ(rows(db.raw(), "SHOW TABLES LIKE 'nova'"), QStringList{"nova"}) << "start-up goes on";
    // The user is told which file is missing and that the change goes ahead without it. Other
    // progress texts may surround this one, so the list is searched.
    EXPECT_TRUE(
        status.textos.contains(QStringLiteral("O backup de %1 não foi gravado em %2: a ferramenta de backup "
                                              "terminou com o código 2. A estrutura do banco de dados "
                                              "será alterada sem backup.")
                                   .arg(db.name(), amb.Backup(db.name()))))
        << status.textos.join("\n").toStdString();

    comFerramentaQueFalha(false);
    // With nova gone there is again a table to create, and with the failed file removed this build
    // again has no dump, so the real tool runs.
    exec(db.raw(), "DROP TABLE nova");
    roda(db.name());
    EXPECT_TRUE(LeArquivo(amb.Backup(db.name())).contains("linha-antiga"));
    // Qt keeps permissions in four hexadecimal digits: owner, user, group, other. The mask drops
    // the owner digit; 0x0700 then means full access for the current user alone, and 0x0600 below
    // means read and write without execute.
    EXPECT_EQ(QFileInfo(amb.PastaExe() + "Backup").permissions() & 0x0777, QFileDevice::Permissions(0x0700));
    EXPECT_EQ(QFileInfo(amb.Backup(db.name())).permissions() & 0x0777, QFileDevice::Permissions(0x0600));

    // A database that does not exist yet: its (empty) file is the mark, as before.
    ScratchDatabase novo(QStringLiteral("dumpnovo"));
    exec(novo.raw(), QStringLiteral("DROP DATABASE `%1`").arg(novo.name()));
    // The failing tool is back on PATH, so the file that remains cannot be the work of a
    // successful dump.
    comFerramentaQueFalha(true);
    roda(novo.name());
    EXPECT_TRUE(QFile::exists(amb.Backup(novo.name())));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// A server that cannot be reached or refuses the user: the failure comes from creating the
// dialect, before any statement.
TEST(ProvisioningFailures, UnreachableServerOrWrongPassword) {
    // Both cases start from the working settings and spoil one of them, so that the failure can
    // have only that cause: port 1, where no server is expected to listen, or a password with one
    // letter too many.
    const ServerSettings s = serverSettings();
    struct Caso {
        const char* nome;
        quint16 porta;
        QString senha;
        QList<unsigned> numeros; // the client library's or the server's, under the labels
    } casos[] = {
        {"unreachable", 1, s.password, {CR_CONNECTION_ERROR, CR_CONN_HOST_ERROR}},
        {"wrong password", static_cast<quint16>(s.port), s.password + "x", {ER_ACCESS_DENIED_ERROR}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        // TDB is filled in by hand because the port and password must differ from the test
        // server's. The database name can be anything, as the run never gets far enough to use it.
        TDB db;
        QStringList sql;
        db.Host = s.host;
        db.Porta = c.porta;
        db.Usuario = s.user;
        db.Senha = c.senha;
        db.Banco = "qualquer";
        db.Observador = [&](const QString& t) { sql << t; };
        try {
            db.CriarDB();
            ADD_FAILURE() << "connected";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith("TDB.CriarDB:\rTMysql.Create:\r")) << e.what();
            // An unreachable server has two accepted numbers, since the client library may report
            // a failed connection under either. The number is read from the exception, so it must
            // survive the labels added on the way up.
            EXPECT_TRUE(c.numeros.contains(NumeroDoErro(e))) << NumeroDoErro(e) << " " << e.what();
        }
        EXPECT_TRUE(sql.isEmpty());
    }
}

} // namespace
