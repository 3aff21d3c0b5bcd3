#pragma once

#include "schema/UChaveEstrangeira.h"

#include <QString>
#include <memory>

// Pieces shared by the catalog's builders.

// The comment of every chk column (the row's replication state).
inline QString ComentarioChk() {
    return QStringLiteral("I: insert; U: update; N: nada");
}

// A foreign key of one column pair whose two columns have the same name.
inline std::unique_ptr<TChaveEstrangeira> ChaveSimples(const QString& nome, const QString& tabela,
                                                       const QString& tabelaRef, const QString& campo,
                                                       quint8 onDelete, quint8 onUpdate) {
    auto c = std::make_unique<TChaveEstrangeira>();
    c->Nome = nome;
    c->TabelaRef = tabelaRef;
    c->Tabela = tabela;
    c->OnDelete = onDelete;
    c->OnUpdate = onUpdate;
    c->AddPar();
    c->Par()->CampoRef = campo;
    c->Par()->Campo = campo;
    return c;
}
