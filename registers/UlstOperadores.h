#pragma once

#include "forms/UlstBase.h"

// The operators who may log in, on DM1's shared zqOperadores; adding and editing open
// TfchOperadores on the same record.
class TlstOperadores : public TlstBase {
    Q_OBJECT
public:
    explicit TlstOperadores(QWidget* owner = nullptr);

protected:
    void FormCreate() override;
    bool ConfirmaApagar() override;
};
