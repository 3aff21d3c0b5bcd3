#include "registers/UlstModulos.h"

#include "data/UDM1.h"

TlstModulos::TlstModulos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Módulos"));
    DBGridEx->SetDataSource(DM1->dsModulos);
}
