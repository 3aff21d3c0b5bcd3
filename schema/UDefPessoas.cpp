/*
 * Builds the pessoas table and its foreign key to cidades. The order of the AddCampo calls is the
 * column order of a newly created table; in an existing one, missing columns are appended at the
 * end.
 */
#include "schema/UDefPessoas.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefPessoas() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "pessoas";
    t->AddCampo("idPessoa", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    t->AddCampo("grupo", TipoCampo::Varchar, 1, 0, "", false, ModoNulo::Nulo, false,
                "C-Cliente; F-Fornecedor; T-Transportador");
    // Null passes the foreign key and means no city; an empty string is a value and is refused
    // unless cidades has such a code.
    t->AddCampo("codCidade", TipoCampo::Varchar, 7, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("tipo", TipoCampo::Varchar, 1, 0, "", false, ModoNulo::Nulo, false, "F: Fisica; J: Juridica");
    t->AddCampo("razaoSocial", TipoCampo::Varchar, 45, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("nomeFantasia", TipoCampo::Varchar, 45, 0, "", false, ModoNulo::Nulo, false, "");
    // A punctuated CNPJ fits exactly: 14 digits and four signs make 18. Raising the size widens
    // the column in existing databases, while lowering it leaves them as they are.
    t->AddCampo("cpfCnpj", TipoCampo::Varchar, 18, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("rgIe", TipoCampo::Varchar, 20, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("im", TipoCampo::Varchar, 15, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("suframa", TipoCampo::Varchar, 9, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("bairro", TipoCampo::Varchar, 30, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("logradouro", TipoCampo::Varchar, 40, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("numero", TipoCampo::Varchar, 5, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("complemento", TipoCampo::Varchar, 15, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("cep", TipoCampo::Varchar, 10, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("tel", TipoCampo::Varchar, 14, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("cel", TipoCampo::Varchar, 14, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("email", TipoCampo::Varchar, 100, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("placaVeiculo", TipoCampo::Varchar, 9, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("ufVeiculo", TipoCampo::Varchar, 2, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("rntc", TipoCampo::Varchar, 20, 0, "", false, ModoNulo::Nulo, false, "ANTT");
    t->AddCampo("chk", TipoCampo::Varchar, 1, 0, "I", false, ModoNulo::Nulo, false, ComentarioChk());
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}

// NoAction makes the server refuse to delete a city that persons still use, while a changed
// codCidade is carried into their rows. The constraint is looked up by table and name, so another
// name would add a second one to existing databases.
std::unique_ptr<TChaveEstrangeira> DefFkClientesCidades1() {
    return ChaveSimples("fk_Clientes_Cidades1", "pessoas", "cidades", "codCidade", Regra::NoAction,
                        Regra::Cascade);
}
