/*
 * Records the changes made to wired registers as rows of the table historico, one row per column.
 * LigaHistorico chains handlers onto a query's post and delete events: the Before handlers gather
 * keys, old values and child rows into a shared Pendente, and the After handlers turn it into
 * events. GravaOuDesfaz writes those on the query's own connection, after moving the rows of
 * changed keys, and rolls back when that fails. SqlHistorico turns events into one INSERT, looking
 * the register up in Registros; SqlInclusoesImportadas builds the rows of a bulk import on the
 * server instead.
 */
#include "data/UHistorico.h"

#include "data/URegistro.h"
#include "data/USenha.h"
#include "platform/db/DataSet.h"
#include "platform/db/MysqlHandle.h"
#include "platform/db/ZConnection.h"

#include <QHash>
#include <QLocale>
#include <functional>
#include <memory>
#include <mysql.h>
#include <utility>

namespace {

// What a wired query carries of its register: enough to name its current record, held by value
// so that it lives and dies with the query.
struct TIdentidadeHistorico {
    QString tabela;
    // Column names in key order, which is the order ChaveDe joins their values in.
    QStringList chave;
};

} // namespace

// Lets the struct travel in a QVariant, as setProperty needs. The macro specialises a Qt template,
// so it stands outside the unnamed namespace, which is closed and reopened around it.
Q_DECLARE_METATYPE(TIdentidadeHistorico)

namespace {

const char* const PropriedadeIdentidade = "vantoroHistorico";

// The wired registers by table, for the rows written by statements of their own.
QHash<QString, const THistoricoRegistro*>& Registros() {
    // A function's static is built on first use, whatever the order in which other globals are
    // built. It holds bare pointers: a register put here must live as long as history is written
    // for its table.
    static QHash<QString, const THistoricoRegistro*> registros;
    return registros;
}

std::optional<TIdentidadeHistorico> IdentidadeDe(const TDataSet& query) {
    // A query that was never wired has no such property and gives an invalid QVariant, whose type
    // does not match, so the answer is nullopt.
    const QVariant v = query.property(PropriedadeIdentidade);
    if (v.metaType() != QMetaType::fromType<TIdentidadeHistorico>())
        return std::nullopt;
    return v.value<TIdentidadeHistorico>();
}

bool Iguais(const QVariant& a, const QVariant& b) {
    // Null equals only null: going from null to an empty text counts as a change. Two values that
    // are not null are compared by the text the history would store, so a double 1.5 and the text
    // "1.5" are equal and leave no row.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return TextoHistorico(a) == TextoHistorico(b);
}

QString ChaveDe(const QStringList& chave, const std::function<QVariant(const QString&)>& valor) {
    // Joins the key's parts with a slash: 12 and 3 give "12/3". A null part becomes an empty text
    // and keeps its place, as in "12/". Keys are matched by this text in historico, so a change of
    // format would cut records off from their earlier rows.
    QStringList partes;
    for (const QString& k : chave)
        partes << TextoHistorico(valor(k)).toString();
    return partes.join(QLatin1Char('/'));
}

// Every column of a record that holds a value, as an insert (new values) or a delete (old ones).
std::vector<TColunaHistorico> ColunasPreenchidas(const THistoricoRegistro& r,
                                                 const std::function<QVariant(const QString&)>& valor,
                                                 bool novos) {
    std::vector<TColunaHistorico> colunas;
    for (const QString& c : r.colunas) {
        const QVariant v = valor(c);
        if (v.isNull())
            continue;
        // A password column is recorded by name alone, so the history tells that it was filled but
        // not with what.
        if (r.senhas.contains(c))
            colunas.push_back({c, {}, {}});
        else
            colunas.push_back(novos ? TColunaHistorico{c, {}, v} : TColunaHistorico{c, v, {}});
    }
    return colunas;
}

// A record's key that a change replaces: its earlier rows go with it, in the change's
// transaction, so that the record keeps its history and a record given the old key later starts
// with none.
struct TChaveMudada {
    QString tabela;
    // Both keys are in ChaveDe's format, since they are compared with historico.chave as text.
    QString de;
    QString para;
};

// What a post or delete took before its write, for the rows written after it.
struct Pendente {
    // Tells AfterPost what to write: dsInsert or dsEdit. A delete stores dsBrowse and dsInactive
    // means nothing is pending; AfterPost builds no event of the record itself for either.
    TDataSetState estado = dsInactive;
    // A delete also uses this, for the columns that held a value in the row.
    std::vector<TColunaHistorico> colunas;   // a change: the columns changed
    QString chave;                           // a delete: the key read before the row went
    std::vector<TChaveMudada> chavesMudadas; // a change: its key's, and its children's through the cascades
    std::vector<TEventoHistorico> cascatas;
};

// The rows of each child that follow the record with key `chave` (locked, parent first, so that
// no child is added before the write): as deletes, or as changes of the child's column to `nova`.
std::vector<TEventoHistorico> LeCascatas(TZConnection& conexao, const THistoricoRegistro& r,
                                         const QVariant& chave, const QVariant* nova,
                                         std::vector<TChaveMudada>* chavesMudadas = nullptr) {
    // Joins parent and child on the parent's first key column alone, so callers come here only for
    // registers with a key of one column. It must run before the write, while the children still
    // hold the old key.
    std::vector<TEventoHistorico> eventos;
    for (const auto& [filho, coluna] : r.cascatas) {
        TZReadOnlyQuery q;
        q.SetConnection(&conexao);
        QStringList campos;
        // The child's key and its linking column are read back from this result by name, so they
        // must be among filho->colunas.
        for (const QString& c : filho->colunas)
            campos << QStringLiteral("f.") + TZConnection::QuotedIdentifier(c);
        q.SQL() = QStringList{QStringLiteral("SELECT ") + campos.join(QStringLiteral(", ")),
                              QStringLiteral("FROM ") + TZConnection::QuotedIdentifier(r.tabela) +
                                  QStringLiteral(" AS p"),
                              QStringLiteral("  JOIN ") + TZConnection::QuotedIdentifier(filho->tabela) +
                                  QStringLiteral(" AS f ON f.") + TZConnection::QuotedIdentifier(coluna) +
                                  QStringLiteral(" = p.") + TZConnection::QuotedIdentifier(r.chave.value(0)),
                              QStringLiteral("WHERE p.") + TZConnection::QuotedIdentifier(r.chave.value(0)) +
                                  QStringLiteral(" = ") + conexao.Literal(chave),
                              QStringLiteral("FOR UPDATE")};
        q.Open();
        const auto valor = [&q](const QString& c) { return q.FieldByName(c).Value(); };
        for (q.First(); !q.Eof(); q.Next()) {
            TEventoHistorico e{filho->tabela, ChaveDe(filho->chave, valor), HistoricoExclusao, {}};
            // With `nova` the parent's key is changing; without it the parent is being deleted and
            // the child's filled columns are kept as old values.
            if (nova) {
                e.operacao = HistoricoAlteracao;
                e.colunas.push_back({coluna, valor(coluna), *nova});
                // The key may be the very column that changes.
                if (filho->chave.contains(coluna)) {
                    const QString antiga = e.chave;
                    // A reference of its own: clang 14, which builds the fuzzers, cannot capture a structured
                    // binding.
                    const QString& mudada = coluna;
                    // Rebuilds the child's key with the new value in place of the linking column.
                    // With a key of two columns whose first is the link, a parent going from 7 to
                    // 9 turns "7/2" into "9/2"; the event is filed under "9/2" and the pair is
                    // noted so that the earlier rows move there too.
                    e.chave = ChaveDe(filho->chave,
                                      [&](const QString& c) { return c == mudada ? *nova : valor(c); });
                    if (chavesMudadas)
                        chavesMudadas->push_back({filho->tabela, antiga, e.chave});
                }
            } else {
                e.colunas = ColunasPreenchidas(*filho, valor, false);
            }
            eventos.push_back(std::move(e));
        }
    }
    return eventos;
}

// Writes and, when that fails, rolls back: the change just written must not be committed alone.
// The rows of the keys that changed move first.
void GravaOuDesfaz(TDataSet& query, const std::vector<TEventoHistorico>& eventos,
                   const std::vector<TChaveMudada>& chavesMudadas = {}) {
    TZConnection* conexao = query.Connection();
    try {
        // Without this step a record's earlier rows would stay under the old key, where
        // ChaveHistoricoAtual no longer points once the key has changed.
        for (const TChaveMudada& m : chavesMudadas)
            conexao->ExecuteDirect(QStringLiteral("UPDATE historico SET chave = ") +
                                   conexao->QuotedString(m.para) + QStringLiteral(" WHERE tabela = ") +
                                   conexao->QuotedString(m.tabela) + QStringLiteral(" AND chave = ") +
                                   conexao->QuotedString(m.de));
        GravaHistorico(*conexao, eventos, IdOperadorLogado);
    } catch (const std::exception&) {
        // A failing rollback is swallowed so that the rethrow below still carries the first error,
        // the one that explains what went wrong.
        try {
            conexao->Rollback();
        } catch (const std::exception&) {
            // A connection lost on the way has rolled back on the server already.
        }
        throw;
    }
}

// Runs the handler that was there first, so the history sees field values it may have set, and
// records nothing if it throws. A handler assigned after the wiring must chain in the same way, or
// it replaces the history's.
TDataSetNotifyEvent Encadeado(TDataSetNotifyEvent anterior, std::function<void(TDataSet&)> proprio) {
    return [anterior = std::move(anterior), proprio = std::move(proprio)](TDataSet& ds) {
        if (anterior)
            anterior(ds);
        proprio(ds);
    };
}

} // namespace

QVariant TextoHistorico(const QVariant& valor) {
    // Null stays null instead of becoming an empty text, which keeps the two apart both in Iguais
    // and in the stored row.
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest digits that read back as the same double: 0.1 is stored as "0.1", and two
        // different doubles do not come out as the same text.
        return QString::number(valor.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return valor.toString();
    }
}

THistoricoRegistro HistoricoDoRegistro(const TRegistro& registro, const QStringList& senhas) {
    THistoricoRegistro h;
    h.tabela = registro.tabela;
    h.colunas = ColunasGravadas(registro);
    // The key follows the order of registro.colunas. The cascades are not filled in here; a
    // register whose children follow it needs them added before its queries post or delete.
    for (const TColunaRegistro& c : registro.colunas)
        if (c.marcas & mcChave)
            h.chave << QString::fromLatin1(c.nome);
    h.senhas = senhas;
    return h;
}

void LigaHistorico(TDataSet& query, const THistoricoRegistro& r) {
    // Wire a query once: a second call would chain a second set of handlers and record each change
    // twice. The handlers keep a reference to `r`, so it must outlive the query.
    query.setProperty(PropriedadeIdentidade, QVariant::fromValue(TIdentidadeHistorico{r.tabela, r.chave}));
    // A later register of the same table replaces the earlier one in this map, though queries
    // wired before keep their own reference.
    Registros().insert(r.tabela, &r);
    // Owned jointly by the four handlers, so it lives as long as they do and carries data from a
    // Before to its After.
    auto pendente = std::make_shared<Pendente>();
    const auto campo = [](const TDataSet& ds, const QString& c) -> const TField* { return ds.FindField(c); };

    query.BeforePost = Encadeado(query.BeforePost, [pendente, &r, campo](TDataSet& ds) {
        *pendente = Pendente{ds.State(), {}, {}, {}, {}};
        // An insert has no old values to save; AfterPost reads its values and key from the fields
        // after the write.
        if (ds.State() != dsEdit)
            return;
        // A column the query does not have reads as null, here and in `novo`, so its absence alone
        // makes no key change.
        const auto antigo = [&](const QString& c) {
            const TField* f = campo(ds, c);
            return f ? f->OldValue() : QVariant();
        };
        const auto novo = [&](const QString& c) {
            const TField* f = campo(ds, c);
            return f ? f->Value() : QVariant();
        };
        if (const QString de = ChaveDe(r.chave, antigo), para = ChaveDe(r.chave, novo); de != para)
            pendente->chavesMudadas.push_back({r.tabela, de, para});
        // Only columns present in the query are compared; one left out of its SELECT leaves no
        // trace here.
        for (const QString& c : r.colunas)
            if (const TField* f = campo(ds, c); f && !Iguais(f->OldValue(), f->Value())) {
                if (r.senhas.contains(c))
                    pendente->colunas.push_back({c, {}, {}});
                else
                    pendente->colunas.push_back({c, f->OldValue(), f->Value()});
            }
        // LeCascatas joins on a single column, hence the size test. The children are read only
        // when the key really changes, which spares ordinary edits the queries and locks.
        if (r.chave.size() == 1 && !r.cascatas.empty())
            if (const TField* k = campo(ds, r.chave.first()); k && !Iguais(k->OldValue(), k->Value())) {
                const QVariant nova = k->Value();
                pendente->cascatas =
                    LeCascatas(*ds.Connection(), r, k->OldValue(), &nova, &pendente->chavesMudadas);
            }
    });
    query.AfterPost = Encadeado(query.AfterPost, [pendente, &r](TDataSet& ds) {
        // Emptied before anything below can throw, so a failed write leaves nothing behind for the
        // next post.
        const Pendente p = std::exchange(*pendente, Pendente{});
        const auto valor = [&ds](const QString& c) {
            const TField* f = ds.FindField(c);
            return f ? f->Value() : QVariant();
        };
        std::vector<TEventoHistorico> eventos;
        if (p.estado == dsInsert)
            eventos.push_back(
                {r.tabela, ChaveDe(r.chave, valor), HistoricoInclusao, ColunasPreenchidas(r, valor, true)});
        else if (p.estado == dsEdit && !p.colunas.empty())
            eventos.push_back({r.tabela, ChaveDe(r.chave, valor), HistoricoAlteracao, p.colunas});
        eventos.insert(eventos.end(), p.cascatas.begin(), p.cascatas.end());
        // Key moves count by themselves: a changed key must take its rows along even when no event
        // came of it.
        if (!eventos.empty() || !p.chavesMudadas.empty())
            GravaOuDesfaz(ds, eventos, p.chavesMudadas);
    });
    query.BeforeDelete = Encadeado(query.BeforeDelete, [pendente, &r](TDataSet& ds) {
        const auto valor = [&ds](const QString& c) {
            const TField* f = ds.FindField(c);
            return f ? f->Value() : QVariant();
        };
        *pendente = Pendente{dsBrowse, ColunasPreenchidas(r, valor, false), ChaveDe(r.chave, valor), {}, {}};
        // Read before the delete, since afterwards the join would find neither the parent nor the
        // children that went with it.
        if (r.chave.size() == 1 && !r.cascatas.empty())
            pendente->cascatas = LeCascatas(*ds.Connection(), r, valor(r.chave.first()), nullptr);
    });
    query.AfterDelete = Encadeado(query.AfterDelete, [pendente, &r](TDataSet& ds) {
        Pendente p = std::exchange(*pendente, Pendente{});
        // The key comes from Pendente because the dataset no longer stands on the deleted row. No
        // keys move: the history of a deleted record stays under its key.
        std::vector<TEventoHistorico> eventos{{r.tabela, p.chave, HistoricoExclusao, std::move(p.colunas)}};
        eventos.insert(eventos.end(), p.cascatas.begin(), p.cascatas.end());
        GravaOuDesfaz(ds, eventos);
    });
}

std::optional<TChaveHistorico> ChaveHistoricoAtual(const TDataSet& query) {
    const std::optional<TIdentidadeHistorico> r = IdentidadeDe(query);
    if (!r || !query.Active() || query.IsEmpty())
        return std::nullopt;
    // Uses the table and key names stored in the query itself, not the register.
    return TChaveHistorico{r->tabela, ChaveDe(r->chave, [&query](const QString& c) {
                               const TField* f = query.FindField(c);
                               return f ? f->Value() : QVariant();
                           })};
}

void GravaHistorico(TZConnection& conexao, const std::vector<TEventoHistorico>& eventos,
                    const QString& idOperador) {
    // Events without columns give an empty statement, and then nothing is sent.
    if (const QByteArray sql = SqlHistorico(conexao, eventos, idOperador); !sql.isEmpty())
        conexao.Execute(sql);
}

namespace {

// The statement's start: one instant for every row of it. Read apart, since turning NOW(6) into
// seconds goes through the time zone.
const QString kEvento = QStringLiteral("UNIX_TIMESTAMP()*1000000+MICROSECOND(NOW(6))");

} // namespace

// Reads the instant once, for callers that spread one event over several statements. The event
// number is in microseconds: 1700000000 seconds and 250 microseconds give 1700000000000250. Both
// members are ready to paste into SQL, the date and time already quoted.
TInstanteHistorico InstanteHistorico(TZConnection& conexao) {
    conexao.RealQuery(("SELECT " + kEvento + QStringLiteral(", NOW()")).toUtf8());
    const ResultPtr r = StoreResult(conexao.Handle());
    const MYSQL_ROW linha = r ? mysql_fetch_row(r.get()) : nullptr;
    // The return below reads both columns, so it relies on RaiseError not coming back.
    if (!linha || !linha[0] || !linha[1])
        conexao.RaiseError();
    return {QString::fromLatin1(linha[0]), conexao.QuotedString(QString::fromLatin1(linha[1]))};
}

namespace {

// Both builders below must give their values in exactly this order.
const QString kColunasHistorico =
    QStringLiteral("INSERT INTO historico (tabela, chave, evento, ordem, operacao, "
                   "idOperador, dataHora, campo, valorAntigo, valorNovo) ");

QString Operador(TZConnection& conexao, const QString& idOperador) {
    // An empty id or "0" means no operator and is stored as NULL.
    const bool comOperador = !idOperador.isEmpty() && idOperador != QLatin1String("0");
    return comOperador ? conexao.Literal(idOperador.toLongLong()) : QStringLiteral("NULL");
}

} // namespace

QByteArray SqlInclusoesImportadas(TZConnection& conexao, const QString& tabela, const QString& chave,
                                  qint64 primeira, qint64 passo, qint64 quantos, int primeiraLinha,
                                  const QString& idOperador, const TInstanteHistorico& instante) {
    // Keys that go up evenly were all given to this statement's rows: another session's record
    // inside the range (another cluster node's, whose keys step from another offset) is left out
    // by the step.
    const QString k = TZConnection::QuotedIdentifier(chave);
    const QString de = QString::number(primeira);
    const QString p = QString::number(passo);
    return (kColunasHistorico + QStringLiteral("SELECT ") + conexao.QuotedString(tabela) + QLatin1Char(',') +
            k + QLatin1Char(',') + instante.evento + QStringLiteral(",0,") +
            conexao.QuotedString(QString(QLatin1Char(HistoricoInclusao))) + QLatin1Char(',') +
            Operador(conexao, idOperador) + QLatin1Char(',') + instante.dataHora + QLatin1Char(',') +
            conexao.QuotedString(QStringLiteral("(importação)")) + QStringLiteral(",NULL,CONCAT('linha ',") +
            QString::number(primeiraLinha) + QStringLiteral("+(") + k + QLatin1Char('-') + de +
            QStringLiteral(") DIV ") + p + QStringLiteral(") FROM ") +
            TZConnection::QuotedIdentifier(tabela) + QStringLiteral(" WHERE ") + k +
            QStringLiteral(" BETWEEN ") + de + QStringLiteral(" AND ") +
            QString::number(primeira + passo * (quantos - 1)) + QStringLiteral(" AND (") + k +
            QLatin1Char('-') + de + QStringLiteral(") MOD ") + p + QStringLiteral(" = 0"))
        .toUtf8();
}

QByteArray SqlHistorico(TZConnection& conexao, const std::vector<TEventoHistorico>& eventos,
                        const QString& idOperador, const TInstanteHistorico* instante) {
    const QString operador = Operador(conexao, idOperador);
    // Without a given instant the server's clock is used. The rows go in a single INSERT, so they
    // still share one event number and one time.
    const QString evento = instante ? instante->evento : kEvento;
    const QString agora = instante ? instante->dataHora : QStringLiteral("NOW()");
    QStringList linhas;
    for (const TEventoHistorico& e : eventos) {
        // Null for a table that was never wired; its events are then written with their own column
        // order and their values as given.
        const THistoricoRegistro* r = Registros().value(e.tabela);
        const QString inicio = QStringLiteral("(") + conexao.QuotedString(e.tabela) + QLatin1Char(',') +
                               conexao.QuotedString(e.chave) + QLatin1Char(',') + evento + QLatin1Char(',');
        const QString meio = QLatin1Char(',') + conexao.QuotedString(QString(QLatin1Char(e.operacao))) +
                             QLatin1Char(',') + operador + QLatin1Char(',') + agora + QLatin1Char(',');
        for (std::size_t i = 0; i < e.colunas.size(); ++i) {
            const TColunaHistorico& c = e.colunas[i];
            // The column's place in the register, so an event's rows sort alike whichever columns
            // changed: a change of only the third column gets 2, not 0. A name the register does
            // not know falls back to its position in the event.
            const qsizetype ordem = r ? r->colunas.indexOf(c.campo) : -1;
            // Blanks passwords again at the last step, for events that were not built by the
            // handlers above and may carry the values.
            const bool senha = r && r->senhas.contains(c.campo);
            linhas << inicio + QString::number(ordem >= 0 ? ordem : static_cast<qsizetype>(i)) + meio +
                          conexao.QuotedString(c.campo) + QLatin1Char(',') +
                          conexao.Literal(senha ? QVariant() : TextoHistorico(c.antigo)) + QLatin1Char(',') +
                          conexao.Literal(senha ? QVariant() : TextoHistorico(c.novo)) + QLatin1Char(')');
        }
    }
    if (linhas.isEmpty())
        return {};
    return (kColunasHistorico + QStringLiteral("VALUES ") + linhas.join(QLatin1Char(','))).toUtf8();
}
