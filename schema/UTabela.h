#pragma once

#include "schema/UCampo.h"
#include "schema/UIndice.h"
#include "schema/ULista.h"

#include <QString>

// One table: its name in the letter case the catalog writes, its columns in DDL order and its
// (always empty) index list. The table owns both lists' items.
class TTabela {
public:
    QString Nome;
    TLista<TCampo> Campos;
    TLista<TIndice> Indices;

    // Creates the column from the nine values, appends it and makes it current.
    TCampo* AddCampo(const QString& nome, quint8 tipo, qint32 tamanho, qint8 decimais,
                     const QString& valorPadrao, bool semSinal, quint8 notNull, bool chavePrimaria,
                     const QString& comentario);

    void FirstCampo() { Campos.First(); }
    void NextCampo() { Campos.Next(); }
    bool EofCampo() const { return Campos.Eof(); }
    TCampo* Campo() const { return Campos.Atual(); }

    void FirstIndice() { Indices.First(); }
    void NextIndice() { Indices.Next(); }
    bool EofIndice() const { return Indices.Eof(); }
    TIndice* Indice() const { return Indices.Atual(); }
};
