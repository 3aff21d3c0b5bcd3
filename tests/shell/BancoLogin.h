#pragma once

// The login's world for a test: a scratch database holding the catalog's operadores and grupos,
// the data module connected to it, the MDI manager, a temporary folder standing for the
// executable's (Log/ lands there) and a scripted message box.

#include "data/UDM1.h"
#include "shell/UPrincipal.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class TfrmLogin;

// Readable failures: gtest prints QString as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class BancoLogin : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MYSQL* raw() { return db_.raw(); }

    // Rows written straight to the server (committed), NULL where a text is null.
    void InsereGrupo(int idGrupo, const QString& descricao, const QString& dados);
    void InsereOperador(int idOperador, const QString& log, const QString& pas, const QString& senhaHash = {},
                        int idGrupo = 0);
    // The first column of the first row; null when there is none or it is NULL.
    QString Valor(const QString& sql) { return testsupport::scalar(raw(), sql); }

    // Opens the main window, which opens the login; returns the login window.
    TfrmLogin* AbrePrincipal();
    // The open login window, or nullptr.
    TfrmLogin* Login() const;
    // Types both boxes and clicks OK; closed windows are freed before it returns.
    void Entra(const QString& usuario, const QString& senha);
    // Every main-menu sub-item's enabled state, in menu order.
    QList<bool> Habilitados() const;

    // Every text a password could have leaked into: every column of every row of operadores
    // and grupos, every file under the executable's folder, every box shown.
    QStringList OndeHaTexto();

    testsupport::ScratchDatabase db_;
    QTemporaryDir pasta_;
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPrincipal> principal;
};

// Frees the windows released by their close handlers.
void ProcessaLiberacoes();
