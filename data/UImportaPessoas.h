#pragma once

#include "data/UImportaCsv.h"
#include "data/UImportaGravacao.h"
#include "data/UImportaMapeamento.h"
#include "data/UImportaVerificacoes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDataSet;
class TZConnection;

// Bringing people in from a spreadsheet: the CSV file as Brazilian spreadsheets write it
// (UImportaCsv), the mapping of its columns to the people's fields (UImportaMapeamento), the
// checks the record window makes (UImportaVerificacoes) and the import itself in one transaction
// (UImportaGravacao). No widget here: the window (registers/UfrmImportaPessoas) shows what this
// finds and asks the user.

// The import of one file on a connection (the data module's), with the fields of the people
// query. Confere checks every line as the record window would and keeps the accepted lines;
// Importa writes them in one transaction. The connection and the query are not owned.
class TImportacaoPessoas {
public:
    TImportacaoPessoas(TZConnection& conexao, const TDataSet& pessoas);

    const QList<TCampoImportavel>& Campos() const { return campos_; }

    // The group (C, F or T) of every line when the mapping fills no group, as a customer
    // spreadsheet has none; empty: the mapping must fill it. A person the file updates keeps her
    // own group. Takes effect at the next Confere.
    void SetGrupoPadrao(const QString& grupo) { grupoPadrao_ = grupo.toUtf8(); }

    // Checks every line of the file with the mapping given (one field name or empty per column):
    // the group (C, F, T or its name), the type (F, J or its name; from the document's length when
    // empty), the CPF or CNPJ check digits, the required name, every value's length, the phones and
    // the CEP by their digits, the city by name and state (accents and case ignored) and the
    // vehicle's state. Reads the cities from the database. Throws Exception for a mapping without
    // the name, or without the group when no default group is set, or one that fills a field twice
    // (MontaMapeamento); the lines of the last check are kept then.
    void Confere(const TArquivoCSV& arquivo, const QStringList& mapeamento);

    const QList<TRecusa>& Recusas() const { return recusas_; }
    int Aceitas() const { return static_cast<int>(aceitas_.linhas.size()); }

    // Writes the accepted lines in one transaction (TGravacaoPessoas::Grava).
    TResultadoImportacao Importa(TRepetidos politica,
                                 const std::function<bool(int feitas, int total)>& progresso = {});

    // The refused lines as CSV, as the program exports lists (UTF-8 with BOM, ";", CRLF).
    QByteArray RecusasCSV() const;

private:
    TZConnection& conexao_;
    QList<TCampoImportavel> campos_;
    QByteArray grupoPadrao_;
    TMapeamento mapeamento_;
    TAceitas aceitas_;
    QList<TRecusa> recusas_;
};
