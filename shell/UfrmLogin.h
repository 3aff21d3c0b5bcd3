#pragma once

#include "data/USenha.h" // IdOperadorLogado
#include "platform/ui/UForm.h"

class QLineEdit;
class QPushButton;

// The operator login: a borderless, maximized MDI child of the main window with the user and
// password boxes centred in it. Becoming active logs the current operator out (IdOperadorLogado
// "0", the whole main menu disabled); a matching user and password log the operator in,
// enable the menu from the permission list of the operator's group and close the window. Enter
// in any of its controls runs the OK logic. On a database without any operator, OK offers to
// create the operator typed as the first one, in a new group "ADMINISTRADOR" allowed every item.
// When another program (another office) makes the first operator at the same moment and wins,
// the typed name and password log in if they are that operator's.
//
// It works on DM1's shared query zqOperadores, which it always leaves closed. Opened only
// through MDI->CriarLst (the main window's show handler and "Login / Logout").
class TfrmLogin : public TForm {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* owner = nullptr);

    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;
    QPushButton* BitBtn1 = nullptr;

    void BtnOkClick();
    void BtnCancelClick();
    void BitBtn1Click();

    // What a person is told whose offer of the first operator was answered Yes when another
    // program had just made a first operator with another name or password.
    static QString PrimeiroOperadorDeOutroMensagem();

protected:
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;
    void keyPressEvent(QKeyEvent* evento) override;

private:
    // Logs the operator in: the id, the menu from the permission list, and the window closes.
    void Entra(const QString& idOperador, const QString& permissoes);
    // Reads the operators as committed now and logs in the one named `usuario` when `senha` is
    // his password. True when that decided the login (in, or refused for want of a group).
    bool EntraSeConfere(const QString& usuario, const QString& senha);
    // The first operator, when the database has none and the user agrees. True when the login
    // was decided: logged in, the offer declined, or the person told that another program has
    // just made another first operator.
    bool OferecePrimeiroOperador(const QString& usuario, const QString& senha);
};
