/*
 * Lays out a machine's serial and description over its row, and on save runs two checks and fills
 * in the row before the base class takes over.
 */
#include "registers/UfchMaquinas.h"

#include "data/UDM1.h"
#include "registers/USalvaFicha.h"

TfchMaquinas::TfchMaquinas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha Máquinas"));
    DefineTamanho(497, 150);
    using enum TTipoItem;
    // The serial is typed (30 characters, all in view); the description takes the window's width.
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Serial"), QStringLiteral("serial"), 0, 31},
            {"DBEditEx1", Edit, QStringLiteral("Descrição"), QStringLiteral("descricao"), 1, 68},
        },
        DM1->dsMaquinas);
    DBEditEx1 = ficha.Controle<TDBEditEx>("DBEditEx1");
}

void TfchMaquinas::BtnOkClick(QObject* Sender) {
    // Short-circuit order: the serial is examined only once saving is permitted, and either
    // refusal leaves the row unstamped.
    if (!SalvaPermitido(ZQMestre, Sender) || ChaveVazia(DBENumReg))
        return;
    // Must precede the base save, since the person is half of the row's key.
    PreenchePessoa(*ZQMestre);
    CarimbaOperador(*ZQMestre);
    TfchBase::BtnOkClick(Sender);
}
