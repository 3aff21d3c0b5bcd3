#include "registers/UfchLicencas.h"

#include "data/UDM1.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "registers/UCamposFicha.h"
#include "registers/UHoje.h"
#include "registers/USalvaFicha.h"

#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <memory>

TfchLicencas::TfchLicencas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Licenças"));
    DefineTamanho(497, 144);
    DBENumReg->SetDataSource(DM1->dsLicencas);
    DBENumReg->SetDataField(QStringLiteral("idLicenca"));

    db = NovoCampoFicha(Ficha, "db", QStringLiteral("Módulo"), DM1->dsLicencas, QStringLiteral("codModulo"),
                        {80, 20, 100, 24});
    db->SetReadOnlyEx(true);
    db->setFocusPolicy(Qt::ClickFocus);
    BitBtn1 = new QPushButton(QStringLiteral(". . ."), Ficha);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(182, 20, 30, 24);
    BitBtn1->setAccessibleName(QStringLiteral("Escolher o módulo"));
    // Its date mask comes from the field.
    DBEditEx1 = NovoCampoFicha(Ficha, "DBEditEx1", QStringLiteral("Dt. Inicio"), DM1->dsLicencas,
                               QStringLiteral("dtInicio"), {220, 20, 90, 24});
    DBEditEx2 = NovoCampoFicha(Ficha, "DBEditEx2", QStringLiteral("Validade (meses)"), DM1->dsLicencas,
                               QStringLiteral("validade"), {320, 20, 100, 24});
    DBEditEx2->SetReadOnlyEx(true);
    DBEditEx2->setFocusPolicy(Qt::ClickFocus);

    setTabOrder(DBENumReg, db);
    setTabOrder(db, BitBtn1);
    setTabOrder(BitBtn1, DBEditEx1);
    setTabOrder(DBEditEx1, DBEditEx2);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { ExecutaProtegido([this] { BitBtn1Click(); }); });
}

void TfchLicencas::FormCreate() {
    TfchBase::FormCreate();
    // Also over the stored date of a licence opened for editing; the user may type another.
    ZQMestre->FieldByName(QStringLiteral("dtInicio")).SetAsDate(Hoje());
}

void TfchLicencas::BitBtn1Click() {
    // What is typed searches the module's name, and its code, which is how the staff know most
    // modules.
    static const TListaAuxiliar modulos{
        QStringLiteral("Lista auxiliar de Módulos"),
        {QStringLiteral("SELECT"), QStringLiteral("  codModulo AS \"Cod. Módulo\","),
         QStringLiteral("  valorAnual AS \"Valor\","), QStringLiteral("  descricao AS \"Descrição\""),
         QStringLiteral("FROM modulos"), QStringLiteral("WHERE descricao LIKE '%%' OR codModulo LIKE '%%'"),
         QStringLiteral("ORDER BY codModulo")},
        {{QStringLiteral("Cod. Módulo"), QStringLiteral("codModulo")}},
        {}};
    if (PreencheDaLista(this, modulos, consultaModulos_, *ZQMestre))
        ZQMestre->FieldByName(QStringLiteral("validade")).SetAsInteger(12);
}

void TfchLicencas::BtnOkClick(QObject* Sender) {
    if (!SalvaPermitido(ZQMestre, Sender))
        return;
    PreenchePessoa(*ZQMestre);
    TField& lancamento = ZQMestre->FieldByName(QStringLiteral("dtLancamento"));
    if (lancamento.IsNull())
        lancamento.SetAsDate(Hoje());
    CarimbaOperador(*ZQMestre);
    // "Inserir outro" starts the next licence within the save, long after the window's creation
    // dated the first one: it starts today too, or it could not be saved without a start date.
    const QScopedValueRollback novaLicenca(
        ZQMestre->OnNewRecord, TDataSetNotifyEvent([](TDataSet& licenca) {
            licenca.FieldByName(QStringLiteral("dtInicio")).SetAsDate(Hoje());
        }));
    TfchBase::BtnOkClick(Sender);
}
