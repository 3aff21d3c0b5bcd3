/*
 * Builds the machines table and its foreign key to pessoas.
 */
#include "schema/UDefMaquinas.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefMaquinas() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "maquinas";
    // First in the key, so InnoDB can use the primary key as the index the foreign key needs.
    // Serial X1 may stand under persons 3 and 4, but only once under each.
    t->AddCampo("idPessoa", TipoCampo::Int, 1, 0, "", true, ModoNulo::NaoNulo, true, "");
    t->AddCampo("serial", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("descricao", TipoCampo::Varchar, 255, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}

std::unique_ptr<TChaveEstrangeira> DefFkMaquinasPessoas() {
    return ChaveSimples("fk_maquinas_pessoas", "maquinas", "pessoas", "idPessoa", Regra::Cascade,
                        Regra::Cascade);
}
