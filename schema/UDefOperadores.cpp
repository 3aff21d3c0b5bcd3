/*
 * Builds the definition of operadores; provisioning compares it with the server's columns and adds
 * those that are missing.
 */
#include "schema/UDefOperadores.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefOperadores() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "operadores";
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    // Nullable and given no foreign key here, so an operator may have no group.
    t->AddCampo("idGrupo", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    t->AddCampo("log", TipoCampo::Varchar, 15, 0, "", false, ModoNulo::Nulo, false, "");
    // Too short for a hash: the usual Argon2id text opens with $argon2id$v=19$, which is 15
    // characters already.
    t->AddCampo("pas", TipoCampo::Varchar, 15, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("codProg", TipoCampo::Varchar, 5, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("chk", TipoCampo::Varchar, 1, 0, "I", false, ModoNulo::Nulo, false, ComentarioChk());
    // Last, so that provisioning adds it to existing databases like any other missing column.
    t->AddCampo("senhaHash", TipoCampo::Varchar, 255, 0, "", false, ModoNulo::Nulo, false, "");
    return t;
}
