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

    const TMenuDeEmissao menu = MenuDeEmissao(*this, [this] { EmitirArquivo1Click(); });
    MainMenu1 = menu.barra;
    Opcoes1 = menu.opcoes;
    EmitirArquivo1 = menu.emitir;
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
