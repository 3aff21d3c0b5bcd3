/*
 * Builds the in-memory definition of grupos, from which the dialect later writes its DDL; nothing
 * here touches the server.
 */
#include "schema/UDefGrupos.h"

#include "schema/UDefComum.h"

std::unique_ptr<TTabela> DefGrupos() {
    auto t = std::make_unique<TTabela>();
    t->Nome = "grupos";
    // The size 1 is not written for an Int: the column becomes INT UNSIGNED NOT NULL
    // AUTO_INCREMENT.
    t->AddCampo("idGrupo", TipoCampo::Int, 1, 0, "", true, ModoNulo::AutoIncremento, true, "");
    t->AddCampo("descricao", TipoCampo::Varchar, 25, 0, "", false, ModoNulo::NaoNulo, false, "");
    t->AddCampo("dados", TipoCampo::Text, 1, 0, "", false, ModoNulo::Nulo, false, "");
    t->AddCampo("chk", TipoCampo::Varchar, 1, 0, "I", false, ModoNulo::Nulo, false, ComentarioChk());
    t->AddCampo("idOperador", TipoCampo::Int, 1, 0, "", true, ModoNulo::Nulo, false, "");
    return t;
}
