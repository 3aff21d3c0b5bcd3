#pragma once

#include "BancoPessoas.h"
#include "platform/ui/UForm.h"

class QMdiArea;
class TZConnection;

namespace bench {
// Points the program's connection (the data module's) at the benchmark's database.
void Conecta(TZConnection& conexao, const Settings& s);
// The catalog's tables that the benchmark's database lacks, empty (generate makes only people and
// cities): a detail list reads licences, a save writes its history.
void CompletaCatalogo(const Settings& s);
} // namespace bench

// The main window of a benchmark: an MDI parent for the windows measured, at a desktop's size.
class TfrmPaiBench : public TForm {
    Q_OBJECT
public:
    explicit TfrmPaiBench(QWidget* owner = nullptr);
    QMdiArea* AreaMDI() const override { return area_; }

private:
    QMdiArea* area_;
};
