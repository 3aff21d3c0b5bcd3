/*
 * Shows the people in a grid, with two filter boxes above it and a menu of related windows. The
 * constructor builds and connects the widgets, and FormCreate fills the boxes. A choice in either
 * box rebuilds the whole condition and hands it to the master query. Menu actions that concern one
 * person first check the current record of the shared dataset, the same record whose dependants
 * are counted before a delete.
 */
#include "registers/UlstPessoas.h"

#include "data/UDM1.h"
#include "data/UQuery.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "registers/UApagarJunto.h"
#include "registers/UfchPessoas.h"
#include "registers/UfrmImportaPessoas.h"
#include "registers/UfrmRenovacoes.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "util/UMensagens.h"
#include "util/UString.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// A pick-only list as wide as its longest item in the window's font.
QComboBox* Lista(QWidget* pai, const char* nome) {
    auto* caixa = new QComboBox(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->setEditable(false);
    // The boxes are still empty here; this policy lets the width grow when FormCreate adds the
    // items.
    caixa->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return caixa;
}

QLabel* Rotulo(QWidget* pai, const char* nome, const QString& texto, QWidget* controle) {
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(QString::fromLatin1(nome));
    rotulo->setBuddy(controle);
    return rotulo;
}

} // namespace

TlstPessoas::TlstPessoas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Pessoas"));
    DBGridEx->SetDataSource(DM1->dsPessoas);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    cbGrupo = Lista(Panel2, "cbGrupo");
    Label2 = Rotulo(Panel2, "Label2", QStringLiteral("Grupo:"), cbGrupo);
    cbTipo = Lista(Panel2, "cbTipo");
    Label3 = Rotulo(Panel2, "Label3", QStringLiteral("Tipo:"), cbTipo);
    // Each caption just left of its list.
    auto* filtros = new QHBoxLayout(Panel2);
    filtros->setContentsMargins(10, 5, 10, 5);
    filtros->addWidget(Label2);
    filtros->addWidget(cbGrupo);
    filtros->addSpacing(20);
    filtros->addWidget(Label3);
    filtros->addWidget(cbTipo);
    filtros->addStretch(1);
    // The cast is unchecked, so the base form's layout must be a QVBoxLayout. Index 0 puts the
    // filter panel above everything the base has already laid out.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, Panel2);
    setTabOrder(cbGrupo, cbTipo);
    // Continues the chain from cbTipo, so Tab goes from group to type and then into the grid.
    setTabOrder(cbTipo, DBGridEx);

    // The filter follows the user's choice only: items selected by the program change nothing.
    for (QComboBox* caixa : {cbGrupo, cbTipo})
        connect(caixa, &QComboBox::activated, this,
                [this] { ExecutaProtegido([this] { cbGrupoChange(); }); });

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Opcoes1 = MainMenu1->addMenu(QStringLiteral("&Opções"));
    Opcoes1->setObjectName(QStringLiteral("Opcoes1"));
    Opcoes1->menuAction()->setObjectName(QStringLiteral("Opcoes1"));
    Maquinas1 = Opcoes1->addAction(QStringLiteral("Maquinas"));
    Maquinas1->setObjectName(QStringLiteral("Maquinas1"));
    Licencas1 = Opcoes1->addAction(QStringLiteral("Licenças"));
    Licencas1->setObjectName(QStringLiteral("Licencas1"));
    Renovacoes1 = Opcoes1->addAction(QStringLiteral("Licenças a vencer"));
    Renovacoes1->setObjectName(QStringLiteral("Renovacoes1"));
    Importar1 = Opcoes1->addAction(QStringLiteral("Importar pessoas…"));
    Importar1->setObjectName(QStringLiteral("Importar1"));
    connect(Maquinas1, &QAction::triggered, this, [this] { ExecutaProtegido([this] { Maquinas1Click(); }); });
    connect(Licencas1, &QAction::triggered, this, [this] { ExecutaProtegido([this] { Licencas1Click(); }); });
    connect(Renovacoes1, &QAction::triggered, this,
            [this] { ExecutaProtegido([this] { Renovacoes1Click(); }); });
    connect(Importar1, &QAction::triggered, this, [this] { ExecutaProtegido([this] { Importar1Click(); }); });
    SetMenu(MainMenu1);
}

void TlstPessoas::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchPessoas>();
    // The order matters: index 0 must stay the entry for everybody, since cbGrupoChange adds no
    // condition for it. The other texts carry the code that ExtraiCodigo takes out for comparison
    // with the column.
    cbGrupo->addItems({QStringLiteral(" - Todos"), QStringLiteral("[C] Cliente"),
                       QStringLiteral("[F] Fornecedor"), QStringLiteral("[T] transportador")});
    cbGrupo->setCurrentIndex(0);
    cbTipo->addItems(
        {QStringLiteral(" - Todos"), QStringLiteral("[F] Física"), QStringLiteral("[J] Juridica")});
    cbTipo->setCurrentIndex(0);
}

void TlstPessoas::cbGrupoChange() {
    TZConnection& conexao = *DM1->ZConnection;
    // A condition that is true for every row, so each box can append its part with AND and the
    // text stays valid when neither does. With codes C and F taken from the boxes, the result is
    // (1=1) AND grupo= 'C' AND tipo= 'F'; with both on the first entry it remains (1=1).
    QString condicao = QStringLiteral("(1=1)");
    if (cbGrupo->currentIndex() > 0)
        condicao +=
            QStringLiteral(" AND grupo= ") + conexao.QuotedString(ExtraiCodigo(cbGrupo->currentText()));
    if (cbTipo->currentIndex() > 0)
        condicao += QStringLiteral(" AND tipo= ") + conexao.QuotedString(ExtraiCodigo(cbTipo->currentText()));
    // Both boxes were read afresh above, so changing one keeps the other's choice in force.
    SQLAddWhere(*ZQMestre, condicao, true);
}

// Both columns of the current record must match, C for the group and J for the type. A supplier
// with type J, or a customer with type F, gets the message and false, so callers need no message
// of their own.
bool TlstPessoas::ClientePessoaJuridica() {
    const TDataSet& pessoas = *DM1->zqPessoas;
    if (pessoas.FieldByName(QStringLiteral("grupo")).AsString() == QLatin1String("C") &&
        pessoas.FieldByName(QStringLiteral("tipo")).AsString() == QLatin1String("J"))
        return true;
    Mensagem(QStringLiteral("A pessoa selecionada não é um cliente pessoa juridica."), windowTitle(),
             mb::MB_ICONERROR, true);
    return false;
}

void TlstPessoas::Licencas1Click() {
    // The person is checked before MDI, so the refusal is shown whether or not there is a main
    // window to hold the list.
    if (ClientePessoaJuridica() && MDI)
        MDI->CriarLst<TlstLicencas>();
}

void TlstPessoas::Maquinas1Click() {
    if (ClientePessoaJuridica() && MDI)
        MDI->CriarLst<TlstMaquinas>();
}

void TlstPessoas::Renovacoes1Click() {
    if (MDI)
        MDI->CriarLst<TfrmRenovacoes>();
}

void TlstPessoas::Importar1Click() {
    // When Abre returns null the action ends with nothing opened. The parent passed is the
    // top-level window that holds this list, not the list itself.
    if (TfrmImportaPessoas* janela = TfrmImportaPessoas::Abre(window()))
        janela->open();
}

bool TlstPessoas::ConfirmaApagar() {
    // The database deletes a person's licences and machines with her.
    const QVariant id = DM1->zqPessoas->FieldByName(QStringLiteral("idPessoa")).Value();
    // Both counts use the same idPessoa and are complete before ConfirmaApagarJunto runs.
    return ConfirmaApagarJunto(
        {{QStringLiteral("licença"), QStringLiteral("licenças"),
          ContaDependentes(QStringLiteral("SELECT COUNT(*) FROM licencas WHERE idPessoa = :id"), id)},
         {QStringLiteral("máquina"), QStringLiteral("máquinas"),
          ContaDependentes(QStringLiteral("SELECT COUNT(*) FROM maquinas WHERE idPessoa = :id"), id)}});
}
