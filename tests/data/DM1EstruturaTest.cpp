/*
 * Holds the expected shape of the data module as tables and compares a newly built TDM1 with them,
 * without opening a query. The tests look components up by name, so a table row pairs a component
 * name with the texts, fields or flags it should have. Texts are compared whole, line by line,
 * which makes blank lines, double spaces and trailing commas part of what is expected. Some tables
 * feed others: the long update statements are built from column lists, and the list for zqEmpresa
 * is taken from its field table. A change to the module's SQL, fields or hooks therefore needs the
 * matching row changed here too.
 */
#include "data/UDM1.h"

#include <QStringList>
#include <gtest/gtest.h>

// The data module's components as the register windows, the login and the query helpers rely
// on them: the eight-line SQL texts, the persistent fields and the update statements.

namespace {

// The lines are compared as one list, so a missing blank line fails just as a wrong word does.
struct CasoSql {
    const char* consulta;
    QStringList linhas;
};

// Builds the text of a query on one table with no condition: `from` lands at index 2 and `ordem`
// at index 6, the other slots staying blank. Simples("FROM grupos", "ORDER BY idGrupo") gives
// "SELECT *", "", "FROM grupos", "", "", "", "ORDER BY idGrupo", "".
QStringList Simples(const char* from, const char* ordem) {
    return {"SELECT *", "", from, "", "", "", ordem, ""};
}

// Each clause has a fixed slot: 0 and 1 the columns, 2 the FROM, 3 the join, 4 the WHERE, 6 the
// ORDER BY. A clause that is not used leaves its line blank instead of moving the later ones up,
// as zqLicencas shows with no join at 3 and its condition still at 4.
const CasoSql CasosSql[] = {
    {"zqOperadores",
     {"SELECT operadores.*,", "  grupos.descricao, grupos.dados", "FROM operadores",
      "  LEFT JOIN grupos ON (grupos.idGrupo = operadores.idGrupo)", "", "", "ORDER BY idOperador", ""}},
    {"zqGrupos", Simples("FROM grupos", "ORDER BY idGrupo")},
    {"zqPessoas",
     {"SELECT p.*,", "  cid.uf, cid.cidade", "FROM pessoas  AS p",
      "  LEFT JOIN cidades AS cid ON (cid.codCidade = p.codCidade)", "", "", "ORDER BY idPessoa", ""}},
    {"zqLicencas",
     {"SELECT *", "", "FROM licencas", "", "WHERE idPessoa= :idPessoa", "", "ORDER BY idLicenca", ""}},
    {"zqMaquinas",
     {"SELECT *", "", "FROM maquinas", "", "WHERE idPessoa= :idPessoa", "", "ORDER BY serial", ""}},
    {"zqModulos", Simples("FROM modulos", "ORDER BY codModulo")},
    {"zqCidades", Simples("FROM cidades", "ORDER BY codCidade")},
    {"zqEmpresa", Simples("FROM empresa", "ORDER BY razaoSocial")},
};

// One persistent field; an empty label means the field name, and the field name is expected.
struct Campo {
    const char* nome;
    TFieldType tipo;
    // Compared for ftString fields alone; the 0 given for the other types is not checked.
    int tamanho;
    const char* rotulo;
    bool visivel;
    // Stands before autoInc, so a row that sets autoInc has to spell out the empty mask first, as
    // the key fields do.
    const char* mascara = "";
    bool autoInc = false;
};

// One-letter names for the visible column, which keep a field of the tables below on one line.
constexpr bool S = true, N = false;
// The doubled backslashes are C++ escapes: the string compared begins with !\(99\)90000. With its
// literals the mask spans 14 characters, (99)90000-0000, the size that tel and cel have in
// zqPessoas.
const char* const Fone = "!\\(99\\)90000-0000;1;_";
const char* const Data = "!99/99/0000;1;_";
const char* const Cnpj = "00\\.000\\.000\\\\0000\\-00;0;_";
const char* const Cpf = "000\\.000\\.000\\-00;0;_";
// The mask of cep in zqPessoas differs from this one in its middle part, 1 instead of 0, so it is
// written out in that row.
const char* const Cep0 = "00\\.000\\-999;0;_";
// Not interchangeable with Fone: it lacks the extra 9, escapes the hyphen and has 0 as its middle
// part. With literals it spans 13 characters, the size of the telephone fields in zqEmpresa.
const char* const Fone0 = "!\\(99\\)0000\\-0000;0;_";

struct CasoCampos {
    const char* consulta;
    // In the order the query holds its fields, since the test pairs the two by index.
    std::vector<Campo> campos;
};

// Columns that come through a join are listed as well, such as descricao and dados in
// zqOperadores. zqEmpresa has to stay at index 7, because ColunasEmpresa reads its names from
// there; an entry put before it would give the empresa statements another register's columns.
const CasoCampos CasosCampos[] = {
    {"zqOperadores",
     {{"idOperador", ftLargeint, 0, "", S, "", true},
      {"log", ftString, 15, "", S},
      {"descricao", ftString, 25, "", N},
      {"codProg", ftString, 5, "", N},
      {"pas", ftString, 15, "", N},
      {"dados", ftMemo, 0, "", N},
      {"idGrupo", ftLargeint, 0, "", N},
      {"chk", ftString, 1, "", N},
      {"senhaHash", ftString, 255, "", N}}},
    {"zqGrupos",
     {{"idGrupo", ftLargeint, 0, "", S, "", true},
      {"descricao", ftString, 25, "Descrição", S},
      {"dados", ftMemo, 0, "", S},
      {"chk", ftString, 1, "", S}}},
    {"zqPessoas",
     {{"idPessoa", ftLargeint, 0, "", N, "", true},
      {"grupo", ftString, 1, "Grupo", S},
      {"tipo", ftString, 1, "Tipo", S},
      {"razaoSocial", ftString, 45, "Razão Social", S},
      {"nomeFantasia", ftString, 45, "", S},
      {"cpfCnpj", ftString, 18, "CNPJ/CPF", S},
      {"rgIe", ftString, 20, "RG/IE", S},
      {"tel", ftString, 14, "", S, Fone},
      {"cel", ftString, 14, "", S, Fone},
      {"bairro", ftString, 30, "", N},
      {"logradouro", ftString, 40, "", N},
      {"numero", ftString, 5, "", N},
      {"complemento", ftString, 15, "", N},
      {"cep", ftString, 10, "", N, "00\\.000\\-999;1;_"},
      {"im", ftString, 15, "", N},
      {"codCidade", ftString, 7, "", N},
      {"email", ftString, 100, "", N},
      {"placaVeiculo", ftString, 9, "", N},
      {"ufVeiculo", ftString, 2, "", N},
      {"rntc", ftString, 20, "", N},
      {"uf", ftString, 2, "", N},
      {"cidade", ftString, 30, "", N},
      {"suframa", ftString, 9, "", N},
      {"chk", ftString, 1, "", N},
      {"idOperador", ftLargeint, 0, "", S}}},
    {"zqLicencas",
     {{"idLicenca", ftLargeint, 0, "", N, "", true},
      {"idPessoa", ftLargeint, 0, "", N},
      {"codModulo", ftString, 10, "Cod. Módulo", S},
      {"dtLancamento", ftDate, 0, "Dt. Lançamento", S, Data},
      {"dtInicio", ftDate, 0, "Dt. Inicio", S, Data},
      {"validade", ftLargeint, 0, "Validade", S},
      {"idOperador", ftLargeint, 0, "", N}}},
    {"zqMaquinas",
     {{"idPessoa", ftLargeint, 0, "", N, "", true},
      {"serial", ftString, 30, "Serial", S},
      {"descricao", ftString, 255, "Descrição", S},
      {"idOperador", ftLargeint, 0, "", S}}},
    {"zqModulos",
     {{"codModulo", ftString, 10, "Cod. Módulo", S},
      {"descricao", ftString, 255, "Descrição", S},
      {"valorAnual", ftLargeint, 0, "Valor Anual", S},
      {"idOperador", ftLargeint, 0, "", S}}},
    {"zqCidades",
     {{"codCidade", ftString, 7, "Cod. Cidade", S},
      {"uf", ftString, 2, "UF", S},
      {"cidade", ftString, 30, "Cidade", S},
      {"chk", ftString, 1, "", N}}},
    {"zqEmpresa",
     {{"razaoSocial", ftString, 45, "Razão Social", S},
      {"nomeFantasia", ftString, 45, "Nome Fantasia", S},
      {"cnpj", ftString, 18, "CNPJ", S, Cnpj},
      {"ie", ftString, 20, "Ins. Estatual", S},
      {"im", ftString, 15, "Ins. Municipal", S},
      {"cnae", ftString, 7, "CNAE", S},
      {"crt", ftInteger, 0, "CRT", S},
      {"codCidade", ftString, 7, "", N},
      {"cidade", ftString, 30, "Cidade", S},
      {"uf", ftString, 2, "UF", S},
      {"bairro", ftString, 30, "Bairro", S},
      {"logradouro", ftString, 40, "Logradouro", S},
      {"numero", ftString, 5, "Nº", S},
      {"complemento", ftString, 15, "Cmpl.", S},
      {"cep", ftString, 10, "CEP", S, Cep0},
      {"tel", ftString, 13, "Telefone", S, Fone0},
      {"email", ftString, 100, "", S},
      {"homePage", ftString, 100, "", S},
      {"ambiente", ftInteger, 0, "", S},
      {"aguardando", ftString, 150, "", S},
      {"arquivadas", ftString, 150, "", S},
      {"enviar", ftString, 150, "", S},
      {"enviadas", ftString, 150, "", S},
      {"retorno", ftString, 150, "", S},
      {"recusadas", ftString, 150, "", S},
      {"Suframa", ftString, 9, "", S},
      {"cpf", ftString, 14, "", S, Cpf},
      {"perfil", ftString, 1, "", S},
      {"tpAtividade", ftString, 1, "", S},
      {"contadorNome", ftString, 45, "", S},
      {"contadorCpf", ftString, 14, "", S, Cpf},
      {"contadorCrc", ftString, 11, "", S},
      {"contadorCnpj", ftString, 18, "", S, Cnpj},
      {"contadorCodCidade", ftString, 7, "", S},
      {"contadoruf", ftString, 2, "", S},
      {"contadorcidade", ftString, 30, "", S},
      {"contadorBairro", ftString, 30, "", S},
      {"contadorLogradouro", ftString, 30, "", S},
      {"contadorNumero", ftString, 5, "", S},
      {"contadorComplemento", ftString, 15, "", S},
      {"contadorCep", ftString, 10, "", S, Cep0},
      {"contadorTel", ftString, 13, "", S, Fone0},
      {"contadorFax", ftString, 13, "", S, Fone0},
      {"contadorEMail", ftString, 100, "", S},
      {"diaPagamentoICMS", ftInteger, 0, "", S},
      {"hash", ftString, 32, "", S},
      {"hash2", ftString, 9, "", S},
      {"diasAtrazo", ftInteger, 0, "", S},
      {"multa", ftFloat, 0, "", S},
      {"jurosDia", ftFloat, 0, "", S},
      {"lucro", ftString, 1, "", S},
      {"nomeResponsavel", ftString, 45, "", N}}},
};

// The statements of the registers whose lists of columns are long follow one layout.
QStringList Insert(const QString& tabela, const QStringList& colunas) {
    // Parameters keep the order of the columns, so both lists line up. Columns a and b of table t
    // give "INSERT INTO t", "  (a, b)", "VALUES", "  (:a, :b)": four lines, however many columns
    // there are.
    QStringList params;
    for (const QString& c : colunas)
        params << ":" + c;
    return {"INSERT INTO " + tabela, "  (" + colunas.join(", ") + ")", "VALUES",
            "  (" + params.join(", ") + ")"};
}

// Serves tables whose key is a single column; maquinas, found by two, has its statement written
// out in the table of cases. The key is both set and searched for: the :OLD_ parameter stands for
// its value before the edit, so a row whose key was changed is still found.
QStringList Modify(const QString& tabela, const QStringList& colunas, const QString& chave) {
    QStringList l{"UPDATE " + tabela + " SET"};
    // The comma is left out by comparing names, not positions, so the last column's name must not
    // appear earlier in the list, or that earlier line would lose its comma too.
    for (const QString& c : colunas)
        l << "  " + c + " = :" + c + (c == colunas.last() ? "" : ",");
    // The key is qualified with the table name: for pessoas and idPessoa the last line is "
    // pessoas.idPessoa = :OLD_idPessoa".
    return l << "WHERE"
             << "  " + tabela + "." + chave + " = :OLD_" + chave;
}

// The order is that of the statements, not of the fields: codCidade is third here and sixteenth in
// the field table. It holds 23 of the 25 fields; uf and cidade are missing because they are read
// from cidades through the join and are not written to pessoas.
const QStringList ColunasPessoas{
    "idPessoa", "grupo",   "codCidade",    "tipo",       "razaoSocial", "nomeFantasia", "cpfCnpj",   "rgIe",
    "im",       "suframa", "bairro",       "logradouro", "numero",      "complemento",  "cep",       "tel",
    "cel",      "email",   "placaVeiculo", "ufVeiculo",  "rntc",        "chk",          "idOperador"};

// The empresa statements name all the fields of the query in field order, so one list serves both.
// This works because zqEmpresa selects from a single table, which makes its uf and cidade its own
// columns, unlike those of zqPessoas.
QStringList ColunasEmpresa() {
    QStringList c;
    for (const Campo& f : CasosCampos[7].campos)
        c << f.nome;
    return c;
}

struct CasoAtualizacao {
    const char* consulta;
    // Given apart from the query name because it can't be derived from it: zqGrupos goes with
    // ZUpdateSQL8, while the others follow the zu prefix.
    const char* objeto;
    QStringList insert, modify, del;
};

const std::vector<CasoAtualizacao>& CasosAtualizacao() {
    // Built once, on the first call, when the column tables above are already initialised. The
    // licencas insert is written out because its parameters wrap onto a fifth line, leaving a
    // space at the end of the fourth, which Insert would not produce. The operadores statements
    // leave out descricao and dados, which belong to grupos.
    static const std::vector<CasoAtualizacao> casos{
        {"zqOperadores",
         "zuOperadores",
         {"INSERT INTO operadores", "  (idOperador, idGrupo, log, pas, codProg, chk, senhaHash)", "VALUES",
          "  (:idOperador, :idGrupo, :log, :pas, :codProg, :chk, :senhaHash)"},
         {"UPDATE operadores SET", "  idOperador = :idOperador,", "  idGrupo = :idGrupo,", "  log = :log,",
          "  pas = :pas,", "  codProg = :codProg,", "  chk = :chk,", "  senhaHash = :senhaHash", "WHERE",
          "  operadores.idOperador = :OLD_idOperador"},
         {"DELETE FROM operadores", "WHERE", "  operadores.idOperador = :OLD_idOperador"}},
        {"zqGrupos",
         "ZUpdateSQL8",
         {"INSERT INTO grupos", "  (idGrupo, descricao, dados, chk)", "VALUES",
          "  (:idGrupo, :descricao, :dados, :chk)"},
         {"UPDATE grupos SET", "  idGrupo = :idGrupo,", "  descricao = :descricao,", "  dados = :dados,",
          "  chk = :chk", "WHERE", "  grupos.idGrupo = :OLD_idGrupo"},
         {"DELETE FROM grupos", "WHERE", "  grupos.idGrupo = :OLD_idGrupo"}},
        {"zqPessoas",
         "zuPessoas",
         Insert("pessoas", ColunasPessoas),
         Modify("pessoas", ColunasPessoas, "idPessoa"),
         {"DELETE FROM pessoas", "WHERE", "  pessoas.idPessoa = :OLD_idPessoa"}},
        {"zqLicencas",
         "zuLicencas",
         {"INSERT INTO licencas",
          "  (idLicenca, idPessoa, codModulo, dtInicio, validade, idOperador, dtLancamento)", "VALUES",
          "  (:idLicenca, :idPessoa, :codModulo, :dtInicio, :validade, :idOperador, ", "   :dtLancamento)"},
         {"UPDATE licencas SET", "  idLicenca = :idLicenca,", "  idPessoa = :idPessoa,",
          "  codModulo = :codModulo,", "  dtInicio = :dtInicio,", "  validade = :validade,",
          "  idOperador = :idOperador,", "  dtLancamento = :dtLancamento", "WHERE",
          "  licencas.idLicenca = :OLD_idLicenca"},
         {"DELETE FROM licencas", "WHERE", "  licencas.idLicenca = :OLD_idLicenca"}},
        {"zqMaquinas",
         "zuMaquinas",
         {"INSERT INTO maquinas", "  (idPessoa, serial, descricao, idOperador)", "VALUES",
          "  (:idPessoa, :serial, :descricao, :idOperador)"},
         {"UPDATE maquinas SET", "  idPessoa = :idPessoa,", "  serial = :serial,",
          "  descricao = :descricao,", "  idOperador = :idOperador", "WHERE",
          "  maquinas.idPessoa = :OLD_idPessoa AND", "  maquinas.serial = :OLD_serial"},
         {"DELETE FROM maquinas", "WHERE", "  maquinas.idPessoa = :OLD_idPessoa AND",
          "  maquinas.serial = :OLD_serial"}},
        {"zqModulos",
         "zuModulos",
         {"INSERT INTO modulos", "  (codModulo, descricao, valorAnual, idOperador)", "VALUES",
          "  (:codModulo, :descricao, :valorAnual, :idOperador)"},
         {"UPDATE modulos SET", "  codModulo = :codModulo,", "  descricao = :descricao,",
          "  valorAnual = :valorAnual,", "  idOperador = :idOperador", "WHERE",
          "  modulos.codModulo = :OLD_codModulo"},
         {"DELETE FROM modulos", "WHERE", "  modulos.codModulo = :OLD_codModulo"}},
        {"zqCidades",
         "zuCidades",
         {"INSERT INTO cidades", "  (codCidade, uf, cidade, chk)", "VALUES",
          "  (:codCidade, :uf, :cidade, :chk)"},
         {"UPDATE cidades SET", "  codCidade = :codCidade,", "  uf = :uf,", "  cidade = :cidade,",
          "  chk = :chk", "WHERE", "  cidades.codCidade = :OLD_codCidade"},
         {"DELETE FROM cidades", "WHERE", "  cidades.codCidade = :OLD_codCidade"}},
        {"zqEmpresa",
         "zuEmpresa",
         Insert("empresa", ColunasEmpresa()),
         Modify("empresa", ColunasEmpresa(), "razaoSocial"),
         {"DELETE FROM empresa", "WHERE", "  empresa.razaoSocial = :OLD_razaoSocial"}},
    };
    return casos;
}

// Finds a component by type and name among the direct children of the module, which must outlive
// the pointer returned. A missing one is reported here with its name, but null is still returned:
// ASSERT_NE can't be used in a function that returns a value, so callers must check before they
// dereference.
template <class T> T* Componente(TDM1& dm, const char* nome) {
    T* c = dm.findChild<T*>(QString::fromLatin1(nome), Qt::FindDirectChildrenOnly);
    EXPECT_NE(c, nullptr) << nome;
    return c;
}

} // namespace

TEST(DM1Estrutura, CadaConsultaTemSuasOitoLinhasDeSql) {
    TDM1 dm;
    for (const CasoSql& caso : CasosSql) {
        SCOPED_TRACE(caso.consulta);
        TZQuery* q = Componente<TZQuery>(dm, caso.consulta);
        // Ends the whole test, not just this case, since the lines below dereference q; the
        // queries later in the table are then not checked in that run.
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(q->SQL().Lines(), caso.linhas);
        // Building the module must not open its queries.
        EXPECT_FALSE(q->Active());
    }
}

TEST(DM1Estrutura, CamposNaOrdemComTipoTamRotuloMascaraVisivel) {
    TDM1 dm;
    for (const CasoCampos& caso : CasosCampos) {
        SCOPED_TRACE(caso.consulta);
        TZQuery* q = Componente<TZQuery>(dm, caso.consulta);
        ASSERT_NE(q, nullptr);
        // Has to stop the test on a mismatch: the loop runs to the query's count and indexes the
        // expected list with it, so a query with more fields than the table would read past the
        // end of the vector.
        ASSERT_EQ(q->FieldCount(), static_cast<int>(caso.campos.size()));
        for (int i = 0; i < q->FieldCount(); ++i) {
            const Campo& e = caso.campos[static_cast<size_t>(i)];
            const TField& f = *q->Fields(i);
            SCOPED_TRACE(e.nome);
            EXPECT_EQ(f.FieldName(), QString::fromLatin1(e.nome));
            EXPECT_EQ(f.DataType(), e.tipo);
            if (e.tipo == ftString) {
                EXPECT_EQ(f.Size(), e.tamanho);
            }
            // An empty label in the table turns into the field name: log in zqOperadores is
            // expected to show "log", while razaoSocial in zqPessoas shows "Razão Social". Labels
            // are decoded as UTF-8 for their accents; field names are plain ASCII.
            EXPECT_EQ(f.DisplayLabel(),
                      *e.rotulo ? QString::fromUtf8(e.rotulo) : QString::fromLatin1(e.nome));
            EXPECT_EQ(f.Visible(), e.visivel);
            EXPECT_EQ(f.EditMask(), QString::fromUtf8(e.mascara));
            EXPECT_EQ(f.AutoIncrement(), e.autoInc);
            EXPECT_FALSE(f.Required()) << "the data module marks no field as required";
            // Holds for joined columns too: uf and cidade of zqPessoas are ordinary data fields,
            // and what keeps them from being written is their absence from the update statements.
            EXPECT_EQ(f.FieldKind(), fkData);
        }
    }
    // The display width has no place in the field table, so it is checked by itself; for serial it
    // equals the field's size, 30.
    EXPECT_EQ(dm.zqMaquinas->FieldByName("serial").DisplayWidth(), 30);
}

TEST(DM1Estrutura, InstrucoesDeAtualizacaoLinhaALinha) {
    TDM1 dm;
    for (const CasoAtualizacao& caso : CasosAtualizacao()) {
        SCOPED_TRACE(caso.objeto);
        TZQuery* q = Componente<TZQuery>(dm, caso.consulta);
        TZUpdateSQL* u = Componente<TZUpdateSQL>(dm, caso.objeto);
        // Both pointers are needed below; Componente has already reported which of them was
        // missing.
        ASSERT_TRUE(q && u);
        // Compares the pointers, so the query must be tied to this very object and not to another
        // one with equal texts.
        EXPECT_EQ(q->UpdateObject(), u);
        EXPECT_EQ(u->InsertSQL().Lines(), caso.insert);
        EXPECT_EQ(u->ModifySQL().Lines(), caso.modify);
        EXPECT_EQ(u->DeleteSQL().Lines(), caso.del);
    }
}

TEST(DM1Estrutura, FontesDeDadosMestreEGanchosAntesDeGravar) {
    TDM1 dm;
    // Declared inside the test because its rows hold dm.dsPessoas, a pointer that exists once this
    // dm has been built.
    struct Caso {
        const char* consulta;
        const char* fonte;
        // Null for a query that stands alone. The two that have dsPessoas here are those whose SQL
        // takes :idPessoa in its WHERE.
        TDataSource* mestre;
        bool gancho;
    } const casos[] = {
        {"zqOperadores", "dsOperadores", nullptr, true},   {"zqGrupos", "dsGrupos", nullptr, true},
        {"zqPessoas", "dsPessoas", nullptr, true},         {"zqLicencas", "dsLicencas", dm.dsPessoas, true},
        {"zqMaquinas", "dsMaquinas", dm.dsPessoas, false}, {"zqModulos", "dsModulos", nullptr, false},
        {"zqCidades", "dsCidades", nullptr, false},        {"zqEmpresa", "dsEmpresa", nullptr, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.consulta);
        TZQuery* q = Componente<TZQuery>(dm, c.consulta);
        TDataSource* ds = Componente<TDataSource>(dm, c.fonte);
        ASSERT_TRUE(q && ds);
        EXPECT_EQ(ds->DataSet(), q);
        EXPECT_EQ(q->MasterSource(), c.mestre);
        // Tells whether a handler is set before posting, not which one or what it does.
        EXPECT_EQ(static_cast<bool>(q->BeforePost), c.gancho);
        EXPECT_EQ(q->Connection(), dm.ZConnection);
        EXPECT_EQ(q->objectName(), QString::fromLatin1(c.consulta));
    }
}

TEST(DM1Estrutura, ConexaoCompactaSemAutoCommitLeituraConfirmada) {
    TDM1 dm;
    // The values are read from the component's settings without connecting, so no server is
    // needed.
    const TZConnection& c = *dm.ZConnection;
    EXPECT_EQ(c.objectName(), "ZConnection");
    EXPECT_EQ(c.Protocol(), "mysql-5");
    EXPECT_EQ(c.Port(), 3306);
    // Compares the whole list, so an additional property would fail as well as a missing one.
    EXPECT_EQ(c.Properties(), QStringList{"compress=yes"});
    EXPECT_FALSE(c.AutoCommit());
    EXPECT_EQ(c.TransactIsolationLevel(), tiReadCommitted);
    EXPECT_FALSE(c.Connected()) << "the first operation that needs it connects";
}

TEST(DM1Estrutura, AInstanciaGlobalEhAPrimeiraCriadaEnquantoExiste) {
    // A precondition as much as a check: a TDM1 still alive from an earlier test in the same
    // process would stop the test here.
    ASSERT_EQ(DM1, nullptr);
    {
        // Locals are destroyed in reverse order, so segundo goes first and primeiro, which DM1
        // points at, goes last.
        TDM1 primeiro;
        TDM1 segundo;
        // Creating a second module must leave the pointer on the first.
        EXPECT_EQ(DM1, &primeiro);
    }
    // Once both are gone the pointer has to be null again, not left on a destroyed object.
    EXPECT_EQ(DM1, nullptr);
}
