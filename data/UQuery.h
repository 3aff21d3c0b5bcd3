#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// Helpers on the data module's queries and its connection.
//
// The SQL template: every query's SQL text is exactly eight lines, counted from 0:
//   0 select list            1 select continuation (join columns) or empty
//   2 "FROM table [alias]"   3 join or empty
//   4 base filter or empty   5 filter slot (SQLAddWhere)
//   6 default ORDER BY       7 order slot (SQLAddOrder)
// Only the operations below change it, and each replaces one line by another, so the text
// always keeps its eight lines. While an ordering is chosen, line 6 is "/*" + default + "*/".
//
// Errors are Exceptions whose message starts with the operation's label and a CR (util/UErro.h).
// Every value these helpers put into SQL goes through the connection's quoting.

// ---- Configuration store: table configuracoes (grupo, chave, valor) -----------------------------

// The value stored under (grupo, chave), both upper-cased, as text; `padrao` when there is no
// such row or its value is null. Errors: "Erro GetConfig." + CR + message.
QVariant GetConfig(const QString& grupo, const QString& chave, const QVariant& padrao, TZConnection& conexao);

// Stores the value as text under (grupo, chave), both upper-cased: inserts the row when missing,
// updates it otherwise. Booleans are stored as "True"/"False". With commit true the connection
// commits afterwards; otherwise the change waits in the open transaction.
// Errors: "Erro SetConfig." + CR + message.
void SetConfig(const QString& grupo, const QString& chave, const QVariant& valor, bool commit,
               TZConnection& conexao);

// ---- Generated keys ----------------------------------------------------------------------------

// The name of the dataset's first field with the auto-increment flag; empty when none has it.
QString GetCampoAutoInc(const TDataSet& dataSet);

// The table on the dataset's FROM line, lower case ("pessoas" for "FROM pessoas  AS p"); empty
// when no line starts with "FROM".
QString GetNomeTabela(const TDataSet& dataSet);

// The value the server would give the next row of the dataset's table (information_schema, in
// the connection's catalog). Reserves nothing, so it is no key to insert with: two programs read
// the same value, and MySQL 8 caches it for a day. Throws when the table is unknown to the server.
qint64 GetProximoAutoInc(TDataSet& dataSet);

// The before-post work of the data module. A new record's auto-increment key is left empty: the
// server chooses it as the row is inserted and the post reads it back into the field, so the
// record window and every detail see the real key. A key that already has a value is sent as
// it is. A dataset that inserts without an auto-increment field gets an error box captioned with
// its component name ("Provavelmene falta um campo autoInc" + CR + message); the post goes on.
// Nothing here reads the server.
void PreencheAutoInc(TDataSet& dataSet);

// ---- Record operations -------------------------------------------------------------------------

// Asks "Deseja apagar o registro atual?" and on Yes deletes the current record through the
// query's delete statement and reads the query again. `confirma`, when given, runs after that Yes
// and before the delete (a second question about what goes with the record, a refusal): false
// deletes nothing. Returns false when the query holds no record (after telling the user) or when
// the delete failed; true otherwise, also when the user answered No. A failed delete is shown
// ("Não foi possível apagar o registro." + CR + reason) and the query read again, so a row that
// another program deleted first leaves the list. Does not commit; `antesDeLer`, when given,
// runs between the delete and the new read (a caller that commits there lets a read on another
// session see the delete).
bool sttApagar(TDataSet& query, const std::function<bool()>& confirma = {},
               const std::function<void()>& antesDeLer = {});

// Posts the record being edited or inserted after checking the required fields in field order
// (with the texts the controls hold, written to their fields first):
// the first empty one is reported ("O campo <label> está vazio!") and nothing is posted (false).
// Returns true when posted or when there was nothing to post. Does not commit.
// Errors: "Erro em sttSalvar." + CR + message; the record stays in the edit buffer.
bool sttSalvar(TDataSet& query);

// The record window's save: sttSalvar, then the connection's Commit. A failed commit puts the
// record back to being typed (re-read, then inserted or edited again with what was typed), since
// the row it posted never reached the database. A new record whose transaction a conflict with
// another user undid (a deadlock or a cluster's certification conflict) is saved once more by
// itself when that transaction held no other write. Returns sttSalvar's false when a required
// field stopped the save; errors are sttSalvar's or the commit's.
bool SalvaEConfirma(TDataSet& query);

// ---- SQL template ------------------------------------------------------------------------------

// Puts the condition on line 5: "AND " + condition after a base filter on line 4, "WHERE " +
// condition otherwise, replacing any earlier one. Opens the query when `abrir` is true (it is
// left closed otherwise, as any change of the text closes it). When this fails the previous text
// is put back (and opened when `abrir` is true) and nothing is reported.
void SQLAddWhere(TDataSet& query, const QString& condicao, bool abrir);

// Closes the query, empties line 5 and opens it again when `abrir` is true.
// Errors: "SQLRemoveWhere" + CR + message.
void SQLRemoveWhere(TDataSet& query, bool abrir);

// Orders by the column: comments out the default order of line 6 (once), puts
// "ORDER BY " + column on line 7 and opens the query. Errors reach the caller.
void SQLAddOrder(TDataSet& query, const QString& coluna);

// Closes the query, empties line 7 and restores the default order on line 6.
// Errors: "SQLRemoveOrder" + CR + message.
void SQLRemoveOrder(TDataSet& query);

// SQLRemoveWhere (without opening) then SQLRemoveOrder: the query is closed and its text back in
// the template state.
void SQLRemoveAll(TDataSet& query);

// ---- Code lists ------------------------------------------------------------------------------

// The items of a code combo box read by the statement: "[code] " per row in the statement's
// order, with the description field's text after ("[code]  description") or before
// ("description [code] ") when a description field is named, preceded by "- " + first line when
// that is not empty. Errors of the query reach the caller.
QStringList ListaCodigos(TZConnection& conexao, const QString& sql, const QString& campoCodigo,
                         bool descricaoPrimeiro, const QString& primeiraLinha, const QString& campoDescricao);
