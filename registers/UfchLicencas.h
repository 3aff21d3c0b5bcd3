#pragma once

#include "forms/UfchBase.h"

class QLabel;
class QPushButton;

// A licence of the person current in the people list, on DM1->zqLicencas. The module is only
// chosen through the lookup (". . ."), which also sets the validity to 12 months; the start date
// is today's when the window opens, for a new licence and for one opened for editing alike, and
// for every further licence started by "inserir outro".
// Saving fills the person, the launch date (once) and the operator.
class TfchLicencas : public TfchBase {
    Q_OBJECT
public:
    explicit TfchLicencas(QWidget* owner = nullptr);

    TDBEditEx* db = nullptr;        // Módulo (codModulo), read-only
    QPushButton* BitBtn1 = nullptr; // the module lookup
    TDBEditEx* DBEditEx1 = nullptr; // Dt. Inicio
    TDBEditEx* DBEditEx2 = nullptr; // Validade (meses), read-only
    // Under the dates of a licence opened for editing: its stored start, and that saving renews it
    // from the date shown. Hidden for a new licence.
    QLabel* lblRenovacao = nullptr;

    void BtnOkClick(QObject* Sender) override;

protected:
    void FormCreate() override;
};
