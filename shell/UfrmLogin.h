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

protected:
    void FormActivate() override;
    void FormClose(TCloseAction& Action) override;

private:
    // Logs the operator in: the id, the menu from the permission list, and the window closes.
    void Entra(const QString& idOperador, const QString& permissoes);
    // The first operator, when the database has none and the user agrees. True once logged in.
    bool OferecePrimeiroOperador(const QString& usuario, const QString& senha);
};
