#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UDefAssinatura.h"
#include "schema/UDefCidades.h"
#include "schema/UDefGrupos.h"
#include "schema/UDefHistorico.h"
#include "schema/UDefLicencas.h"
#include "schema/UDefMaquinas.h"
#include "schema/UDefModulos.h"
#include "schema/UDefOperadores.h"
#include "schema/UDefPessoas.h"
#include "schema/UExtras.h"
#include "schema/UTabela.h"
#include "schema/UdefConfiguracoes.h"

#include <memory>
#include <vector>

// The application's schema as builders, in the order start-up registers them: every table, then
// every foreign key (a key's tables exist by then), then every extras step. The builders are
// handed out rather than their objects because the cidades seed reads its file when it is built.
struct TCatalogo {
    using FTabela = std::unique_ptr<TTabela> (*)();
    using FChave = std::unique_ptr<TChaveEstrangeira> (*)();
    using FExtras = std::unique_ptr<TExtras> (*)();

    std::vector<FTabela> Tabelas;
    std::vector<FChave> Chaves;
    std::vector<FExtras> Extras;
};

inline const TCatalogo& Catalogo() {
    static const TCatalogo catalogo{
        {DefCidades, DefConfiguracoes, DefGrupos, DefLicencas, DefMaquinas, DefModulos, DefOperadores,
         DefPessoas, DefHistorico, DefChavesAssinatura, DefArquivosLicenca},
        {DefFkLicencasPessoas, DefFkLicencasModulos, DefFkMaquinasPessoas, DefFkClientesCidades1},
        {DefCargaCidades, DefVersaoGetId, DefApagarGetId, DefCriarGetId},
    };
    return catalogo;
}

// Registers the whole catalog with a driver that has AddTabela, AddChaveEstrangeira and AddExtras
// taking ownership of a std::unique_ptr; each builder runs just before its registration.
template <class Driver> void RegistraCatalogo(Driver& driver) {
    const TCatalogo& c = Catalogo();
    for (const auto tabela : c.Tabelas)
        driver.AddTabela(tabela());
    for (const auto chave : c.Chaves)
        driver.AddChaveEstrangeira(chave());
    for (const auto extras : c.Extras)
        driver.AddExtras(extras());
}
