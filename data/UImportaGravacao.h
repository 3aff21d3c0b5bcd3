#pragma once

#include "data/UImportaVerificacoes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

class TZConnection;
struct TEventoHistorico;

// The writing of an import's accepted lines into the people, with their history, in one
// transaction on the connection.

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

// Writes the accepted lines (`aceitas`, one value per column of `colunas`, the operator's stamp
// among them) on the connection; neither is owned. `mantemGrupo`: an update leaves the person's
// group as it is (the file names none; the group written to new people is the one chosen).
class TGravacaoPessoas {
public:
    TGravacaoPessoas(TZConnection& conexao, const TAceitas& aceitas, const QStringList& colunas,
                     bool mantemGrupo);

    // One transaction: new people in multi-row INSERTs (their keys chosen by the server), and for
    // a CPF/CNPJ already in the database what the policy says; an update sets the columns whose
    // cells hold a value, and an empty cell keeps the stored one. A person the file repeats is
    // imported each time, as the record window allows. Every row is stamped with the logged-in
    // operator. `progresso` is called with the lines done and the total after each statement;
    // when it returns false, everything is rolled back and the result says so. On a failure
    // everything is rolled back and Exception is thrown with the reason.
    TResultadoImportacao Grava(TRepetidos politica,
                               const std::function<bool(int feitas, int total)>& progresso);

private:
    using TLinha = TAceitas::TLinha;
    // The new people, with their keys, in the order written: key, the file's line.
    using TIncluidas = std::vector<std::pair<qint64, int>>;

    QHash<QString, qint64> PessoasPorDocumento();
    // The lines of people already in the database, updated or skipped; the places of the others.
    std::vector<std::size_t> Atualiza(TRepetidos politica);
    // Her old values locked, the update and its event; false when she is gone.
    bool AtualizaPessoa(const TLinha& linha, qint64 id, std::vector<TEventoHistorico>& historia);
    TIncluidas InsereNovas(const std::vector<std::size_t>& novas);
    struct TLoteInclusao;
    // The next statement of new people from novas[proxima]; false when none is left.
    bool MontaInclusao(TLoteInclusao& lote, const std::vector<std::size_t>& novas, std::size_t& proxima);
    void AcrescentaValores(QByteArray& sql, const TLinha& linha);
    void RecebeChaves(const TLoteInclusao& lote, TIncluidas& incluidas);
    void GravaInclusoes(const TIncluidas& incluidas);
    void Avanca();

    // A value as text for an update and its history: the operator's stamp in its column, null
    // for an empty cell.
    QString Texto(const TLinha& linha, qsizetype coluna) const;

    TZConnection& conexao_;
    const TAceitas& aceitas_;
    const QStringList colunas_;
    const bool mantemGrupo_;
    QStringList nomes_;  // colunas_ as identifiers
    qsizetype operador_; // the operator's column in colunas_
    QString idOperador_; // as stamped ("0" when nobody logged in)
    QByteArray operadorUtf8_;
    TResultadoImportacao resultado_;
    int feitas_ = 0;
    std::function<bool(int, int)> progresso_;
};
