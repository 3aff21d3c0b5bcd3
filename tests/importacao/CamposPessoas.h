#pragma once

// The people's importable fields as the people query declares them (names, titles, sizes), for
// the tests that need no database: the checks and the mapping read nothing else of the query.
#include "data/UImportaMapeamento.h"

namespace importacao {

inline QList<TCampoImportavel> CamposPessoas() {
    return {{"grupo", "Grupo", 1},
            {"tipo", "Tipo", 1},
            {"razaoSocial", "Razão Social", 45},
            {"nomeFantasia", "Nome Fantasia", 45},
            {"cpfCnpj", "CNPJ/CPF", 18},
            {"tel", "Telefone", 14},
            {"cel", "Celular", 14},
            {"cep", "CEP", 10},
            {"codCidade", "Cód. Cidade", 7},
            {"email", "E-mail", 100},
            {"ufVeiculo", "UF do Veículo", 2},
            {"uf", "UF", 2},
            {"cidade", "Cidade", 30}};
}

} // namespace importacao
