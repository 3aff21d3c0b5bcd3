#pragma once

#include "schema/UExtras.h"
#include "schema/UTabela.h"

#include <memory>

// The table of cities that pessoas.codCidade refers to.
std::unique_ptr<TTabela> DefCidades();

// The seed of the cities: runs when the server counts no row in the table. Its scripts are the
// non-empty lines of "cidades.sql" in the current directory when the builder runs, one statement
// each; without a readable file the step has no scripts. The file belongs to the installation.
std::unique_ptr<TExtras> DefCargaCidades();
