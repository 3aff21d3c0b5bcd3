// Another program doing the same step at the same moment, where the start-up lock does not keep
// it out (a program on another node of a cluster): here another connection makes the object just
// before provisioning's own statement for it is sent. The step then counts as done, as the
// catalogue read again says, and start-up goes on; an error that the catalogue does not bear
// out still stops it.
#include "Provisionamento.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

std::unique_ptr<TTabela> Tabela(const QString& nome, const QStringList& colunas) {
    auto t = std::make_unique<TTabela>();
    t->Nome = nome;
    t->AddCampo("id", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    for (const QString& c : colunas)
        t->AddCampo(c, TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}

std::unique_ptr<TChaveEstrangeira> Chave() {
    auto k = std::make_unique<TChaveEstrangeira>();
    k->Nome = "fk_filha_mae";
    k->Tabela = "filha";
    k->TabelaRef = "mae";
    k->AddPar()->CampoRef = "id";
    k->Par()->Campo = "x";
    return k;
}

// mae and filha (id, x, y) with filha.x referring to mae.
void MaeEFilha(TDB& db) {
    db.AddTabela(Tabela("mae", {}));
    db.AddTabela(Tabela("filha", {"x", "y"}));
    db.AddChaveEstrangeira(Chave());
}

struct Caso {
    const char* nome;
    std::function<void(TDB&)> registra;
    // Run on another connection before provisioning starts ("%1": the database; the database
    // does not exist when the first statement is DROP DATABASE).
    QStringList antes;
    // The first line of provisioning's statement that the other program forestalls.
    QString gatilho;
    // What the other program runs then; empty: the very statement provisioning is about to send.
    QStringList outro;
    // After provisioning: queries on the database and what each must read.
    QList<std::pair<QString, QString>> confere;
};

// Provisions with the case's registration; the other connection runs its statements once, just
// before the first statement whose first line starts with the trigger. Returns the statements
// provisioning sent and whether the other program acted.
QStringList ProvisionaComOutro(const QString& banco, const Caso& c, MYSQL* outro, bool* agiu) {
    auto e = NovaExecucao(banco);
    c.registra(*e->db);
    *agiu = false;
    e->db->Observador = [&, sql = &e->sql](const QString& texto) {
        sql->append(texto);
        if (*agiu || !texto.section(QStringLiteral("\r\n"), 0, 0).startsWith(ComBanco(c.gatilho, banco)))
            return;
        *agiu = true;
        if (c.outro.isEmpty()) {
            exec(outro, texto);
            return;
        }
        for (const QString& s : c.outro)
            exec(outro, ComBanco(s, banco));
    };
    e->db->CriarDB();
    return e->sql;
}

TEST(ProvisioningAgainstAnotherProgram, AStepAnotherProgramMadeMeanwhileCountsAsDone) {
    const QString fk = QStringLiteral("SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                                      "WHERE CONSTRAINT_SCHEMA = '%1' AND CONSTRAINT_NAME = 'fk_filha_mae'");
    const QString colunas = QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                                           "information_schema.COLUMNS WHERE TABLE_SCHEMA = '%1' AND "
                                           "TABLE_NAME = 'filha'");
    const Caso casos[] = {
        {"the database",
         MaeEFilha,
         {"DROP DATABASE `%1`"},
         "CREATE DATABASE",
         {},
         {{colunas, "id,x,y"}, {fk, "1"}}},
        {"a table", MaeEFilha, {}, "CREATE TABLE  %1.`filha`", {}, {{colunas, "id,x,y"}, {fk, "1"}}},
        // Of the two columns due, the other program added one: the second is still added.
        {"a column of two",
         MaeEFilha,
         {"CREATE TABLE `%1`.filha (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY)"},
         "ALTER TABLE  %1.`filha`",
         {"ALTER TABLE `%1`.filha ADD y INT UNSIGNED"},
         {{colunas, "id,y,x"}, {fk, "1"}}},
        {"both columns",
         MaeEFilha,
         {"CREATE TABLE `%1`.filha (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY)"},
         "ALTER TABLE  %1.`filha`",
         {},
         {{colunas, "id,x,y"}, {fk, "1"}}},
        {"a foreign key", MaeEFilha, {}, "ALTER TABLE %1.filha", {}, {{colunas, "id,x,y"}, {fk, "1"}}},
    };
    StatusGravado status;
    ScriptedMessageBox caixas;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        ScratchDatabase db(QStringLiteral("concorre"));
        for (const QString& s : c.antes)
            exec(db.raw(), ComBanco(s, db.name()));
        bool agiu = false;
        QStringList sql;
        try {
            sql = ProvisionaComOutro(db.name(), c, db.raw(), &agiu);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_TRUE(agiu) << PrimeirasLinhas(sql).join('\n').toStdString();
        for (const auto& [consulta, valor] : c.confere)
            EXPECT_EQ(scalar(db.raw(), ComBanco(consulta, db.name())), valor) << consulta.toStdString();
        EXPECT_FALSE(QFile::exists(amb.Log("SQL_CriarTabela.txt")));
        EXPECT_FALSE(QFile::exists(amb.Log("SQL_CriarChaveEstrangeira.txt")));
        // The same start-up again finds nothing to do.
        EXPECT_TRUE(PrimeirasLinhas(ProvisionaComOutro(db.name(), c, db.raw(), &agiu))
                        .filter(QRegularExpression("^(CREATE|ALTER)"))
                        .isEmpty());
    }
}

// The application's own extras: the cities seed and the function, each made by another program
// between the check and the scripts. The cities are there once, whole; the function once.
TEST(ProvisioningAgainstAnotherProgram, TheSeedAndTheFunctionMadeMeanwhileAreThereOnce) {
    struct CasoExtra {
        const char* nome;
        QString gatilho;
        bool cidades; // the other program seeds the whole file (else it runs the statement)
    };
    const CasoExtra casos[] = {
        {"the cities seed", "START TRANSACTION", true},
        {"the function", "CREATE FUNCTION", false},
    };
    StatusGravado status;
    ScriptedMessageBox caixas;
    QFile arquivo(QStringLiteral(VANTORO_SOURCE_DIR "/data/cidades.sql"));
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QStringList semente = QString::fromUtf8(arquivo.readAll()).split('\n', Qt::SkipEmptyParts);
    for (const CasoExtra& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        ASSERT_TRUE(QFile::copy(arquivo.fileName(), amb.PastaAtual() + "cidades.sql"));
        ScratchDatabase db(QStringLiteral("concorre"));
        exec(db.raw(), QStringLiteral("DROP DATABASE `%1`").arg(db.name()));
        Caso caso{c.nome, [](TDB& d) { RegistraVantoro(d); }, {}, c.gatilho, {}, {}};
        if (c.cidades) {
            caso.outro << "START TRANSACTION";
            for (const QString& linha : semente)
                caso.outro << QString(linha).replace(":schema", "%1");
            caso.outro << "COMMIT";
        }
        bool agiu = false;
        try {
            ProvisionaComOutro(db.name(), caso, db.raw(), &agiu);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
        EXPECT_TRUE(agiu);
        exec(db.raw(), QStringLiteral("USE `%1`").arg(db.name()));
        EXPECT_EQ(scalar(db.raw(), "SELECT COUNT(*) FROM cidades"), "5570");
        EXPECT_EQ(scalar(db.raw(), QStringLiteral("SELECT COUNT(*) FROM information_schema.ROUTINES WHERE "
                                                  "ROUTINE_SCHEMA = '%1' AND ROUTINE_NAME = 'getId'")
                                       .arg(db.name())),
                  "1");
        EXPECT_EQ(scalar(db.raw(), "SELECT COUNT(*) FROM configuracoes WHERE chave = 'VERSAO_GETID'"), "1");
        EXPECT_FALSE(QFile::exists(amb.Log("SQL_ExecutaExtras.txt")));
    }
}

// An error that says "exists" but the catalogue does not bear out is this program's own: a plain
// index that holds the key's name, which is no constraint, stops the start-up as before.
TEST(ProvisioningAgainstAnotherProgram, AnExistsErrorTheCatalogueDoesNotBearOutStillStops) {
    StatusGravado status;
    ScriptedMessageBox caixas;
    Ambiente amb;
    ScratchDatabase db(QStringLiteral("concorre"));
    exec(db.raw(), "CREATE TABLE filha (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, x INT "
                   "UNSIGNED, y INT, KEY fk_filha_mae (y))");
    auto e = NovaExecucao(db.name());
    MaeEFilha(*e->db);
    try {
        e->db->CriarDB();
        FAIL() << "no error";
    } catch (const Exception& erro) {
        EXPECT_TRUE(erro.Message().startsWith("TDB.CriarDB:\rTMySQL.CriarChaveEstrangeira\r")) << erro.what();
    }
    EXPECT_EQ(PrimeirasLinhas(e->sql).filter("ALTER TABLE " + db.name() + ".filha").size(), 1)
        << "tried once";
    EXPECT_TRUE(
        LeArquivo(amb.Log("SQL_CriarChaveEstrangeira.txt")).contains("ADD CONSTRAINT `fk_filha_mae`"));
}

} // namespace
