#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// What the register lists ask or refuse before a record is deleted, on DM1's connection.

// The number of rows `sql` counts, its one parameter :id set to `id`.
qint64 ContaDependentes(const QString& sql, const QVariant& id);

// The records that the database's cascades delete with this one, by name in singular and
// plural ("licença", "licenças") and count: with none, true at once; otherwise the question
// "<n> licenças e <m> máquinas serão apagadas junto com este registro. Deseja apagar assim
// mesmo?" (No is the default), true on Yes.
struct Dependente {
    QString singular;
    QString plural;
    qint64 quantos = 0;
};
bool ConfirmaApagarJunto(const QList<Dependente>& dependentes);

// Tells why a record cannot be deleted; always false, for ConfirmaApagar to return.
bool RecusaApagar(const QString& motivo);
