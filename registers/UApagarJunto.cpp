/*
 * Counts the rows tied to a record and turns such counts into one yes-or-no question, or into a
 * flat refusal. The number from ContaDependentes has the type of Dependente::quantos, and
 * ConfirmaApagarJunto builds its sentence from those entries alone, without touching the database.
 */
#include "registers/UApagarJunto.h"

#include "data/UDM1.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QStringList>

namespace {

const QString Titulo = QStringLiteral("Apagar registro");

} // namespace

qint64 ContaDependentes(const QString& sql, const QVariant& id) {
    TZReadOnlyQuery q;
    q.SetConnection(DM1->ZConnection);
    q.SQL() = QStringList{sql};
    q.ParamByName(QStringLiteral("id")).SetValue(id);
    q.Open();
    return q.Fields(0)->AsLargeInt();
}

bool ConfirmaApagarJunto(const QList<Dependente>& dependentes) {
    QStringList partes;
    qint64 total = 0;
    // Kinds with a count of zero leave no trace in the sentence, so callers may list every kind
    // unconditionally.
    for (const Dependente& d : dependentes)
        if (d.quantos > 0) {
            partes << QStringLiteral("%1 %2").arg(d.quantos).arg(d.quantos == 1 ? d.singular : d.plural);
            total += d.quantos;
        }
    if (partes.isEmpty())
        return true;
    // The verb agrees with the sum, not with the number of kinds: one licence and one machine make
    // 2, so "serão apagadas".
    const QString verbo = total == 1 ? QStringLiteral("será apagada") : QStringLiteral("serão apagadas");
    return Mensagem(partes.join(QStringLiteral(" e ")) + QLatin1Char(' ') + verbo +
                        QStringLiteral(" junto com este registro.") + CR +
                        QStringLiteral("Deseja apagar assim mesmo?"),
                    Titulo, mb::MB_YESNO | mb::MB_ICONWARNING, false) == mb::IDYES;
}

bool RecusaApagar(const QString& motivo) {
    Mensagem(motivo, Titulo, mb::MB_ICONERROR | mb::MB_OK);
    return false;
}
