#pragma once

#include <QString>

// Which licences are in force, one rule for every reader: the renewals window, its chart and the
// licence files.

// The licences in force, as a derived table to alias: of each customer and module only the
// latest (by start date, and among equal starts the larger key); one it has superseded is not
// due. One pass of the server over the licences, where a subquery for each licence cost the
// list two to three times its time. `condicao`, when given, filters the licences before they are
// ranked; it must keep or drop whole customers (a condition on idPessoa), or a licence that a
// dropped one superseded would come back.
QString LicencasEmVigor(const QString& condicao = {});

// A licence's end as SQL over the alias's dtInicio and validade: the start plus the validity in
// months, the day clamped to the month's end (31 January plus one month ends on 28 or 29 February).
QString FimDaLicenca(const QString& alias);
