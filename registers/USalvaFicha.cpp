/*
 * Checks and fills a record ahead of its save. SalvaPermitido tells whether the fills should run,
 * CarimbaOperador and PreenchePessoa write fields, and ChaveVazia stops on a blank key.
 */
#include "registers/USalvaFicha.h"

#include "data/UDM1.h"
#include "data/USenha.h"
#include "platform/ui/DBCtrls.h"
#include "util/UMensagens.h"

#include <QAction>

bool SalvaPermitido(const TDataSet* query, const QObject* comando) {
    // A sender that is not a QAction casts to null and therefore counts as not permitted.
    const auto* c = qobject_cast<const QAction*>(comando);
    return query && query->CanModify() && c && c->isEnabled() && c->isVisible();
}

void CarimbaOperador(TDataSet& query) {
    query.FieldByName(QStringLiteral("idOperador")).SetAsString(IdOperadorLogado);
}

void PreenchePessoa(TDataSet& query) {
    TField& pessoa = query.FieldByName(QStringLiteral("idPessoa"));
    // A person already set is kept, so editing an existing record does not move it to another
    // customer.
    if (pessoa.IsNull())
        pessoa.SetValue(DM1->zqPessoas->FieldByName(QStringLiteral("idPessoa")).Value());
}

bool ChaveVazia(TDBEdit* caixa) {
    if (!caixa->TextoGravado().trimmed().isEmpty())
        return false;
    // Without a field attached, the message falls back to the column name.
    const TField* campo = caixa->Field();
    Mensagem(QStringLiteral("O campo ") + (campo ? campo->DisplayLabel() : caixa->DataField()) +
                 QStringLiteral(" está vazio!"),
             QStringLiteral("Ação cancelada"), mb::MB_ICONERROR | mb::MB_OK, true);
    caixa->setFocus();
    return true;
}
