#include "registers/UfchPessoas.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UString.h"
#include "util/UValidadores.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

const QString TfchPessoas::MascaraCPF = QStringLiteral("000\\.000\\.000\\-00;0;_");
const QString TfchPessoas::MascaraCNPJ = QStringLiteral("00\\.000\\.000\\/0000\\-00;0;_");

namespace {

// Hands every printable character typed into a document box to the window's key filter, which
// may discard it. Control keys (Enter, Esc, Tab, Backspace) and shortcuts pass untouched: the
// form and the edit act on those.
class TFiltroDocumento : public QObject {
public:
    explicit TFiltroDocumento(TfchPessoas* ficha) : QObject(ficha), ficha_(ficha) {}

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::KeyPress)
            return QObject::eventFilter(objeto, evento);
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        // A shortcut (Ctrl+V, Alt+letter) is no character typed into the box.
        if (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString texto = tecla->text();
        for (QChar c : texto) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                continue;
            ficha_->DBEditEx3KeyPress(c);
            if (c.isNull())
                return true;
        }
        return false;
    }

private:
    TfchPessoas* ficha_;
};

} // namespace

TfchPessoas::TfchPessoas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de ..."));
    DefineTamanho(883, 531);
    DBENumReg->SetDataSource(DM1->dsPessoas);
    DBENumReg->SetDataField(QStringLiteral("idPessoa"));
    DBENumReg->setFocusPolicy(Qt::ClickFocus);

    cbGrupo = new QComboBox(Ficha);
    cbGrupo->setObjectName(QStringLiteral("cbGrupo"));
    cbGrupo->setGeometry(80, 20, 170, 24);
    Rotulo(QStringLiteral("Grupo"), cbGrupo);

    dbrgTipo = new TDBRadioGroup(Ficha);
    dbrgTipo->setObjectName(QStringLiteral("dbrgTipo"));
    dbrgTipo->setTitle(QStringLiteral("Tipo do Cliente"));
    dbrgTipo->setGeometry(260, 0, 220, 48);
    dbrgTipo->SetItems({QStringLiteral("Física"), QStringLiteral("Jurídica")});
    dbrgTipo->SetValues({QStringLiteral("F"), QStringLiteral("J")});
    // Two columns: both items side by side.
    if (auto* colunas = qobject_cast<QBoxLayout*>(dbrgTipo->layout())) {
        colunas->setDirection(QBoxLayout::LeftToRight);
        colunas->setContentsMargins(8, 0, 8, 0);
    }
    dbrgTipo->SetDataSource(DM1->dsPessoas);
    dbrgTipo->SetDataField(QStringLiteral("tipo"));

    DBEditEx1 = Caixa("DBEditEx1", QStringLiteral("Razão Social"), "razaoSocial", {5, 65, 430, 24});
    DBEditEx2 = Caixa("DBEditEx2", QStringLiteral("Nome Fantasia"), "nomeFantasia", {445, 65, 428, 24});
    DBEditEx3 = Caixa("DBEditEx3", QStringLiteral("CPF/CNPJ"), "cpfCnpj", {5, 110, 160, 24});
    DBEditEx4 = Caixa("DBEditEx4", QStringLiteral("RG/IE"), "rgIe", {175, 110, 150, 24});
    DBEditEx11 = Caixa("DBEditEx11", QStringLiteral("Fone"), "tel", {335, 110, 120, 24});
    DBEditEx12 = Caixa("DBEditEx12", QStringLiteral("Celular"), "cel", {465, 110, 120, 24});
    DBEditEx13 = Caixa("DBEditEx13", QStringLiteral("e-mail"), "email", {595, 110, 278, 24});
    DBEditEx14 = Caixa("DBEditEx14", QStringLiteral("UF"), "uf", {5, 155, 35, 24});
    DBEditEx5 = Caixa("DBEditEx5", QStringLiteral("Cidade"), "cidade", {50, 155, 260, 24});
    // State and city come from the city picked, never from typing.
    for (TDBEditEx* lida : {DBEditEx14, DBEditEx5}) {
        lida->SetReadOnlyEx(true);
        lida->setFocusPolicy(Qt::ClickFocus);
    }
    BitBtn1 = new QPushButton(QStringLiteral(". . ."), Ficha);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(315, 155, 30, 24);
    BitBtn1->setToolTip(QStringLiteral("Lista auxiliar de Cidades"));
    DBEditEx6 = Caixa("DBEditEx6", QStringLiteral("Bairro"), "bairro", {355, 155, 200, 24});
    DBEditEx7 = Caixa("DBEditEx7", QStringLiteral("Logradouro"), "logradouro", {565, 155, 308, 24});
    DBEditEx8 = Caixa("DBEditEx8", QStringLiteral("Numero"), "numero", {5, 200, 70, 24});
    DBEditEx9 = Caixa("DBEditEx9", QStringLiteral("Complemento"), "complemento", {85, 200, 160, 24});
    DBEditEx10 = Caixa("DBEditEx10", QStringLiteral("CEP"), "cep", {255, 200, 100, 24});

    PageControl = new QTabWidget(Ficha);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(5, 240, 868, 150);
    tsTransportador = new QWidget;
    tsTransportador->setObjectName(QStringLiteral("tsTransportador"));
    PageControl->addTab(tsTransportador, QStringLiteral("Transportador"));
    GroupBox1 = new QGroupBox(QStringLiteral("Veículo"), tsTransportador);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(5, 5, 420, 85);
    DBEditEx15 = Caixa("DBEditEx15", QStringLiteral("Placa"), "placaVeiculo", {10, 45, 110, 24}, GroupBox1);
    cbVeicEstado = new QComboBox(GroupBox1);
    cbVeicEstado->setObjectName(QStringLiteral("cbVeicEstado"));
    cbVeicEstado->setGeometry(130, 45, 80, 24);
    Rotulo(QStringLiteral("Estado"), cbVeicEstado);
    DBEditEx16 = Caixa("DBEditEx16", QStringLiteral("RNTC (ANTT)"), "rntc", {220, 45, 180, 24}, GroupBox1);
    tsCliente = new QWidget;
    tsCliente->setObjectName(QStringLiteral("tsCliente"));
    PageControl->addTab(tsCliente, QStringLiteral("Cliente"));
    DBEditEx17 = Caixa("DBEditEx17", QStringLiteral("SUFRAMA"), "suframa", {10, 25, 120, 24}, tsCliente);

    auto* filtro = new TFiltroDocumento(this);
    DBEditEx3->installEventFilter(filtro);
    DBEditEx4->installEventFilter(filtro);

    QWidget* ordem[] = {
        DBENumReg,  cbGrupo,     dbrgTipo->Button(0), dbrgTipo->Button(1), DBEditEx1,  DBEditEx2,
        DBEditEx3,  DBEditEx4,   DBEditEx11,          DBEditEx12,          DBEditEx13, DBEditEx14,
        DBEditEx5,  BitBtn1,     DBEditEx6,           DBEditEx7,           DBEditEx8,  DBEditEx9,
        DBEditEx10, PageControl, DBEditEx15,          cbVeicEstado,        DBEditEx16, DBEditEx17,
        BtnPrint};
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(cbGrupo, &QComboBox::currentIndexChanged, this,
            [this] { ExecutaProtegido([this] { cbGrupoChange(); }); });
    connect(dbrgTipo, &TDBRadioGroup::changed, this,
            [this] { ExecutaProtegido([this] { dbrgTipoChange(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { ExecutaProtegido([this] { BitBtn1Click(); }); });
}

TDBEditEx* TfchPessoas::Caixa(const char* nome, const QString& rotulo, const char* campo, QRect area,
                              QWidget* pai) {
    auto* caixa = new TDBEditEx(pai ? pai : Ficha);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->setGeometry(area);
    caixa->SetDataSource(DM1->dsPessoas);
    caixa->SetDataField(QString::fromLatin1(campo));
    Rotulo(rotulo, caixa);
    return caixa;
}

QLabel* TfchPessoas::Rotulo(const QString& texto, QWidget* controle) {
    auto* rotulo = new QLabel(texto, controle->parentWidget());
    rotulo->setObjectName(QStringLiteral("lbl") + controle->objectName());
    rotulo->move(controle->x(), controle->y() - 16);
    rotulo->setBuddy(controle);
    return rotulo;
}

void TfchPessoas::FormCreate() {
    TfchBase::FormCreate();
    const TDataSet& pessoas = *DM1->zqPessoas;
    cbGrupo->addItems({QStringLiteral("[C] Cliente"), QStringLiteral("[F] Fornecedor"),
                       QStringLiteral("[T] transportador")});
    QStringList itens;
    for (int i = 0; i < cbGrupo->count(); ++i)
        itens << cbGrupo->itemText(i);
    cbGrupo->setCurrentIndex(
        IndiceCodigo(itens, pessoas.FieldByName(QStringLiteral("grupo")).AsString(), -1, false));
    cbGrupoChange();

    const QStringList estados =
        ListaCodigos(*DM1->ZConnection, QStringLiteral("SELECT DISTINCT uf FROM cidades ORDER BY uf"),
                     QStringLiteral("uf"), false, QString(), QString());
    cbVeicEstado->addItems(estados);
    cbVeicEstado->setCurrentIndex(
        IndiceCodigo(estados, pessoas.FieldByName(QStringLiteral("ufVeiculo")).Text(), -1, false));
    // The record shown decides the document's mask from the start, also when it has no type.
    dbrgTipoChange();
}

void TfchPessoas::FormShow() {
    // The captions are measured in the font the window shows them in, which it only has now.
    for (QLabel* rotulo : Ficha->findChildren<QLabel*>())
        rotulo->adjustSize();
    cbGrupoChange();
}

void TfchPessoas::cbGrupoChange() {
    const QString codigo = ExtraiCodigo(cbGrupo->currentText());
    const bool transportador = codigo == QLatin1String("T"), cliente = codigo == QLatin1String("C");
    PageControl->setVisible(transportador || cliente);
    PageControl->setTabVisible(PageControl->indexOf(tsTransportador), transportador);
    PageControl->setTabVisible(PageControl->indexOf(tsCliente), cliente);
}

void TfchPessoas::dbrgTipoChange() {
    TDataSet& pessoas = *DM1->zqPessoas;
    if (!pessoas.Active() || (pessoas.State() != dsEdit && pessoas.State() != dsInsert))
        return;
    TField& tipo = pessoas.FieldByName(QStringLiteral("tipo"));
    TField& documento = pessoas.FieldByName(QStringLiteral("cpfCnpj"));
    // A text typed into the document box is written before its mask changes under it.
    if (DBEditEx3->Modified()) {
        try {
            DBEditEx3->EscreveTexto();
        } catch (const std::exception&) {
        }
    }
    switch (dbrgTipo->ItemIndex()) {
    case 0:
        if (tipo.AsString() != QLatin1String("F"))
            tipo.SetAsString(QStringLiteral("F"));
        documento.SetEditMask(MascaraCPF);
        break;
    case 1:
        if (tipo.AsString() != QLatin1String("J"))
            tipo.SetAsString(QStringLiteral("J"));
        documento.SetEditMask(MascaraCNPJ);
        break;
    default:
        // No type picked (a new record): no type is invented, and no mask is left from the last
        // person shown.
        documento.SetEditMask(QString());
        break;
    }
    DBEditEx3->Recarrega();
}

void TfchPessoas::DBEditEx3KeyPress(QChar& Key) {
    const char16_t c = Key.unicode();
    const bool digito = c >= u'0' && c <= u'9';
    if (!digito && c != u'-' && c != u'.' && c != u'/' && c != u'\b')
        Key = QChar();
}

void TfchPessoas::BitBtn1Click() {
    // What is typed searches the city's name: without it a typed "campinas" left the list on its
    // first row, and Enter stored that one.
    static const TListaAuxiliar cidades{
        QStringLiteral("Lista auxiliar de Cidades"),
        {QStringLiteral("SELECT"), QStringLiteral("  UF,"), QStringLiteral(" Cidade,"),
         QStringLiteral("  codCidade AS \"Cod. Cidade\""), QStringLiteral("FROM cidades"),
         QStringLiteral("WHERE Cidade LIKE '%%'"), QStringLiteral("ORDER BY"), QStringLiteral("  UF,"),
         QStringLiteral(" Cidade")},
        {{QStringLiteral("Cod. Cidade"), QStringLiteral("codCidade")},
         {QStringLiteral("uf"), QStringLiteral("uf")},
         {QStringLiteral("cidade"), QStringLiteral("cidade")}},
        {}};
    PreencheDaLista(this, cidades, consultaCidades_, *DM1->zqPessoas);
}

void TfchPessoas::BtnOkClick(QObject* Sender) {
    const auto* botao = qobject_cast<const QWidget*>(Sender);
    if (!ZQMestre || !ZQMestre->CanModify() || !botao || !botao->isEnabled() || botao->isHidden() ||
        (ZQMestre->State() != dsEdit && ZQMestre->State() != dsInsert))
        return TfchBase::BtnOkClick(Sender);
    // The box being typed into hands its text over first, so that the document checked below is
    // the one that will be saved (Enter saves without leaving the box).
    BtnOk->setFocus();
    TDataSet& pessoa = *ZQMestre;
    pessoa.FieldByName(QStringLiteral("grupo")).SetAsString(ExtraiCodigo(cbGrupo->currentText()));
    pessoa.FieldByName(QStringLiteral("ufVeiculo")).SetAsString(ExtraiCodigo(cbVeicEstado->currentText()));
    pessoa.FieldByName(QStringLiteral("idOperador")).SetText(IdOperadorLogado);
    const TField& documento = pessoa.FieldByName(QStringLiteral("cpfCnpj"));
    if (!documento.IsNull()) {
        const bool fisica = pessoa.FieldByName(QStringLiteral("tipo")).AsString() == QLatin1String("F");
        if (!(fisica ? ValidaCPF(documento.AsString()) : ValidaCNPJ(documento.AsString()))) {
            Mensagem(QStringLiteral("CPF/CNPJ inválido"), windowTitle(), mb::MB_ICONERROR, true);
            DBEditEx3->setFocus();
            return;
        }
        // Two records of one person are usually a slip; a branch or a shared document is not,
        // so it is the user's to decide.
        const QString outra =
            PessoaComODocumento(documento.AsString(), pessoa.FieldByName(QStringLiteral("idPessoa")).Value());
        if (!outra.isEmpty() &&
            Mensagem(QStringLiteral("Já existe uma pessoa com este CPF/CNPJ: %1.").arg(outra) + CR +
                         QStringLiteral("Salvar assim mesmo?"),
                     windowTitle(), mb::MB_YESNO | mb::MB_ICONWARNING, false) != mb::IDYES) {
            DBEditEx3->setFocus();
            return;
        }
    }
    TfchBase::BtnOkClick(Sender);
}

QString TfchPessoas::PessoaComODocumento(const QString& documento, const QVariant& idPessoa) const {
    TZReadOnlyQuery q;
    q.SetConnection(DM1->ZConnection);
    q.SQL() = QStringList{QStringLiteral("SELECT razaoSocial FROM pessoas WHERE cpfCnpj = :doc"),
                          QStringLiteral("  AND idPessoa <> COALESCE(:id, 0) ORDER BY idPessoa LIMIT 1")};
    q.ParamByName(QStringLiteral("doc")).SetAsString(documento);
    q.ParamByName(QStringLiteral("id")).SetValue(idPessoa);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0)->AsString();
}
