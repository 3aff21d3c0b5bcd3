#include "BancoTeste.h"
#include "data/UQuery.h"

// The eight-line SQL template: filter and ordering go into their slots and come out again line
// by line, always leaving eight lines.

using namespace testsupport;

namespace {

class SQLTemplate : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        // The names are out of alphabetical order on purpose of the ordering test: by key they run
        // CARLOS, ANA, BRUNO, by name ANA, BRUNO, CARLOS, so the two orders cannot be confused.
        InserePessoa(1, "CARLOS");
        InserePessoa(2, "ANA");
        InserePessoa(3, "BRUNO");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('MOD1', 'Base', 100)");
        exec(raw(),
             "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
             "(1, 1, 'MOD1', '2024-01-01', '2024-01-01', 12), (2, 1, 'MOD1', '2024-01-01', '2024-01-01', 6)");
    }

    // Reads one field of all rows in the order the query gives them, so it serves to check both
    // filter and ordering. It leaves the cursor at the end.
    static QStringList Coluna(TDataSet* q, const char* campo) {
        QStringList l;
        for (q->First(); !q->Eof(); q->Next())
            l << q->FieldByName(campo).AsString();
        return l;
    }
};

} // namespace

// The two queries differ in how the filter must begin: WHERE for zqPessoas, AND for zqLicencas.
// Each gets two filters in a row that no seeded row meets together, so the expected rows appear
// only if the first filter is really gone.
TEST_F(SQLTemplate, SQLAddWhereUsesWHEREOrANDAndReplacesThePrevious) {
    struct Caso {
        TZQuery* q;
        const char* inicio;
        const char* condicao1;
        const char* condicao2;
        const char* campo;
        QStringList linhas2;
    } const casos[] = {
        {dm->zqPessoas, "WHERE ", "razaoSocial LIKE 'B%'", "p.idPessoa < 3", "idPessoa", {"1", "2"}},
        {dm->zqLicencas, "AND ", "validade = 12", "validade <> 12", "idLicenca", {"2"}},
    };
    dm->zqPessoas->Open(); // master of zqLicencas: person 1
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.q->objectName().toStdString());
        const QStringList modelo = c.q->SQL().Lines();
        SQLAddWhere(*c.q, c.condicao1, false);
        EXPECT_EQ(c.q->SQL().Lines(), [&] {
            QStringList l = modelo;
            l[5] = QString(c.inicio) + c.condicao1;
            return l;
        }());
        // The last argument decides whether the query is opened after the change; with false it is
        // left closed.
        EXPECT_FALSE(c.q->Active());

        SQLAddWhere(*c.q, c.condicao2, true);
        QStringList esperado = modelo;
        esperado[5] = QString(c.inicio) + c.condicao2;
        EXPECT_EQ(c.q->SQL().Lines(), esperado) << "the second filter replaces the first";
        ASSERT_TRUE(c.q->Active());
        // For zqPessoas the first filter alone finds BRUNO, person 3, and the second finds 1 and
        // 2; both joined would find nobody.
        EXPECT_EQ(Coluna(c.q, c.campo), c.linhas2);

        SQLRemoveWhere(*c.q, true);
        EXPECT_EQ(c.q->SQL().Lines(), modelo);
        EXPECT_TRUE(c.q->Active());
    }
}

// A filter the server refuses must not leave the screen without data: the text goes back to the
// last one that worked, the query is open again with ANA, and no exception reaches the caller.
TEST_F(SQLTemplate, FailedSQLAddWhereGoesBackToThePreviousAndOpensSilently) {
    SQLAddWhere(*dm->zqPessoas, "p.idPessoa = 2", true);
    const QStringList filtrado = dm->zqPessoas->SQL().Lines();
    SQLAddWhere(*dm->zqPessoas, "coluna_que_nao_existe = 1", true);
    EXPECT_EQ(dm->zqPessoas->SQL().Lines(), filtrado);
    ASSERT_TRUE(dm->zqPessoas->Active());
    EXPECT_EQ(Coluna(dm->zqPessoas, "razaoSocial"), QStringList{"ANA"});
}

TEST_F(SQLTemplate, SQLAddOrderCommentsTheDefaultOnceAndOrdersByTheLast) {
    const QStringList modelo = dm->zqPessoas->SQL().Lines();
    SQLAddOrder(*dm->zqPessoas, "razaoSocial");
    ASSERT_TRUE(dm->zqPessoas->Active());
    EXPECT_EQ(Coluna(dm->zqPessoas, "razaoSocial"), (QStringList{"ANA", "BRUNO", "CARLOS"}));

    SQLAddOrder(*dm->zqPessoas, "idPessoa DESC");
    QStringList esperado = modelo;
    esperado[6] = "/*ORDER BY idPessoa*/";
    esperado[7] = "ORDER BY idPessoa DESC";
    EXPECT_EQ(dm->zqPessoas->SQL().Lines(), esperado);
    ASSERT_TRUE(dm->zqPessoas->Active());
    EXPECT_EQ(Coluna(dm->zqPessoas, "idPessoa"), (QStringList{"3", "2", "1"}));

    SQLRemoveOrder(*dm->zqPessoas);
    EXPECT_EQ(dm->zqPessoas->SQL().Lines(), modelo);
    EXPECT_FALSE(dm->zqPessoas->Active());
}

// Callers may remove what was never added: on each of the seven templates both helpers must leave
// the text as it is, and the query closed.
TEST_F(SQLTemplate, SQLRemoveOrderWithoutOrderAndAllOnTheTemplateChangeNothing) {
    TDM1& d = *dm;
    for (TZQuery* q :
         {d.zqOperadores, d.zqGrupos, d.zqPessoas, d.zqLicencas, d.zqMaquinas, d.zqModulos, d.zqCidades}) {
        SCOPED_TRACE(q->objectName().toStdString());
        const QStringList modelo = q->SQL().Lines();
        SQLRemoveOrder(*q);
        EXPECT_EQ(q->SQL().Lines(), modelo);
        SQLRemoveAll(*q);
        EXPECT_EQ(q->SQL().Lines(), modelo);
        EXPECT_FALSE(q->Active());
    }
}

TEST_F(SQLTemplate, SQLRemoveAllDropsFilterAndOrderAndLeavesItClosed) {
    const QStringList modelo = dm->zqPessoas->SQL().Lines();
    SQLAddWhere(*dm->zqPessoas, "p.idPessoa > 1", false);
    SQLAddOrder(*dm->zqPessoas, "razaoSocial");
    EXPECT_EQ(dm->zqPessoas->SQL().Count(), 8);
    SQLRemoveAll(*dm->zqPessoas);
    EXPECT_EQ(dm->zqPessoas->SQL().Lines(), modelo);
    EXPECT_FALSE(dm->zqPessoas->Active());
}

TEST_F(SQLTemplate, OperationFailuresCarryTheOperationsLabel) {
    TZQuery curta;
    curta.setObjectName("curta");
    curta.SetConnection(dm->ZConnection);
    curta.SQL() = QStringList{"SELECT *", "", "FROM pessoas", "", "", "", "ORDER BY idPessoa"}; // no line 7
    TZQuery semTabela;
    semTabela.setObjectName("semTabela");
    semTabela.SetConnection(dm->ZConnection);
    semTabela.SQL() = QStringList{"SELECT *", "", "FROM tabela_que_nao_existe", "", "", "", "ORDER BY 1", ""};
    struct Caso {
        const char* rotulo;
        std::function<void()> operacao;
    } const casos[] = {
        {"SQLRemoveWhere", [&] { SQLRemoveWhere(semTabela, true); }}, // no such table
        {"SQLRemoveOrder", [&] { SQLRemoveOrder(curta); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.rotulo);
        try {
            c.operacao();
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The message is the helper's name, character 13 and then the cause. Its size must
            // exceed the name plus that one separator, or the cause would be empty.
            EXPECT_TRUE(e.Message().startsWith(QString(c.rotulo) + QChar(13))) << e.what();
            EXPECT_GT(e.Message().size(), QString(c.rotulo).size() + 1) << "the cause follows the label";
        }
    }
    EXPECT_THROW(SQLAddOrder(semTabela, "cnpj"), Exception) << "its errors reach the caller as they are";
}

// Works on the SQL text and the names alone; no query is opened.
TEST(SQLTemplateNames, TableNameAndAutoIncrementFieldOfEachQuery) {
    TDM1 dm;
    struct Caso {
        TZQuery* q;
        const char* tabela;
        const char* autoInc;
    } const casos[] = {
        {dm.zqOperadores, "operadores", "idOperador"},
        {dm.zqGrupos, "grupos", "idGrupo"},
        {dm.zqPessoas, "pessoas", "idPessoa"},
        {dm.zqLicencas, "licencas", "idLicenca"},
        {dm.zqMaquinas, "maquinas", ""}, // its person's key is given, not generated
        {dm.zqModulos, "modulos", ""},
        {dm.zqCidades, "cidades", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        EXPECT_EQ(GetNomeTabela(*c.q), c.tabela);
        EXPECT_EQ(GetCampoAutoInc(*c.q), c.autoInc);
    }
    TZReadOnlyQuery q;
    // The table is the word after a FROM that begins its line, in upper or lower case, and is
    // returned in lower case: "From Licencas" gives licencas. An indented FROM is passed over, so
    // the third query gives t2, and a query without FROM gives an empty name.
    for (const auto& [linhas, tabela] : std::initializer_list<std::pair<QStringList, QString>>{
             {{"SELECT *", "", "From Licencas", ""}, "licencas"},
             {{"SELECT 1"}, ""},
             {{"select x", "  FROM indented", "from t2 where 1"}, "t2"},
         }) {
        q.SQL() = linhas;
        EXPECT_EQ(GetNomeTabela(q), tabela) << linhas.join(" / ").toStdString();
    }
}
