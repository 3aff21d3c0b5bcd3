#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/ZUpdateSQL.h"
#include "util/UFormatos.h"

#include <QString>
#include <QStringList>
#include <vector>

class TZConnection;

// A register as the data module declares it: the table it writes, the statement that reads it
// and its columns, each column once. The query's persistent fields (type, size, label, mask,
// visibility) and the update object's insert, modify and delete statements are all made from
// this one table, so a column cannot be read in one place and forgotten in another.

// What a column is, beyond its type (an OR of these).
enum TMarcaColuna : unsigned {
    mcOculta = 1,      // not shown in the lists (the field is not Visible)
    mcChave = 2,       // part of the table's key: modify and delete find the row by its old value
    mcAutoInc = 4,     // given by the server on insert; the post reads it back into the field
    mcJuncao = 8,      // read from another table through a join: shown, settable, never written
    mcObrigatoria = 16 // the post refuses a record that leaves it empty
};

struct TColunaRegistro {
    const char* nome;
    TFieldType tipo;
    int tamanho = 0;                    // characters of a text column
    const char* rotulo = nullptr;       // what the user sees; null: the column name
    unsigned marcas = 0;                // TMarcaColuna values
    const char* mascara = nullptr;      // edit mask in the notation of TField::EditMask
    TFormatoExibicao formato = feTexto; // how the lists show the stored value
};

struct TRegistro {
    QString tabela;  // the table the update statements write
    QStringList sql; // the eight lines of the query's SQL template (data/UQuery.h)
    std::vector<TColunaRegistro> colunas;
};

// The columns the statements write (every one but those of a join), in the table's order.
QStringList ColunasGravadas(const TRegistro& registro);

// The update statements: every written column set from its field (":coluna"), the row found
// by the key's old values (":OLD_chave").
QStringList InsertDoRegistro(const TRegistro& registro);
QStringList ModifyDoRegistro(const TRegistro& registro);
QStringList DeleteDoRegistro(const TRegistro& registro);

// Gives the query its connection, its SQL and one persistent field per column, and the update
// object its three statements. The query must be closed and have no fields yet.
void MontaRegistro(TZQuery& consulta, TZUpdateSQL& atualizacao, TZConnection& conexao,
                   const TRegistro& registro);
