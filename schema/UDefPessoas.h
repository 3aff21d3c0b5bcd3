/*
 * Declares the builders of the pessoas table and its link to cidades.
 */
#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UTabela.h"

#include <memory>

// Customers, suppliers and carriers.
std::unique_ptr<TTabela> DefPessoas();
std::unique_ptr<TChaveEstrangeira> DefFkClientesCidades1();
