/*
 * Builds the definition of historico, whose primary key is made of the columns flagged as key, in
 * the order they are added.
 */
#include "schema/UDefHistorico.h"

std::unique_ptr<TTabela> DefHistorico() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "historico";
    // Reading one record's history as a range needs tabela and chave ahead of evento; an existing
    // table keeps the key it was created with.
    t->AddCampo("tabela", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("chave", TipoCampo::Varchar, 100, 0, "", false, ModoNulo::NaoNulo, true,
                "valores da chave do registro, separados por /");
    // BigInt because an unsigned INT counting microseconds would overflow after 4,294,967,295 of
    // them, about 72 minutes.
    t->AddCampo("evento", TipoCampo::BigInt, 0, 0, "", true, ModoNulo::NaoNulo, true,
                "relógio do servidor em microssegundos");
    t->AddCampo("ordem", TipoCampo::Int, 0, 0, "", true, ModoNulo::NaoNulo, true, "");
    t->AddCampo("operacao", TipoCampo::Varchar, 1, 0, "", false, ModoNulo::NaoNulo, false,
                "I: inclusão; A: alteração; E: exclusão");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    t->AddCampo("dataHora", TipoCampo::DateTime, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("campo", TipoCampo::Varchar, 64, 0, "", false, ModoNulo::NaoNulo, false, "");
    // Both null for a password column: it is named, its values are never kept.
    t->AddCampo("valorAntigo", TipoCampo::Text, 0, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("valorNovo", TipoCampo::Text, 0, 0, "", false, ModoNulo::Nulo, false, "");
    return t;
}
