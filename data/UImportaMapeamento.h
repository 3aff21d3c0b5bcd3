#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TDataSet;

// Which field of the people each column of an imported file fills. No database here: the fields
// come from the people query's declaration.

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

// Places in TMapeamento::campos of the fields the checks read, -1 when the fields hold none.
struct TIndicesCampos {
    int razaoSocial = -1, grupo = -1, tipo = -1, cpfCnpj = -1, tel = -1, cel = -1, cep = -1, ufVeiculo = -1,
        cidade = -1, uf = -1, codCidade = -1;
};

// A mapping the import can use, with what the checks and the writer read of it.
struct TMapeamento {
    QList<TCampoImportavel> campos;
    int colunasDoArquivo = 0; // the header's columns
    // The mapping fills no group and every line takes `grupoPadrao`; a person the file updates
    // keeps her own.
    bool grupoDoPadrao = false;
    QByteArray grupoPadrao;
    // The table's columns written, in the fields' order: codCidade for the city, the type when a
    // document is mapped (a document tells it), the group when it is the chosen one, and the
    // operator's stamp last.
    QStringList colunas;
    QList<int> campoDaColuna;   // per column of the file: its field's place, -1 when ignored
    QList<int> campoDaGravada;  // per column of `colunas`: its field's place (-1: the operator)
    QList<int> conferirTamanho; // fields whose values are checked by their length
    TIndicesCampos indices;
};

// The mapping given (one field name or empty per column of the file), checked. `grupoPadrao` is
// the group (C, F or T) of every line when the mapping fills none, as a customer spreadsheet has
// none; empty: the mapping must fill it. Throws Exception for a mapping without the name, or
// without the group when no default group is given, one that fills a field twice, the state
// without the city, or the city both by its name and by its code.
TMapeamento MontaMapeamento(const QList<TCampoImportavel>& campos, const QStringList& mapeamento,
                            const QByteArray& grupoPadrao);
