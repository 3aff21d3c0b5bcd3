#include "registers/UfchLicencas.h"

#include "data/UDM1.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "registers/UHoje.h"
#include "registers/USalvaFicha.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <memory>

namespace {

// What is typed searches the module's name, and its code, which is how the staff know most
// modules. A module picked runs for 12 months.
const TListaAuxiliar Modulos{QStringLiteral("Lista auxiliar de Módulos"),
                             {QStringLiteral("SELECT"), QStringLiteral("  codModulo AS \"Cod. Módulo\","),
                              QStringLiteral("  valorAnual AS \"Valor\","),
                              QStringLiteral("  descricao AS \"Descrição\""), QStringLiteral("FROM modulos"),
                              QStringLiteral("WHERE descricao LIKE '%%' OR codModulo LIKE '%%'"),
                              QStringLiteral("ORDER BY codModulo")},
                             {{QStringLiteral("Cod. Módulo"), QStringLiteral("codModulo")}},
                             {}};

void DozeMeses(TDataSet& licenca) {
    licenca.FieldByName(QStringLiteral("validade")).SetAsInteger(12);
}

} // namespace

TfchLicencas::TfchLicencas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Licenças"));
    DefineTamanho(497, 168);
    lblRenovacao = new QLabel(Ficha);
    lblRenovacao->setObjectName(QStringLiteral("lblRenovacao"));
    lblRenovacao->setWordWrap(true);
    using enum TTipoItem;
    // The date's mask comes from its field.
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Registro Nº"), QStringLiteral("idLicenca"), 0, 9, nullptr,
             item::SomenteLeitura},
            {"db", Edit, QStringLiteral("Módulo"), QStringLiteral("codModulo"), 0, 14, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            {.nome = "BitBtn1",
             .tipo = Botao,
             .rotulo = QStringLiteral(". . ."),
             .largura = 4,
             .lista = &Modulos,
             .escolhido = DozeMeses},
            {"DBEditEx1", Edit, QStringLiteral("Dt. Inicio"), QStringLiteral("dtInicio"), 0, 13},
            {"DBEditEx2", Edit, QStringLiteral("Validade (meses)"), QStringLiteral("validade"), 0, 14,
             nullptr, item::SomenteLeitura | item::ForaDoTab},
            {"lblRenovacao", Proprio, {}, {}, 1, 60},
        },
        DM1->dsLicencas);
    db = ficha.Controle<TDBEditEx>("db");
    BitBtn1 = ficha.Controle<QPushButton>("BitBtn1");
    BitBtn1->setAccessibleName(QStringLiteral("Escolher o módulo"));
    DBEditEx1 = ficha.Controle<TDBEditEx>("DBEditEx1");
    DBEditEx2 = ficha.Controle<TDBEditEx>("DBEditEx2");
}

void TfchLicencas::FormCreate() {
    TfchBase::FormCreate();
    // Also over the stored date of a licence opened for editing; the user may type another.
    TField& inicio = ZQMestre->FieldByName(QStringLiteral("dtInicio"));
    inicio.SetAsDate(Hoje());
    // Whoever presses Enter on an old licence must know it is renewed from today's date.
    const QDate gravado = inicio.OldValue().toDate();
    lblRenovacao->setVisible(ZQMestre->State() == dsEdit && gravado.isValid());
    lblRenovacao->setText(
        QStringLiteral(
            "Início gravado: %1. Ao salvar, a licença é renovada a partir da data em \"Dt. Inicio\".")
            .arg(gravado.toString(QStringLiteral("dd/MM/yyyy"))));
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
