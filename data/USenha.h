#pragma once

#include <QString>

class TDataSet;
class TZConnection;

// Operators' passwords and the operator of this session.
//
// A password is kept as an Argon2id hash (libsodium's text form, salt and costs inside) in the
// column senhaHash of operadores; the whole password is hashed, nothing is cut. The column pas
// keeps no new secret: it only still holds the plain password of an operator saved before
// hashing existed, until that operator's next login moves it to a hash.

// ---- The operator of this session -----------------------------------------------------------

// The logged-in operator's idOperador in decimal digits: empty at program start, "0" while the
// login window is open (nobody logged in). Written by the login window only; the record windows
// stamp it into idOperador and the lookup list keys its saved searches with it. It lives in this
// layer so that every window layer can read it.
extern QString IdOperadorLogado;

// ---- Hashes ---------------------------------------------------------------------------------

// A new Argon2id hash of the password (UTF-8), with a fresh salt. Throws Exception when
// libsodium cannot work (no memory for the hash).
QString GeraHashSenha(const QString& senha);

// True when the password is the one the hash was made from. A text that is no hash never
// matches.
bool ConfereHashSenha(const QString& hash, const QString& senha);

// ---- The current record of an operators dataset (fields pas and senhaHash) -------------------

// True while the row has no hash: its password, if any, is still the plain pas.
bool SenhaOperadorLegada(const TDataSet& operadores);

// Whether the typed password is the operator's: against senhaHash when the row has one, else
// against pas read as text, exactly (letter case and blanks count; a null pas is an empty
// password). Throws when the dataset lacks one of the two fields.
bool SenhaOperadorConfere(const TDataSet& operadores, const QString& senha);

// Gives the record being edited or inserted a new password: senhaHash its hash, pas null.
void DefineSenhaOperador(TDataSet& operadores, const QString& senha);

// As SenhaOperadorConfere, against the password the record had when it was read rather than
// one set in the edit buffer since (a save that failed half-way leaves the new hash there). A
// record being inserted has none: only the empty password matches.
bool SenhaGravadaConfere(const TDataSet& operadores, const QString& senha);

// Puts the password the record had when it was read back into the edit buffer, as a hash: the
// stored hash, or the hash of a stored plain pas, so that saving the record leaves no plain
// password behind; pas null either way. A record without a password keeps none.
void MantemSenhaGravada(TDataSet& operadores);

// Moves an operator that still has a plain pas to a hash of the password just verified: one
// statement sets senhaHash and clears pas, and the connection commits it with its history row.
// A row that has a hash by then is left alone. On any failure the connection's transaction is
// rolled back (the hash is never left for a later commit to save without its history) and the
// error reaches the caller.
void MigraSenhaOperador(TZConnection& conexao, qint64 idOperador, const QString& senha);

// ---- The first operator ---------------------------------------------------------------------

// Whether `senha` is the password of the operator now logged in (IdOperadorLogado), read from
// the server: an operator who may edit the operators sets another's new password with his own.
bool SenhaDoOperadorLogadoConfere(TZConnection& conexao, const QString& senha);

// Whether another operator than `idOperador` (null for a new one) already logs in as `login`,
// compared as the login compares it: exactly, letter case included.
bool LoginEmUso(TZConnection& conexao, const QString& login, const QVariant& idOperador);

// True when the table operadores holds any row.
bool ExisteOperador(TZConnection& conexao);

// On a database without operators: creates the access group "ADMINISTRADOR" with the
// permission list `dados` and in it the operator `login` with the password's hash, and commits
// both rows together. Returns the new operator's idOperador, or 0 (creating nothing) when an
// operator exists by the time the database is checked again. Every creator first writes the
// guard row configuracoes SISTEMA/PRIMEIRO_OPERADOR in the same transaction, so programs on one
// server, or on several nodes of a cluster, never both create one: the later one waits and finds
// the operator, or its commit is undone by the cluster and it returns 0 once the winner's
// operator is there.
// Errors: "Erro ao criar o primeiro operador." + CR + message; nothing of it is kept.
qint64 CriaPrimeiroOperador(TZConnection& conexao, const QString& login, const QString& senha,
                            const QString& dados);
