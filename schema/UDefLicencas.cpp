/*
 * Builds the licences table and the two foreign keys tying each row to a person and a module,
 * through columns named alike on both sides.
 */
#include "schema/UDefLicencas.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefLicencas() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "Licencas";
    t->AddCampo("idLicenca", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    t->AddCampo("idPessoa", TipoCampo::Int, 1, 0, "", true, ModoNulo::NaoNulo, false, "");
    t->AddCampo("codModulo", TipoCampo::Varchar, 10, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("dtLancamento", TipoCampo::Date, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("dtInicio", TipoCampo::Date, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("atualizar", TipoCampo::Varchar, 1, 0, "N", false, ModoNulo::NaoNulo, false,
                "S: Sim; N: Não");
    t->AddCampo("validade", TipoCampo::Int, 0, 0, "", true, ModoNulo::NaoNulo, false,
                "validade da licença em meses");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}

// Deleting a person deletes their licences, and a changed idPessoa is carried into them.
std::unique_ptr<TChaveEstrangeira> DefFkLicencasPessoas() {
    return ChaveSimples("fk_Licencas_pessoas", "Licencas", "pessoas", "idPessoa", Regra::Cascade,
                        Regra::Cascade);
}

// Deleting a module removes its licences for all persons. An existing constraint is found by table
// and name and left alone, so a new rule under this name reaches only databases that lack it.
std::unique_ptr<TChaveEstrangeira> DefFkLicencasModulos() {
    return ChaveSimples("fk_Licencas_modulos", "Licencas", "modulos", "codModulo", Regra::Cascade,
                        Regra::Cascade);
}
