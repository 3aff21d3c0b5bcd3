#include "registers/UlstModulos.h"

#include "data/UDM1.h"
#include "registers/UApagarJunto.h"
#include "registers/UfchModulos.h"

TlstModulos::TlstModulos(QWidget* owner) : TlstBase(owner) {
    setWindowTitle(QStringLiteral("Lista de Módulos"));
    DBGridEx->SetDataSource(DM1->dsModulos);
}

void TlstModulos::FormCreate() {
    TlstBase::FormCreate();
    ClasseFicha = ClasseDe<TfchModulos>();
}

bool TlstModulos::ConfirmaApagar() {
    // The database deletes a module's licences with it.
    const QVariant codigo = DM1->zqModulos->FieldByName(QStringLiteral("codModulo")).Value();
    return ConfirmaApagarJunto(
        {{QStringLiteral("licença"), QStringLiteral("licenças"),
          ContaDependentes(QStringLiteral("SELECT COUNT(*) FROM licencas WHERE codModulo = :id"), codigo)}});
}
