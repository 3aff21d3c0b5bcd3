#include "JanelaBench.h"

#include <QMdiArea>
#include <QVBoxLayout>

TfrmPaiBench::TfrmPaiBench(QWidget* owner) : TForm(owner), area_(new QMdiArea(this)) {
    SetFormStyle(TFormStyle::fsMDIForm);
    auto* l = new QVBoxLayout(this);
    l->addWidget(area_);
    resize(1024, 700);
}
