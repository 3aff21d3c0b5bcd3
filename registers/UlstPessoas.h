#pragma once

#include "forms/UlstBase.h"

class TlstPessoas : public TlstBase {
    Q_OBJECT
public:
    explicit TlstPessoas(QWidget* owner = nullptr);
};
