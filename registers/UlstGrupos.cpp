#include "registers/UlstGrupos.h"

#include "data/UDM1.h"

TlstGrupos::TlstGrupos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Grupos de Acesso"));
    DBGridEx->SetDataSource(DM1->dsGrupos);
}
