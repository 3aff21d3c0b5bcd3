/*
 * Translates between the settings file's words and ModoTls; the words NomeModoTls gives are read
 * back by LeModoTls as the same mode.
 */
#include "util/UTls.h"

std::optional<ModoTls> LeModoTls(const QString& texto) {
    const QString t = texto.trimmed().toLower();
    if (t.isEmpty() || t == QLatin1String("preferido") || t == QLatin1String("preferred"))
        return ModoTls::Preferido;
    if (t == QLatin1String("desligado") || t == QLatin1String("off"))
        return ModoTls::Desligado;
    if (t == QLatin1String("exigido") || t == QLatin1String("required"))
        return ModoTls::Exigido;
    if (t == QLatin1String("verificado") || t == QLatin1String("verified"))
        return ModoTls::Verificado;
    // Kept apart from Preferido, so a caller can tell a misspelt word from an empty setting.
    return std::nullopt;
}

QString NomeModoTls(ModoTls modo) {
    switch (modo) {
    case ModoTls::Desligado:
        return QStringLiteral("desligado");
    case ModoTls::Exigido:
        return QStringLiteral("exigido");
    case ModoTls::Verificado:
        return QStringLiteral("verificado");
    // Leaves the switch for the final return, which also covers a value outside the enumerators.
    case ModoTls::Preferido:
        break;
    }
    return QStringLiteral("preferido");
}
