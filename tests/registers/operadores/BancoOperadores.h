#pragma once

// The operators' and groups' windows in the program's own world: a scratch database with the
// catalog's tables, the data module connected to it, the MDI manager under the real main window
// (shown and active, with its menu), a temporary folder standing for the executable's (Log/
// lands there) and a scripted message box. The main window opens no login unless a test asks.

#include "data/UDM1.h"
#include "shell/UPrincipal.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class QListWidget;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

class BancoOperadores : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    MYSQL* raw() { return db_.raw(); }
    // Rows written straight to the server (committed); a null text is NULL.
    void InsereGrupo(int idGrupo, const QString& descricao, const QString& dados);
    void InsereOperador(int idOperador, const QString& log, const QString& pas, const QString& senhaHash,
                        int idGrupo);
    // Rows as a second connection sees them (only what was committed), columns joined by "|".
    QStringList Linhas(const QString& sql);
    QString Valor(const QString& sql) { return testsupport::scalar(raw(), sql); }

    // The MDI child of the class, or nullptr.
    template <class T> T* Janela() const { return principal->findChild<T*>(); }
    // The main window active again, with its active child's focus.
    void Ativa();
    // Clicks into a box and types over its text, as a person does.
    void DigitaEm(QWidget* caixa, const QString& texto);
    // Clicks the check box of item i of a check list.
    void ClicaMarca(QListWidget* lista, int i);

    // Logs in through the real login window, typing both boxes and Enter. True when the login
    // window closed with this operator logged in; a refused login leaves it open, as it is for
    // a person, and the next call types into it again.
    bool Entra(const QString& usuario, const QString& senha);
    // Every main-menu sub-item's enabled state, in menu order.
    QList<bool> Habilitados() const;

    // The boxes shown, for a failure's report.
    std::string Caixas() const;

    testsupport::ScratchDatabase db_;
    QTemporaryDir pasta_;
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TDM1> dm;
    std::unique_ptr<TfrmPrincipal> principal;
};

// Frees the windows released by their close handlers.
void ProcessaLiberacoes();
