#include "registers/UlstMaquinas.h"

#include "data/UDM1.h"

TlstMaquinas::TlstMaquinas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Máquinas"));
    DBGridEx->SetDataSource(DM1->dsMaquinas);
}

void TlstMaquinas::FormCreate() {
    TlstBase::FormCreate();
}

void TlstMaquinas::FormClose(TCloseAction& Action) {
    TlstBase::FormClose(Action);
}
