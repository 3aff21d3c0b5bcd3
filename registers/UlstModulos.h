#pragma once

#include "forms/UlstBase.h"

class TlstModulos : public TlstBase {
    Q_OBJECT
public:
    explicit TlstModulos(QWidget* owner = nullptr);
};
