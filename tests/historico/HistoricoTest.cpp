// The history of the registers as the data module writes it, against the scratch server: what an
// insert, a change and a delete of each register leave, that the rows live and die with the
// change's transaction, and that no password value ever reaches them.
#include "BancoTeste.h"
#include "data/UHistorico.h"
#include "data/UQuery.h"
#include "data/USenha.h"

#include <QDate>
#include <QHash>
#include <QScopeGuard>
#include <utility>
#include <vector>

using namespace testsupport;

namespace {

// Every test starts from one group, one module and one person, with operator 7 logged in. The
// tests change data through dm and read the outcome through raw(), which stands outside dm's
// transaction, so what it returns is what has been committed. That split is what lets a test tell
// a row merely posted from one that is kept.
class Historico : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        // These three rows are the parents that the cases below point at: idGrupo 1, codModulo
        // MOD1 and idPessoa 1. Put in through raw(), they write no history, so a test can still
        // expect Total() to be 0.
        exec(raw(), "INSERT INTO grupos (idGrupo, descricao, dados) VALUES (1, 'ADMIN', '-1')");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('MOD1', 'Base', 100)");
        InserePessoa(1, "PRIMEIRA");
        // This is the operator the expected rows carry as their second field, as in
        // "A|7|valorAnual|100|300".
        IdOperadorLogado = QStringLiteral("7");
    }
    void TearDown() override {
        // Cleared so that operator 7 does not stay logged in once the test is over.
        IdOperadorLogado.clear();
        BancoTeste::TearDown();
    }

    // A query with a master source follows the current person, so the people are opened before it.
    // A test that opens a query this way closes zqPessoas as well when it is done.
    void Abre(TZQuery* q) {
        if (q->MasterSource())
            dm->zqPessoas->Open();
        q->Open();
    }

    // The record's history as committed, oldest first: operation|operator|column|old|new.
    QStringList Eventos(const QString& tabela, const QString& chave) {
        // Sorting by evento and then ordem keeps the rows of one operation together, in the order
        // its columns were written, so whole lists can be compared. NULL is spelled out as <null>,
        // which keeps a missing value distinct from an empty one.
        return rows(
            raw(),
            QStringLiteral("SELECT operacao, idOperador, campo, valorAntigo, valorNovo FROM historico "
                           "WHERE tabela = '%1' AND chave = '%2' ORDER BY evento, ordem")
                .arg(tabela, chave),
            QStringLiteral("<null>"));
    }
    // Counts over all tables and keys, so 0 means that no register left anything behind, not just
    // the one under test.
    QString Total() { return scalar(raw(), "SELECT COUNT(*) FROM historico"); }
};

// One register's life: novos is inserted, alteracao is typed over it, and the record is deleted.
// tabela and chave are the values looked up in historico; a key of two columns is joined by a
// slash, as in "1/SN-1". The deletion's rows must show the values as alteracao left them, not
// those of novos.
struct Caso {
    const char* consulta;
    Valores novos;
    Valores alteracao;
    const char* tabela;
    const char* chave;
    QStringList insercao, mudanca, exclusao; // operation|column|old|new, operator 7 in between
};

// Puts the operator in after the first bar only: "A|log|ANA|BIA" is cut after "A" and becomes
// "A|7|log|ANA|BIA". Each line therefore needs at least the bar that follows its operation.
QStringList ComOperador(const QStringList& linhas) {
    QStringList r;
    for (const QString& l : linhas) {
        const qsizetype barra = l.indexOf('|');
        r << l.left(barra) + "|7" + l.mid(barra);
    }
    return r;
}

// Only columns holding a value are listed for an insert or a delete, and only those that differ
// for a change: ANA's idGrupo is set to null by the change, so her deletion has no idGrupo row.
// The order of the rows is not the order of typing: idGrupo is filled before log, yet comes after
// it. Dates are expected as day/month/year, so QDate(2024, 1, 31) reads 31/01/2024. senhaHash
// appears with <null> on both sides, since only the column is named. A later test inserts novos
// from this table too.
const Caso Casos[] = {
    {"zqOperadores",
     {{"idOperador", 5},
      {"idGrupo", 1},
      {"log", "ANA"},
      {"senhaHash", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"}},
     {{"log", "BIA"}, {"idGrupo", QVariant()}},
     "operadores",
     "5",
     {"I|idOperador|<null>|5", "I|log|<null>|ANA", "I|idGrupo|<null>|1", "I|senhaHash|<null>|<null>"},
     {"A|log|ANA|BIA", "A|idGrupo|1|<null>"},
     {"E|idOperador|5|<null>", "E|log|BIA|<null>", "E|senhaHash|<null>|<null>"}},
    {"zqGrupos",
     {{"idGrupo", 7}, {"descricao", "Vendas"}, {"dados", "-1;0;-1"}},
     {{"descricao", "Compras"}},
     "grupos",
     "7",
     {"I|idGrupo|<null>|7", "I|descricao|<null>|Vendas", "I|dados|<null>|-1;0;-1"},
     {"A|descricao|Vendas|Compras"},
     {"E|idGrupo|7|<null>", "E|descricao|Compras|<null>", "E|dados|-1;0;-1|<null>"}},
    {"zqPessoas",
     {{"idPessoa", 9}, {"grupo", "C"}, {"tipo", "F"}, {"razaoSocial", "JOÃO"}, {"codCidade", "3106200"}},
     {{"razaoSocial", "MARIA"}, {"tel", "(31)1234-5678"}},
     "pessoas",
     "9",
     {"I|idPessoa|<null>|9", "I|grupo|<null>|C", "I|tipo|<null>|F", "I|razaoSocial|<null>|JOÃO",
      "I|codCidade|<null>|3106200"},
     {"A|razaoSocial|JOÃO|MARIA", "A|tel|<null>|(31)1234-5678"},
     {"E|idPessoa|9|<null>", "E|grupo|C|<null>", "E|tipo|F|<null>", "E|razaoSocial|MARIA|<null>",
      "E|tel|(31)1234-5678|<null>", "E|codCidade|3106200|<null>"}},
    {"zqLicencas",
     {{"idLicenca", 3},
      {"idPessoa", 1},
      {"codModulo", "MOD1"},
      {"dtLancamento", QDate(2024, 1, 31)},
      {"dtInicio", QDate(2024, 2, 1)},
      {"validade", 12}},
     {{"dtInicio", QDate(2024, 3, 1)}},
     "licencas",
     "3",
     {"I|idLicenca|<null>|3", "I|idPessoa|<null>|1", "I|codModulo|<null>|MOD1",
      "I|dtLancamento|<null>|31/01/2024", "I|dtInicio|<null>|01/02/2024", "I|validade|<null>|12"},
     {"A|dtInicio|01/02/2024|01/03/2024"},
     {"E|idLicenca|3|<null>", "E|idPessoa|1|<null>", "E|codModulo|MOD1|<null>",
      "E|dtLancamento|31/01/2024|<null>", "E|dtInicio|01/03/2024|<null>", "E|validade|12|<null>"}},
    {"zqMaquinas",
     {{"idPessoa", 1}, {"serial", "SN-1"}, {"descricao", "PC"}},
     {{"descricao", "Servidor"}},
     "maquinas",
     "1/SN-1",
     {"I|idPessoa|<null>|1", "I|serial|<null>|SN-1", "I|descricao|<null>|PC"},
     {"A|descricao|PC|Servidor"},
     {"E|idPessoa|1|<null>", "E|serial|SN-1|<null>", "E|descricao|Servidor|<null>"}},
    {"zqModulos",
     {{"codModulo", "NF"}, {"descricao", "Nota fiscal"}, {"valorAnual", 1200}},
     {{"valorAnual", 1500}},
     "modulos",
     "NF",
     {"I|codModulo|<null>|NF", "I|descricao|<null>|Nota fiscal", "I|valorAnual|<null>|1200"},
     {"A|valorAnual|1200|1500"},
     {"E|codModulo|NF|<null>", "E|descricao|Nota fiscal|<null>", "E|valorAnual|1500|<null>"}},
};

} // namespace

// Each expectation repeats the rows of the earlier steps, so a later operation that altered or
// dropped them would fail too. The closing query must give "3|3|1": three events (insert, change,
// delete), still three when paired with dataHora, and every row less than 60 seconds from the
// server's NOW(). An event with two different instants would make the second figure 4. It filters
// by table alone, which works because each table has a single case.
TEST_F(Historico, InsertChangeAndDeleteOfEachRegisterWriteTheirColumns) {
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.consulta);
        auto* q = dm->findChild<TZQuery*>(c.consulta);
        ASSERT_NE(q, nullptr);
        Abre(q);

        q->Append();
        Preenche(*q, c.novos);
        ASSERT_TRUE(SalvaEConfirma(*q));
        EXPECT_EQ(Eventos(c.tabela, c.chave), ComOperador(c.insercao));

        q->Edit();
        Preenche(*q, c.alteracao);
        ASSERT_TRUE(SalvaEConfirma(*q));
        EXPECT_EQ(Eventos(c.tabela, c.chave), ComOperador(c.insercao + c.mudanca));

        // Saved again unchanged: there is nothing to tell.
        q->Edit();
        // The save must succeed yet write nothing. An extra row would break the list compared
        // after the deletion, and an extra event would turn the count of 3 into 4.
        ASSERT_TRUE(SalvaEConfirma(*q));

        // A delete does not pass through SalvaEConfirma, so it is committed here; until then raw()
        // would not see its rows.
        q->Delete();
        dm->ZConnection->Commit();
        EXPECT_EQ(Eventos(c.tabela, c.chave), ComOperador(c.insercao + c.mudanca + c.exclusao));
        // One instant per operation, the server's own, for all of its rows.
        EXPECT_EQ(scalar(raw(), QStringLiteral(
                                    "SELECT CONCAT_WS('|', COUNT(DISTINCT evento), COUNT(DISTINCT evento, "
                                    "dataHora), MIN(ABS(TIMESTAMPDIFF(SECOND, dataHora, NOW())) < 60)) "
                                    "FROM historico WHERE tabela = '%1'")
                                    .arg(c.tabela)),
                  "3|3|1");
        // Both are closed so that the next case opens its own query, and the people if it needs
        // them, from the start.
        q->Close();
        dm->zqPessoas->Close();
    }
}

TEST_F(Historico, RowsLiveAndDieWithTheChangesTransaction) {
    // Changes the only module, MOD1, from 100 to 300 and stops at Post. SalvaEConfirma would
    // commit, and the test needs the transaction still open.
    const auto ativa = [this] {
        dm->zqModulos->Open();
        dm->zqModulos->Edit();
        dm->zqModulos->FieldByName("valorAnual").SetAsLargeInt(300);
        dm->zqModulos->Post();
    };
    ativa();
    // Written, not committed: only the transaction itself sees it.
    EXPECT_EQ(Total(), "0");
    // This query shares dm's connection and so its transaction. It finds one row, for the one
    // column changed, while raw() still counts none.
    TZReadOnlyQuery propria;
    propria.SetConnection(dm->ZConnection);
    propria.SQL() = QStringList{"SELECT COUNT(*) FROM historico"};
    propria.Open();
    EXPECT_EQ(propria.Fields(0)->AsString(), "1");
    propria.Close();

    // The rollback has to take both the new value and its history row. The commit that follows
    // would bring out a row still pending, so the count is taken again after it.
    dm->ZConnection->Rollback();
    EXPECT_EQ(Total(), "0");
    EXPECT_EQ(scalar(raw(), "SELECT valorAnual FROM modulos"), "100");
    dm->ZConnection->Commit();
    EXPECT_EQ(Total(), "0");

    // Closing makes ativa() read the module again, so the second edit starts from the 100 in the
    // table and the row expected is 100 to 300.
    dm->zqModulos->Close();
    ativa();
    dm->ZConnection->Commit();
    EXPECT_EQ(Eventos("modulos", "MOD1"), QStringList{"A|7|valorAnual|100|300"});
}

TEST_F(Historico, ASaveThatFailsLeavesNoHistory) {
    // Refused by the server (the code exists), by another program's change, by a required field.
    dm->zqModulos->Open();
    // SetUp has already stored MOD1, so the server turns this insert down with a duplicate key,
    // which reaches the caller as an exception.
    dm->zqModulos->Append();
    Preenche(*dm->zqModulos, {{"codModulo", "MOD1"}, {"descricao", "Outro"}, {"valorAnual", 1}});
    EXPECT_THROW(SalvaEConfirma(*dm->zqModulos), Exception);
    // A failed save leaves the record in editing, so it is cancelled before the next attempt.
    dm->zqModulos->Cancel();
    // The refused insert's lock on the existing row goes with the transaction.
    dm->ZConnection->Commit();

    dm->zqModulos->Edit();
    dm->zqModulos->FieldByName("descricao").SetAsString("Mudou aqui");
    // The order matters: the edit has begun on a record read as "Base", and the row is changed and
    // committed elsewhere before the save. The save must then throw rather than overwrite the
    // other description.
    exec(raw(), "UPDATE modulos SET descricao = 'Mudou lá' WHERE codModulo = 'MOD1'");
    EXPECT_THROW(SalvaEConfirma(*dm->zqModulos), Exception);
    dm->zqModulos->Cancel();

    dm->zqGrupos->Open();
    dm->zqGrupos->Append();
    dm->zqGrupos->FieldByName("descricao").SetRequired(true);
    // The field belongs to the data module's query, so the flag is put back however the test is
    // left, even by an exception.
    const auto volta = qScopeGuard([this] { dm->zqGrupos->FieldByName("descricao").SetRequired(false); });
    // A required field left blank is reported by a false result, whereas the two refusals above
    // throw.
    EXPECT_FALSE(SalvaEConfirma(*dm->zqGrupos));
    dm->zqGrupos->Cancel();

    // Committing first makes the count meaningful: a history row left pending by any of the three
    // attempts would become visible to raw() here.
    dm->ZConnection->Commit();
    EXPECT_EQ(Total(), "0");
}

TEST_F(Historico, AChangeWhoseHistoryCannotBeWrittenIsNotSavedAndStaysTyped) {
    // With the table under another name, the write to historico fails while the register's own
    // table remains usable.
    exec(raw(), "RENAME TABLE historico TO historico_fora");
    dm->zqPessoas->Open();
    dm->zqPessoas->Edit();
    dm->zqPessoas->FieldByName("razaoSocial").SetAsString("NOVA RAZAO");
    EXPECT_THROW(SalvaEConfirma(*dm->zqPessoas), Exception);
    EXPECT_EQ(dm->zqPessoas->State(), dsEdit);
    EXPECT_EQ(dm->zqPessoas->FieldByName("razaoSocial").AsString(), "NOVA RAZAO");
    // The commit would make the change to the person permanent had it survived the failure;
    // PRIMEIRA read afterwards shows that it was undone.
    dm->ZConnection->Commit();
    EXPECT_EQ(scalar(raw(), "SELECT razaoSocial FROM pessoas WHERE idPessoa = 1"), "PRIMEIRA");

    // A delete likewise: the list is told, the row stays.
    dm->zqPessoas->Cancel();
    // The answers are queued before the call because sttApagar opens its boxes while it runs: yes
    // to the question, then OK to the message that the deletion failed.
    caixas.answer(mb::IDYES);
    caixas.answer(mb::IDOK);
    // The failure is told by a box and a false result, not by an exception, so the row is counted
    // after a commit to show that it is still there.
    EXPECT_FALSE(sttApagar(*dm->zqPessoas));
    dm->ZConnection->Commit();
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(*) FROM pessoas WHERE idPessoa = 1"), "1");
    ASSERT_FALSE(caixas.boxes.isEmpty());
    EXPECT_TRUE(caixas.boxes.last().text.startsWith("Não foi possível apagar o registro."));

    // Once the history can be written, the same typing saves once, with its history.
    exec(raw(), "RENAME TABLE historico_fora TO historico");
    // The typing was cancelled before the deletion, so it is entered again. The single history row
    // expected at the end also shows that neither failed attempt left one.
    dm->zqPessoas->Edit();
    dm->zqPessoas->FieldByName("razaoSocial").SetAsString("NOVA RAZAO");
    ASSERT_TRUE(SalvaEConfirma(*dm->zqPessoas));
    EXPECT_EQ(scalar(raw(), "SELECT razaoSocial FROM pessoas WHERE idPessoa = 1"), "NOVA RAZAO");
    EXPECT_EQ(Eventos("pessoas", "1"), QStringList{"A|7|razaoSocial|PRIMEIRA|NOVA RAZAO"});
}

// A new record whose history cannot be written is typed again as it was, but for a key the
// server generates, which it generates again: a machine's person is given, and stays.
TEST_F(Historico, ANewRecordWhoseHistoryCannotBeWrittenStaysTypedWithTheKeysItWasGiven) {
    // Names, for each query, the key that is expected to be blank after the failed insert.
    // zqMaquinas and zqModulos are absent, so no field of theirs matches and all are expected as
    // typed, keys included.
    const QHash<QString, QString> geradas = {{"zqOperadores", "idOperador"},
                                             {"zqGrupos", "idGrupo"},
                                             {"zqPessoas", "idPessoa"},
                                             {"zqLicencas", "idLicenca"}};
    for (const Caso& c : Casos) {
        SCOPED_TRACE(c.consulta);
        auto* q = dm->findChild<TZQuery*>(c.consulta);
        ASSERT_NE(q, nullptr);
        Abre(q);
        const QString total = QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.tabela);
        // The tables do not start alike, as SetUp fills some of them, so the check is on growth by
        // one and not on a fixed count.
        const int antes = scalar(raw(), total).toInt();
        // Renamed and restored within each turn, so the next case finds the table in place.
        exec(raw(), "RENAME TABLE historico TO historico_fora");
        q->Append();
        Preenche(*q, c.novos);
        EXPECT_THROW(SalvaEConfirma(*q), Exception);
        EXPECT_EQ(q->State(), dsInsert);
        // For zqPessoas, the 9 typed as idPessoa must be gone while razaoSocial still holds its
        // text; for zqMaquinas, idPessoa must still be 1.
        for (const auto& [campo, valor] : c.novos)
            EXPECT_EQ(q->FieldByName(campo).Value(), geradas.value(c.consulta) == campo ? QVariant() : valor)
                << campo << " holds " << q->FieldByName(campo).AsString().toStdString();

        // Saved as it stands once the history can be written.
        exec(raw(), "RENAME TABLE historico_fora TO historico");
        // Nothing is typed between the two saves, so a field lost in the failure would be lost
        // here as well. One more row than before shows that the first attempt left none.
        ASSERT_TRUE(SalvaEConfirma(*q));
        EXPECT_EQ(scalar(raw(), total).toInt(), antes + 1);
        q->Close();
        dm->zqPessoas->Close();
    }
}

// What the history window opens at: the table and key of a wired query's current record, and
// nothing for any other query, nor for one without a current record.
TEST_F(Historico, TheCurrentRecordIsNamedOnlyInAWiredQuery) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (1, 'SN-1')");
    // The machine was put in through raw() and has no history yet; its key is named all the same,
    // from idPessoa and serial.
    Abre(dm->zqMaquinas);
    const std::optional<TChaveHistorico> maquina = ChaveHistoricoAtual(*dm->zqMaquinas);
    ASSERT_TRUE(maquina);
    EXPECT_EQ(maquina->tabela, "maquinas");
    EXPECT_EQ(maquina->chave, "1/SN-1");

    dm->zqCidades->Open();
    // Without this check, an empty list of cities would give the same absent result for the wrong
    // reason.
    ASSERT_FALSE(dm->zqCidades->IsEmpty());
    EXPECT_FALSE(ChaveHistoricoAtual(*dm->zqCidades)) << "the cities keep no history";
    TZReadOnlyQuery avulsa;
    avulsa.SetConnection(dm->ZConnection);
    avulsa.SQL() = QStringList{"SELECT * FROM maquinas"};
    avulsa.Open();
    EXPECT_FALSE(ChaveHistoricoAtual(avulsa)) << "the same rows, read by a query not wired";

    exec(raw(), "DELETE FROM maquinas");
    // The row was deleted behind the open query, which has to read again before it stands on no
    // record.
    dm->zqMaquinas->Refresh();
    EXPECT_FALSE(ChaveHistoricoAtual(*dm->zqMaquinas)) << "no current record";
    dm->zqMaquinas->Close();
    EXPECT_FALSE(ChaveHistoricoAtual(*dm->zqMaquinas)) << "closed";
}

// Covers three ways a password is written: creating the first operator, setting one in the
// register, and migrating one kept in clear text.
TEST_F(Historico, PasswordsAreNamedWithoutTheirValues) {
    // The third value must equal the text stored in pas for operator 30 further down. All three
    // are searched for in the history at the end, so a password added to this test belongs in this
    // list.
    const QString senhas[] = {"primeira-senha", "senha-nova", "antiga-clara"};
    ASSERT_GT(CriaPrimeiroOperador(*dm->ZConnection, "CHEFE", senhas[0], "-1"), 0);

    TZQuery* q = dm->zqOperadores;
    q->Open();
    q->Append();
    Preenche(*q, {{"idOperador", 20}, {"log", "ANA"}, {"idGrupo", 1}});
    DefineSenhaOperador(*q, senhas[1]);
    ASSERT_TRUE(SalvaEConfirma(*q));
    // CHEFE is in the same query, so the record is located again to make sure the second password
    // goes to operator 20.
    ASSERT_TRUE(q->Locate("idOperador", 20));
    q->Edit();
    DefineSenhaOperador(*q, senhas[0]);
    ASSERT_TRUE(SalvaEConfirma(*q));

    // Stored through raw(), this operator leaves no insert rows, and its history begins with the
    // migration.
    exec(raw(),
         "INSERT INTO operadores (idOperador, idGrupo, log, pas) VALUES (30, 1, 'VELHO', 'antiga-clara')");
    MigraSenhaOperador(*dm->ZConnection, 30, senhas[2]);

    EXPECT_EQ(Eventos("operadores", "20"),
              QStringList({"I|7|idOperador|<null>|20", "I|7|log|<null>|ANA", "I|7|idGrupo|<null>|1",
                           "I|7|senhaHash|<null>|<null>", "A|7|senhaHash|<null>|<null>"}));
    // The migration empties pas and fills senhaHash, and both are named without values. The rows
    // carry operator 30, the one whose password is migrated, and not the 7 logged in.
    EXPECT_EQ(Eventos("operadores", "30"),
              QStringList({"A|30|pas|<null>|<null>", "A|30|senhaHash|<null>|<null>"}));
    // The first operator's number is not chosen by the test, so it is read back. It stands in the
    // rows twice, as the key and as the operator: the record is its own author.
    const QString primeiro = scalar(raw(), "SELECT idOperador FROM operadores WHERE log = 'CHEFE'");
    EXPECT_EQ(Eventos("operadores", primeiro),
              QStringList({"I|" + primeiro + "|idOperador|<null>|" + primeiro,
                           "I|" + primeiro + "|log|<null>|CHEFE",
                           "I|" + primeiro + "|idGrupo|<null>|" +
                               scalar(raw(), "SELECT idGrupo FROM operadores "
                                             "WHERE log = 'CHEFE'"),
                           "I|" + primeiro + "|senhaHash|<null>|<null>"}));
    // Nothing of a password or a hash anywhere in the history.
    QString todos = rows(raw(), "SELECT CONCAT_WS('|', valorAntigo, valorNovo) FROM historico").join('\n');
    // The search covers old and new values of every table's rows, so a password written under
    // another register would be found too.
    for (const QString& s : senhas)
        EXPECT_FALSE(todos.contains(s)) << s.toStdString();
    // Hashes begin with this prefix, so finding it would mean that a hash had been stored as a
    // value.
    EXPECT_FALSE(todos.contains("$argon2")) << todos.toStdString();
}

TEST_F(Historico, RowsTheCascadesTakeOrReKeyAreWrittenToo) {
    // Both rows go in through raw() and have no history, so whatever is found for them later comes
    // from the cascades.
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade) "
                "VALUES (4, 1, 'MOD1', '2024-01-02', '2024-01-03', 12)");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao) VALUES (1, 'SN-9', 'CAIXA')");

    // A module's new code reaches its licences through the database.
    dm->zqModulos->Open();
    dm->zqModulos->Edit();
    dm->zqModulos->FieldByName("codModulo").SetAsString("MOD2");
    ASSERT_TRUE(SalvaEConfirma(*dm->zqModulos));
    // The licence was never opened or edited here; its row must still be written, with operator 7
    // and both codes.
    EXPECT_EQ(Eventos("licencas", "4"), QStringList{"A|7|codModulo|MOD1|MOD2"});
    EXPECT_EQ(Eventos("modulos", "MOD2"), QStringList{"A|7|codModulo|MOD1|MOD2"});

    // A person goes with its licences and machines.
    dm->zqPessoas->Open();
    dm->zqPessoas->Delete();
    dm->ZConnection->Commit();
    EXPECT_EQ(Eventos("licencas", "4").last(), "E|7|validade|12|<null>");
    // One row from the module's new code and six from the deletion, one for each of the licence's
    // filled columns.
    EXPECT_EQ(Eventos("licencas", "4").size(), 7);
    EXPECT_EQ(Eventos("maquinas", "1/SN-9"),
              QStringList({"E|7|idPessoa|1|<null>", "E|7|serial|SN-9|<null>", "E|7|descricao|CAIXA|<null>"}));
    // The person, its licence and its machine are deleted as one operation, so all their rows
    // share a single event.
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(DISTINCT evento) FROM historico WHERE operacao = 'E'"), "1");
}

// A record whose key changes (a module's code, a machine's serial) takes its earlier rows with
// it, in the change's own transaction, and the rename is an event of its own; a record given the
// old key later starts with its own history only. A rename rolled back leaves the rows where
// they were.
TEST_F(Historico, AChangedKeyTakesTheRecordsHistoryWithIt) {
    // Within this test the name stands for this type and not the Caso above. coluna is the part of
    // the key that goes from antigo to novo; for a machine only the serial changes, so 1/SN-1
    // becomes 1/SN-2.
    struct Caso {
        const char* consulta;
        Valores novos;
        const char* coluna;
        const char* antigo;
        const char* novo;
        const char* tabela;
        const char* chaveAntiga;
        const char* chaveNova;
    } const casos[] = {
        {"zqModulos",
         {{"codModulo", "FIN"}, {"descricao", "Financeiro"}, {"valorAnual", 900}},
         "codModulo",
         "FIN",
         "FIN2",
         "modulos",
         "FIN",
         "FIN2"},
        {"zqMaquinas",
         {{"idPessoa", 1}, {"serial", "SN-1"}, {"descricao", "PC"}},
         "serial",
         "SN-1",
         "SN-2",
         "maquinas",
         "1/SN-1",
         "1/SN-2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.consulta);
        auto* q = dm->findChild<TZQuery*>(c.consulta);
        ASSERT_NE(q, nullptr);
        Abre(q);
        q->Append();
        Preenche(*q, c.novos);
        ASSERT_TRUE(SalvaEConfirma(*q));
        q->Edit();
        q->FieldByName("descricao").SetAsString("Antes");
        ASSERT_TRUE(SalvaEConfirma(*q));
        const QStringList antes = Eventos(c.tabela, c.chaveAntiga);
        // Three rows from the insert, one per column, and one from the change of descricao.
        ASSERT_EQ(antes.size(), 4);

        // Renamed and rolled back: nothing moves.
        q->Edit();
        q->FieldByName(c.coluna).SetAsString(c.novo);
        // Posted without a commit, so that the rename and the move of the history rows are both
        // still open to the rollback.
        q->Post();
        dm->ZConnection->Rollback();
        EXPECT_EQ(Eventos(c.tabela, c.chaveAntiga), antes);
        EXPECT_TRUE(Eventos(c.tabela, c.chaveNova).isEmpty());
        // Opened again so that the query holds what the table has after the rollback; the record
        // must be found under its old key.
        q->Close();
        Abre(q);
        ASSERT_TRUE(q->Locate(c.coluna, c.antigo, {}));

        q->Edit();
        q->FieldByName(c.coluna).SetAsString(c.novo);
        ASSERT_TRUE(SalvaEConfirma(*q));
        // Only the key the rows are filed under changes. Their contents stay, so the insert row
        // still reads FIN although it is now found under FIN2, and the rename is added as a fifth
        // row.
        EXPECT_EQ(Eventos(c.tabela, c.chaveNova),
                  antes + QStringList{QStringLiteral("A|7|%1|%2|%3").arg(c.coluna, c.antigo, c.novo)});
        EXPECT_TRUE(Eventos(c.tabela, c.chaveAntiga).isEmpty());
        const std::optional<TChaveHistorico> atual = ChaveHistoricoAtual(*q);
        ASSERT_TRUE(atual);
        EXPECT_EQ(atual->chave, c.chaveNova);

        // A new record with the old key: its own inclusion only.
        q->Append();
        Preenche(*q, c.novos);
        ASSERT_TRUE(SalvaEConfirma(*q));
        // The same values are typed, so the three insert rows are equal to the first ones. The
        // fourth, the change of descricao, must be missing, since it went with the renamed record.
        EXPECT_EQ(Eventos(c.tabela, c.chaveAntiga), antes.mid(0, 3));
        q->Close();
        dm->zqPessoas->Close();
    }
}
