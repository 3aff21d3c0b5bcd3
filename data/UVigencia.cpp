/*
 * Builds SQL fragments for callers to embed in their own statements; nothing is run here.
 */
#include "data/UVigencia.h"

QString LicencasEmVigor(const QString& condicao) {
    // The outer SELECT is needed because a WHERE cannot test a window function's result at its own
    // level.
    return QStringLiteral("(SELECT * FROM (SELECT idLicenca, idPessoa, codModulo, dtInicio, validade, "
                          "ROW_NUMBER() OVER (PARTITION BY idPessoa, codModulo "
                          "ORDER BY dtInicio DESC, idLicenca DESC) AS ordem FROM licencas") +
           (condicao.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicao) +
           QStringLiteral(") v WHERE ordem = 1)");
}

QString FimDaLicenca(const QString& alias) {
    return QStringLiteral("DATE_ADD(%1.dtInicio, INTERVAL %1.validade MONTH)").arg(alias);
}
