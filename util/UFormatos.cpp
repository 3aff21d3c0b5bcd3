/*
 * Turns stored text into its display form, with FormataExibicao choosing the formatter. A
 * formatter first checks that the text has a shape it knows and otherwise returns it unchanged, so
 * unexpected values show exactly as stored.
 */
#include "util/UFormatos.h"

#include <QLocale>

namespace {

// Accepts ASCII digits only, and empty text does not count as digits.
bool SoDigitosExatos(const QString& s) {
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

QString Documento(const QString& d) {
    if (!SoDigitosExatos(d))
        return d;
    // 12345678901 becomes 123.456.789-01.
    if (d.size() == 11)
        return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 3) +
               QLatin1Char('-') + d.mid(9);
    // 12345678000199 becomes 12.345.678/0001-99.
    if (d.size() == 14)
        return d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('.') + d.mid(5, 3) +
               QLatin1Char('/') + d.mid(8, 4) + QLatin1Char('-') + d.mid(12);
    return d;
}

// Phones are stored either as digits or as the edit mask leaves them ("(11)3333-4444"): both
// are shown in the one written form.
QString Telefone(const QString& armazenado) {
    const QString d = SoDigitos(armazenado);
    // Any character outside the mask keeps the stored text, since formatting from the digits alone
    // would drop words such as an extension note.
    bool soMascara = true;
    for (const QChar c : armazenado)
        if (!c.isDigit() && !QStringLiteral("()-_ ").contains(c))
            soMascara = false;
    if (!soMascara || (d.size() != 10 && d.size() != 11))
        return armazenado;
    // The last four digits follow the hyphen, so both lengths share one rule: 1133334444 gives
    // (11) 3333-4444 and 11933334444 gives (11) 93333-4444.
    const qsizetype meio = d.size() - 4;
    return QLatin1Char('(') + d.left(2) + QStringLiteral(") ") + d.mid(2, meio - 2) + QLatin1Char('-') +
           d.mid(meio);
}

// CEPs are stored as digits or as the edit mask leaves them ("01.310-100").
QString Cep(const QString& armazenado) {
    const QString d = SoDigitos(armazenado);
    bool soMascara = true;
    for (const QChar c : armazenado)
        if (!c.isDigit() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            soMascara = false;
    if (!soMascara || d.size() != 8)
        return armazenado;
    // 01310100 and 01.310-100 both become 01310-100.
    return d.left(5) + QLatin1Char('-') + d.mid(5);
}

QString Dinheiro(const QString& armazenado) {
    bool ok = false;
    // Only whole amounts parse; empty text or "12.5" comes back as stored.
    const qlonglong reais = armazenado.toLongLong(&ok);
    if (!ok)
        return armazenado;
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    // Unsigned, so that the most negative amount has a magnitude too.
    const qulonglong modulo =
        reais < 0 ? 0ULL - static_cast<qulonglong>(reais) : static_cast<qulonglong>(reais);
    const QString valor = QStringLiteral("R$ ") + brasil.toString(modulo) + QStringLiteral(",00");
    // The sign goes before the currency: -1234567 gives -R$ 1.234.567,00.
    return reais < 0 ? QLatin1Char('-') + valor : valor;
}

} // namespace

QString FormataExibicao(TFormatoExibicao formato, const QString& armazenado) {
    // There is no default case; feTexto and any value not listed reach the final return unchanged.
    switch (formato) {
    case feDocumento:
        return Documento(armazenado);
    case feTelefone:
        return Telefone(armazenado);
    case feCep:
        return Cep(armazenado);
    case feDinheiro:
        return Dinheiro(armazenado);
    case feTexto:
        break;
    }
    return armazenado;
}

bool FormatoSoDeDigitos(TFormatoExibicao formato) {
    return formato == feDocumento || formato == feTelefone || formato == feCep;
}

QString SoDigitos(const QString& texto) {
    QString d;
    d.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            d += c;
    return d;
}

bool FormatoNumerico(TFormatoExibicao formato) {
    return formato == feDinheiro;
}
