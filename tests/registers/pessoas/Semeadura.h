#pragma once

#include <QString>
#include <mysql.h>

namespace pessoas {

// Replaces the cities of the database's cidades table by the program's city list
// (data/cidades.sql).
void CarregaCidades(MYSQL* m, const QString& banco);

// Adds `quantos` people as the program would have stored them: Brazilian names in upper case,
// natural persons with a CPF and companies with a CNPJ (both with right check digits, digits
// only), phones and postcodes in their masks' form, and cities of the program's list. The same
// people every time.
void SemeiaPessoas(MYSQL* m, int quantos);

} // namespace pessoas
