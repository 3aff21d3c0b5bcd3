/*
 * Exercises the configuration store, the delete and save helpers and the code-list builder against
 * a real database. The operations run on dm->ZConnection, while raw() is a second connection that
 * sees only what the first has committed, so comparing the two shows who commits and when. The
 * caixas object supplies the answers to message boxes and records each box shown, letting a test
 * check the questions and warnings as well as the data. State carries over inside a test: boxes
 * pile up until cleared, and later cases often build on the rows left by earlier ones.
 */
#include "data/UQuery.h"

#include "BancoTeste.h"

#include <mysqld_error.h>

// The configuration store, the delete and save operations with their messages, and code lists.

using namespace testsupport;

namespace {

class UQuery : public BancoTeste {};

// Reads the row through the connection given, so with raw() an uncommitted write does not appear.
// The columns come back joined by "|", and a missing row gives an empty string. The arguments go
// into the SQL text as they are, so pass plain words without quotes.
QString ValorGravado(MYSQL* m, const QString& grupo, const QString& chave) {
    return Linhas(m,
                  QString("SELECT grupo, chave, valor FROM configuracoes WHERE grupo = '%1' AND chave = '%2'")
                      .arg(grupo, chave));
}

} // namespace

TEST_F(UQuery, GetConfigWithoutRowOrWithNullValueGivesTheDefault) {
    // The column must accept NULL for the second half of this test; as created it refuses one,
    // which ConfigurationFailuresComeWithTheLabel relies on.
    exec(raw(), "ALTER TABLE configuracoes MODIFY valor VARCHAR(500) NULL");
    exec(raw(), "INSERT INTO configuracoes (grupo, chave, valor) VALUES ('CONCULTAS', 'NULO', NULL)");
    // The invalid QVariant is among the defaults: a caller that passes no default must get exactly
    // that back, not an empty text or a zero.
    for (const QVariant& padrao : {QVariant(), QVariant(false), QVariant(42), QVariant(QString("x"))}) {
        SCOPED_TRACE(padrao.toString().toStdString());
        EXPECT_EQ(GetConfig("Concultas", "falta", padrao, *dm->ZConnection), padrao);
        EXPECT_EQ(GetConfig("Concultas", "nulo", padrao, *dm->ZConnection), padrao);
    }
}

TEST_F(UQuery, SetConfigWritesUpperCaseAsTextInsertsThenUpdates) {
    // The last value holds a quote, a backslash, a percent sign and an underscore, which mean
    // something in SQL literals or LIKE patterns; it must be stored and read back unchanged.
    struct Caso {
        QVariant valor;
        const char* texto;
    } const casos[] = {
        {true, "True"},
        {false, "False"},
        {42, "42"},
        {1.5, "1.5"},
        {QString("O'Brien \\ 100%_"), "O'Brien \\ 100%_"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        // Each pass writes the same group and key: the first inserts the row and the other four
        // update it, which is why the count after the loop is 1. The commit argument is true,
        // otherwise raw() would find nothing.
        SetConfig("Concultas", "1_Lista de Cidades", c.valor, true, *dm->ZConnection);
        EXPECT_EQ(ValorGravado(raw(), "CONCULTAS", "1_LISTA DE CIDADES"),
                  QString("CONCULTAS|1_LISTA DE CIDADES|") + QString::fromUtf8(c.texto));
        // The group and key are asked for in another mix of capitals than they were written with,
        // so a lookup must not depend on case.
        EXPECT_EQ(GetConfig("cONCULTAS", "1_lista de cidades", QVariant(), *dm->ZConnection).toString(),
                  QString::fromUtf8(c.texto));
        if (c.valor.typeId() == QMetaType::Bool) { // the lookup list reads its flag back as a Boolean
            // The default passed is the opposite of the stored flag, so a GetConfig that fell back
            // to it would be noticed.
            EXPECT_EQ(
                GetConfig("Concultas", "1_Lista de Cidades", !c.valor.toBool(), *dm->ZConnection).toBool(),
                c.valor.toBool());
        }
    }
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(*) FROM configuracoes"), "1");
}

TEST_F(UQuery, SetConfigWithoutCommitShowsInAnotherConnectionOnlyAfterCommit) {
    SetConfig("Grupo", "Chave", "novo", false, *dm->ZConnection);
    EXPECT_EQ(ValorGravado(raw(), "GRUPO", "CHAVE"), "");
    EXPECT_EQ(GetConfig("GRUPO", "CHAVE", QVariant(), *dm->ZConnection), "novo")
        << "seen inside the transaction";
    dm->ZConnection->Commit();
    EXPECT_EQ(ValorGravado(raw(), "GRUPO", "CHAVE"), "GRUPO|CHAVE|novo");

    // The same check for the update path: until the commit the other connection goes on reading
    // the old value, not an empty one.
    SetConfig("Grupo", "Chave", "outro", false, *dm->ZConnection);
    EXPECT_EQ(ValorGravado(raw(), "GRUPO", "CHAVE"), "GRUPO|CHAVE|novo");
    dm->ZConnection->Commit();
    EXPECT_EQ(ValorGravado(raw(), "GRUPO", "CHAVE"), "GRUPO|CHAVE|outro");
}

TEST_F(UQuery, ConfigurationFailuresComeWithTheLabel) {
    // The label over the failure's own text, and under the label what the code may still ask.
    struct Caso {
        const char* rotulo;
        QString causa; // the failure's text under the label
        unsigned numero;
        // Run in the order listed, which matters: the second case drops the table and the third
        // needs it still missing.
        std::function<void()> operacao;
    } const casos[] = {
        {"Erro SetConfig.", "O campo valor está vazio!", ER_BAD_NULL_ERROR,
         [&] { SetConfig("G", "K", QVariant(), true, *dm->ZConnection); }},
        {"Erro GetConfig.", QStringLiteral("Table '%1.configuracoes' doesn't exist").arg(banco()),
         ER_NO_SUCH_TABLE,
         [&] {
             dm->ZConnection->Rollback(); // its open transaction would hold the table
             exec(raw(), "DROP TABLE configuracoes");
             GetConfig("G", "K", 1, *dm->ZConnection);
         }},
        {"Erro SetConfig.", QStringLiteral("Table '%1.configuracoes' doesn't exist").arg(banco()),
         ER_NO_SUCH_TABLE, [&] { SetConfig("G", "K", 1, true, *dm->ZConnection); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        try {
            c.operacao();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString(c.rotulo) + QChar(13) + c.causa);
            // Adding the label must not lose the server's number, since callers decide by the
            // number and not by the text.
            EXPECT_EQ(NumeroDoErro(e), c.numero);
        }
    }
}

TEST_F(UQuery, SttApagarAsksAndDeletesOnlyOnYes) {
    InserePessoa(1, "UM");
    InserePessoa(2, "DOIS");
    dm->zqPessoas->Open();

    caixas.answer(mb::IDNO);
    // True here does not mean that a record was deleted: answering No also returns true, and only
    // the record count tells the two apart.
    EXPECT_TRUE(sttApagar(*dm->zqPessoas));
    EXPECT_EQ(dm->zqPessoas->RecordCount(), 2);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "Deseja apagar o registro atual?");
    EXPECT_EQ(caixas.boxes[0].caption, "Apagar registro");
    EXPECT_EQ(caixas.boxes[0].flags, 36);

    caixas.answer(mb::IDYES);
    EXPECT_TRUE(sttApagar(*dm->zqPessoas));
    // Record 1 leaves the dataset at once, so the count goes from 2 to 1 and the current record
    // becomes DOIS, while the table seen from outside still has both.
    EXPECT_EQ(dm->zqPessoas->RecordCount(), 1);
    EXPECT_EQ(dm->zqPessoas->FieldByName("razaoSocial").AsString(), "DOIS");
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(*) FROM pessoas"), "2")
        << "the list window commits, not the delete";
    dm->ZConnection->Commit();
    EXPECT_EQ(scalar(raw(), "SELECT GROUP_CONCAT(razaoSocial) FROM pessoas"), "DOIS");
}

TEST_F(UQuery, SttApagarWithoutRecordsWarnsAndReturnsFalse) {
    // An open query with no rows and a closed query must behave alike: one warning, no question,
    // and false.
    for (bool aberta : {true, false}) {
        SCOPED_TRACE(aberta);
        caixas.boxes.clear();
        if (aberta)
            dm->zqModulos->Open();
        EXPECT_FALSE(sttApagar(*dm->zqModulos));
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, "A tabela não possui registros.");
        EXPECT_EQ(caixas.boxes[0].caption, "Aviso");
        EXPECT_EQ(caixas.boxes[0].flags, 64);
        dm->zqModulos->Close();
    }
}

// A delete that fails says why, and the list reads the table again.
TEST_F(UQuery, SttApagarThatFailsWarnsAndReadsAgain) {
    InserePessoa(1, "UM"); // its city cannot be deleted while it refers to it
    InserePessoa(2, "DOIS");
    struct Caso {
        const char* nome;
        TZQuery* q;
        std::function<void()> prepara;
        const char* motivo;
        // Rows expected once the list is read again. The refused city is still there, so 2 remain;
        // of the two people, the one deleted elsewhere disappears, leaving 1.
        int registrosDepois;
    } const casos[] = {
        {"refused by a foreign key", dm->zqCidades,
         [&] { ASSERT_TRUE(dm->zqCidades->Locate("codCidade", "3550308")); },
         "O registro é usado por outros registros e não pode ser apagado.", 2},
        {"already deleted by another program", dm->zqPessoas,
         [&] {
             ASSERT_TRUE(dm->zqPessoas->Locate("razaoSocial", "DOIS"));
             // Deleted through the other connection after the list was opened, so the dataset
             // still shows DOIS and its own delete finds no row.
             exec(raw(), "DELETE FROM pessoas WHERE razaoSocial = 'DOIS'");
         },
         "zqPessoas: O registro não foi encontrado no banco de dados: foi alterado ou apagado por outro "
         "usuário.",
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        caixas.boxes.clear();
        c.q->Open();
        // Must follow Open, because the preparation positions the dataset on the record to delete.
        c.prepara();
        caixas.answer(mb::IDYES);
        EXPECT_FALSE(sttApagar(*c.q));
        // The first box is the usual question, answered Yes; the second gives the reason for the
        // failure.
        ASSERT_EQ(caixas.boxes.size(), 2);
        EXPECT_EQ(caixas.boxes[1].text, QStringLiteral("Não foi possível apagar o registro.\r") + c.motivo);
        EXPECT_EQ(caixas.boxes[1].flags, 16);
        EXPECT_EQ(c.q->RecordCount(), c.registrosDepois) << "read again";
        dm->ZConnection->Commit();
        c.q->Close();
    }
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(*) FROM cidades"), "2");
}

// The second question about what goes with the record: its No deletes nothing.
TEST_F(UQuery, SttApagarWithAnExtraConfirmation) {
    InserePessoa(1, "UM");
    dm->zqPessoas->Open();
    // The refusal comes first so that the single record is still there for the pass that deletes
    // it.
    for (bool sim : {false, true}) {
        SCOPED_TRACE(sim);
        caixas.answer(mb::IDYES);
        int perguntas = 0;
        // The callback is asked once, and its No counts as a choice and not a failure: sttApagar
        // still returns true with the record kept.
        EXPECT_TRUE(sttApagar(*dm->zqPessoas, [&] {
            ++perguntas;
            return sim;
        }));
        EXPECT_EQ(perguntas, 1);
        EXPECT_EQ(dm->zqPessoas->RecordCount(), sim ? 0 : 1);
    }
}

TEST_F(UQuery, SttSalvarChecksRequiredFieldsAndSaves) {
    InserePessoa(1, "UM");
    dm->zqPessoas->Open();
    EXPECT_TRUE(sttSalvar(*dm->zqPessoas)) << "nothing to post in browse state";
    EXPECT_TRUE(caixas.boxes.isEmpty());

    // Required fields are checked before anything is sent. With cpfCnpj filled in, razaoSocial is
    // the only empty one and so the one the message must name.
    dm->zqPessoas->FieldByName("razaoSocial").SetRequired(true);
    dm->zqPessoas->FieldByName("cpfCnpj").SetRequired(true);
    dm->zqPessoas->Append();
    dm->zqPessoas->FieldByName("cpfCnpj").SetAsString("1");
    EXPECT_FALSE(sttSalvar(*dm->zqPessoas));
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "O campo Razão Social está vazio!");
    EXPECT_EQ(caixas.boxes[0].caption, "Ação cancelada");
    EXPECT_EQ(caixas.boxes[0].flags, 16);
    // The refused record stays in insert state, so filling in the missing field and saving again
    // completes the same record.
    EXPECT_EQ(dm->zqPessoas->State(), dsInsert);

    dm->zqPessoas->FieldByName("razaoSocial").SetAsString("NOVA");
    EXPECT_TRUE(sttSalvar(*dm->zqPessoas));
    EXPECT_EQ(dm->zqPessoas->State(), dsBrowse);
    dm->ZConnection->Commit();
    EXPECT_EQ(scalar(raw(), "SELECT razaoSocial FROM pessoas WHERE cpfCnpj = '1'"), "NOVA");
}

TEST_F(UQuery, SttSalvarChecksTheTypedTextNotYetInItsField) {
    dm->zqPessoas->Open();
    dm->zqPessoas->FieldByName("razaoSocial").SetRequired(true);
    QString digitado; // the text of an edit control bound to razaoSocial, not yet written to it
    // Stands in for a bound edit control: updateData asks it to write its pending text to the
    // field. sttSalvar has to raise this before checking required fields, or a name just typed
    // would be reported as empty.
    QObject::connect(dm->dsPessoas, &TDataSource::updateData, dm.get(), [&] {
        if (!digitado.isEmpty())
            dm->zqPessoas->FieldByName("razaoSocial").SetAsString(digitado);
    });
    dm->zqPessoas->Append();
    EXPECT_FALSE(sttSalvar(*dm->zqPessoas)) << "nothing typed";
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "O campo Razão Social está vazio!");

    digitado = "DIGITADA";
    EXPECT_TRUE(sttSalvar(*dm->zqPessoas));
    // Still the one box from the first attempt: the second save raised no warning.
    EXPECT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(dm->zqPessoas->State(), dsBrowse);
    dm->ZConnection->Commit();
    EXPECT_EQ(scalar(raw(), "SELECT razaoSocial FROM pessoas"), "DIGITADA");
}

TEST_F(UQuery, SttSalvarRefusedByTheServerChainsAndKeepsTheBuffer) {
    dm->zqPessoas->Open();
    dm->zqPessoas->Append();
    dm->zqPessoas->FieldByName("nomeFantasia").SetAsString("SEM RAZAO"); // razaoSocial is NOT NULL
    try {
        // Here razaoSocial is not marked as required, so the local check lets the record through
        // and the server refuses it. That failure arrives as an exception with a label, not as a
        // box and false.
        sttSalvar(*dm->zqPessoas);
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QString("Erro em sttSalvar.") + QChar(13) + "O campo Razão Social está vazio!");
        EXPECT_EQ(NumeroDoErro(e), unsigned(ER_BAD_NULL_ERROR)) << "the server's number under the label";
    }
    // Nothing typed is lost by the refusal: the record is still being inserted, and the save below
    // succeeds once the name is added.
    EXPECT_EQ(dm->zqPessoas->State(), dsInsert);
    EXPECT_EQ(dm->zqPessoas->FieldByName("nomeFantasia").AsString(), "SEM RAZAO");
    dm->zqPessoas->FieldByName("razaoSocial").SetAsString("COM RAZAO");
    EXPECT_TRUE(sttSalvar(*dm->zqPessoas));
}

TEST_F(UQuery, ListaCodigosBuildsTheLinesInTheQuerysOrder) {
    exec(raw(), "INSERT INTO cidades (codCidade, uf, cidade) VALUES ('3304557', 'RJ', 'RIO DE JANEIRO')");
    struct Caso {
        const char* sql;
        const char* codigo;
        // Chooses the side of the code: false gives "[SP]  SAO PAULO", true gives "SAO PAULO
        // [3550308] ". The spaces are part of the expected text.
        bool descricaoPrimeiro;
        const char* primeira;
        // Name of the column holding the description; when empty, the line has the code alone, as
        // in "[MG] ".
        const char* descricao;
        QStringList esperado;
    } const casos[] = {
        {"SELECT DISTINCT uf FROM cidades ORDER BY uf", "uf", false, "", "", {"[MG] ", "[RJ] ", "[SP] "}},
        {"SELECT uf, cidade FROM cidades ORDER BY cidade",
         "uf",
         false,
         "Todos",
         "cidade",
         {"- Todos", "[MG]  BELO HORIZONTE", "[RJ]  RIO DE JANEIRO", "[SP]  SAO PAULO"}},
        {"SELECT codCidade, cidade FROM cidades\nWHERE uf <> 'RJ'\nORDER BY codCidade DESC",
         "codCidade",
         true,
         "",
         "cidade",
         {"SAO PAULO [3550308] ", "BELO HORIZONTE [3106200] "}},
        {"SELECT uf FROM cidades WHERE 1 = 0", "uf", false, "Nenhum", "", {"- Nenhum"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(
            ListaCodigos(*dm->ZConnection, c.sql, c.codigo, c.descricaoPrimeiro, c.primeira, c.descricao),
            c.esperado);
    }
    // A query that fails must throw, so that it is not mistaken for one without rows, which gives
    // a normal list.
    EXPECT_THROW(ListaCodigos(*dm->ZConnection, "SELECT x FROM nada", "x", false, "", ""), Exception);
}
