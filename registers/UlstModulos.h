#pragma once

#include "forms/UlstBase.h"

// The vendor's modules, opened from the main window's "Módulos".
class TlstModulos : public TlstBase {
    Q_OBJECT
public:
    explicit TlstModulos(QWidget* owner = nullptr);

protected:
    void FormCreate() override;
    bool ConfirmaApagar() override;
};
