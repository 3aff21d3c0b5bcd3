/*
 * Checks that what is inserted, edited and deleted through the data module's queries reaches the
 * server in the intended rows and leaves the others alone. The queries write through
 * dm->ZConnection while raw() seeds rows and reads results over a session of its own, so a write
 * shows up there only after ZConnection commits. A table of cases drives one common round trip for
 * seven registers, and the other tests take up generated keys, joined columns, the link from
 * person to details, and values that are awkward to quote. Detail queries depend on zqPessoas
 * being open, as its current person decides which rows they hold.
 */
#include "BancoTeste.h"
#include "data/UQuery.h"

#include <QDate>
#include <mysqld_error.h>
#include <utility>
#include <vector>

// The registers written through the data module's queries and update statements, against the
// scratch server.

using namespace testsupport;

namespace {

// Seeds the rows the cases refer to: group 1, module MOD1 and persons 1 and 2. Several tests count
// whole tables, so another seeded row changes their expected totals, such as the 4 modules in the
// last test.
class DM1Registers : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        exec(raw(), "INSERT INTO grupos (idGrupo, descricao, dados) VALUES (1, 'ADMIN', '-1')");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('MOD1', 'Base', 100)");
        InserePessoa(1, "PRIMEIRA");
        InserePessoa(2, "SEGUNDA");
    }

    // Opens the query; the detail queries follow zqPessoas, whose current person is 1.
    void Abre(TZQuery* q) {
        // A query with a master needs that master open first, or there is no current person to
        // select its rows by. Queries without one leave zqPessoas closed.
        if (q->MasterSource())
            dm->zqPessoas->Open();
        q->Open();
    }
};

// One register's round trip: the values typed into a new record, those changed afterwards, and the
// text the row must read back as after each step.
struct CasoRegistro {
    const char* consulta;
    Valores novos;
    // Must leave the key columns alone, because the same SELECT, with its fixed key, finds the row
    // both before and after the edit.
    Valores alteracao;
    const char* tabela;
    const char* linha; // the columns and condition that read the row back
    // Expected row as Linhas writes it: columns in SELECT order joined by |, dates as 2024-01-31
    // and NULL as <null>, so an emptied text (nothing between two bars) stays distinct from a
    // missing one.
    const char* aposInsert;
    const char* aposModify;
};

// Each edit changes some columns and leaves others, so the second expected text also shows that
// untouched columns keep their values. For operadores and pessoas the edit writes an empty
// QVariant too, which must arrive as NULL: tel goes from (31)1234-5678 to <null>.
const CasoRegistro CasosRegistro[] = {
    {"zqOperadores",
     {{"idOperador", 5},
      {"idGrupo", 1},
      {"log", "ANA"},
      {"pas", ""},
      {"codProg", "P1"},
      {"chk", "I"},
      {"senhaHash", "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"}},
     {{"log", "BIA"}, {"idGrupo", QVariant()}},
     "operadores",
     "idOperador, idGrupo, log, pas, codProg, chk, senhaHash FROM operadores WHERE idOperador = 5",
     "5|1|ANA||P1|I|$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA",
     "5|<null>|BIA||P1|I|$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA"},
    {"zqGrupos",
     {{"idGrupo", 7}, {"descricao", "Vendas"}, {"dados", "-1;0;-1"}, {"chk", "I"}},
     {{"descricao", "Compras"}},
     "grupos",
     "idGrupo, descricao, dados, chk FROM grupos WHERE idGrupo = 7",
     "7|Vendas|-1;0;-1|I",
     "7|Compras|-1;0;-1|I"},
    {"zqPessoas",
     {{"idPessoa", 9},
      {"grupo", "C"},
      {"tipo", "F"},
      {"razaoSocial", "JOÃO"},
      {"cpfCnpj", "123.456.789-09"},
      {"codCidade", "3106200"},
      {"tel", "(31)1234-5678"},
      {"idOperador", 2}},
     {{"razaoSocial", "MARIA"}, {"tel", QVariant()}},
     "pessoas",
     "idPessoa, grupo, tipo, razaoSocial, cpfCnpj, codCidade, tel, idOperador FROM pessoas WHERE idPessoa = "
     "9",
     "9|C|F|JOÃO|123.456.789-09|3106200|(31)1234-5678|2",
     "9|C|F|MARIA|123.456.789-09|3106200|<null>|2"},
    {"zqLicencas",
     {{"idLicenca", 3},
      {"idPessoa", 1},
      {"codModulo", "MOD1"},
      {"dtLancamento", QDate(2024, 1, 31)},
      {"dtInicio", QDate(2024, 2, 1)},
      {"validade", 12},
      {"idOperador", 2}},
     {{"validade", 24}, {"dtInicio", QDate(2024, 3, 1)}},
     "licencas",
     "idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, idOperador FROM licencas WHERE "
     "idLicenca = 3",
     "3|1|MOD1|2024-01-31|2024-02-01|12|2",
     "3|1|MOD1|2024-01-31|2024-03-01|24|2"},
    {"zqMaquinas",
     {{"idPessoa", 1}, {"serial", "SN-1"}, {"descricao", "PC"}, {"idOperador", 2}},
     {{"descricao", "Servidor"}},
     "maquinas",
     "idPessoa, serial, descricao, idOperador FROM maquinas WHERE idPessoa = 1 AND serial = 'SN-1'",
     "1|SN-1|PC|2",
     "1|SN-1|Servidor|2"},
    {"zqModulos",
     {{"codModulo", "NF"}, {"descricao", "Nota fiscal"}, {"valorAnual", 1200}, {"idOperador", 2}},
     {{"valorAnual", 1500}},
     "modulos",
     "codModulo, descricao, valorAnual, idOperador FROM modulos WHERE codModulo = 'NF'",
     "NF|Nota fiscal|1200|2",
     "NF|Nota fiscal|1500|2"},
    {"zqCidades",
     {{"codCidade", "3304557"}, {"uf", "RJ"}, {"cidade", "RIO DE JANEIRO"}, {"chk", "I"}},
     {{"cidade", "NITEROI"}},
     "cidades",
     "codCidade, uf, cidade, chk FROM cidades WHERE codCidade = '3304557'",
     "3304557|RJ|RIO DE JANEIRO|I",
     "3304557|RJ|NITEROI|I"},
};

} // namespace

// Takes each case through Append, Edit and Delete on the same open query, without locating the
// record again: after Post the new record must still be the current one, or the edit and the
// delete would meet another row.
TEST_F(DM1Registers, InsertsModifiesAndDeletesEachRegisterThroughItsStatements) {
    for (const CasoRegistro& c : CasosRegistro) {
        SCOPED_TRACE(c.consulta);
        // Found by object name, so the string in the case table must equal the name of the query.
        // A mismatch gives a null pointer, and the ASSERT then ends the whole test rather than
        // only this case.
        auto* q = dm->findChild<TZQuery*>(c.consulta);
        ASSERT_NE(q, nullptr);
        const QString total = "SELECT COUNT(*) FROM " + QString(c.tabela);
        // Counted before the insert. Once the delete is committed the count must be back at this
        // number, which a delete reaching further than its own row would lower.
        const QString antes = scalar(raw(), total);
        const QString linha = "SELECT " + QString(c.linha);
        Abre(q);

        q->Append();
        Preenche(*q, c.novos);
        q->Post();
        // Without this commit the read over raw() would not see the new row yet.
        dm->ZConnection->Commit();
        EXPECT_EQ(Linhas(raw(), linha), QString::fromUtf8(c.aposInsert));

        q->Edit();
        Preenche(*q, c.alteracao);
        q->Post();
        dm->ZConnection->Commit();
        EXPECT_EQ(Linhas(raw(), linha), QString::fromUtf8(c.aposModify));

        q->Delete();
        dm->ZConnection->Commit();
        // Linhas gives an empty text when no row matches, so this says the row is gone.
        EXPECT_EQ(Linhas(raw(), linha), "");
        EXPECT_EQ(scalar(raw(), total), antes) << "no other row was touched";
        q->Close();
        // Closes the master that Abre opened for a detail query, so that the next case starts with
        // it closed. It runs after every case, including those that never opened it.
        dm->zqPessoas->Close();
    }
}

// The key of maquinas is person plus serial, and the user can edit the serial. The UPDATE
// therefore has to look for the old serial while writing the new one: changing A to C must find
// (1, A) and leave (2, A), which has the same serial under another person, as it was.
TEST_F(DM1Registers, MachineIsFoundByThePersonAndSerialItHad) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao) VALUES (1, 'A', 'a1'), (1, 'B', 'b1'), "
                "(2, 'A', 'a2')");
    const QString todas = "SELECT idPessoa, serial, descricao FROM maquinas ORDER BY idPessoa, serial";
    Abre(dm->zqMaquinas);
    // The detail query holds only person 1's machines, so this A is the row a1 and not a2.
    ASSERT_TRUE(dm->zqMaquinas->Locate("serial", "A"));

    dm->zqMaquinas->Edit();
    dm->zqMaquinas->FieldByName("serial").SetAsString("C");
    dm->zqMaquinas->Post();
    dm->ZConnection->Commit();
    EXPECT_EQ(Linhas(raw(), todas), "1|B|b1\n1|C|a1\n2|A|a2");

    // The delete follows the edit with no reopening, so it must now search by C, the serial just
    // saved. Searching by A would leave the row 1|C|a1 behind.
    dm->zqMaquinas->Delete();
    dm->ZConnection->Commit();
    EXPECT_EQ(Linhas(raw(), todas), "1|B|b1\n2|A|a2");
}

// zqOperadores shows descricao and dados from the operator's group beside the operator's own
// columns. They can be typed into, but the save must write operadores alone: group 1 is shared by
// its operators, and changing it here would change it for all of them.
TEST_F(DM1Registers, OperatorSavesWithoutTouchingTheGroupsColumns) {
    exec(raw(), "INSERT INTO operadores (idOperador, idGrupo, log, pas) VALUES (1, 1, 'ANA', 'x')");
    dm->zqOperadores->Open();
    EXPECT_EQ(dm->zqOperadores->FieldByName("descricao").AsString(), "ADMIN");
    EXPECT_EQ(dm->zqOperadores->FieldByName("dados").AsString(), "-1");

    dm->zqOperadores->Edit();
    dm->zqOperadores->FieldByName("descricao").SetAsString("OUTRO");
    dm->zqOperadores->FieldByName("dados").SetAsString("0");
    dm->zqOperadores->FieldByName("log").SetAsString("BIA");
    dm->zqOperadores->Post();
    dm->ZConnection->Commit();

    EXPECT_EQ(Linhas(raw(), "SELECT idGrupo, descricao, dados FROM grupos"), "1|ADMIN|-1");
    EXPECT_EQ(Linhas(raw(), "SELECT idOperador, idGrupo, log, pas FROM operadores"), "1|1|BIA|x");
}

// Covers the four registers whose key the server generates. Each is saved without a key, must come
// back with the one the server chose, and is then edited with its key emptied to show that
// PreencheAutoInc acts on new records only.
TEST_F(DM1Registers, NewRecordGetsTheServersKeyOnInsertAnEditedOneDoesNot) {
    exec(raw(), "INSERT INTO operadores (idOperador, idGrupo, log) VALUES (1, 1, 'ANA')");
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade) "
                "VALUES (1, 1, 'MOD1', '2024-01-01', '2024-01-01', 12)");
    struct Caso {
        TZQuery* q;
        const char* tabela;
        const char* chave;
        Valores valores;
    } const casos[] = {
        {dm->zqPessoas, "pessoas", "idPessoa", {{"razaoSocial", "NOVA"}}},
        {dm->zqOperadores, "operadores", "idOperador", {{"log", "NOVO"}}},
        {dm->zqGrupos, "grupos", "idGrupo", {{"descricao", "NOVO"}}},
        {dm->zqLicencas,
         "licencas",
         "idLicenca",
         {{"idPessoa", 1},
          {"codModulo", "MOD1"},
          {"dtLancamento", QDate(2024, 5, 2)},
          {"dtInicio", QDate(2024, 5, 2)},
          {"validade", 6}}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        // Makes the next generated key known in advance: 500, well above the seeded keys. It is
        // done before the query is opened because ALTER TABLE waits for transactions that are
        // using the table.
        exec(raw(), QString("ALTER TABLE %1 AUTO_INCREMENT = 500").arg(c.tabela));
        // What the hook left in the key is what the insert statement then sends: nothing, so
        // the server chooses it, and the post reads back the key it chose.
        QVariant chaveAposGancho = 0;
        // The module's own hook is kept and called first by the wrapper, so the key is read after
        // the hook has done its work. The variable starts at 0, not null, so the later isNull
        // check passes only if the wrapper really ran.
        const TDataSetNotifyEvent gancho = c.q->BeforePost;
        c.q->BeforePost = [&](TDataSet& ds) {
            gancho(ds);
            chaveAposGancho = ds.FieldByName(c.chave).Value();
        };
        Abre(c.q);
        c.q->Append();
        Preenche(*c.q, c.valores);
        c.q->Post();
        EXPECT_TRUE(chaveAposGancho.isNull()) << chaveAposGancho.toString().toStdString();
        // Read from the query before the commit: Post itself must fetch the generated key into the
        // record, as a detail saved next needs it.
        EXPECT_EQ(c.q->FieldByName(c.chave).AsLargeInt(), 500);
        EXPECT_EQ(scalar(raw(), QString("SELECT COUNT(*) FROM %1 WHERE %2 = 500").arg(c.tabela, c.chave)),
                  "0")
            << "not committed yet";
        dm->ZConnection->Commit();
        EXPECT_EQ(scalar(raw(), QString("SELECT COUNT(*) FROM %1 WHERE %2 = 500").arg(c.tabela, c.chave)),
                  "1");

        // An edited record keeps its key, even an emptied one.
        c.q->Edit();
        c.q->FieldByName(c.chave).Clear();
        PreencheAutoInc(*c.q);
        EXPECT_TRUE(c.q->FieldByName(c.chave).IsNull());
        // Drops the edit, so the emptied key is never posted.
        c.q->Cancel();
        // The wrapper holds references to variables of this loop pass, so it has to be taken off
        // before the pass ends; a later Post would otherwise use them after their life is over.
        c.q->BeforePost = gancho;
        c.q->Close();
        dm->zqPessoas->Close();
    }
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// The code of a module is typed by the user, so zqModulos has no generated key and the lookup is
// made with an empty field name, hence the '' in the message. PreencheAutoInc must report this in
// one box and return normally, leaving the record in insertion so that it can still be saved.
TEST_F(DM1Registers, PreencheAutoIncWithoutTheFieldWarnsAndSaves) {
    TZQuery* q = dm->zqModulos;
    q->Open();
    q->Append();
    PreencheAutoInc(*q);
    ASSERT_EQ(caixas.boxes.size(), 1);
    const auto& caixa = caixas.boxes[0];
    // The spelling is that of the message shown by the program and is compared letter by letter.
    // Character 13 separates the fixed heading from the cause that follows it.
    EXPECT_TRUE(caixa.text.startsWith(QString("Provavelmene falta um campo autoInc") + QChar(13)))
        << caixa.text.toStdString();
    EXPECT_TRUE(caixa.text.contains("Field '' not found")) << caixa.text.toStdString();
    EXPECT_EQ(caixa.caption, "zqModulos");
    EXPECT_EQ(caixa.flags, 16);
    EXPECT_EQ(q->State(), dsInsert);
    q->Cancel();
    q->Close();
}

// The counter in information_schema is a guess two programs make alike (and MySQL 8 caches it for
// a day): no save may read it. The server's own log of the saving session shows what was asked.
TEST_F(DM1Registers, SavingDoesNotReadInformationSchema) {
    // Sends the general log to the table mysql.general_log, where a SELECT can read it. Both
    // settings are global, so statements of other sessions are logged as well and the reading
    // below has to filter by session.
    exec(raw(), "SET GLOBAL log_output = 'TABLE'");
    exec(raw(), "SET GLOBAL general_log = 1");
    // Asked through the module's own connection, since the log's thread_id is the connection
    // number of the session that sent the statement. Asking through raw() would select the wrong
    // statements.
    const QString sessao = [&] {
        TZReadOnlyQuery q;
        q.SetConnection(dm->ZConnection);
        q.SQL() = QStringList{"SELECT CONNECTION_ID()"};
        q.Open();
        return q.Fields(0)->AsString();
    }();
    dm->zqPessoas->Open();
    dm->zqPessoas->Append();
    dm->zqPessoas->FieldByName("razaoSocial").SetAsString("NOVA");
    ASSERT_TRUE(sttSalvar(*dm->zqPessoas));
    dm->ZConnection->Commit();
    dm->zqLicencas->Open();
    dm->zqLicencas->Append();
    // Takes the person's key from the saved record instead of a fixed number, which works only if
    // the save has read the generated key back.
    Preenche(*dm->zqLicencas, {{"idPessoa", dm->zqPessoas->FieldByName("idPessoa").Value()},
                               {"codModulo", "MOD1"},
                               {"dtLancamento", QDate(2024, 5, 2)},
                               {"dtInicio", QDate(2024, 5, 2)},
                               {"validade", 6}});
    ASSERT_TRUE(sttSalvar(*dm->zqLicencas));
    dm->ZConnection->Commit();
    // Logging stops before the log is read and emptied, so those statements are not added to it.
    exec(raw(), "SET GLOBAL general_log = 0");
    const QString log = Linhas(raw(), QString("SELECT argument FROM mysql.general_log WHERE thread_id = %1 "
                                              "AND command_type = 'Query'")
                                          .arg(sessao));
    exec(raw(), "TRUNCATE mysql.general_log");
    // These two checks give the next one its meaning: with an empty log, or the wrong session
    // number, the absence of information_schema would prove nothing.
    EXPECT_TRUE(log.contains("INSERT INTO pessoas")) << log.toStdString();
    EXPECT_TRUE(log.contains("INSERT INTO licencas")) << log.toStdString();
    EXPECT_FALSE(log.contains("information_schema", Qt::CaseInsensitive)) << log.toStdString();
    // The licence went to the person just saved, under the key the server chose for her.
    EXPECT_EQ(Linhas(raw(), "SELECT COUNT(*) FROM licencas l JOIN pessoas p USING (idPessoa) "
                            "WHERE p.razaoSocial = 'NOVA'"),
              "1");
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// The details are opened once and not reopened by the test; each change in their rows has to come
// from zqPessoas moving or being read again. Person 1 has licence 1 and machine M1, person 2 has
// licences 2 and 3 and machine M2.
TEST_F(DM1Registers, LicencesAndMachinesFollowTheCurrentPerson) {
    exec(raw(),
         "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
         "(1, 1, 'MOD1', '2024-01-01', '2024-01-01', 12), (2, 2, 'MOD1', '2024-01-01', '2024-01-01', 6), "
         "(3, 2, 'MOD1', '2024-02-01', '2024-02-01', 6)");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (1, 'M1'), (2, 'M2')");
    // Walks the dataset from first to last and joins one field with commas, leaving the cursor at
    // the end. It moves only the detail, so the current person stays the same.
    auto chaves = [](TDataSet* q, const char* campo) {
        QStringList l;
        for (q->First(); !q->Eof(); q->Next())
            l << q->FieldByName(campo).AsString();
        return l.join(',');
    };
    dm->zqPessoas->Open();
    dm->zqLicencas->Open();
    dm->zqMaquinas->Open();
    EXPECT_EQ(chaves(dm->zqLicencas, "idLicenca"), "1");
    EXPECT_EQ(chaves(dm->zqMaquinas, "serial"), "M1");

    ASSERT_TRUE(dm->zqPessoas->Locate("idPessoa", 2));
    EXPECT_EQ(chaves(dm->zqLicencas, "idLicenca"), "2,3");
    EXPECT_EQ(chaves(dm->zqMaquinas, "serial"), "M2");

    // Added behind the module's back, so the open detail query cannot know of licence 4 until it
    // is read again. Seeing 2,3,4 after the refresh also shows that person 2 is still the current
    // one.
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade) "
                "VALUES (4, 2, 'MOD1', '2024-03-01', '2024-03-01', 6)");
    dm->zqPessoas->Refresh();
    EXPECT_EQ(chaves(dm->zqLicencas, "idLicenca"), "2,3,4") << "re-reading the master re-reads its details";

    dm->zqPessoas->First();
    EXPECT_EQ(chaves(dm->zqLicencas, "idLicenca"), "1");
    EXPECT_EQ(chaves(dm->zqMaquinas, "serial"), "M1");
}

// Writes each value through zqGrupos and compares it with what the server holds, then edits it and
// compares again. Group 1 is the witness: it must read the same at the end, whatever the values
// contain.
TEST_F(DM1Registers, HostileValuesIntactOrRefusedWithoutTouchingOthers) {
    // Built in pieces because a plain C string ends at its first NUL, which would leave just "a"
    // to test.
    QString nul = "a";
    nul += QChar(0);
    nul += "b";
    QString longo;
    // 2000 times the 5 characters of "Ação " makes 10,000 characters, or 14,000 bytes in UTF-8, as
    // ç and ã take two bytes each.
    for (int i = 0; i < 2000; ++i)
        longo += QString::fromUtf8("Ação ");
    struct Caso {
        const char* nome;
        QString valor;
        bool aceito; // the tables are utf8 as provisioning makes them: 4-byte characters are refused
    } const casos[] = {
        {"single quotes", "O'Brien ''; DELETE FROM grupos; --", true},
        {"double quotes and backtick", "\"x\" `y`", true},
        {"backslash at the end", "abc\\", true},
        {"like wildcards", "100%_off", true},
        {"NUL", nul, true},
        {"parameter-like text", ":idGrupo :OLD_idGrupo ::x", true},
        {"10,000 characters", longo, true},
        {"4-byte character", QString::fromUtf8("emoji \xF0\x9F\x98\x80"), false},
    };
    const QString sentinela = "SELECT idGrupo, descricao, dados FROM grupos WHERE idGrupo = 1";
    const QString antes = Linhas(raw(), sentinela);
    dm->zqGrupos->Open();
    int id = 100, aceitos = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ++id;
        dm->zqGrupos->Append();
        dm->zqGrupos->FieldByName("idGrupo").SetAsInteger(id);
        dm->zqGrupos->FieldByName("descricao").SetAsString(c.valor);
        dm->zqGrupos->FieldByName("dados").SetAsString(c.valor);
        if (!c.aceito) {
            try {
                dm->zqGrupos->Post();
                ADD_FAILURE() << "accepted";
            } catch (const Exception& e) {
                // The value is in both descricao and dados, and the message names the first by the
                // label the user sees. The server's own error number must remain available under
                // the translated text.
                EXPECT_EQ(e.Message(),
                          "O campo Descrição tem caracteres que o banco de dados não aceita (como "
                          "emojis); apague-os e salve de novo.");
                EXPECT_EQ(NumeroDoErro(e), unsigned(ER_TRUNCATED_WRONG_VALUE_FOR_FIELD));
            }
            // The refused record is still in insertion after the failed Post; it has to be dropped
            // before the query can go on.
            dm->zqGrupos->Cancel();
            continue;
        }
        dm->zqGrupos->Post();
        ++aceitos;
        dm->ZConnection->Commit();
        auto* m = raw();
        EXPECT_EQ(scalar(m, QString("SELECT dados FROM grupos WHERE idGrupo = %1").arg(id)), c.valor);
        // descricao keeps the first 25 characters, while dados keeps the whole value. The first
        // case is therefore stored here as "O'Brien ''; DELETE FROM g", and the long one as five
        // times "Ação ".
        EXPECT_EQ(scalar(m, QString("SELECT descricao FROM grupos WHERE idGrupo = %1").arg(id)),
                  c.valor.left(25));

        // And back through the query, edited and written again by its old key.
        dm->zqGrupos->Refresh();
        ASSERT_TRUE(dm->zqGrupos->Locate("idGrupo", id));
        EXPECT_EQ(dm->zqGrupos->FieldByName("dados").AsString(), c.valor);
        dm->zqGrupos->Edit();
        dm->zqGrupos->FieldByName("dados").SetAsString(c.valor + c.valor.left(3));
        dm->zqGrupos->Post();
        dm->ZConnection->Commit();
        EXPECT_EQ(scalar(m, QString("SELECT dados FROM grupos WHERE idGrupo = %1").arg(id)),
                  c.valor + c.valor.left(3));
    }
    dm->ZConnection->Commit();
    EXPECT_EQ(Linhas(raw(), sentinela), antes);
    // The seeded group plus the seven accepted values, 8 in all; the refused one must not have
    // left a row.
    EXPECT_EQ(scalar(raw(), "SELECT COUNT(*) FROM grupos").toInt(), 1 + aceitos);
}

// Here the difficult text is in the key, which ends up in the condition of the UPDATE and DELETE.
// Each key is inserted, edited and deleted among neighbours that a badly quoted or pattern-like
// comparison would also match.
TEST_F(DM1Registers, HostileKeysModifyAndDeleteOnlyTheirRow) {
    const char* const chaves[] = {"a'b", "a\\", "a%", "a_", "' OR 1=1#", "a\\'"};
    // The neighbours are chosen against the keys: a% and a_ would match ab if read as patterns.
    // The last one has eight backslashes in C++, four in the SQL and two in the stored value, next
    // to the key with a single one.
    exec(raw(),
         "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('a', 'x', 1), ('ab', 'x', 1), "
         "('a\\\\\\\\', 'x', 1)");
    const QString outras =
        "SELECT codModulo, descricao FROM modulos WHERE codModulo IN ('a', 'ab', 'a\\\\\\\\', 'MOD1') "
        "ORDER BY codModulo";
    const QString antes = Linhas(raw(), outras);
    dm->zqModulos->Open();
    for (const char* chave : chaves) {
        SCOPED_TRACE(chave);
        dm->zqModulos->Append();
        dm->zqModulos->FieldByName("codModulo").SetAsString(chave);
        dm->zqModulos->FieldByName("valorAnual").SetAsInteger(5);
        dm->zqModulos->Post();
        dm->zqModulos->Edit();
        dm->zqModulos->FieldByName("descricao").SetAsString("alterado");
        dm->zqModulos->Post();
        dm->ZConnection->Commit();
        // The seeded modules are described as x or Base, so a count above 1 would mean that the
        // edit had reached a neighbour.
        EXPECT_EQ(Linhas(raw(), "SELECT COUNT(*) FROM modulos WHERE descricao = 'alterado'"), "1");
        dm->zqModulos->Delete();
        dm->ZConnection->Commit();
        EXPECT_EQ(Linhas(raw(), outras), antes);
        // MOD1 from SetUp and the three neighbours; the key of this pass is gone.
        EXPECT_EQ(Linhas(raw(), "SELECT COUNT(*) FROM modulos"), "4");
    }
}
