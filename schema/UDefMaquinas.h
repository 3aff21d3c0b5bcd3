#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UTabela.h"

#include <memory>

// Customer machines, keyed by person and serial.
std::unique_ptr<TTabela> DefMaquinas();
std::unique_ptr<TChaveEstrangeira> DefFkMaquinasPessoas();
