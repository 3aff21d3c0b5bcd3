#include "registers/UlstMaquinas.h"

#include "data/UDM1.h"
#include "registers/URotuloCliente.h"
#include "registers/UfchMaquinas.h"

TlstMaquinas::TlstMaquinas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Máquinas"));
    lblCliente = RotuloDoCliente(this);
    DBGridEx->SetDataSource(DM1->dsMaquinas);
}

void TlstMaquinas::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchMaquinas>();
}

void TlstMaquinas::FormClose(TCloseAction& Action) {
    // Commit, back to the template and closed, released in every case: as any list. The people
    // list and its query are left as they are.
    TlstBase::FormClose(Action);
}
