#pragma once

#include "forms/UlstBase.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;

// The licences of the person current in the people list. The list is opened from that list's
// "Opções" menu and takes nothing from it: DM1->zqLicencas follows dsPessoas through the data
// module's master link, so the grid moves with the people list while both are open.
class TlstLicencas : public TlstBase {
    Q_OBJECT
public:
    explicit TlstLicencas(QWidget* owner = nullptr);

    // "Cliente: <name> (Registro Nº <id>)" above the grid.
    QLabel* lblCliente = nullptr;

    // "Opções", shown in the main window's menu bar while the list is the active child.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Opcoes1 = nullptr;
    QAction* EmitirArquivo1 = nullptr;

    // The licence file of the person current in the people list (registers/UEmitirLicenca.h).
    void EmitirArquivo1Click();

protected:
    void FormCreate() override;
    void FormClose(TCloseAction& Action) override;
};
