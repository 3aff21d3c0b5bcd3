#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class TDataSet;
class TZConnection;
struct TRegistro;

// Who changed what: every insert, change and delete of a register writes rows into the table
// historico (schema/UDefHistorico.h) in the same transaction as the change, so a save that fails
// or a transaction that is rolled back leaves no history, and a save tried again after a conflict
// writes it once. A row names the table, the record's key, the operation, the operator, the
// server's date and time, one column and its old and new values as the user sees them (dates
// dd/mm/yyyy). A password column is named with both values left null. A change of a record's key
// moves its earlier rows to the new key in the same transaction: the history follows the record,
// and a record given the old key later starts with none.

// What the history keeps of one register.
struct THistoricoRegistro {
    QString tabela;      // the table, as the history names it
    QStringList colunas; // the columns the register writes, in its order (the rows' ordem)
    QStringList chave;   // the key columns; their values joined by "/" name the record
    QStringList senhas;  // columns whose values are never kept
    // Rows of another register that the database's cascades delete with a record of this one, or
    // re-key when this one's (single-column) key changes: the child's column holding the key.
    struct Cascata {
        const THistoricoRegistro* filho;
        QString coluna;
    };
    std::vector<Cascata> cascatas;
};

// A register's history description from its declaration: the written columns and the key.
THistoricoRegistro HistoricoDoRegistro(const TRegistro& registro, const QStringList& senhas = {});

// Hooks the query's BeforePost, AfterPost, BeforeDelete and AfterDelete, running any hook already
// set first: the values are taken before the write and the rows written right after it, on the
// query's connection, before anything commits. When the history cannot be written the connection
// rolls back (a change without its history must never reach a commit) and the error goes on.
// An edit that changes no column writes nothing. The description must outlive the query.
void LigaHistorico(TDataSet& query, const THistoricoRegistro& registro);

// The history's name of the query's current record: its table and key. Nothing for a query that
// LigaHistorico did not wire, or one without a current record.
struct TChaveHistorico {
    QString tabela;
    QString chave;
};
std::optional<TChaveHistorico> ChaveHistoricoAtual(const TDataSet& query);

// ---- Rows written by statements of their own (the password helpers) --------------------------

// One column of an event; a null QVariant is NULL.
struct TColunaHistorico {
    QString campo;
    QVariant antigo;
    QVariant novo;
};

// Operations as stored.
inline constexpr char HistoricoInclusao = 'I';
inline constexpr char HistoricoAlteracao = 'A';
inline constexpr char HistoricoExclusao = 'E';

struct TEventoHistorico {
    QString tabela;
    QString chave;
    char operacao = HistoricoAlteracao;
    std::vector<TColunaHistorico> colunas;
};

// Writes the events in one statement on the connection, in its open transaction, stamped with the
// server's NOW() and `idOperador` (decimal digits; empty or "0": none). A column of a wired
// register's password list is written with both values null whatever was given; the rows' ordem
// is the column's place in that register. Events without columns write nothing. Errors reach the
// caller; nothing is rolled back here.
void GravaHistorico(TZConnection& conexao, const std::vector<TEventoHistorico>& eventos,
                    const QString& idOperador);
// The server's clock at one instant, as SQL literals of the history's evento and dataHora.
struct TInstanteHistorico {
    QString evento;
    QString dataHora;
};
TInstanteHistorico InstanteHistorico(TZConnection& conexao);
// The statement GravaHistorico runs, for a caller that sends it itself; empty when the events
// have no columns. Stamped with `instante` when given (one read for many statements of events
// on different records; the server needs no clock for each row), else with the statement's start.
QByteArray SqlHistorico(TZConnection& conexao, const std::vector<TEventoHistorico>& eventos,
                        const QString& idOperador, const TInstanteHistorico* instante = nullptr);
// The inclusion rows of `quantos` records of `tabela` just written in this transaction with the
// keys primeira, primeira + passo, ... (column `chave`), each naming the file's line it came from
// (primeiraLinha, primeiraLinha + 1, ...): one statement in which the server writes the history
// from the records themselves, instead of a row of values each.
QByteArray SqlInclusoesImportadas(TZConnection& conexao, const QString& tabela, const QString& chave,
                                  qint64 primeira, qint64 passo, qint64 quantos, int primeiraLinha,
                                  const QString& idOperador, const TInstanteHistorico& instante);

// The text the history keeps of a value: null stays null, dates dd/mm/yyyy, numbers as the
// fields show them.
QVariant TextoHistorico(const QVariant& valor);
