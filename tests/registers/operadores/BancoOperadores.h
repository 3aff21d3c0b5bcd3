#pragma once

// The operators' and groups' windows in the program's world (support/Programa.h): the real main
// window, shown and active with its menu, opening no login unless a test asks, and a temporary
// folder standing for the executable's (Log/ lands there).

#include "support/Programa.h"

#include <QString>

class QListWidget;

using testsupport::ProcessaLiberacoes;

class BancoOperadores : public testsupport::Programa {
protected:
    BancoOperadores()
        : Programa({.janelas = Janelas::Principal, .login = false, .pastaExecutavel = true, .operador = {}}) {
    }

    // Clicks the check box of item i of a check list.
    void ClicaMarca(QListWidget* lista, int i);

    // Logs in through the real login window, typing both boxes and Enter. True when the login
    // window closed with this operator logged in; a refused login leaves it open, as it is for
    // a person, and the next call types into it again.
    bool Entra(const QString& usuario, const QString& senha);
};
