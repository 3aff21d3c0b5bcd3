#pragma once

// The data module pointed at a test's database, for the tests of the layers that use it.

#include "data/UDM1.h"
#include "support/TestServer.h"

namespace testsupport {

inline TConfiguracaoConexao ConfiguracaoTeste(const QString& banco,
                                              const ServerSettings& s = serverSettings()) {
    TConfiguracaoConexao c;
    c.host = s.host;
    c.porta = static_cast<int>(s.port);
    c.banco = banco;
    c.usuario = s.user;
    c.senha = s.password;
    if (!s.tlsCa.isEmpty()) {
        c.tls = QStringLiteral("verificado");
        c.tlsCa = s.tlsCa;
    }
    return c;
}

inline void ConectaDM1(TDM1& dm, const QString& banco, const ServerSettings& s = serverSettings()) {
    AplicaConfiguracaoConexao(*dm.ZConnection, ConfiguracaoTeste(banco, s));
}

} // namespace testsupport
