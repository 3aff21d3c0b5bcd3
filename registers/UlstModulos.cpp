/*
 * Shows the modules in the grid of the shared data module and adds a menu that leads to the
 * signing keys. The constructor binds the dataset and builds the menu, while FormCreate sets the
 * class of the record form. Before a delete, the licences that hang on the selected module are
 * counted.
 */
#include "registers/UlstModulos.h"

#include "data/UDM1.h"
#include "platform/ui/UAplicacao.h"
#include "registers/UApagarJunto.h"
#include "registers/UfchModulos.h"
#include "registers/UfrmChaveAssinatura.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TlstModulos::TlstModulos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Módulos"));
    DBGridEx->SetDataSource(DM1->dsModulos);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Opcoes1 = MainMenu1->addMenu(QStringLiteral("&Opções"));
    Opcoes1->setObjectName(QStringLiteral("Opcoes1"));
    Opcoes1->menuAction()->setObjectName(QStringLiteral("Opcoes1"));
    ChaveAssinatura1 = Opcoes1->addAction(QStringLiteral("Chave de assinatura…"));
    ChaveAssinatura1->setObjectName(QStringLiteral("ChaveAssinatura1"));
    connect(ChaveAssinatura1, &QAction::triggered, this,
            [this] { ExecutaProtegido([this] { ChaveAssinatura1Click(); }); });
    SetMenu(MainMenu1);
}

void TlstModulos::ChaveAssinatura1Click() {
    // The empty name matches any object name, so the search goes by type among this list's own
    // children.
    auto* janela = findChild<TfrmChaveAssinatura*>(QString(), Qt::FindDirectChildrenOnly);
    if (!janela)
        janela = new TfrmChaveAssinatura(this);
    janela->show();
    janela->raise();
    janela->activateWindow();
}

void TlstModulos::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchModulos>();
}

bool TlstModulos::ConfirmaApagar() {
    // The database deletes a module's licences with it.
    const QVariant codigo = DM1->zqModulos->FieldByName(QStringLiteral("codModulo")).Value();
    // The count is an argument, so its query has finished before ConfirmaApagarJunto starts.
    return ConfirmaApagarJunto(
        {{QStringLiteral("licença"), QStringLiteral("licenças"),
          ContaDependentes(QStringLiteral("SELECT COUNT(*) FROM licencas WHERE codModulo = :id"), codigo)}});
}
