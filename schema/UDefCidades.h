#pragma once

#include "schema/UExtras.h"
#include "schema/UTabela.h"

#include <QString>
#include <memory>

// The table of cities that pessoas.codCidade refers to.
std::unique_ptr<TTabela> DefCidades();

// The seed of the cities: runs when the table holds no row (counted on the table itself). Its
// scripts are the non-empty lines of "cidades.sql" in the current directory when the builder
// runs, one statement each; without a readable file the step has no scripts. The file belongs to
// the installation. Every line must be an inclusion of cities (InsercaoDeCidades) or none runs,
// and the lines run in one transaction.
std::unique_ptr<TExtras> DefCargaCidades();

// Whether the seed line (":schema" standing for the database, in any letter case) is a plain
// INSERT of literal values into the cidades table of the database named schema.
bool InsercaoDeCidades(const QString& linha, const QString& schema);
