#include "data/UImportaGravacao.h"

#include "data/UHistorico.h"
#include "data/USenha.h"
#include "platform/db/DataSet.h"
#include "platform/db/MysqlHandle.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"

#include <QSet>
#include <cstdlib>
#include <exception>
#include <mysql.h>

namespace {

const QString kPessoas = QStringLiteral("pessoas");

QString Digitos(const QString& texto) {
    QString d;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

// After a failure while a statement is under way: the session answers nothing else until that
// statement has answered, and the rollback must still reach the server.
void EsperaResposta(TZConnection& conexao) noexcept {
    try {
        conexao.ReadQueryResult();
        StoreResult(conexao.Handle());
    } catch (const std::exception&) {
    }
}

// Statements made one after another while the server runs the one before: on a machine of few
// processors the client's work of making the next statement and the server's of running this one
// overlap instead of taking turns. `monta` makes the next statement (false: none left);
// `recebe` takes the outcome of the one that ran, its result ready for StoreResult.
template <class Lote, class Monta, class Recebe>
void EmSequencia(TZConnection& conexao, Monta monta, Recebe recebe) {
    Lote lotes[2];
    int k = 0;
    bool ha = monta(lotes[0]);
    while (ha) {
        conexao.SendQuery(lotes[k].sql);
        try {
            ha = monta(lotes[1 - k]);
        } catch (...) {
            EsperaResposta(conexao);
            throw;
        }
        conexao.ReadQueryResult();
        recebe(lotes[k]);
        k = 1 - k;
    }
}

// Statements of about a quarter of a megabyte: the round trips do not count, and the history of
// each stays well under the server's packet limit.
constexpr qsizetype kTamanhoLote = 1 << 18;
constexpr std::size_t kEventosLote = 2000;
// Updates between two writes of their history (and calls of the progress).
constexpr int kAtualizacoesLote = 500;

} // namespace

TGravacaoPessoas::TGravacaoPessoas(TZConnection& conexao, const TAceitas& aceitas, const QStringList& colunas,
                                   bool mantemGrupo)
    : conexao_(conexao), aceitas_(aceitas), colunas_(colunas), mantemGrupo_(mantemGrupo),
      operador_(colunas.indexOf(QStringLiteral("idOperador"))),
      idOperador_(IdOperadorLogado.isEmpty() ? QStringLiteral("0") : IdOperadorLogado),
      operadorUtf8_(idOperador_.toUtf8()) {
    for (const QString& c : colunas_)
        nomes_ << TZConnection::QuotedIdentifier(c);
}

TResultadoImportacao TGravacaoPessoas::Grava(TRepetidos politica,
                                             const std::function<bool(int, int)>& progresso) {
    resultado_ = {};
    feitas_ = 0;
    progresso_ = progresso;
    try {
        const std::vector<std::size_t> novas = Atualiza(politica);
        GravaInclusoes(InsereNovas(novas));
        conexao_.Commit();
    } catch (const EAbort&) {
        conexao_.Rollback();
        return {0, 0, 0, true, {}};
    } catch (const std::exception& e) {
        try {
            conexao_.Rollback();
        } catch (const std::exception&) {
        }
        Encadeia(QStringLiteral("A importação foi desfeita: nenhuma pessoa do arquivo foi gravada."), e);
    }
    return resultado_;
}

void TGravacaoPessoas::Avanca() {
    if (progresso_ && !progresso_(feitas_, static_cast<int>(aceitas_.linhas.size())))
        throw EAbort();
}

QString TGravacaoPessoas::Texto(const TLinha& linha, qsizetype coluna) const {
    if (coluna == operador_)
        return IdOperadorLogado.isEmpty() ? QString() : IdOperadorLogado;
    const QByteArrayView v = aceitas_.Valor(linha, coluna);
    return v.isEmpty() ? QString() : QString::fromUtf8(v);
}

// ---- People already in the database -------------------------------------------------------------

QHash<QString, qint64> TGravacaoPessoas::PessoasPorDocumento() {
    QHash<QString, qint64> pessoas;
    TZReadOnlyQuery q;
    q.SetConnection(&conexao_);
    q.SQL() = QStringList{QStringLiteral("SELECT idPessoa, cpfCnpj FROM pessoas"),
                          QStringLiteral("WHERE cpfCnpj IS NOT NULL AND cpfCnpj <> '' ORDER BY idPessoa")};
    q.Open();
    const TField& id = *q.Fields(0);
    const TField& documento = *q.Fields(1);
    for (int i = 0; i < q.ViewRowCount(); ++i) {
        const QString d = Digitos(q.TextAt(i, documento));
        if (!d.isEmpty() && !pessoas.contains(d))
            pessoas.insert(d, q.TextAt(i, id).toLongLong());
    }
    q.Close();
    return pessoas;
}

// Each person written leaves her history in the same transaction: for an update the old values
// it replaced, column by column.
std::vector<std::size_t> TGravacaoPessoas::Atualiza(TRepetidos politica) {
    const QHash<QString, qint64> existentes = PessoasPorDocumento();
    std::vector<std::size_t> novas;
    std::vector<TEventoHistorico> historia;
    QSet<qint64> comHistoria; // the people of `historia`
    const auto gravaHistoria = [&] {
        GravaHistorico(conexao_, historia, IdOperadorLogado);
        historia.clear();
        comHistoria.clear();
    };
    for (std::size_t i = 0; i < aceitas_.linhas.size(); ++i) {
        const TLinha& a = aceitas_.linhas[i];
        const qint64 id = a.documento.isEmpty() ? 0 : existentes.value(QString::fromLatin1(a.documento));
        if (!id) {
            novas.push_back(i);
            continue;
        }
        ++feitas_;
        if (politica == TRepetidos::Ignorar) {
            ++resultado_.ignoradas;
            continue;
        }
        // A person the file names twice gets two events: the first is written before the
        // second is stamped, as two saves of the record window would be.
        if (comHistoria.contains(id))
            gravaHistoria();
        if (!AtualizaPessoa(a, id, historia))
            continue;
        comHistoria.insert(id);
        if (++resultado_.atualizadas % kAtualizacoesLote == 0) {
            gravaHistoria();
            Avanca();
        }
    }
    gravaHistoria();
    if (feitas_)
        Avanca();
    return novas;
}

bool TGravacaoPessoas::AtualizaPessoa(const TLinha& a, qint64 id, std::vector<TEventoHistorico>& historia) {
    // What she held before, locked until the commit, for the history's old values.
    conexao_.RealQuery((QStringLiteral("SELECT ") + nomes_.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM pessoas WHERE idPessoa = ") + QString::number(id) +
                        QStringLiteral(" FOR UPDATE"))
                           .toUtf8());
    const ResultPtr antes = StoreResult(conexao_.Handle());
    if (!antes)
        conexao_.RaiseError();
    const MYSQL_ROW velha = mysql_fetch_row(antes.get());
    // Deleted by someone else since the people were read: there is no one left to update, and
    // bringing her back as new would undo that deletion.
    if (!velha) {
        resultado_.recusadas.append({a.numero, QStringLiteral("A pessoa foi apagada durante a importação.")});
        return false;
    }
    TEventoHistorico e{kPessoas, QString::number(id), HistoricoAlteracao, {}};
    QStringList sets;
    for (qsizetype c = 0; c < colunas_.size(); ++c) {
        // An empty cell is no value given: the person keeps what she has there; so does a group
        // the window chose for a file that names none.
        if (c != operador_ &&
            (aceitas_.Valor(a, c).isEmpty() || (mantemGrupo_ && colunas_[c] == QLatin1String("grupo"))))
            continue;
        const QString novo = Texto(a, c);
        sets << nomes_[c] + QLatin1Char('=') +
                    (c == operador_ ? conexao_.QuotedString(idOperador_) : conexao_.QuotedString(novo));
        const QString antigo = velha[c] ? QString::fromUtf8(velha[c]) : QString();
        if (novo != antigo || novo.isNull() != antigo.isNull())
            e.colunas.push_back({colunas_[c], antigo.isNull() ? QVariant() : QVariant(antigo),
                                 novo.isNull() ? QVariant() : QVariant(novo)});
    }
    conexao_.ExecuteDirect(QStringLiteral("UPDATE pessoas SET ") + sets.join(QLatin1Char(',')) +
                           QStringLiteral(" WHERE idPessoa = ") + QString::number(id));
    historia.push_back(std::move(e));
    return true;
}

// ---- New people ---------------------------------------------------------------------------------

// A statement of new people and the file's lines it holds, in its order.
struct TGravacaoPessoas::TLoteInclusao {
    QByteArray sql;
    std::vector<int> linhas;
};

// The new people, their keys chosen by the server and given back in the order of the rows
// (MariaDB's RETURNING).
TGravacaoPessoas::TIncluidas TGravacaoPessoas::InsereNovas(const std::vector<std::size_t>& novas) {
    std::size_t proxima = 0;
    TIncluidas incluidas;
    incluidas.reserve(novas.size());
    EmSequencia<TLoteInclusao>(
        conexao_, [&](TLoteInclusao& lote) { return MontaInclusao(lote, novas, proxima); },
        [&](const TLoteInclusao& lote) { RecebeChaves(lote, incluidas); });
    return incluidas;
}

bool TGravacaoPessoas::MontaInclusao(TLoteInclusao& lote, const std::vector<std::size_t>& novas,
                                     std::size_t& proxima) {
    if (proxima >= novas.size())
        return false;
    // The statement's buffer is the last one's, which the session has sent already.
    lote.sql.truncate(0);
    lote.sql.reserve(kTamanhoLote + (kTamanhoLote >> 2));
    lote.sql += "INSERT INTO pessoas (" + nomes_.join(QLatin1Char(',')).toUtf8() + ") VALUES ";
    lote.linhas.clear();
    while (proxima < novas.size() && lote.sql.size() < kTamanhoLote) {
        const TLinha& a = aceitas_.linhas[novas[proxima++]];
        if (!lote.linhas.empty())
            lote.sql += ',';
        AcrescentaValores(lote.sql, a);
        lote.linhas.push_back(a.numero);
    }
    lote.sql += " RETURNING idPessoa";
    return true;
}

// Each value escaped for the session's character set straight from the file's bytes into the
// statement: an import writes millions of them.
void TGravacaoPessoas::AcrescentaValores(QByteArray& sql, const TLinha& a) {
    for (qsizetype c = 0; c < colunas_.size(); ++c) {
        sql += c ? "," : "(";
        const QByteArrayView v = c == operador_ ? QByteArrayView(operadorUtf8_) : aceitas_.Valor(a, c);
        if (v.isEmpty()) {
            sql += "NULL";
            continue;
        }
        sql += '\'';
        conexao_.AppendEscaped(sql, v);
        sql += '\'';
    }
    sql += ')';
}

void TGravacaoPessoas::RecebeChaves(const TLoteInclusao& lote, TIncluidas& incluidas) {
    const ResultPtr chaves = StoreResult(conexao_.Handle());
    if (!chaves)
        conexao_.RaiseError();
    for (const int numero : lote.linhas) {
        const MYSQL_ROW chave = mysql_fetch_row(chaves.get());
        if (!chave)
            throw Exception(QStringLiteral("O servidor não devolveu a chave de cada pessoa gravada."));
        incluidas.emplace_back(std::strtoll(chave[0], nullptr, 10), numero);
    }
    resultado_.inseridas += static_cast<int>(lote.linhas.size());
    feitas_ += static_cast<int>(lote.linhas.size());
    Avanca();
}

// ---- Their history ------------------------------------------------------------------------------

namespace {

struct TLoteSql {
    QByteArray sql;
};

// The inclusions' history in statements of their own: one history row an imported person,
// naming the file's line. Her values are the record's own, and each later change keeps the value
// it replaces; a row for each column would write fifteen times the people themselves. Every
// inclusion of the import is stamped with one instant (each person once, so the key cannot repeat).
class TInclusoesImportadas {
public:
    TInclusoesImportadas(TZConnection& conexao, const std::vector<std::pair<qint64, int>>& incluidas)
        : conexao_(conexao), incluidas_(incluidas), instante_(InstanteHistorico(conexao)) {}

    // The next statement; false when every inclusion is written. A long run of people whose keys
    // and lines go up evenly the server writes from the people themselves; the rest go as rows of
    // values.
    bool Monta(TLoteSql& lote) {
        historia_.clear();
        while (evento_ < incluidas_.size() && historia_.size() < kEventosLote) {
            const std::size_t n = Serie();
            if (n >= kSerieMinima && historia_.empty()) {
                lote.sql = SqlDaSerie(n);
                return true;
            }
            if (n >= kSerieMinima)
                break;
            for (const std::size_t fim = evento_ + n; evento_ < fim; ++evento_)
                historia_.push_back({kPessoas,
                                     QString::number(incluidas_[evento_].first),
                                     HistoricoInclusao,
                                     {{QStringLiteral("(importação)"), QVariant(),
                                       QStringLiteral("linha %1").arg(incluidas_[evento_].second)}}});
        }
        lote.sql = SqlHistorico(conexao_, historia_, IdOperadorLogado, &instante_);
        return !lote.sql.isEmpty();
    }

private:
    static constexpr std::size_t kSerieMinima = 16;

    // The length of the run of inclusions from evento_ whose keys and lines both go up evenly.
    std::size_t Serie() const {
        const auto& v = incluidas_;
        std::size_t ate = evento_ + 1;
        if (ate < v.size()) {
            const qint64 passo = v[ate].first - v[evento_].first;
            while (ate < v.size() && passo > 0 && v[ate].first - v[ate - 1].first == passo &&
                   v[ate].second - v[ate - 1].second == 1)
                ++ate;
        }
        return ate - evento_;
    }

    QByteArray SqlDaSerie(std::size_t n) {
        const auto& v = incluidas_;
        const qint64 passo = n > 1 ? v[evento_ + 1].first - v[evento_].first : 1;
        const QByteArray sql =
            SqlInclusoesImportadas(conexao_, kPessoas, QStringLiteral("idPessoa"), v[evento_].first, passo,
                                   static_cast<qint64>(n), v[evento_].second, IdOperadorLogado, instante_);
        evento_ += n;
        return sql;
    }

    TZConnection& conexao_;
    const std::vector<std::pair<qint64, int>>& incluidas_;
    const TInstanteHistorico instante_;
    std::size_t evento_ = 0;
    std::vector<TEventoHistorico> historia_;
};

} // namespace

void TGravacaoPessoas::GravaInclusoes(const TIncluidas& incluidas) {
    TInclusoesImportadas inclusoes(conexao_, incluidas);
    EmSequencia<TLoteSql>(
        conexao_, [&](TLoteSql& lote) { return inclusoes.Monta(lote); },
        [&](TLoteSql&) { StoreResult(conexao_.Handle()); });
}
