#include "util/UValidadores.h"

#include "util/UString.h"

#include <QList>
#include <algorithm>

namespace {

QString Normaliza(const QString& texto) {
    QString limpo = texto;
    limpo.remove(QLatin1Char('.')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    return AparaEspacos(limpo.toUpper());
}

// The digits of a text of exactly `tamanho` ASCII digits; empty otherwise.
QList<int> Digitos(const QString& texto, qsizetype tamanho) {
    if (texto.size() != tamanho)
        return {};
    QList<int> digitos;
    digitos.reserve(tamanho);
    for (const QChar c : texto) {
        if (c < u'0' || c > u'9')
            return {};
        digitos.append(c.unicode() - u'0');
    }
    return digitos;
}

// A check digit from a weighted sum: 0 for remainders 0 and 1, otherwise 11 minus the remainder.
int DigitoVerificador(int soma) {
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

// CPF weights run from n + 1 down to 2 over the first n digits.
int DigitoCPF(const QList<int>& d, int n) {
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += d[i] * (n + 1 - i);
    return DigitoVerificador(soma);
}

// CNPJ weights run 2..9 from the rightmost of the first n digits leftwards, starting again at 2.
int DigitoCNPJ(const QList<int>& d, int n) {
    int soma = 0;
    for (int i = n - 1, peso = 2; i >= 0; --i, peso = peso == 9 ? 2 : peso + 1)
        soma += d[i] * peso;
    return DigitoVerificador(soma);
}

bool TodosIguais(const QList<int>& d) {
    return std::all_of(d.begin(), d.end(), [&](int x) { return x == d[0]; });
}

// Both numbers end in two check digits, each computed over all the digits before it.
bool Valida(const QString& texto, qsizetype tamanho, int (*digito)(const QList<int>&, int),
            bool (*rejeitado)(const QList<int>&)) {
    try {
        const QString normalizado = Normaliza(texto);
        if (normalizado.isEmpty())
            return true;
        const QList<int> d = Digitos(normalizado, tamanho);
        if (d.isEmpty() || rejeitado(d))
            return false;
        const int n = static_cast<int>(tamanho);
        return digito(d, n - 2) == d[n - 2] && digito(d, n - 1) == d[n - 1];
    } catch (...) {
        return false;
    }
}

} // namespace

bool ValidaCPF(const QString& texto) {
    return Valida(texto, 11, DigitoCPF, TodosIguais);
}

bool ValidaCNPJ(const QString& texto) {
    return Valida(texto, 14, DigitoCNPJ, [](const QList<int>& d) { return d[0] == 0 && TodosIguais(d); });
}

bool ValidaDocumento(const QString& tipo, const QString& documento) {
    return tipo == QLatin1String("F") ? ValidaCPF(documento) : ValidaCNPJ(documento);
}
