/*
 * Lists the operator groups and refuses to delete one that operators still use; the constructor
 * ties the grid to the shared dataset, and FormCreate names the form that edits a record.
 */
#include "registers/UlstGrupos.h"

#include "data/UDM1.h"
#include "registers/UApagarJunto.h"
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

// Counts the operators of the current group: 0 lets the deletion go on, while 1 or more returns
// the result of RecusaApagar, with singular or plural wording.
bool TlstGrupos::ConfirmaApagar() {
    // An operator left without a group could not log in any more.
    const qint64 usam =
        ContaDependentes(QStringLiteral("SELECT COUNT(*) FROM operadores WHERE idGrupo = :id"),
                         DM1->zqGrupos->FieldByName(QStringLiteral("idGrupo")).Value());
    if (usam == 0)
        return true;
    return RecusaApagar(usam == 1
                            ? QStringLiteral("Este grupo de acesso é usado por 1 operador e não pode ser "
                                             "apagado.")
                            : QStringLiteral("Este grupo de acesso é usado por %1 operadores e não pode "
                                             "ser apagado.")
                                  .arg(usam));
}
