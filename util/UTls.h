#pragma once

#include <QString>
#include <optional>

// How the program's sessions with the server are protected.
//   Desligado: never encrypted.
//   Preferido: encrypted whenever the server offers it, without checking its certificate (the
//              default: a server with TLS gets it, a plain one keeps working).
//   Exigido:   encrypted or refused; the certificate is checked only when a CA file is given.
//   Verificado: encrypted, and the certificate checked against the CA file (or the system's
//              authorities) and the host name.
enum class ModoTls { Desligado, Preferido, Exigido, Verificado };

// The mode written in a settings file: "desligado", "preferido", "exigido", "verificado" (or
// off, preferred, required, verified), any case; an empty text is Preferido; anything else is
// no mode.
std::optional<ModoTls> LeModoTls(const QString& texto);
// The settings file's word for the mode ("preferido", ...).
QString NomeModoTls(ModoTls modo);
