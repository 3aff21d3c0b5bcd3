#pragma once

#include "platform/ui/UForm.h"

class QMdiArea;

// The main window of a benchmark: an MDI parent for the windows measured, at a desktop's size.
class TfrmPaiBench : public TForm {
    Q_OBJECT
public:
    explicit TfrmPaiBench(QWidget* owner = nullptr);
    QMdiArea* AreaMDI() const override { return area_; }

private:
    QMdiArea* area_;
};
