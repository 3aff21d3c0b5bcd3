// CPF and CNPJ checks against a plain reference of the check-digit rule: for a text of ASCII
// digits and separators the answers must agree; for anything else the checks must only answer.
#include "FuzzComum.h"
#include "util/UValidadores.h"

#include <vector>

namespace {

int Digito(const std::vector<int>& d, int n, bool cnpj) {
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += d[i] * (cnpj ? 2 + (n - 1 - i) % 8 : n + 1 - i);
    return soma % 11 < 2 ? 0 : 11 - soma % 11;
}

bool Referencia(const std::vector<int>& d, bool cnpj) {
    const size_t n = cnpj ? 14 : 11;
    if (d.size() != n)
        return false;
    bool iguais = true;
    for (int x : d)
        iguais = iguais && x == d[0];
    if (iguais && (!cnpj || d[0] == 0))
        return false;
    return Digito(d, static_cast<int>(n) - 2, cnpj) == d[n - 2] &&
           Digito(d, static_cast<int>(n) - 1, cnpj) == d[n - 1];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString texto = fuzz::Texto(data, size);
    const bool cpf = ValidaCPF(texto), cnpj = ValidaCNPJ(texto);
    (void)ValidaCPF(QString::fromLatin1(fuzz::Bytes(data, size)));
    // Digits with separators only (no blanks, no other characters): the reference applies.
    std::vector<int> digitos;
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c >= '0' && c <= '9')
            digitos.push_back(c - '0');
        else if (c != '.' && c != '/' && c != '-')
            return 0;
    }
    if (digitos.empty())
        return 0; // an empty number is accepted: the fields are optional
    FUZZ_CHECK(cpf == Referencia(digitos, false), texto);
    FUZZ_CHECK(cnpj == Referencia(digitos, true), texto);
    return 0;
}
