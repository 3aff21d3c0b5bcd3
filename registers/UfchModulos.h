#pragma once

#include "forms/UfchBase.h"

// A module of the vendor on DM1->zqModulos: its code (typed, it is the key), description and
// annual price in whole currency units. Every save stamps the logged-in operator.
class TfchModulos : public TfchBase {
    Q_OBJECT
public:
    explicit TfchModulos(QWidget* owner = nullptr);

    TDBEditEx* DBEditEx1 = nullptr; // Descrição
    TDBEditEx* DBEditEx2 = nullptr; // Valor Anual

    void BtnOkClick(QObject* Sender) override;
};
