#pragma once

#include "forms/UfchBase.h"

// A machine of the person current in the people list, on DM1->zqMaquinas, identified by its
// serial (typed; together with the person it is the row's key). Saving fills the person of a
// new machine and the operator.
class TfchMaquinas : public TfchBase {
    Q_OBJECT
public:
    explicit TfchMaquinas(QWidget* owner = nullptr);

    TDBEditEx* DBEditEx1 = nullptr; // Descrição, as wide as the window

    void BtnOkClick(QObject* Sender) override;
};
