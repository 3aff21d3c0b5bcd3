#include "registers/USalvaFicha.h"

#include "data/UDM1.h"
#include "data/USenha.h"

#include <QWidget>

bool SalvaPermitido(const TDataSet* query, const QObject* botao) {
    const auto* b = qobject_cast<const QWidget*>(botao);
    return query && query->CanModify() && b && b->isEnabled() && !b->isHidden();
}

void CarimbaOperador(TDataSet& query) {
    query.FieldByName(QStringLiteral("idOperador")).SetAsString(IdOperadorLogado);
}

void PreenchePessoa(TDataSet& query) {
    TField& pessoa = query.FieldByName(QStringLiteral("idPessoa"));
    if (pessoa.IsNull())
        pessoa.SetValue(DM1->zqPessoas->FieldByName(QStringLiteral("idPessoa")).Value());
}
