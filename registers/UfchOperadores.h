#pragma once

#include "forms/UfchBase.h"
#include "forms/UlstAuxiliar.h"

class QLineEdit;
class QPushButton;

// The record window of an operator, on DM1's zqOperadores as the operators list left it
// (inserting or editing). The group is picked from a lookup list; the login name and the three
// password boxes are plain boxes, not bound to the row: the login name is written to log and a
// new password, as its hash, to senhaHash only when "Salvar" finds the password rules kept.
//
// The rules, on the texts of the password boxes with blanks and control characters trimmed off
// at both ends: a stored login name changes only with the current password typed in "Senha
// Atual"; a new password needs the current one ("Senha Atual" empty for an operator without
// one) and the same text in "Confirmar Senha". The new password is hashed whole, as typed in
// "Nova Senha", blanks included. Saving never leaves a plain password in the row.
//
// The boxes are emptied when the window closes.
class TfchOperadores : public TfchBase {
    Q_OBJECT
public:
    explicit TfchOperadores(QWidget* owner = nullptr);
    ~TfchOperadores() override;

    TDBEditEx* DBEditEx3 = nullptr; // the group's name, shown only
    QPushButton* btnGrupos = nullptr;
    QLineEdit* Edit4 = nullptr; // login name
    QLineEdit* Edit1 = nullptr; // current password
    QLineEdit* Edit2 = nullptr; // new password
    QLineEdit* Edit3 = nullptr; // new password again

    // Checks the password rules, then saves as every record window does.
    void BtnOkClick(QObject* Sender) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormClose(TCloseAction& Action) override;

private:
    void Avisa(const QString& motivo, const QString& consequencia);
    void EsvaziaCaixas();
};
