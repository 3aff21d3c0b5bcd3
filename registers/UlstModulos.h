#pragma once

#include "forms/UlstBase.h"

class QAction;
class QMenu;
class QMenuBar;

// The vendor's modules, opened from the main window's "Módulos". Its "Opções" menu holds the
// vendor's signing keys, which sign the modules' licence files.
class TlstModulos : public TlstBase {
    Q_OBJECT
public:
    explicit TlstModulos(QWidget* owner = nullptr);

    // "Opções", shown in the main window's menu bar while the list is the active child.
    QMenuBar* MainMenu1 = nullptr;
    QMenu* Opcoes1 = nullptr;
    QAction* ChaveAssinatura1 = nullptr;

    // The signing keys' window (registers/UfrmChaveAssinatura.h) over the list; brought to the
    // front when it is open already.
    void ChaveAssinatura1Click();

protected:
    void FormCreate() override;
    bool ConfirmaApagar() override;
};
