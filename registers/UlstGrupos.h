#pragma once

#include "forms/UlstBase.h"

// The access groups, on DM1's shared zqGrupos; adding and editing open TfchGrupos on the same
// record.
class TlstGrupos : public TlstBase {
    Q_OBJECT
public:
    explicit TlstGrupos(QWidget* owner = nullptr);

protected:
    void FormCreate() override;
    bool ConfirmaApagar() override;
};
