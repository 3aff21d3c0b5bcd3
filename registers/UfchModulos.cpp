#include "registers/UfchModulos.h"

#include "data/UDM1.h"
#include "registers/USalvaFicha.h"

TfchModulos::TfchModulos(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Módulos"));
    DefineTamanho(497, 150);
    using enum TTipoItem;
    // The code is the module's key and is typed by the user, so the box is an ordinary one.
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Código"), QStringLiteral("codModulo"), 0, 13},
            {"DBEditEx1", Edit, QStringLiteral("Descrição"), QStringLiteral("descricao"), 0, 39},
            {"DBEditEx2", Edit, QStringLiteral("Valor Anual"), QStringLiteral("valorAnual"), 0, 14},
        },
        DM1->dsModulos);
    DBEditEx1 = ficha.Controle<TDBEditEx>("DBEditEx1");
    DBEditEx2 = ficha.Controle<TDBEditEx>("DBEditEx2");
    DBEditEx2->setAlignment(Qt::AlignRight);
    // The catalog keeps whole reais: the box reads the amount as it is written, with its dots and
    // comma, instead of keeping only its digits (a hundred times the price).
    DBEditEx2->SetReais(true);
}

void TfchModulos::BtnOkClick(QObject* Sender) {
    if (!SalvaPermitido(ZQMestre, Sender) || ChaveVazia(DBENumReg))
        return;
    CarimbaOperador(*ZQMestre);
    TfchBase::BtnOkClick(Sender);
}
