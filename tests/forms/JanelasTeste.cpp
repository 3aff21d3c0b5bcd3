/*
 * Builds the small database and the datasets that the window tests work on. Semeia creates and
 * fills two tables; SetUp then hangs the queries and data sources on the data module, with the
 * groups opened first because a lookup field of zqItens reads from them. zqItens and zrqItens are
 * configured but left closed.
 */
#include "JanelasTeste.h"

#include "data/UQuery.h"

using namespace testsupport;

namespace {

const QStringList SqlItens = {
    QStringLiteral("SELECT i.idItem, i.nome, i.valor, i.data, i.obs, i.idGrupo"),
    QString(),
    QStringLiteral("FROM itens i"),
    QString(),
    QString(),
    QString(),
    QStringLiteral("ORDER BY i.idItem"),
    QString(),
};

void CamposItens(TDataSet& q, TDataSet* grupos) {
    auto* id = q.AddField<TLargeintField>(QStringLiteral("idItem"));
    id->SetDisplayLabel(QStringLiteral("Código"));
    id->SetAutoIncrement(true);
    auto* nome = q.AddField<TStringField>(QStringLiteral("nome"), 30);
    nome->SetDisplayLabel(QStringLiteral("Nome"));
    nome->SetRequired(true);
    q.AddField<TFloatField>(QStringLiteral("valor"))->SetDisplayLabel(QStringLiteral("Valor"));
    q.AddField<TDateField>(QStringLiteral("data"))->SetDisplayLabel(QStringLiteral("Data"));
    q.AddField<TMemoField>(QStringLiteral("obs"))->SetDisplayLabel(QStringLiteral("Observação"));
    q.AddField<TIntegerField>(QStringLiteral("idGrupo"))->SetVisible(false);
    // grupo is not in the SELECT: its text is looked up in grupos by idGrupo, so Alfa with idGrupo
    // 2 shows "Raro". That is why idGrupo is a field too, though hidden.
    auto* grupo = q.AddField<TStringField>(QStringLiteral("grupo"), 20);
    grupo->SetDisplayLabel(QStringLiteral("Grupo"));
    grupo->SetFieldKind(fkLookup);
    grupo->SetKeyFields(QStringLiteral("idGrupo"));
    grupo->SetLookupDataSet(grupos);
    grupo->SetLookupKeyFields(QStringLiteral("idGrupo"));
    grupo->SetLookupResultField(QStringLiteral("descricao"));
}

} // namespace

void BancoJanelas::Semeia() {
    exec(raw(), "CREATE TABLE gruposItem (idGrupo INT NOT NULL PRIMARY KEY, descricao VARCHAR(20)) "
                "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    exec(raw(),
         "CREATE TABLE itens (idItem INT NOT NULL AUTO_INCREMENT PRIMARY KEY, nome VARCHAR(30) NOT NULL, "
         "valor DOUBLE NULL, data DATE NULL, obs TEXT NULL, idGrupo INT NULL, UNIQUE KEY (nome)) "
         "ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    exec(raw(), "INSERT INTO gruposItem VALUES (1, 'Comum'), (2, 'Raro')");
    // Tests rely on these exact rows: four of them, keys 1 to 4 so that the next is 5, and GAMA
    // without valor. The doubled backslash leaves \n for the server to turn into a line break.
    exec(raw(),
         "INSERT INTO itens (idItem, nome, valor, data, obs, idGrupo) VALUES "
         "(1, 'Alfa', 10.5, '2024-01-15', 'nota um', 2), (2, 'beta', 20, '2024-02-29', NULL, 1), "
         "(3, 'GAMA', NULL, NULL, 'linha1\\nlinha2', 1), (4, 'Alfabeto', 5, '2023-12-31', NULL, NULL)");
}

void BancoJanelas::SetUp() {
    Programa::SetUp();
    // A fatal failure in the base only returns from the base, so without this check the lines
    // below would go on with a data module that may not be ready.
    if (HasFatalFailure())
        return;

    zqGruposItem = new TZQuery(dm.get());
    zqGruposItem->setObjectName(QStringLiteral("zqGruposItem"));
    zqGruposItem->SetConnection(dm->ZConnection);
    zqGruposItem->SQL() = QStringList{QStringLiteral("SELECT idGrupo, descricao FROM gruposItem")};
    zqGruposItem->Open();

    zqItens = new TZQuery(dm.get());
    zqItens->setObjectName(QStringLiteral("zqItens"));
    zqItens->SetConnection(dm->ZConnection);
    zqItens->SQL() = SqlItens;
    CamposItens(*zqItens, zqGruposItem);
    // Tests that put their own BeforePost here call PreencheAutoInc in it too, and set this one
    // again afterwards.
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    dsItens = new TDataSource(dm.get());
    dsItens->SetDataSet(zqItens);

    zrqItens = new TZReadOnlyQuery(dm.get());
    zrqItens->setObjectName(QStringLiteral("zrqItens"));
    zrqItens->SetConnection(dm->ZConnection);
    zrqItens->SQL() = SqlItens;
    dsrItens = new TDataSource(dm.get());
    dsrItens->SetDataSet(zrqItens);
}

void BancoJanelas::TearDown() {
    Programa::TearDown();
    // Nothing is deleted here, as dm is the parent of these objects and owns them; the pointers
    // are only cleared.
    zqItens = nullptr;
    dsItens = nullptr;
    zrqItens = nullptr;
    dsrItens = nullptr;
    zqGruposItem = nullptr;
}
