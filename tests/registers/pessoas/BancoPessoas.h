#pragma once

// The people register's world for a test: the program's world (support/Programa.h) with a few
// cities and six people (one of each kind the windows tell apart), the main window shown and
// active as the MDI parent (no login unless a test asks for one) and operator 7 logged in.

#include "registers/UfchPessoas.h"
#include "registers/UlstPessoas.h"
#include "support/Programa.h"

#include <QList>
#include <QString>

class QComboBox;

namespace pessoas {

using testsupport::ProcessaLiberacoes;

// The people of the fixture, by idPessoa.
enum : int {
    ClienteJ = 1,       // customer, CNPJ, lives in São Paulo
    ClienteF = 2,       // customer, CPF
    FornecedorJ = 3,    // supplier
    TransportadorJ = 4, // carrier whose vehicle is from SP
    TransportadorF = 5, // carrier whose vehicle's state ("GB") no city has any more
    FornecedorF = 6,
};

// Valid documents, digits only.
inline const QString CpfValido = QStringLiteral("52998224725");
inline const QString CnpjValido = QStringLiteral("11222333000181");

// The CPF or CNPJ check digits for a base of 9 or 12 digits.
QString ComDigitos(const QString& base);

class BancoPessoas : public testsupport::Programa {
protected:
    BancoPessoas()
        : Programa({.janelas = Janelas::Principal,
                    .login = false,
                    .pastaExecutavel = false,
                    .operador = QStringLiteral("7")}) {}
    void Semeia() override;

    // "Pessoas" of the main window; the list made active.
    TlstPessoas* AbreLista();
    TlstPessoas* Lista() const { return Janela<TlstPessoas>(); }
    TfchPessoas* Ficha() const { return Janela<TfchPessoas>(); }
    // The list's record window on a new person (Adicionar) or on the person given (Editar).
    TfchPessoas* AbreFicha(int idPessoa = 0);
    // The ids the people list holds, in its order.
    QList<int> IdsListados() const;

    // Picks the item of a pick-only list with the keyboard, as a person does.
    void Escolhe(QComboBox* lista, int indice);
};

} // namespace pessoas
