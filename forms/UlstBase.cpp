#include "forms/UlstBase.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "forms/UBarraBotoes.h"
#include "forms/UExportacao.h"
#include "forms/UfrmHistorico.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UEsperaLeitura.h"
#include "platform/ui/UFileDialog.h"
#include "platform/ui/UInputBox.h"
#include "platform/ui/UMDI.h"
#include "util/UFormatos.h"
#include "util/UMensagens.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QSaveFile>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QString Erro = QStringLiteral("Erro");
const QString Aviso = QStringLiteral("Aviso");

QString Rotulo(const char* handler) {
    return QStringLiteral("TlstBase.") + QLatin1String(handler);
}

TZConnection* Conexao(const TDataSet* dados) {
    if (dados && dados->Connection())
        return dados->Connection();
    return DM1 ? DM1->ZConnection : nullptr;
}

} // namespace

TlstBase::TlstBase(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("lstBase"));
    SetFormStyle(TFormStyle::fsMDIChild);
    SetWindowState(TWindowState::wsMaximized);
    SetBorderStyle(TFormBorderStyle::bsNone);
    resize(641, 483);

    DBGridEx = new TDBGridEx(this);
    DBGridEx->setObjectName(QStringLiteral("DBGridEx"));
    DBGridEx->SetReadOnly(true);
    DBGridEx->setTabKeyNavigation(true);
    DefineComandos();
    MontaBarra();
    MontaMenuGrade();
    connect(DBGridEx, &TDBGrid::dblClick, this, [this] { ExecutaProtegido([this] { DBGridExDblClick(); }); });
    connect(DBGridEx, &TDBGrid::titleClick, this,
            [this](TField* campo) { ExecutaProtegido([this, campo] { DBGridExTitleClick(campo); }); });
}

void TlstBase::DefineComandos() {
    const auto comando = [this](const char* nome, const TComando& c, void (TlstBase::*handler)()) {
        return NovoComando(this, nome, c, [this, handler] { (this->*handler)(); });
    };
    const auto tecla = [](Qt::Key k) { return QList<QKeySequence>{QKeySequence(k)}; };
    actAdicionar = comando(
        "actAdicionar",
        {QStringLiteral("Adicionar"), QStringLiteral("Adicionar um Registro"), 0, tecla(Qt::Key_Insert)},
        &TlstBase::BtnAddClick);
    actApagar =
        comando("actApagar",
                {QStringLiteral("Apagar"), QStringLiteral("Apagar um Registro"), 1, tecla(Qt::Key_Delete)},
                &TlstBase::BtnDeleteClick);
    // Delete is the grid's alone: on a button of the bar it deletes nothing.
    TeclasSoEm(actApagar, DBGridEx);
    actEditar = comando(
        "actEditar", {QStringLiteral("Editar"), QStringLiteral("Editar um Registro"), 2, tecla(Qt::Key_F2)},
        &TlstBase::BtnEditClick);
    actBuscar =
        comando("actBuscar", {QStringLiteral("Buscar"), QStringLiteral("Localizar"), 11, tecla(Qt::Key_F3)},
                &TlstBase::BtnLocalizarClick);
    actSair = comando("actSair", {QStringLiteral("Sair"), QStringLiteral("Sair"), 3, TeclasEnter},
                      &TlstBase::BtnOkClick);
    actRelatorio = NovoComando(this, "actRelatorio",
                               {QStringLiteral("Imprimir"), QStringLiteral("Imprimir"), 10, {}}, [] {});
    actInterromper =
        NovoComando(this, "actInterromper",
                    {QStringLiteral("Interromper a leitura"), {}, -1, tecla(Qt::Key_Escape)}, [this] {
                        if (ZQMestre && ZQMestre->Loading())
                            ZQMestre->StopLoading();
                    });
}

void TlstBase::MontaBarra() {
    // Left to right at the bar's right edge: Imprimir, Buscar, Adicionar, Apagar, Editar, Sair;
    // the count of rows at its left.
    Panel1 = new TBarraBotoes(this);
    QWidget* imprimir = Panel1->Botao("BtnPrint", actRelatorio);
    QWidget* buscar = Panel1->Botao("BtnLocalizar", actBuscar);
    QWidget* adicionar = Panel1->Botao("BtnAdd", actAdicionar);
    QWidget* apagar = Panel1->Botao("BtnDelete", actApagar);
    QWidget* editar = Panel1->Botao("BtnEdit", actEditar);
    QWidget* sair = Panel1->Botao("BtnOk", actSair);
    lblRegistros = new QLabel(this);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));
    Panel1->AdicionaEsquerda(lblRegistros);

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(DBGridEx, 1);
    janela->addWidget(Panel1);
    // In tab order: the grid, Adicionar, Apagar, Editar, Sair, Buscar, Imprimir.
    QWidget* const ordem[] = {DBGridEx, adicionar, apagar, editar, sair, buscar, imprimir};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
}

void TlstBase::MontaMenuGrade() {
    MenuGrade = new QMenu(this);
    MenuGrade->setObjectName(QStringLiteral("MenuGrade"));
    const auto item = [this](const char* nome, const QString& texto, std::function<void()> faz,
                             const QList<QKeySequence>& teclas = {}) {
        QAction* acao = NovoComando(this, nome, {texto, {}, -1, teclas}, std::move(faz));
        MenuGrade->addAction(acao);
        return acao;
    };
    // The standard copy keys in the grid copy its rows, not the one cell a plain view copies.
    actCopiar = item(
        "actCopiar", QStringLiteral("Copiar"), [this] { actCopiarExecute(); },
        QKeySequence::keyBindings(QKeySequence::Copy));
    TeclasSoEm(actCopiar, DBGridEx);
    actExportarCSV =
        item("actExportarCSV", QStringLiteral("Exportar CSV…"), [this] { actExportarCSVExecute(); });
    actImprimir = item("actImprimir", QStringLiteral("Imprimir…"), [this] { actImprimirExecute(); });
    // Who changed the selected record, and what (forms/UfrmHistorico.h).
    item("actHistorico", QStringLiteral("Histórico"), [this] { MostraHistorico(this, ZQMestre); });
    DBGridEx->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEx, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& onde) { MenuGrade->popup(DBGridEx->viewport()->mapToGlobal(onde)); });
}

bool TlstBase::Gravavel() const {
    return ZQMestre && ZQMestre->CanModify();
}

void TlstBase::FormCreate() {
    try {
        if (!ZQMestre && DBGridEx->DataSource())
            ZQMestre = DBGridEx->DataSource()->DataSet();
        if (!ZQMestre)
            throw Exception(QStringLiteral("A grade não tem um conjunto de dados."));
        AcompanhaLeitura();
        // The first rows are shown as they come and the rest read meanwhile, on a session of its
        // own: a long list neither keeps the window from opening nor holds the shared session.
        ZQMestre->SetProgressive(true);
        ZQMestre->Open();
    } catch (const TReadStopped&) {
        MostraRegistros();
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("Falta o dataSource no DBGrid") + CR + MensagemDe(e));
    }
    actRelatorio->setVisible(Relatorio != nullptr);
}

void TlstBase::FormActivate() {
    SobRotulo(Rotulo("FormActivate"), [this] {
        SetWindowState(TWindowState::wsMaximized);
        FocaGrade();
    });
}

void TlstBase::FormShow() {
    SobRotulo(Rotulo("FormShow"), [this] { FocaGrade(); });
}

void TlstBase::FocaGrade() {
    if (DBGridEx->isEnabled() && DBGridEx->isVisibleTo(this))
        DBGridEx->setFocus();
}

void TlstBase::BtnAddClick() {
    SobRotulo(Rotulo("BtnAddClick"), [this] {
        if (!Gravavel()) {
            Mensagem(QStringLiteral("Não é possivel inserir registros"), Erro, mb::MB_ICONERROR);
            return;
        }
        ZQMestre->Append();
        ChamaFicha();
    });
}

void TlstBase::BtnEditClick() {
    SobRotulo(Rotulo("BtnEditClick"), [this] { Edita(); });
}

void TlstBase::DBGridExDblClick() {
    SobRotulo(Rotulo("DBGridExDblClick"), [this] { Edita(); });
}

void TlstBase::Edita() {
    if (!Gravavel()) {
        Mensagem(QStringLiteral("Não é possivel editar registros"), Erro, mb::MB_ICONERROR);
        return;
    }
    if (ZQMestre->IsEmpty()) {
        Mensagem(QStringLiteral("Não existe registro para exibir."), Erro, mb::MB_ICONERROR);
        return;
    }
    ZQMestre->Edit();
    ChamaFicha();
}

void TlstBase::BtnDeleteClick() {
    SobRotulo(Rotulo("BtnDeleteClick"), [this] {
        if (!Gravavel()) {
            Mensagem(QStringLiteral("Não é possivel Apagar registros"), Erro, mb::MB_ICONERROR);
            return;
        }
        // Committed before the list is read again: the read runs on a session of its own, which
        // sees only what was committed.
        sttApagar(
            *ZQMestre, [this] { return ConfirmaApagar(); }, [this] { Conexao(ZQMestre)->Commit(); });
        Conexao(ZQMestre)->Commit();
    });
}

void TlstBase::BtnOkClick() {
    SobRotulo(Rotulo("BtnOkClick"), [this] { Close(); });
}

void TlstBase::ChamaFicha() {
    SobRotulo(Rotulo("ChamaFicha"), [this] {
        if (MDI)
            MDI->CriarLst(ClasseFicha);
    });
}

void TlstBase::DBGridExTitleClick(TField* Column) {
    SobRotulo(Rotulo("DBGridExTitleClick"), [this, Column] {
        if (!Column || !ZQMestre || ZQMestre->State() == dsEdit || ZQMestre->State() == dsInsert)
            return;
        if (Column->FieldKind() != fkData && Column->FieldKind() != fkLookup)
            return;
        const QStringList ordemAnterior = ZQMestre->SQL().Lines();
        const QString campoAnterior = CampoLocalizar;
        CampoLocalizar = Column->FieldName();
        try {
            SQLAddOrder(*ZQMestre, Column->FieldKind() == fkData ? Column->FieldName() : Column->KeyFields());
        } catch (const TReadStopped&) {
            // Stopped before the rows came in the new order: the list as it was, read again
            // (in its own order, which shows its first rows at once when it is the table's).
            CampoLocalizar = campoAnterior;
            ZQMestre->SQL() = ordemAnterior;
            try {
                ZQMestre->Open();
            } catch (const TReadStopped&) {
                MostraRegistros();
            }
            return;
        }
        ZQMestre->First();
    });
}

void TlstBase::BtnLocalizarClick() {
    SobRotulo(Rotulo("BtnLocalizarClick"), [this] {
        if (CampoLocalizar.isEmpty()) {
            Mensagem(QStringLiteral("Selecione a coluna pela qual") + CR +
                         QStringLiteral("deseja localizar um registro."),
                     Aviso, mb::MB_ICONINFORMATION);
            return;
        }
        const TField& campo = ZQMestre->FieldByName(CampoLocalizar);
        const QString valor = InputBox(QStringLiteral("Localizar"), campo.DisplayLabel(), QString());
        // Found as people type it, without the accents the stored text may carry, in any column
        // (the first one too: the code, which is what the staff are often told). A document, a
        // phone or a CEP is stored by its digits and typed with or without its punctuation.
        const auto acha = [&](const QString& texto) {
            return ZQMestre->Locate(CampoLocalizar, texto,
                                    loCaseInsensitive | loAccentInsensitive | loPartialKey);
        };
        const QString digitos = SoDigitos(valor);
        bool achou = acha(valor);
        if (!achou && !ZQMestre->LoadStopped() && FormatoSoDeDigitos(FormatoDe(campo)) &&
            !digitos.isEmpty() && digitos != valor)
            achou = acha(digitos);
        if (!achou && !ZQMestre->LoadStopped())
            Mensagem(QStringLiteral("Valor não encontrado."), Aviso, mb::MB_ICONERROR);
    });
}

void TlstBase::actCopiarExecute() {
    QGuiApplication::clipboard()->setText(TextoSelecionado(*DBGridEx));
}

void TlstBase::actExportarCSVExecute() {
    if (!ZQMestre || !ZQMestre->Active() || !TodosOsRegistros())
        return;
    const QString arquivo =
        ArquivoParaSalvar(QStringLiteral("Exportar CSV"), windowTitle() + QStringLiteral(".csv"),
                          QStringLiteral("CSV (*.csv)"));
    if (arquivo.isEmpty())
        return;
    SetScreenCursor(TCursor::crHourGlass);
    const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
    // Written beside and renamed at the end: a failure half-way leaves no half file behind.
    QSaveFile saida(arquivo);
    // The rows hold CPF/CNPJ, phones and addresses: the file is its owner's alone, whatever the
    // umask or the mode of a file it replaces. Set before a byte is written.
    if (!saida.open(QIODevice::WriteOnly) ||
        !saida.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Exception(QStringLiteral("Não foi possível criar o arquivo ") + arquivo + CR +
                        saida.errorString());
    ExportaCSV(*ZQMestre, CamposDaGrade(*DBGridEx), saida);
    if (!saida.commit())
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + CR +
                        saida.errorString());
}

void TlstBase::actImprimirExecute() {
    if (!ZQMestre || !ZQMestre->Active() || !TodosOsRegistros())
        return;
    QPrinter impressora;
    if (!DialogoDeImpressao(impressora, windowTitle(), this))
        return;
    SetScreenCursor(TCursor::crHourGlass);
    const auto cursor = qScopeGuard([] { SetScreenCursor(TCursor::crDefault); });
    ImprimeLista(*DBGridEx, windowTitle(), impressora);
}

bool TlstBase::TodosOsRegistros() {
    if (ZQMestre->WaitLoaded())
        return true;
    if (!ZQMestre->LoadStopped())
        throw Exception(QStringLiteral("A lista não foi lida até o fim.") + CR + ZQMestre->LoadError());
    return false;
}

void TlstBase::AcompanhaLeitura() {
    auto* fonte = new TDataSource(this);
    fonte->SetDataSet(ZQMestre);
    connect(fonte, &TDataSource::loadChanged, this, &TlstBase::MostraRegistros);
    connect(fonte, &TDataSource::dataChanged, this, &TlstBase::MostraRegistros);
}

void TlstBase::MostraRegistros() {
    if (!ZQMestre || !ZQMestre->Active()) {
        lblRegistros->setText(ZQMestre && ZQMestre->LoadStopped() ? QStringLiteral("Leitura interrompida.")
                                                                  : QString());
        return;
    }
    QString texto = TextoRegistros(ZQMestre->RecordCount());
    if (ZQMestre->Loading())
        texto += QStringLiteral("…");
    else if (ZQMestre->LoadStopped())
        texto += QStringLiteral(" (leitura interrompida)");
    else if (!ZQMestre->LoadComplete())
        texto += QStringLiteral(" (leitura interrompida: ") + ZQMestre->LoadError() + QLatin1Char(')');
    lblRegistros->setText(texto);
}

void TlstBase::FormClose(TCloseAction& Action) {
    // Released whatever happens below, once this handler has returned.
    const auto libera = qScopeGuard([this] { LiberaForm(this); });
    Action = TCloseAction::caFree;
    try {
        Conexao(ZQMestre)->Commit();
        if (ZQMestre) {
            // Closing stops a read still under way and kills its statement on the server.
            SQLRemoveAll(*ZQMestre);
            ZQMestre->SetProgressive(false);
        }
    } catch (const EDataSetFechado&) {
        // A dataset that is already closed is nothing to report.
    }
}
