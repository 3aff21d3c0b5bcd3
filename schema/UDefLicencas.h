#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UTabela.h"

#include <memory>

// Module licences. The table name starts with a capital L.
std::unique_ptr<TTabela> DefLicencas();
std::unique_ptr<TChaveEstrangeira> DefFkLicencasPessoas();
std::unique_ptr<TChaveEstrangeira> DefFkLicencasModulos();
