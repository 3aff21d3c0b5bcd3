#pragma once

#include "util/UArena.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

class TDataSet;
class TZConnection;

// Bringing people in from a spreadsheet: the CSV file as Brazilian spreadsheets write it, the
// mapping of its columns to the people's fields, the checks the record window makes, and the
// import itself in one transaction. No widget here: the window (registers/UfrmImportaPessoas)
// shows what this finds and asks the user.

// ---- The file -------------------------------------------------------------------------------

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

// ---- The fields -----------------------------------------------------------------------------

// A field of the people a column can fill: the register's column (its name, the list's title and
// its size), or the city's state and name, which together find codCidade.
struct TCampoImportavel {
    QString nome;
    QString rotulo;
    int tamanho = 0;
};

// The fields a file may fill, from the people query's persistent fields (DM1->zqPessoas), in its
// order: every field but the key, the operator's stamp and the record's check mark.
QList<TCampoImportavel> CamposImportaveis(const TDataSet& pessoas);

// A header or a name compared without accents, case, blanks or punctuation ("Razão Social" and
// "razaosocial" are the same).
QString NomeComparavel(const QString& nome);

// For each column of the header, the name of the field it fills, or empty (ignored): a header
// equal to a field's name, its title in the list or its caption in the record window. A field
// is filled by the first column that names it.
QStringList MapeamentoInicial(const QStringList& cabecalho, const QList<TCampoImportavel>& campos);

// ---- Checks and import ------------------------------------------------------------------------

struct TRecusa {
    int linha = 0;
    QString motivo;
};

// A line whose CPF/CNPJ a person in the database already has: skipped, or that person updated
// with the line's values (only the fields the file fills).
enum class TRepetidos { Ignorar, Atualizar };

// The rows actually written. A line whose person was deleted by someone else between the reading
// of the people and her update is refused (`recusadas`), not brought back as new.
struct TResultadoImportacao {
    int inseridas = 0;
    int atualizadas = 0;
    int ignoradas = 0;
    bool cancelada = false; // nothing was kept
    QList<TRecusa> recusadas;
};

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
    // the name, or without the group when no default group is set, or one that fills a field twice.
    void Confere(const TArquivoCSV& arquivo, const QStringList& mapeamento);

    const QList<TRecusa>& Recusas() const { return recusas_; }
    int Aceitas() const { return static_cast<int>(aceitas_.size()); }

    // Writes the accepted lines in one transaction: new people in multi-row INSERTs (their keys
    // chosen by the server), and for a CPF/CNPJ already in the database what the policy says; an
    // update sets the columns whose cells hold a value, and an empty cell keeps the stored one. A
    // person the file repeats is imported each time, as the record window allows. Every row is
    // stamped with the logged-in operator. `progresso` is called with the lines done and the total
    // after each statement; when it returns false, everything is rolled back and the result says
    // so. On a failure everything is rolled back and Exception is thrown with the reason.
    TResultadoImportacao Importa(TRepetidos politica,
                                 const std::function<bool(int feitas, int total)>& progresso = {});

    // The refused lines as CSV, as the program exports lists (UTF-8 with BOM, ";", CRLF).
    QByteArray RecusasCSV() const;

private:
    struct TAceita {
        int linha = 0;
        QByteArrayView documento;      // digits only, empty when none
        const QByteArrayView* valores; // one per column of colunas_, UTF-8; empty is NULL
    };
    // Texts of the accepted lines that are not the file's own (codes, digits, masks), in an arena
    // whose pieces never move, so that views into them stay valid.
    class TGuarda {
    public:
        QByteArrayView Guarda(QStringView texto);
        QByteArrayView Guarda(QByteArrayView texto);
        void Limpa() { arena_ = TArena(); }
        void Junta(TGuarda&& outra) { arena_.Junta(std::move(outra.arena_)); }

    private:
        TArena arena_;
        QStringEncoder utf8_{QStringEncoder::Utf8};
    };
    // What the check of a run of lines finds; runs are checked side by side.
    struct TConferidas {
        std::vector<TAceita> aceitas;
        std::vector<QByteArrayView> valores; // colunas_.size() a line, into the file or guarda
        TGuarda guarda;
        QList<TRecusa> recusas;
        // A city and state as written (views into the file) -> codCidade.
        struct THashCidade {
            std::size_t operator()(const std::pair<std::string_view, std::string_view>& c) const {
                return std::hash<std::string_view>()(c.first) * 31 + std::hash<std::string_view>()(c.second);
            }
        };
        std::unordered_map<std::pair<std::string_view, std::string_view>, QByteArrayView, THashCidade>
            cidades;
    };
    void CarregaCidades();
    bool ConfereLinha(const TArquivoCSV& arquivo, const TLinhaCSV& linha, TConferidas& saida) const;
    QHash<QString, qint64> PessoasPorDocumento();

    TZConnection& conexao_;
    QList<TCampoImportavel> campos_;
    QStringList mapeamento_;
    QByteArray grupoPadrao_;
    bool grupoDoPadrao_ = false;  // the mapping fills no group: every line takes grupoPadrao_
    QStringList colunas_;         // the table's columns the file fills, codCidade for the city
    QHash<QString, int> posicao_; // field name -> its place in campos_
    QList<int> campoDaColuna_;    // per column of the file: its field's place, -1 when ignored
    QList<int> campoDaGravada_;   // per column of colunas_: its field's place (-1: the operator)
    QList<int> conferirTamanho_;  // fields whose values are checked by their length
    std::vector<TAceita> aceitas_;
    std::vector<std::vector<QByteArrayView>> valoresAceitos_; // the values of aceitas_, by run
    QByteArray textoDoArquivo_, extraDoArquivo_;              // kept for those views
    TGuarda guarda_;
    QList<TRecusa> recusas_;
    QHash<QString, QString> cidades_;    // "UF|NAME" folded -> codCidade
    QHash<QString, QStringList> nomes_;  // NAME folded -> codCidade of each state
    QHash<QString, bool> codigosCidade_; // codCidade -> exists
    QHash<QString, bool> estados_;       // UF -> exists
    struct TIndices {
        int razaoSocial, grupo, tipo, cpfCnpj, tel, cel, cep, ufVeiculo, cidade, uf, codCidade;
    } indices_{}; // places in campos_ of the fields the checks read, -1 when none
};
