#include "registers/UlstOperadores.h"

#include "data/UDM1.h"

TlstOperadores::TlstOperadores(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Operadores do Sisema"));
    DBGridEx->SetDataSource(DM1->dsOperadores);
}
