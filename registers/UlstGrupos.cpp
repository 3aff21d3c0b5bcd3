#include "registers/UlstGrupos.h"

#include "data/UDM1.h"
#include "registers/UfchGrupos.h"

TlstGrupos::TlstGrupos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Grupos de Operadores"));
    resize(720, height());
    DBGridEx->SetDataSource(DM1->dsGrupos);
}

void TlstGrupos::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchGrupos>();
}
