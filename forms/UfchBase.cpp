#include "forms/UfchBase.h"

#include "data/UQuery.h"
#include "forms/UBarraBotoes.h"
#include "platform/db/ZConnection.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "util/UMensagens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

bool Iguais(const QVariant& a, const QVariant& b) {
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

} // namespace

QWidget* PrimeiroControle(QWidget* janela) {
    for (QWidget* w = janela->nextInFocusChain(); w && w != janela; w = w->nextInFocusChain())
        if (janela->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(janela) &&
            (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

TfchBase::TfchBase(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("fchBase"));
    SetFormStyle(TFormStyle::fsMDIChild);
    SetWindowState(TWindowState::wsMaximized);
    SetBorderIcons(false);

    rolagem_ = new QScrollArea(this);
    rolagem_->setFrameShape(QFrame::NoFrame);
    rolagem_->setFocusPolicy(Qt::NoFocus);
    rolagem_->setWidgetResizable(true);
    Ficha = new QWidget;
    Ficha->setObjectName(QStringLiteral("Ficha"));
    rolagem_->setWidget(Ficha);

    Label1 = new QLabel(QStringLiteral("Registro Nº"), Ficha);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Bold and otherwise the window's font, so that it grows with the others.
    QFont negrito;
    negrito.setBold(true);
    Label1->setFont(negrito);
    DBENumReg = new TDBEditEx(Ficha);
    DBENumReg->setObjectName(QStringLiteral("DBENumReg"));
    DBENumReg->SetReadOnlyEx(true);
    Label1->setBuddy(DBENumReg);

    DefineComandos();
    MontaBarra();
    resize(468, 307);
}

void TfchBase::DefineComandos() {
    actSalvar = NovoComando(this, "actSalvar",
                            {QStringLiteral("Salvar"), QStringLiteral("Salvar e Sair"), 7, TeclasEnter},
                            [this] { BtnOkClick(actSalvar); });
    actCancelar = NovoComando(
        this, "actCancelar",
        {QStringLiteral("Cancelar"), QStringLiteral("Cancelar e Sair"), 8, {QKeySequence(Qt::Key_Escape)}},
        [this] { BtnCancelClick(); });
    actImprimir = NovoComando(this, "actImprimir",
                              {QStringLiteral("Imprimir"), QStringLiteral("Imprimir"), 10, {}}, [] {});
}

void TfchBase::MontaBarra() {
    // Left to right: Imprimir, Salvar, Cancelar, at the bar's right edge; in tab order Imprimir,
    // Cancelar, Salvar, after the window's own controls.
    Panel1 = new TBarraBotoes(this);
    botaoImprimir_ = Panel1->Botao("BtnPrint", actImprimir);
    botaoSalvar_ = Panel1->Botao("BtnOk", actSalvar);
    botaoCancelar_ = Panel1->Botao("BtnCancel", actCancelar);
    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(rolagem_, 1);
    janela->addWidget(Panel1);
}

void TfchBase::DefineTamanho(int largura, int altura) {
    resize(largura, altura);
}

TFichaMontada TfchBase::Declara(std::initializer_list<TItemFicha> itens, TDataSource* fonte) {
    TFichaMontada ficha = MontaFicha(Ficha, itens, fonte);
    // A combo box's Enter and Esc open and close its list, whether it is open or not: there the
    // keys are the box's, not "Salvar" and "Cancelar" (a memo keeps them by itself).
    for (QComboBox* caixa : Ficha->findChildren<QComboBox*>())
        for (QWidget* parte : {static_cast<QWidget*>(caixa), static_cast<QWidget*>(caixa->view())})
            ReservaTeclas(parte, {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape});
    // The table's order is the tab order; the buttons of the bar come after it.
    QList<QWidget*> ordem = ficha.OrdemTab();
    ordem << botaoImprimir_;
    for (qsizetype i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    for (const TFichaMontada::TBusca& busca : ficha.Buscas())
        connect(busca.botao, &QPushButton::clicked, this, [this, busca, fonte] {
            ExecutaProtegido([&] {
                TDataSet* registro = fonte ? fonte->DataSet() : nullptr;
                TConsulta& consulta = consultas_[busca.botao->objectName()];
                if (registro && PreencheDaLista(this, *busca.lista, consulta, *registro) && busca.escolhido)
                    busca.escolhido(*registro);
            });
        });
    return ficha;
}

void TfchBase::FormCreate() {
    ZQMestre = DBENumReg->DataSource() ? DBENumReg->DataSource()->DataSet() : nullptr;
    State = ZQMestre ? ZQMestre->State() : dsInactive;
    actImprimir->setVisible(Relatorio != nullptr);
    setTabOrder(botaoImprimir_, botaoCancelar_);
    setTabOrder(botaoCancelar_, botaoSalvar_);
}

void TfchBase::FormShow() {
    FocaPrimeiroControle();
}

void TfchBase::BtnOkClick(QObject* Sender) {
    const auto* comando = qobject_cast<const QAction*>(Sender);
    if (!ZQMestre || !ZQMestre->CanModify() || !comando || !comando->isEnabled() || !comando->isVisible())
        return;
    EntregaTexto();
    if (!SalvaEConfirma(*ZQMestre))
        return;
    if (State == dsInsert && Mensagem(QStringLiteral("Deseja inserir outro registro?"), windowTitle(),
                                      mb::MB_YESNO | mb::MB_ICONQUESTION) == mb::IDYES) {
        ZQMestre->Append();
        FocaPrimeiroControle();
        return;
    }
    State = dsBrowse;
    Close();
}

void TfchBase::BtnCancelClick() {
    // As a click on the button would, the focused edit hands over what was typed, so that a
    // change typed and not yet left still counts.
    botaoCancelar_->setFocus();
    if (ZQMestre && ZQMestre->State() != dsInsert && HouveAlteracao() &&
        Mensagem(QStringLiteral("Deseja sair sem salvar as alterações?"), windowTitle(),
                 mb::MB_YESNO | mb::MB_ICONQUESTION) != mb::IDYES)
        throw EAbort();
    if (ZQMestre)
        ZQMestre->Cancel();
    Close();
}

bool TfchBase::HouveAlteracao() const {
    if (!ZQMestre || (ZQMestre->State() != dsEdit && ZQMestre->State() != dsInsert))
        return false;
    for (int i = 0; i < ZQMestre->FieldCount(); ++i) {
        const TField* campo = ZQMestre->Fields(i);
        if (campo->FieldKind() == fkData && !Iguais(campo->Value(), campo->OldValue()))
            return true;
    }
    return false;
}

void TfchBase::FocaPrimeiroControle() {
    if (QWidget* primeiro = PrimeiroControle(this))
        primeiro->setFocus();
}

void TfchBase::EntregaTexto() {
    botaoSalvar_->setFocus();
}

void TfchBase::FormCloseQuery(bool& CanClose) {
    // Closed from outside (a logout, the program ending) with changes typed and not saved: the
    // user decides, as with "Cancelar". The text still being typed in a control counts.
    if (ZQMestre && (ZQMestre->State() == dsEdit || ZQMestre->State() == dsInsert)) {
        try {
            ZQMestre->UpdateRecord();
        } catch (const std::exception&) {
            // A text its field refuses is a change too; the question below still comes.
        }
    }
    if (HouveAlteracao())
        CanClose = Mensagem(QStringLiteral("Deseja sair sem salvar as alterações?"), windowTitle(),
                            mb::MB_YESNO | mb::MB_ICONQUESTION) == mb::IDYES;
}

void TfchBase::FormClose(TCloseAction& Action) {
    const auto libera = qScopeGuard([this] { LiberaForm(this); });
    Action = TCloseAction::caFree;
    try {
        if (ZQMestre && (ZQMestre->State() == dsEdit || ZQMestre->State() == dsInsert))
            ZQMestre->Cancel();
    } catch (const EDataSetFechado&) {
        // A dataset that is already closed is nothing to report.
    }
}
