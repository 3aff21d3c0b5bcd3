#include "registers/UfchPessoas.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "registers/USalvaFicha.h"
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

// What is typed searches the city's name: without it a typed "campinas" left the list on its
// first row, and Enter stored that one.
const TListaAuxiliar Cidades{QStringLiteral("Lista auxiliar de Cidades"),
                             {QStringLiteral("SELECT"), QStringLiteral("  UF,"), QStringLiteral(" Cidade,"),
                              QStringLiteral("  codCidade AS \"Cod. Cidade\""),
                              QStringLiteral("FROM cidades"), QStringLiteral("WHERE Cidade LIKE '%%'"),
                              QStringLiteral("ORDER BY"), QStringLiteral("  UF,"), QStringLiteral(" Cidade")},
                             {{QStringLiteral("Cod. Cidade"), QStringLiteral("codCidade")},
                              {QStringLiteral("uf"), QStringLiteral("uf")},
                              {QStringLiteral("cidade"), QStringLiteral("cidade")}},
                             {}};

} // namespace

TfchPessoas::TfchPessoas(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de ..."));
    DefineTamanho(883, 531);
    using enum TTipoItem;
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Registro Nº"), QStringLiteral("idPessoa"), 0, 9, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            {"cbGrupo", Lista, QStringLiteral("Grupo"), {}, 0, 24},
            {.nome = "dbrgTipo",
             .tipo = Opcoes,
             .rotulo = QStringLiteral("Tipo do Cliente"),
             .campo = QStringLiteral("tipo"),
             .largura = 31,
             .itens = {{QStringLiteral("Física"), QStringLiteral("F")},
                       {QStringLiteral("Jurídica"), QStringLiteral("J")}}},
            {"DBEditEx1", Edit, QStringLiteral("Razão Social"), QStringLiteral("razaoSocial"), 1, 60},
            {"DBEditEx2", Edit, QStringLiteral("Nome Fantasia"), QStringLiteral("nomeFantasia"), 1, 60},
            {"DBEditEx3", Edit, QStringLiteral("CPF/CNPJ"), QStringLiteral("cpfCnpj"), 2, 23},
            {"DBEditEx4", Edit, QStringLiteral("RG/IE"), QStringLiteral("rgIe"), 2, 21},
            {"DBEditEx11", Edit, QStringLiteral("Fone"), QStringLiteral("tel"), 2, 17},
            {"DBEditEx12", Edit, QStringLiteral("Celular"), QStringLiteral("cel"), 2, 17},
            {"DBEditEx13", Edit, QStringLiteral("e-mail"), QStringLiteral("email"), 2, 39},
            // State and city come from the city picked, never from typing.
            {"DBEditEx14", Edit, QStringLiteral("UF"), QStringLiteral("uf"), 3, 5, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            {"DBEditEx5", Edit, QStringLiteral("Cidade"), QStringLiteral("cidade"), 3, 37, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            {.nome = "BitBtn1",
             .tipo = Botao,
             .rotulo = QStringLiteral(". . ."),
             .linha = 3,
             .largura = 4,
             .lista = &Cidades},
            {"DBEditEx6", Edit, QStringLiteral("Bairro"), QStringLiteral("bairro"), 3, 29},
            {"DBEditEx7", Edit, QStringLiteral("Logradouro"), QStringLiteral("logradouro"), 3, 43},
            {"DBEditEx8", Edit, QStringLiteral("Numero"), QStringLiteral("numero"), 4, 10},
            {"DBEditEx9", Edit, QStringLiteral("Complemento"), QStringLiteral("complemento"), 4, 23},
            {"DBEditEx10", Edit, QStringLiteral("CEP"), QStringLiteral("cep"), 4, 14},
            {"PageControl", Abas, {}, {}, 5, 0},
            {"tsTransportador", Pagina, QStringLiteral("Transportador"), {}, 0, 0, "PageControl"},
            {"GroupBox1", Grupo, QStringLiteral("Veículo"), {}, 0, 60, "tsTransportador"},
            {"DBEditEx15", Edit, QStringLiteral("Placa"), QStringLiteral("placaVeiculo"), 0, 16, "GroupBox1"},
            {"cbVeicEstado", Lista, QStringLiteral("Estado"), {}, 0, 11, "GroupBox1"},
            {"DBEditEx16", Edit, QStringLiteral("RNTC (ANTT)"), QStringLiteral("rntc"), 0, 26, "GroupBox1"},
            {"tsCliente", Pagina, QStringLiteral("Cliente"), {}, 0, 0, "PageControl"},
            {"DBEditEx17", Edit, QStringLiteral("SUFRAMA"), QStringLiteral("suframa"), 0, 17, "tsCliente"},
        },
        DM1->dsPessoas);
    cbGrupo = ficha.Controle<QComboBox>("cbGrupo");
    dbrgTipo = ficha.Controle<TDBRadioGroup>("dbrgTipo");
    DBEditEx1 = ficha.Controle<TDBEditEx>("DBEditEx1");
    DBEditEx2 = ficha.Controle<TDBEditEx>("DBEditEx2");
    DBEditEx3 = ficha.Controle<TDBEditEx>("DBEditEx3");
    DBEditEx4 = ficha.Controle<TDBEditEx>("DBEditEx4");
    DBEditEx11 = ficha.Controle<TDBEditEx>("DBEditEx11");
    DBEditEx12 = ficha.Controle<TDBEditEx>("DBEditEx12");
    DBEditEx13 = ficha.Controle<TDBEditEx>("DBEditEx13");
    DBEditEx14 = ficha.Controle<TDBEditEx>("DBEditEx14");
    DBEditEx5 = ficha.Controle<TDBEditEx>("DBEditEx5");
    BitBtn1 = ficha.Controle<QPushButton>("BitBtn1");
    BitBtn1->setToolTip(QStringLiteral("Lista auxiliar de Cidades"));
    DBEditEx6 = ficha.Controle<TDBEditEx>("DBEditEx6");
    DBEditEx7 = ficha.Controle<TDBEditEx>("DBEditEx7");
    DBEditEx8 = ficha.Controle<TDBEditEx>("DBEditEx8");
    DBEditEx9 = ficha.Controle<TDBEditEx>("DBEditEx9");
    DBEditEx10 = ficha.Controle<TDBEditEx>("DBEditEx10");
    PageControl = ficha.Controle<QTabWidget>("PageControl");
    tsTransportador = ficha.Controle("tsTransportador");
    GroupBox1 = ficha.Controle<QGroupBox>("GroupBox1");
    DBEditEx15 = ficha.Controle<TDBEditEx>("DBEditEx15");
    cbVeicEstado = ficha.Controle<QComboBox>("cbVeicEstado");
    DBEditEx16 = ficha.Controle<TDBEditEx>("DBEditEx16");
    tsCliente = ficha.Controle("tsCliente");
    DBEditEx17 = ficha.Controle<TDBEditEx>("DBEditEx17");

    // CPF/CNPJ only: an RG may end in a letter ("28.456.123-X") and an IE may be "ISENTO".
    DBEditEx3->installEventFilter(new TFiltroDocumento(this));

    connect(cbGrupo, &QComboBox::currentIndexChanged, this,
            [this] { ExecutaProtegido([this] { cbGrupoChange(); }); });
    connect(dbrgTipo, &TDBRadioGroup::changed, this,
            [this] { ExecutaProtegido([this] { dbrgTipoChange(); }); });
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
    cbGrupoChange();
    FocaInicio();
}

void TfchPessoas::FocaInicio() {
    // The group comes chosen from the list. A new person's type comes first, since the
    // document's form depends on it; after it, and on a person already typed, the name.
    const TDataSet* pessoa = ZQMestre;
    if (pessoa && pessoa->State() == dsInsert && dbrgTipo->ItemIndex() < 0)
        dbrgTipo->setFocus();
    else
        DBEditEx1->setFocus();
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

void TfchPessoas::BtnOkClick(QObject* Sender) {
    if (!SalvaPermitido(ZQMestre, Sender) || (ZQMestre->State() != dsEdit && ZQMestre->State() != dsInsert))
        return TfchBase::BtnOkClick(Sender);
    // The box being typed into hands its text over first, so that the document checked below is
    // the one that will be saved (Enter saves without leaving the box).
    EntregaTexto();
    TDataSet& pessoa = *ZQMestre;
    pessoa.FieldByName(QStringLiteral("grupo")).SetAsString(ExtraiCodigo(cbGrupo->currentText()));
    pessoa.FieldByName(QStringLiteral("ufVeiculo")).SetAsString(ExtraiCodigo(cbVeicEstado->currentText()));
    CarimbaOperador(pessoa);
    const TField& documento = pessoa.FieldByName(QStringLiteral("cpfCnpj"));
    if (!documento.IsNull()) {
        if (!ValidaDocumento(pessoa.FieldByName(QStringLiteral("tipo")).AsString(), documento.AsString())) {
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
    const int gravados = ZQMestre->RecordCount();
    TfchBase::BtnOkClick(Sender);
    // Saved, and "Inserir outro" answered yes: the next person starts where the first did.
    if (isVisible() && ZQMestre->State() == dsInsert && ZQMestre->RecordCount() != gravados)
        FocaInicio();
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
