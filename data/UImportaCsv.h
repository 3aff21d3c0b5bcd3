#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// A CSV file as Brazilian spreadsheets write it, read for the import of people. No database and
// no widget here.

// A value of the file: a span of its UTF-8 text, or, for a quoted value whose doubled quotes were
// undone, of the file's `extra`. Spans instead of a string each: a file may hold millions of values.
struct TTrechoCSV {
    static constexpr quint32 kExtra = 0x80000000u; // in `inicio`: the span is in `extra`
    quint32 inicio = 0;
    quint32 tamanho = 0;
};

struct TLinhaCSV {
    int numero = 0;         // the line of the file where the record starts (the header is line 1)
    int quantos = 0;        // its values
    qsizetype primeiro = 0; // its first value in TArquivoCSV::trechos
};

struct TArquivoCSV {
    QChar separador;     // ';' or ','
    QString codificacao; // "UTF-8" or "Windows-1252"
    QStringList cabecalho;
    QList<TLinhaCSV> linhas; // the records after the header; lines with no value at all are left out
    QByteArray texto;        // the file in UTF-8
    QByteArray extra;        // quoted values with their doubled quotes undone
    std::vector<TTrechoCSV> trechos;

    // Value c of a record, as UTF-8 (empty past its last value).
    QByteArrayView Valor(const TLinhaCSV& linha, qsizetype c) const;
    QStringList Valores(const TLinhaCSV& linha) const;
};

// Reads the bytes of a CSV file. The encoding is UTF-8 (with or without a byte-order mark) when
// the bytes are valid UTF-8, Windows-1252 otherwise; the separator is the one of ";" and "," found
// more often in the header, outside quotes. A value between double quotes may hold separators,
// line breaks and doubled quotes. Throws Exception for a file without a header.
TArquivoCSV LeCSV(const QByteArray& bytes);
// The same from a file; throws Exception when it cannot be read.
TArquivoCSV LeArquivoCSV(const QString& caminho);
