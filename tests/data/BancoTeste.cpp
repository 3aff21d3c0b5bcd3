/*
 * Prepares a scratch database for each data test: catalog tables first, then two cities, then a
 * data module connected to it. Fixture rows go in through the raw connection, outside the module's
 * transaction.
 */
#include "BancoTeste.h"

#include "support/ConexaoTeste.h"

#include <stdexcept>

using namespace testsupport;

QString Linhas(MYSQL* m, const QString& sql) {
    return rows(m, sql, QStringLiteral("<null>")).join(QLatin1Char('\n'));
}

void BancoTeste::SetUp() {
    CriaTabelasDoCatalogo(raw(), banco());
    // InserePessoa gives every person city 3550308, so that row goes in before the test body runs.
    exec(raw(), QStringLiteral("INSERT INTO cidades (codCidade, uf, cidade) VALUES "
                               "('3550308', 'SP', 'SAO PAULO'), ('3106200', 'MG', 'BELO HORIZONTE')"));
    dm = std::make_unique<TDM1>();
    ConectaDM1(*dm, banco());
}

void BancoTeste::TearDown() {
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
}

void BancoTeste::InserePessoa(int id, const QString& razao) {
    exec(raw(), QStringLiteral("INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, codCidade) "
                               "VALUES (%1, 'C', 'J', '%2', '3550308')")
                    .arg(id)
                    .arg(razao));
}
