#pragma once

#include "schema/ULista.h"
#include "schema/UPar.h"

#include <QString>

// Foreign-key rule codes (OnUpdate, OnDelete). Their SQL texts belong to the dialect.
namespace Regra {
inline constexpr quint8 NoAction = 0;
inline constexpr quint8 Cascade = 1;
inline constexpr quint8 SetNull = 2;
inline constexpr quint8 Restrict = 3;
inline constexpr quint8 Restrict2 = 4; // the same rule as Restrict
} // namespace Regra

// One foreign key with its column pairs in key order; the key owns its pairs.
class TChaveEstrangeira {
public:
    quint8 OnUpdate = Regra::NoAction;
    quint8 OnDelete = Regra::NoAction;
    QString Tabela;    // table that holds the key
    QString TabelaRef; // referenced table
    QString Nome;      // constraint name, unique within the schema
    TLista<TPar> Pares;

    // Appends the pair (a new empty one when none is given) and moves the cursor to it.
    TPar* AddPar(std::unique_ptr<TPar> par = nullptr) { return Pares.Add(std::move(par)); }

    void FirstPar() { Pares.First(); }
    void NextPar() { Pares.Next(); }
    bool EofPar() const { return Pares.Eof(); }
    // The pair at the cursor position (this list is read by position, not by a stored item);
    // nullptr when the position is outside the list.
    TPar* Par() const { return Pares.NaPosicao(); }
};
