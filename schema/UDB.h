#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UExtras.h"
#include "schema/ULista.h"
#include "schema/USGDB.h"
#include "schema/UTabela.h"

#include <QString>
#include <memory>

// The provisioning driver: keeps the registered tables, foreign keys and extras steps (and owns
// them) and hands them to the database dialect in a fixed order of phases, so that the database,
// its tables and columns, its keys and its maintenance steps exist when CriarDB returns. It writes
// no SQL itself.
class TDB {
public:
    TDB();
    virtual ~TDB(); // disconnects the dialect

    TDB(const TDB&) = delete;
    TDB& operator=(const TDB&) = delete;

    std::unique_ptr<ISGDB> SGDB; // empty until CriarDB creates it
    QString Banco;
    TLista<TTabela> Tabelas;
    TLista<TChaveEstrangeira> Chaves;
    TLista<TExtras> Extras;
    quint8 TipoSGDB = 0; // 0 = MySQL, the only kind
    QString Senha;
    QString Host;
    QString Usuario;
    quint16 Porta = 0;
    // The program connection's "tls..." properties, for the dialect's own connection and its dump.
    QStringList Propriedades;

    // Passed to the dialect: receives the text of every statement it sends (tests, benchmarks).
    TMysql::TObservador Observador;

    // Each appends its item (a new empty one when none is given) and makes it current.
    void AddTabela(std::unique_ptr<TTabela> Tabela = nullptr) { Tabelas.Add(std::move(Tabela)); }
    void AddChaveEstrangeira(std::unique_ptr<TChaveEstrangeira> Chave = nullptr) {
        Chaves.Add(std::move(Chave));
    }
    void AddExtras(std::unique_ptr<TExtras> Extra = nullptr) { Extras.Add(std::move(Extra)); }

    void FirstTabela() { Tabelas.First(); }
    void NextTabela() { Tabelas.Next(); }
    bool EofTabela() const { return Tabelas.Eof(); }
    TTabela* Tabela() const { return Tabelas.Atual(); }
    void FirstChave() { Chaves.First(); }
    void NextChave() { Chaves.Next(); }
    bool EofChave() const { return Chaves.Eof(); }
    TChaveEstrangeira* Chave() const { return Chaves.Atual(); }
    void FirstExtras() { Extras.First(); }
    void NextExtras() { Extras.Next(); }
    bool EofExtras() const { return Extras.Eof(); }
    TExtras* Extra() const { return Extras.Atual(); }

    // Creates the dialect and runs, in order: the database, extras of phase 0, the column
    // catalogue, every table, extras of phase 1, the constraint catalogue, every key, extras of
    // phase 2. The first failure ends the run with "TDB.CriarDB:" chained above it; what earlier
    // steps did on the server stays.
    void CriarDB();

private:
    void ExecutaFase(quint8 fase);
};
