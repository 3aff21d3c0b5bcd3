#include "registers/UfchModulos.h"

#include "data/UDM1.h"
#include "registers/UCamposFicha.h"
#include "registers/USalvaFicha.h"

#include <QLabel>

TfchModulos::TfchModulos(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Módulos"));
    DefineTamanho(497, 150);
    Label1->setText(QStringLiteral("Código"));
    Label1->adjustSize();
    // The code is the module's key and is typed by the user, so the box is an ordinary one.
    DBENumReg->SetDataSource(DM1->dsModulos);
    DBENumReg->SetDataField(QStringLiteral("codModulo"));
    DBENumReg->SetReadOnlyEx(false);
    DBENumReg->resize(90, DBENumReg->height());
    DBEditEx1 = NovoCampoFicha(Ficha, "DBEditEx1", QStringLiteral("Descrição"), DM1->dsModulos,
                               QStringLiteral("descricao"), {100, 20, 280, 24});
    DBEditEx2 = NovoCampoFicha(Ficha, "DBEditEx2", QStringLiteral("Valor Anual"), DM1->dsModulos,
                               QStringLiteral("valorAnual"), {385, 20, 100, 24});
    DBEditEx2->setAlignment(Qt::AlignRight);
    setTabOrder(DBENumReg, DBEditEx1);
    setTabOrder(DBEditEx1, DBEditEx2);
}

void TfchModulos::BtnOkClick(QObject* Sender) {
    if (!SalvaPermitido(ZQMestre, Sender) || ChaveVazia(DBENumReg))
        return;
    CarimbaOperador(*ZQMestre);
    TfchBase::BtnOkClick(Sender);
}
