#pragma once

// The login's world for a test: the program's world (support/Programa.h) with a temporary folder
// standing for the executable's (Log/ lands there) and the main window not open yet: the test
// opens it, and it opens the login.

#include "support/Programa.h"

#include <QString>
#include <QStringList>

class TfrmLogin;

using testsupport::ProcessaLiberacoes;

class BancoLogin : public testsupport::Programa {
protected:
    BancoLogin()
        : Programa({.janelas = Janelas::Nenhuma, .login = true, .pastaExecutavel = true, .operador = {}}) {}

    // Opens the main window, which opens the login; returns the login window.
    TfrmLogin* AbrePrincipal();
    // The open login window, or nullptr.
    TfrmLogin* Login() const;
    // Types both boxes and clicks OK; closed windows are freed before it returns.
    void Entra(const QString& usuario, const QString& senha);

    // Every text a password could have leaked into: every column of every row of operadores
    // and grupos, every file under the executable's folder, every box shown.
    QStringList OndeHaTexto();
};
