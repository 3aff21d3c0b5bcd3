/*
 * Describes the settings table and the three check-and-run steps that keep the stored function
 * getId installed. Each step pairs a query with the value that makes its scripts run. The order
 * matters: the drop reads the row the first step inserts, and the creation counts functions after
 * the drop. With the row at "1" and the function present, no script runs.
 */
#include "schema/UdefConfiguracoes.h"

#include "schema/UDefComum.h"

namespace {

// The version row's condition, shared by the check queries and the update.
const QStringList LinhasVersaoGetId{
    "WHERE",
    "  grupo = \"MYSQL\"",
    "  AND chave = \"VERSAO_GETID\"",
};

// Gives the three steps the same phase; the caller still has to add the scripts.
std::unique_ptr<TExtras> NovoExtras(const QStringList& sql, const QString& campo, const QString& valor) {
    auto e = std::make_unique<TExtras>();
    e->Sql = sql;
    e->Campo = campo;
    e->Valor = valor;
    e->Fase = 2;
    return e;
}

} // namespace

std::unique_ptr<TTabela> DefConfiguracoes() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "configuracoes";
    // grupo and chave form the key together, so the version row exists at most once.
    t->AddCampo("grupo", TipoCampo::Varchar, 50, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("chave", TipoCampo::Varchar, 50, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("valor", TipoCampo::Varchar, 500, 0, "", false, ModoNulo::NaoNulo, false, "");
    return t;
}

std::unique_ptr<TExtras> DefVersaoGetId() {
    // COUNT(*) gives "0" even on an empty table, so a missing row is inserted, while an existing
    // one keeps its value.
    auto e = NovoExtras(QStringList{"SELECT", "  COUNT(*) AS qtde", "FROM `:schema`.`configuracoes`"} +
                            LinhasVersaoGetId,
                        "qtde", "0");
    *e->AddScript() = QStringList{"INSERT INTO `:schema`.`configuracoes` (grupo, chave, valor) VALUES "
                                  "(\"MYSQL\", \"VERSAO_GETID\", \"0\")"};
    return e;
}

std::unique_ptr<TExtras> DefApagarGetId() {
    // A row at "0" yields 1 and drops the function; at "1" it yields 0. An edited function body
    // therefore reaches an installed database only after the row leaves "1".
    auto e = NovoExtras(
        QStringList{"SELECT", "  IF (valor <> \"1\", 1, 0) apagar_view", "FROM `:schema`.`configuracoes`"} +
            LinhasVersaoGetId,
        "apagar_view", "1");
    *e->AddScript() = QStringList{"DROP FUNCTION IF EXISTS `:schema`.`getId`"};
    return e;
}

std::unique_ptr<TExtras> DefCriarGetId() {
    // The function's loop raises the next id to this server's slot: with _id 10, _idServ 2 and
    // _qtdeServ 3, mod(8, 3) is 2, so it returns 11.
    auto e = NovoExtras(
        QStringList{
            "SELECT COALESCE(COUNT(*), 0) AS qtde",
            "FROM `information_schema`.`ROUTINES`",
            "WHERE",
            "  ROUTINE_SCHEMA= \":schema\"",
            "  AND SPECIFIC_NAME= \"getId\"",
        },
        "qtde", "0");
    // The function body keeps its original indentation, tabs and single-space lines included.
    *e->AddScript() = QStringList{
        "CREATE FUNCTION `:schema`.`getId`(_tabela varchar(100)) RETURNS bigint(20)",
        "BEGIN",
        "\tdeclare _idServ tinyint;",
        "  declare _qtdeServ tinyint;",
        "\tdeclare _id bigint;",
        " ",
        "    select coalesce(valor, 1) into _idServ   from configuracoes where grupo = \"MYSQL\" AND chave = "
        "\"IDSERV\";",
        "    select coalesce(valor, 1) into _qtdeServ from configuracoes where grupo = \"MYSQL\" AND chave = "
        "\"QTDESERV\";",
        " ",
        "    select `auto_increment` into _id from information_schema.`TABLES` where TABLE_SCHEMA = SCHEMA() "
        "and TABLE_NAME = _tabela;",
        " ",
        "    while mod((_id - _idServ), _qtdeServ) <> 0 do",
        "\t\tset _id = _id + 1;",
        "    end while;",
        " ",
        "RETURN _id;",
        "END",
    };
    *e->AddScript() =
        QStringList{"UPDATE `:schema`.`configuracoes`", "SET valor = \"1\""} + LinhasVersaoGetId;
    return e;
}
