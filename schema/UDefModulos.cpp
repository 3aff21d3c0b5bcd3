#include "schema/UDefModulos.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefModulos() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "modulos";
    t->AddCampo("codModulo", TipoCampo::Varchar, 10, 0, "", false, ModoNulo::NaoNulo, true, "");
    t->AddCampo("descricao", TipoCampo::Varchar, 255, 0, "", false, ModoNulo::Nulo, false, "");
    // Precision and scale stay 0 as installed databases have them: the server reads DECIMAL(0, 0)
    // as decimal(10,0), and provisioning never alters an existing column anyway.
    t->AddCampo("valorAnual", TipoCampo::Decimal, 0, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}
