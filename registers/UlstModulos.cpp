#include "registers/UlstModulos.h"

#include "data/UDM1.h"
#include "registers/UfchModulos.h"

TlstModulos::TlstModulos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Módulos"));
    DBGridEx->SetDataSource(DM1->dsModulos);
}

void TlstModulos::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchModulos>();
}
