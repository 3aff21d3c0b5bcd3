#include "registers/UlstLicencas.h"

#include "data/UDM1.h"
#include "platform/ui/UAplicacao.h"
#include "registers/UEmitirLicenca.h"
#include "registers/URotuloCliente.h"
#include "registers/UfchLicencas.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

TlstLicencas::TlstLicencas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Licenças"));
    lblCliente = RotuloDoCliente(this);
    DBGridEx->SetDataSource(DM1->dsLicencas);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    Opcoes1 = MainMenu1->addMenu(QStringLiteral("&Opções"));
    Opcoes1->setObjectName(QStringLiteral("Opcoes1"));
    Opcoes1->menuAction()->setObjectName(QStringLiteral("Opcoes1"));
    EmitirArquivo1 = Opcoes1->addAction(QStringLiteral("Emitir arquivo de licença…"));
    EmitirArquivo1->setObjectName(QStringLiteral("EmitirArquivo1"));
    connect(EmitirArquivo1, &QAction::triggered, this,
            [this] { ExecutaProtegido([this] { EmitirArquivo1Click(); }); });
    SetMenu(MainMenu1);
}

void TlstLicencas::EmitirArquivo1Click() {
    const TDataSet& pessoas = *DM1->zqPessoas;
    if (!pessoas.Active() || pessoas.IsEmpty())
        return;
    EmiteArquivoDeLicenca(this, pessoas.FieldByName(QStringLiteral("idPessoa")).AsLargeInt());
}

void TlstLicencas::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchLicencas>();
}

void TlstLicencas::FormClose(TCloseAction& Action) {
    // Commit, back to the template and closed, released in every case: as any list. The people
    // list and its query are left as they are.
    TlstBase::FormClose(Action);
}
