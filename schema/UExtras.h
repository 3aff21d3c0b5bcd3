#pragma once

#include "schema/ULista.h"

#include <QString>
#include <QStringList>
#include <functional>

// One extra maintenance step: a check query whose first row's column Campo must read Valor
// (exactly) for the scripts to run. Each script is the lines of one SQL statement. Sql and the
// scripts may hold the placeholder ":schema", which the dialect replaces by the database name.
class TExtras {
public:
    QStringList Sql;
    QString Campo;
    QString Valor;
    TLista<QStringList> Scripts;
    quint8 Fase = 0; // 0 before the tables, 1 before the foreign keys, 2 after them
    QString Descricao;
    // The scripts form one unit: they run in one transaction, and the first failure rolls back
    // all of them, so that the next start-up finds the check as it was and runs them again.
    bool Transacao = false;
    // Asked with the database name before any script runs; a non-empty answer is the reason the
    // scripts may not run, and none of them runs (the step fails with that reason).
    std::function<QString(const QString& schema)> Recusa;

    // Appends the script (a new empty one when none is given) and makes it current.
    QStringList* AddScript(std::unique_ptr<QStringList> script = nullptr) {
        return Scripts.Add(std::move(script));
    }

    void FirstScript() { Scripts.First(); }
    void NextScript() { Scripts.Next(); }
    bool EofScript() const { return Scripts.Eof(); }
    QStringList* Script() const { return Scripts.Atual(); }
    qint32 QtdeScripts() const { return Scripts.Count(); }
};
