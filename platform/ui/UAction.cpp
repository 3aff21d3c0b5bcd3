#include "platform/ui/UAction.h"

#include "platform/ui/UAplicacao.h"

TAction::TAction(QObject* owner) : QAction(owner) {
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

bool TAction::Execute() {
    if (!OnExecute)
        return false;
    ExecutaProtegido(OnExecute);
    return true;
}

void TAction::Update() {
    if (!OnExecute)
        setEnabled(false);
}
