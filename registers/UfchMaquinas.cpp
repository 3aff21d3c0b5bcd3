#include "registers/UfchMaquinas.h"

#include "data/UDM1.h"
#include "registers/UCamposFicha.h"
#include "registers/USalvaFicha.h"

#include <QEvent>
#include <QLabel>

namespace {
constexpr int MargemDireita = 10;
}

TfchMaquinas::TfchMaquinas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha Máquinas"));
    DefineTamanho(497, 150);
    Label1->setText(QStringLiteral("Serial"));
    Label1->adjustSize();
    DBENumReg->SetDataSource(DM1->dsMaquinas);
    DBENumReg->SetDataField(QStringLiteral("serial"));
    DBENumReg->SetReadOnlyEx(false);
    // Room for the whole serial (30 characters).
    DBENumReg->resize(220, DBENumReg->height());
    DBEditEx1 = NovoCampoFicha(Ficha, "DBEditEx1", QStringLiteral("Descrição"), DM1->dsMaquinas,
                               QStringLiteral("descricao"), {5, 65, 497 - 5 - MargemDireita, 24});
    setTabOrder(DBENumReg, DBEditEx1);
    Ficha->installEventFilter(this);
}

bool TfchMaquinas::eventFilter(QObject* objeto, QEvent* evento) {
    // The description keeps its right margin however wide the window becomes.
    if (objeto == Ficha && evento->type() == QEvent::Resize)
        DBEditEx1->resize(qMax(100, Ficha->width() - DBEditEx1->x() - MargemDireita), DBEditEx1->height());
    return TfchBase::eventFilter(objeto, evento);
}

void TfchMaquinas::BtnOkClick(QObject* Sender) {
    if (!SalvaPermitido(ZQMestre, Sender) || ChaveVazia(DBENumReg))
        return;
    PreenchePessoa(*ZQMestre);
    CarimbaOperador(*ZQMestre);
    TfchBase::BtnOkClick(Sender);
}
