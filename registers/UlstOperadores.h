#pragma once

#include "forms/UlstBase.h"

class TlstOperadores : public TlstBase {
    Q_OBJECT
public:
    explicit TlstOperadores(QWidget* owner = nullptr);
};
