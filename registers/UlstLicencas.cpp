#include "registers/UlstLicencas.h"

#include "data/UDM1.h"
#include "registers/URotuloCliente.h"
#include "registers/UfchLicencas.h"

TlstLicencas::TlstLicencas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Licenças"));
    lblCliente = RotuloDoCliente(this);
    DBGridEx->SetDataSource(DM1->dsLicencas);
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
