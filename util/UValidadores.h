#pragma once

#include <QString>

// Check-digit tests of the Brazilian taxpayer numbers. Separators (".", "/", "-") may stand
// anywhere and are ignored, as are spaces at both ends; an empty text is accepted, since the
// fields are optional. No message is shown: the caller decides what to tell the user.

// CPF (natural persons): 11 digits, not all the same digit, both check digits right.
bool ValidaCPF(const QString& texto);

// CNPJ (legal persons): 14 digits, not all zeros, both check digits right.
bool ValidaCNPJ(const QString& texto);

// The person's document by her type, as the people's record window checks it: a CPF for "F"
// (natural person), a CNPJ for any other type.
bool ValidaDocumento(const QString& tipo, const QString& documento);
