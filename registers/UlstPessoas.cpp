#include "registers/UlstPessoas.h"

#include "data/UDM1.h"

TlstPessoas::TlstPessoas(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Pessoas"));
    DBGridEx->SetDataSource(DM1->dsPessoas);
}
