#pragma once

#include "forms/UlstBase.h"

class TlstGrupos : public TlstBase {
    Q_OBJECT
public:
    explicit TlstGrupos(QWidget* owner = nullptr);
};
