/*
 * Shows the operators in a grid and keeps the one who is logged in from being deleted.
 */
#include "registers/UlstOperadores.h"

#include "data/UDM1.h"
#include "data/USenha.h"
#include "registers/UApagarJunto.h"
#include "registers/UfchOperadores.h"

TlstOperadores::TlstOperadores(QWidget* owner) : TlstBase(owner) {
    // The caption's spelling is the one the users know the window by.
    setWindowTitle(QStringLiteral("Lista de Operadores do Sisema"));
    resize(720, height());
    DBGridEx->SetDataSource(DM1->dsOperadores);
}

void TlstOperadores::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchOperadores>();
}

bool TlstOperadores::ConfirmaApagar() {
    // Ids are compared as text; any operator other than the connected one passes without a further
    // question here.
    if (DM1->zqOperadores->FieldByName(QStringLiteral("idOperador")).AsString() != IdOperadorLogado)
        return true;
    return RecusaApagar(QStringLiteral("O operador conectado não pode ser apagado."));
}
