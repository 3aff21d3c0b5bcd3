#pragma once

// The import's world: the program's (support/Programa.h) with a few cities, among them one name
// in two states and one with accents, operator 7 logged in, and no window unless a test asks.

#include "data/UImportaPessoas.h"
#include "support/Programa.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace importacao {

// Valid documents, digits only.
inline const QString CpfValido = QStringLiteral("52998224725");
inline const QString CnpjValido = QStringLiteral("11222333000181");
// Another valid CNPJ and CPF, for people that must not meet the ones above.
inline const QString OutroCnpj = QStringLiteral("45723174000110");

class BancoImportacao : public testsupport::Programa {
protected:
    explicit BancoImportacao(Janelas janelas = Janelas::Nenhuma)
        : Programa({.janelas = janelas,
                    .login = false,
                    .pastaExecutavel = false,
                    .operador = QStringLiteral("7")}) {}
    void Semeia() override;

    // The import of the data module's connection and people query.
    TImportacaoPessoas Importacao() const;
    // A CSV file of the temporary folder holding the bytes; its path.
    QString Arquivo(const QByteArray& bytes, const QString& nome = QStringLiteral("pessoas.csv"));

    QTemporaryDir pasta;
};

} // namespace importacao
