#include "BancoTeste.h"
#include "data/UQuery.h"
#include "platform/ui/DataSetModel.h"

#include <QDate>
#include <cmath>
#include <utility>
#include <vector>

// Each register's columns as they behave: every column the query reads from its own table is
// written by its insert and modify and found again by its key, a column read through a join is
// shown but never written, the lists show the registers' labels, and the connection runs as the
// data module sets it up. Against the scratch server.

using namespace testsupport;

namespace {

using Valores = std::vector<std::pair<const char*, QVariant>>;

// A value for field i in round 1 or 2, different in each round; a text fills the field's whole
// size, so that a size larger than its column shows as a refusal.
QVariant Gerado(const TField& f, int i, int rodada) {
    switch (f.DataType()) {
    case ftLargeint:
    case ftInteger:
        return rodada * 1000 + i;
    case ftFloat:
        return rodada + i / 4.0;
    case ftDate:
        return QDate(2020 + rodada, rodada, i + 1);
    default: {
        const QString texto = QChar(u'a' + rodada) + QString::number(i);
        return f.DataType() == ftString ? texto.leftJustified(f.Size(), u'x', true) : texto;
    }
    }
}

// The rows other tables make a register's foreign keys point at, one per round.
struct Referencia {
    const char* campo;
    const char* tabela;
    QVariant rodada1, rodada2;
};

const Referencia Referencias[] = {
    {"idGrupo", "grupos", 1, 2},
    {"codCidade", "cidades", "3550308", "3106200"},
    {"codModulo", "modulos", "MOD1", "MOD2"},
    {"idPessoa", "pessoas", 1, 2},
};

struct CasoRegistro {
    const char* consulta;
    const char* tabela;
    QStringList chave; // the columns that find the row
    // Read through a join from `tabelaJuncao`: after a re-read they show the joined row of round
    // 1, whatever was typed in them.
    const char* tabelaJuncao;
    Valores juncao;
};

const CasoRegistro Casos[] = {
    {"zqOperadores", "operadores", {"idOperador"}, "grupos", {{"descricao", "ADMIN"}, {"dados", "-1"}}},
    {"zqGrupos", "grupos", {"idGrupo"}, nullptr, {}},
    {"zqPessoas", "pessoas", {"idPessoa"}, "cidades", {{"uf", "SP"}, {"cidade", "SAO PAULO"}}},
    {"zqLicencas", "licencas", {"idLicenca"}, nullptr, {}},
    {"zqMaquinas", "maquinas", {"idPessoa", "serial"}, nullptr, {}},
    {"zqModulos", "modulos", {"codModulo"}, nullptr, {}},
    {"zqCidades", "cidades", {"codCidade"}, nullptr, {}},
};

bool DaJuncao(const CasoRegistro& c, const QString& campo) {
    for (const auto& [nome, valor] : c.juncao)
        if (campo == QLatin1String(nome))
            return true;
    return false;
}

// The value the record gets for a field in a round: a row of another table for a foreign key
// (the register's own key is its own), else a generated one.
QVariant ValorDe(const CasoRegistro& c, const TField& f, int rodada) {
    for (const Referencia& r : Referencias)
        if (f.FieldName() == QLatin1String(r.campo) && QLatin1String(r.tabela) != QLatin1String(c.tabela))
            return rodada == 1 ? r.rodada1 : r.rodada2;
    return Gerado(f, f.Index(), rodada);
}

QString Literal(const QVariant& v) {
    return v.typeId() == QMetaType::QString ? "'" + v.toString() + "'" : v.toString();
}

// What the server holds in a column, compared with the value typed as the field reads it.
void ConfereColuna(const TField& f, const QString& servidor, const QVariant& digitado) {
    SCOPED_TRACE(f.FieldName().toStdString());
    switch (f.DataType()) {
    case ftFloat:
        EXPECT_DOUBLE_EQ(servidor.toDouble(), digitado.toDouble());
        break;
    case ftDate:
        EXPECT_EQ(servidor, digitado.toDate().toString(Qt::ISODate));
        break;
    default:
        EXPECT_EQ(servidor, digitado.toString());
    }
}

class DM1Columns : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        exec(raw(),
             "INSERT INTO grupos (idGrupo, descricao, dados) VALUES (1, 'ADMIN', '-1'), (2, 'CAIXA', '0')");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('MOD1', 'Base', 100), "
                    "('MOD2', 'Extra', 50)");
        InserePessoa(1, "PRIMEIRA");
        InserePessoa(2, "SEGUNDA");
    }

    // Gives every field its value of the round; returns them by field.
    std::vector<QVariant> Preenche(TZQuery& q, const CasoRegistro& c, int rodada) {
        std::vector<QVariant> valores;
        for (int i = 0; i < q.FieldCount(); ++i) {
            TField& f = *q.Fields(i);
            valores.push_back(DaJuncao(c, f.FieldName()) ? QVariant(QString("J%1").arg(rodada))
                                                         : ValorDe(c, f, rodada));
            f.SetValue(valores.back());
        }
        return valores;
    }

    QString Onde(const TZQuery& q, const CasoRegistro& c) {
        QStringList condicoes;
        for (const QString& k : c.chave)
            condicoes << k + " = " + Literal(q.FieldByName(k).Value());
        return condicoes.join(" AND ");
    }

    // The server's row under the key the record has now holds what was typed in every field but
    // those of the join, and the joined table is as it was.
    void ConfereServidor(const TZQuery& q, const CasoRegistro& c, const std::vector<QVariant>& digitados,
                         const QString& juncaoAntes) {
        QStringList colunas;
        std::vector<int> campos;
        for (int i = 0; i < q.FieldCount(); ++i)
            if (!DaJuncao(c, q.Fields(i)->FieldName())) {
                colunas << q.Fields(i)->FieldName();
                campos.push_back(i);
            }
        const QStringList linhas =
            rows(raw(), QString("SELECT %1 FROM %2 WHERE %3").arg(colunas.join(", "), c.tabela, Onde(q, c)));
        ASSERT_EQ(linhas.size(), 1);
        const QStringList servidor = linhas[0].split('|');
        ASSERT_EQ(servidor.size(), static_cast<qsizetype>(campos.size()));
        for (size_t k = 0; k < campos.size(); ++k)
            ConfereColuna(*q.Fields(campos[k]), servidor[static_cast<qsizetype>(k)],
                          digitados[static_cast<size_t>(campos[k])]);
        if (c.tabelaJuncao) {
            EXPECT_EQ(Linhas(raw(), QString("SELECT * FROM %1").arg(c.tabelaJuncao)), juncaoAntes);
        }
    }
};

} // namespace

TEST_F(DM1Columns, EachRegisterWritesEveryColumnItReadsFromItsTableAndNoneOfTheJoin) {
    for (const CasoRegistro& c : Casos) {
        SCOPED_TRACE(c.consulta);
        auto* q = dm->findChild<TZQuery*>(c.consulta);
        ASSERT_NE(q, nullptr);
        const QString total = QString("SELECT COUNT(*) FROM %1").arg(c.tabela);
        const QString antes = scalar(raw(), total);
        const QString juncaoAntes =
            c.tabelaJuncao ? Linhas(raw(), QString("SELECT * FROM %1").arg(c.tabelaJuncao)) : QString();
        if (q->MasterSource())
            dm->zqPessoas->Open();
        q->Open();

        q->Append();
        std::vector<QVariant> digitados = Preenche(*q, c, 1);
        q->Post();
        dm->ZConnection->Commit();
        ConfereServidor(*q, c, digitados, juncaoAntes);

        // Found again through the query's own template, joined columns read from their table.
        SQLAddWhere(*q, Onde(*q, c), true);
        ASSERT_EQ(q->RecordCount(), 1);
        for (const auto& [campo, valor] : c.juncao)
            EXPECT_EQ(q->FieldByName(campo).Value(), valor) << campo;

        q->Edit();
        digitados = Preenche(*q, c, 2);
        q->Post();
        dm->ZConnection->Commit();
        ConfereServidor(*q, c, digitados, juncaoAntes);
        EXPECT_EQ(scalar(raw(), total).toInt(), antes.toInt() + 1) << "the row was changed, not added";

        const QString linha = Onde(*q, c);
        q->Delete();
        dm->ZConnection->Commit();
        EXPECT_EQ(scalar(raw(), QString("SELECT COUNT(*) FROM %1 WHERE %2").arg(c.tabela, linha)), "0");
        EXPECT_EQ(scalar(raw(), total), antes);
        SQLRemoveAll(*q);
        dm->zqPessoas->Close();
    }
}

TEST_F(DM1Columns, ListsShowTheLabelsOfTheVisibleFields) {
    const struct {
        TDataSource* fonte;
        QStringList titulos;
    } casos[] = {
        {dm->dsOperadores, {"Código", "Login"}},
        {dm->dsGrupos, {"Código", "Descrição", "Permissões", "Sincronização"}},
        // The operator's stamp is left out of the lists: the history says who saved each change.
        {dm->dsPessoas,
         {"Grupo", "Tipo", "Razão Social", "Nome Fantasia", "CNPJ/CPF", "RG/IE", "Telefone", "Celular"}},
        {dm->dsLicencas, {"Cod. Módulo", "Dt. Lançamento", "Dt. Inicio", "Validade"}},
        {dm->dsMaquinas, {"Serial", "Descrição"}},
        {dm->dsModulos, {"Cod. Módulo", "Descrição", "Valor Anual"}},
        {dm->dsCidades, {"Cod. Cidade", "UF", "Cidade"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fonte->objectName().toStdString());
        if (c.fonte->DataSet()->MasterSource())
            dm->zqPessoas->Open();
        c.fonte->DataSet()->Open();
        TDataSetModel modelo;
        modelo.SetDataSource(c.fonte);
        QStringList titulos;
        for (int coluna = 1; coluna < modelo.columnCount(); ++coluna)
            titulos << modelo.headerData(coluna, Qt::Horizontal).toString();
        EXPECT_EQ(titulos, c.titulos);
        c.fonte->DataSet()->Close();
        dm->zqPessoas->Close();
    }
}

// A record the server refuses for a key typed twice or a column left empty: the refusal in the
// user's words, naming the field by the label the window shows.
TEST_F(DM1Columns, ServerRefusalNamesTheFieldByItsLabel) {
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (1, 'SN-1')");
    const struct {
        TZQuery* q;
        Valores valores;
        const char* mensagem;
    } casos[] = {
        {dm->zqModulos, {{"codModulo", "MOD1"}, {"valorAnual", 1}}, "Cod. Módulo \"MOD1\" já existe."},
        {dm->zqModulos, {{"codModulo", "NOVO"}}, "O campo Valor Anual está vazio!"},
        {dm->zqCidades,
         {{"codCidade", "3550308"}, {"uf", "SP"}, {"cidade", "X"}},
         "Cod. Cidade \"3550308\" já existe."},
        {dm->zqGrupos, {{"idGrupo", 1}, {"descricao", "X"}}, "Código \"1\" já existe."},
        {dm->zqGrupos, {{"idGrupo", 9}}, "O campo Descrição está vazio!"},
        {dm->zqMaquinas, {{"idPessoa", 1}, {"serial", "SN-1"}}, "Serial \"SN-1\" já existe."},
        {dm->zqPessoas, {{"grupo", "C"}}, "O campo Razão Social está vazio!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        if (c.q->MasterSource())
            dm->zqPessoas->Open();
        c.q->Open();
        c.q->Append();
        for (const auto& [campo, valor] : c.valores)
            c.q->FieldByName(campo).SetValue(valor);
        try {
            c.q->Post();
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.mensagem)) << e.what();
        }
        EXPECT_EQ(c.q->State(), dsInsert) << "what was typed stays";
        c.q->Cancel();
        dm->ZConnection->Rollback();
        c.q->Close();
        dm->zqPessoas->Close();
    }
}

// The session the data module opens: compressed, writes held until Commit, reads of committed
// rows only; and no session at all until the first operation needs one.
TEST_F(DM1Columns, ConnectionIsCompressedWithoutAutoCommitAndReadsCommitted) {
    EXPECT_FALSE(dm->ZConnection->Connected());
    TZReadOnlyQuery q;
    q.SetConnection(dm->ZConnection);
    q.SQL() = QStringList{"SELECT @@autocommit, @@tx_isolation, VARIABLE_VALUE FROM "
                          "information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'COMPRESSION'"};
    q.Open();
    EXPECT_EQ(q.Fields(0)->AsString(), "0");
    EXPECT_EQ(q.Fields(1)->AsString(), "READ-COMMITTED");
    EXPECT_EQ(q.Fields(2)->AsString(), "ON");
}

TEST(DM1Instance, TheGlobalInstanceIsTheFirstCreatedWhileItLives) {
    ASSERT_EQ(DM1, nullptr);
    {
        TDM1 primeiro;
        TDM1 segundo;
        EXPECT_EQ(DM1, &primeiro);
    }
    EXPECT_EQ(DM1, nullptr);
}
