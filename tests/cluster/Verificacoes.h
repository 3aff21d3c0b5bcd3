#pragma once

#include "Escritorios.h"

#include <QSet>
#include <gtest/gtest.h>

namespace escritorios {

// Every save of every program worked, no key was given twice, and `leitura` (a connection to
// any server of the set) holds exactly the people and licences the programs read back, each
// licence with its own person.
inline void ConfereGravacoes(const std::vector<Resultado>& resultados, int porPrograma, MYSQL* leitura) {
    QSet<qint64> pessoas, licencas;
    int total = 0;
    for (const Resultado& r : resultados) {
        EXPECT_EQ(r.codigo, 0) << r.saida.join('\n').toStdString() << r.erros.toStdString();
        EXPECT_TRUE(r.falhas.isEmpty()) << r.falhas.join('\n').toStdString();
        EXPECT_EQ(r.pessoas.size(), porPrograma);
        total += static_cast<int>(r.pessoas.size());
        for (qsizetype i = 0; i < r.pessoas.size(); ++i) {
            pessoas.insert(r.pessoas[i]);
            licencas.insert(r.licencas[i]);
        }
    }
    EXPECT_EQ(pessoas.size(), total) << "a person's key was given twice";
    EXPECT_EQ(licencas.size(), total) << "a licence's key was given twice";
    const QStringList noBanco = testsupport::rows(
        leitura,
        QStringLiteral("SELECT p.idPessoa, l.idLicenca FROM pessoas p JOIN licencas l USING (idPessoa)"));
    EXPECT_EQ(noBanco.size(), total);
    QSet<QString> esperado, lido(noBanco.cbegin(), noBanco.cend());
    for (const Resultado& r : resultados)
        for (qsizetype i = 0; i < r.pessoas.size(); ++i)
            esperado.insert(QStringLiteral("%1|%2").arg(r.pessoas[i]).arg(r.licencas[i]));
    EXPECT_EQ(lido, esperado) << "the server holds other pairs than the programs read back";
    EXPECT_EQ(testsupport::scalar(leitura, QStringLiteral("SELECT COUNT(*) FROM pessoas")),
              QString::number(total));
}

// Rounds of two programs, on servers `a` and `b`, creating the first operator at the same moment:
// each round ends with exactly one operator in one group "ADMINISTRADOR", as `leitura` sees it.
inline void ConfereUmPrimeiroOperador(const testsupport::ServerSettings& a,
                                      const testsupport::ServerSettings& b, const QString& banco,
                                      MYSQL* leitura) {
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const QString inicio = DaquiA(2500);
        Programa pa(a, banco, {QStringLiteral("primeiro"), QStringLiteral("ana"), inicio});
        Programa pb(b, banco, {QStringLiteral("primeiro"), QStringLiteral("bia"), inicio});
        const Resultado ra = pa.Espera(), rb = pb.Espera();
        for (const Resultado& r : {ra, rb})
            EXPECT_EQ(r.codigo, 0) << r.saida.join('\n').toStdString() << r.erros.toStdString();
        EXPECT_NE(ra.operador == "0", rb.operador == "0")
            << ra.operador.toStdString() << " / " << rb.operador.toStdString();
        EXPECT_EQ(testsupport::scalar(leitura, QStringLiteral("SELECT COUNT(*) FROM operadores")), "1");
        EXPECT_EQ(testsupport::scalar(leitura, QStringLiteral("SELECT COUNT(*) FROM grupos "
                                                              "WHERE descricao = 'ADMINISTRADOR'")),
                  "1");
        EXPECT_EQ(testsupport::scalar(leitura, QStringLiteral("SELECT COUNT(*) FROM grupos")), "1");
        testsupport::exec(leitura, QStringLiteral("DELETE FROM operadores"));
        testsupport::exec(leitura, QStringLiteral("DELETE FROM grupos"));
    }
}

} // namespace escritorios
