/*
 * Edits an operator group's menu permissions as a list of check boxes, one per line of the main
 * menu listing. FormCreate fills the list, then FormShow either loads the ticks from the field
 * "dados" or clears them and writes a fresh set. After that each user tick and both buttons
 * rewrite the whole field through GravarPermissoes. TCheckListBox separates changes made by code
 * from those made by the user, so loading does not trigger a write.
 */
#include "registers/UfchGrupos.h"

#include "data/UDM1.h"
#include "forms/UBarraBotoes.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMenuPrincipal.h"
#include "util/UString.h"

#include <QPushButton>
#include <QScopedValueRollback>

namespace {

// These texts are the stored format: GravarPermissoes writes them and CarregarPermissoes compares
// against Marcado, so a change would make saved groups read as unticked.
const QString Marcado = QStringLiteral("-1");
const QString Desmarcado = QStringLiteral("0");
const QString MenuFiscal = QStringLiteral("MENU FISCAL");

} // namespace

// ---- TCheckListBox ------------------------------------------------------------------------------

TCheckListBox::TCheckListBox(QWidget* parent) : QListWidget(parent) {
    // Qt emits itemChanged for changes made by code as well; programa_ filters those out, leaving
    // clickCheck for the user's own.
    connect(this, &QListWidget::itemChanged, this, [this] {
        if (!programa_)
            emit clickCheck();
    });
}

void TCheckListBox::SetItems(const QStringList& textos) {
    // The item setters below would each fire itemChanged. The guard puts the previous value back
    // on leaving, even through an exception.
    const QScopedValueRollback guarda(programa_, true);
    clear();
    const int altura = 18;
    for (const QString& linha : textos) {
        // Shown as a menu shows its captions: the "&" that marks an accelerator is not read as
        // part of the name ("&&" stands for one "&"). The line itself stays for the code.
        QString texto = linha;
        // U+FFFF, a noncharacter, holds the place of "&&" while single ampersands are removed:
        // "&Contas && Caixa" ends as "Contas & Caixa".
        texto.replace(QLatin1String("&&"), QString(QChar(0xFFFF)))
            .remove(QLatin1Char('&'))
            .replace(QChar(0xFFFF), QLatin1Char('&'));
        auto* item = new QListWidgetItem(texto, this);
        // Texto returns this untouched line, so searches in it are not affected by what the
        // display drops.
        item->setData(Qt::UserRole, linha);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setSizeHint(QSize(fontMetrics().horizontalAdvance(texto) + 2 * altura, altura));
    }
}

QString TCheckListBox::Texto(int indice) const {
    return item(indice)->data(Qt::UserRole).toString();
}

bool TCheckListBox::Checked(int indice) const {
    return item(indice)->checkState() == Qt::Checked;
}

void TCheckListBox::SetChecked(int indice, bool marcado) {
    const QScopedValueRollback guarda(programa_, true);
    item(indice)->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
}

// ---- TfchGrupos ---------------------------------------------------------------------------------

TfchGrupos::TfchGrupos(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha do Grupo de Operadores"));
    DefineTamanho(582, 616);
    CheckListBox1 = new TCheckListBox(Ficha);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // The listing's columns line up only in a fixed-pitch font.
    QFont fixa(QStringLiteral("Courier New"));
    // If Courier New is not installed, the hint steers Qt to another fixed-pitch font.
    fixa.setStyleHint(QFont::Monospace);
    fixa.setPixelSize(16);
    CheckListBox1->setFont(fixa);

    using enum TTipoItem;
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Registro Nº"), QStringLiteral("idGrupo"), 0, 9, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            {"DBEditEx1", Edit, QStringLiteral("Nome"), QStringLiteral("descricao"), 1, 79},
            {"CheckListBox1", Proprio, QStringLiteral("Permições"), {}, 2, 79, nullptr, item::Cresce},
            {"DBMemo1", Memo, {}, QStringLiteral("dados"), 3, 0, nullptr, item::Oculto},
        },
        DM1->dsGrupos);
    DBEditEx1 = ficha.Controle<TDBEditEx>("DBEditEx1");
    DBMemo1 = ficha.Controle<TDBMemo>("DBMemo1");

    BitMarcar = new QPushButton(QStringLiteral("Marcar Todos"));
    BitMarcar->setObjectName(QStringLiteral("BitMarcar"));
    Panel1->AdicionaEsquerda(BitMarcar);
    BitDesmarcar = new QPushButton(QStringLiteral("Desmarcar Todos"));
    BitDesmarcar->setObjectName(QStringLiteral("BitDesmarcar"));
    Panel1->AdicionaEsquerda(BitDesmarcar);

    // Continues the tab chain from the list through the two added buttons to the first of the base
    // window's buttons.
    setTabOrder(CheckListBox1, BitMarcar);
    setTabOrder(BitMarcar, BitDesmarcar);
    setTabOrder(BitDesmarcar, PrimeiroBotao());

    connect(BitMarcar, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BitMarcarClick(); }); });
    connect(BitDesmarcar, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { BitDesmarcarClick(); }); });
    connect(CheckListBox1, &TCheckListBox::clickCheck, this,
            [this] { ExecutaProtegido([this] { CheckListBox1ClickCheck(); }); });
}

void TfchGrupos::FormCreate() {
    TfchBase::FormCreate();
    // The items must exist before FormShow, which ticks them by position.
    CheckListBox1->SetItems(ListagemMenuPrincipal());
}

void TfchGrupos::FormShow() {
    // Once: showing the window again (after a minimize) must not undo the checks made since.
    if (mostrada_)
        return;
    mostrada_ = true;
    if (QWidget* primeiro = PrimeiroControle(this))
        primeiro->setFocus();
    // A record being edited has stored ticks to load. Otherwise the boxes are cleared and written
    // at once, so a new group has a complete list in its field even if the user ticks nothing.
    if (ZQMestre && ZQMestre->State() == dsEdit) {
        CarregarPermissoes();
    } else {
        MarcaTodos(false);
        GravarPermissoes();
    }
}

// Lines and items are matched by position alone, with no names stored, so a change in the order of
// the menu listing shifts the meaning of saved permissions. Surplus lines are ignored, and items
// beyond the last line keep the unticked state SetItems gave them.
void TfchGrupos::CarregarPermissoes() {
    const QStringList linhas = LinhasPermissao(ZQMestre->FieldByName(QStringLiteral("dados")).AsString());
    for (int i = 0; i < CheckListBox1->Count() && i < linhas.size(); ++i)
        CheckListBox1->SetChecked(i, linhas[i] == Marcado);
}

void TfchGrupos::GravarPermissoes() {
    QStringList linhas;
    for (int i = 0; i < CheckListBox1->Count(); ++i) {
        if (CheckListBox1->Texto(i).contains(MenuFiscal))
            CheckListBox1->SetChecked(i, true);
        // Each item adds one line, ticked or not, to keep positions aligned: three items with only
        // the second ticked give "0", "-1", "0".
        linhas << (CheckListBox1->Checked(i) ? Marcado : Desmarcado);
    }
    // Into the field, which the hidden memo then shows; the lines as the login reads them.
    ZQMestre->FieldByName(QStringLiteral("dados")).SetAsString(linhas.join(QStringLiteral("\r\n")));
}

// Changes only the boxes. Callers follow it with GravarPermissoes, which writes the field once for
// the whole list.
void TfchGrupos::MarcaTodos(bool marcado) {
    for (int i = 0; i < CheckListBox1->Count(); ++i)
        CheckListBox1->SetChecked(i, marcado);
}

void TfchGrupos::BitMarcarClick() {
    MarcaTodos(true);
    GravarPermissoes();
}

void TfchGrupos::BitDesmarcarClick() {
    MarcaTodos(false);
    GravarPermissoes();
}

void TfchGrupos::CheckListBox1ClickCheck() {
    GravarPermissoes();
}

void TfchGrupos::BtnOkClick(QObject* Sender) {
    // An empty list would give the group's operators every item at their login.
    if (ZQMestre && AparaEspacos(ZQMestre->FieldByName(QStringLiteral("dados")).AsString()).isEmpty())
        GravarPermissoes();
    // The base handler comes last, so that the list filled in above is already in the field when
    // it runs.
    TfchBase::BtnOkClick(Sender);
}
