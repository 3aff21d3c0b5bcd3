#include "registers/UlstLicencas.h"

#include "data/UDM1.h"

TlstLicencas::TlstLicencas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Licenças"));
    DBGridEx->SetDataSource(DM1->dsLicencas);
}

void TlstLicencas::FormCreate() {
    TlstBase::FormCreate();
}

void TlstLicencas::FormClose(TCloseAction& Action) {
    TlstBase::FormClose(Action);
}
