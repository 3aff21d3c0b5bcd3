#include "data/UQuery.h"

#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UString.h"

#include <QLocale>

namespace {

// The lines that find one configuration entry; group and key are already upper-cased.
QStringList LinhasConfig(TZConnection& conexao, const QString& grupo, const QString& chave) {
    return {QStringLiteral("SELECT * FROM configuracoes"),
            QStringLiteral("WHERE grupo= ") + conexao.QuotedString(grupo),
            QStringLiteral("  AND chave= ") + conexao.QuotedString(chave)};
}

// The text a configuration value is stored as. Booleans keep the program's "True"/"False".
QVariant TextoConfig(const QVariant& valor) {
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::Bool:
        return valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(valor.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return valor.toString();
    }
}

// Replaces one template line. The text stays eight lines long whatever the edit.
void TrocaLinha(TDataSet& query, int linha, const QString& texto) {
    query.SQL().SetStrings(linha, texto);
}

} // namespace

// ---- Configuration store -----------------------------------------------------------------------

QVariant GetConfig(const QString& grupo, const QString& chave, const QVariant& padrao,
                   TZConnection& conexao) {
    try {
        TZReadOnlyQuery q;
        q.SetConnection(&conexao);
        q.SQL() = LinhasConfig(conexao, grupo.toUpper(), chave.toUpper());
        q.Open();
        const TField& valor = q.FieldByName(QStringLiteral("valor"));
        if (q.IsEmpty() || valor.IsNull())
            return padrao;
        return valor.Value();
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("Erro GetConfig."), e);
    }
}

void SetConfig(const QString& grupo, const QString& chave, const QVariant& valor, bool commit,
               TZConnection& conexao) {
    try {
        const QString g = grupo.toUpper(), k = chave.toUpper();
        TZQuery q;
        q.SetConnection(&conexao);
        q.SQL() = LinhasConfig(conexao, g, k);
        q.Open();
        q.Edit(); // with no row found this starts a new one
        q.FieldByName(QStringLiteral("grupo")).SetAsString(g);
        q.FieldByName(QStringLiteral("chave")).SetAsString(k);
        q.FieldByName(QStringLiteral("valor")).SetValue(TextoConfig(valor));
        q.Post();
        if (commit)
            conexao.Commit();
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("Erro SetConfig."), e);
    }
}

// ---- Generated keys ----------------------------------------------------------------------------

QString GetCampoAutoInc(const TDataSet& dataSet) {
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->AutoIncrement())
            return dataSet.Fields(i)->FieldName();
    return {};
}

QString GetNomeTabela(const TDataSet& dataSet) {
    for (const QString& linha : dataSet.SQL().Lines()) {
        const QString l = linha.toLower();
        if (!l.startsWith(QLatin1String("from")))
            continue;
        QString nome = l.mid(5);
        const qsizetype branco = nome.indexOf(QLatin1Char(' '));
        if (branco >= 0)
            nome.truncate(branco);
        return nome;
    }
    return {};
}

qint64 GetProximoAutoInc(TDataSet& dataSet) {
    TZConnection* conexao = dataSet.Connection();
    if (!conexao)
        throw Exception(dataSet.objectName() + QStringLiteral(": sem conexão"));
    const QString tabela = GetNomeTabela(dataSet);
    TZReadOnlyQuery q;
    q.SetConnection(conexao);
    q.SQL() = QStringList{
        QStringLiteral("SELECT `auto_increment` FROM information_schema.`TABLES` WHERE TABLE_SCHEMA=") +
        conexao->QuotedString(conexao->Catalog()) + QStringLiteral(" AND TABLE_NAME= ") +
        conexao->QuotedString(tabela)};
    q.Open();
    const TField& valor = q.FieldByName(QStringLiteral("auto_increment"));
    // Without a counter the key would be sent as 0 or empty: better no value than a wrong one.
    if (q.IsEmpty() || valor.IsNull())
        throw Exception(QStringLiteral("A tabela '%1' não tem auto_increment no banco '%2'.")
                            .arg(tabela, conexao->Catalog()));
    return valor.AsLargeInt();
}

void PreencheAutoInc(TDataSet& dataSet) {
    try {
        if (dataSet.State() != dsInsert)
            return;
        // The key stays empty: the server chooses it as the row is inserted (on a cluster, from
        // this node's own series) and the post reads it back. A key read from the table's counter
        // beforehand is handed to every program that reads it at the same moment.
        // The field must still be there to take the key; a dataset without one gets the box.
        dataSet.FieldByName(GetCampoAutoInc(dataSet));
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("Provavelmene falta um campo autoInc") + CR + MensagemDe(e),
                 dataSet.objectName(), mb::MB_ICONERROR | mb::MB_OK, true);
    }
}

// ---- Record operations -------------------------------------------------------------------------

bool sttApagar(TDataSet& query, const std::function<bool()>& confirma,
               const std::function<void()>& antesDeLer) {
    const QString titulo = QStringLiteral("Apagar registro");
    try {
        if (!query.Active() || query.IsEmpty()) {
            Mensagem(QStringLiteral("A tabela não possui registros."), QStringLiteral("Aviso"),
                     mb::MB_ICONINFORMATION | mb::MB_OK, true);
            return false;
        }
        if (Mensagem(QStringLiteral("Deseja apagar o registro atual?"), titulo,
                     mb::MB_YESNO | mb::MB_ICONQUESTION, true) == mb::IDYES &&
            (!confirma || confirma())) {
            query.Delete();
            if (antesDeLer)
                antesDeLer();
            query.Refresh();
        }
        return true;
    } catch (const std::exception& e) {
        // Left unsaid, a row another program deleted first stayed in the list as if it were
        // still there.
        Mensagem(QStringLiteral("Não foi possível apagar o registro.") + CR + MensagemDe(e), titulo,
                 mb::MB_ICONERROR | mb::MB_OK, true);
        try {
            if (query.Active())
                query.Refresh();
        } catch (const std::exception&) {
            // The list shows what it read; the message above is the report.
        }
        return false;
    }
}

bool sttSalvar(TDataSet& query) {
    try {
        if (query.State() != dsEdit && query.State() != dsInsert)
            return true;
        // A text still being typed in a control counts: the check must see what will be posted.
        query.UpdateRecord();
        for (int i = 0; i < query.FieldCount(); ++i) {
            const TField* f = query.Fields(i);
            if (f->Required() && f->IsNull()) {
                Mensagem(QStringLiteral("O campo ") + f->DisplayLabel() + QStringLiteral(" está vazio!"),
                         QStringLiteral("Ação cancelada"), mb::MB_ICONERROR | mb::MB_OK, true);
                return false;
            }
        }
        query.Post();
        return true;
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("Erro em sttSalvar."), e);
    }
}

namespace {

using Digitado = QList<QPair<QString, QVariant>>;

// The data fields of the record being typed, with the texts the controls still hold.
Digitado ValoresDigitados(TDataSet& query) {
    Digitado valores;
    if (query.State() == dsEdit || query.State() == dsInsert) {
        try {
            query.UpdateRecord();
        } catch (const std::exception&) {
            return {}; // the save reports it
        }
        for (int i = 0; i < query.FieldCount(); ++i)
            if (const TField* campo = query.Fields(i); campo->FieldKind() == fkData)
                valores.append({campo->FieldName(), campo->Value()});
    }
    return valores;
}

// After a commit that failed: the record in `estado` again, holding what was typed.
void VoltaADigitar(TDataSet& query, TDataSetState estado, const Digitado& valores) {
    if (valores.isEmpty() || (estado != dsInsert && estado != dsEdit))
        return;
    try {
        // What the server holds: a new row is not there, an edited one has its old values.
        query.Refresh();
        if (estado == dsInsert)
            query.Append();
        else
            query.Edit();
        for (const auto& [nome, valor] : valores) {
            TField& campo = query.FieldByName(nome);
            // A new record gets its key from the server again when it is posted.
            if (estado == dsInsert && campo.AutoIncrement())
                campo.Clear();
            else if (!campo.ReadOnly())
                campo.SetValue(valor);
        }
    } catch (const std::exception&) {
        // The server is still out of reach: the error of the commit is what the user must see.
    }
}

} // namespace

namespace {

// Whether the record just posted is on the server as posted, asked on a new session; a server
// still out of reach (or a result without the row's key) says no.
bool CommitChegou(TDataSet& query) {
    try {
        const bool gravado = query.StoredAsCurrent();
        query.Connection()->EndReadTransaction();
        return gravado;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

bool SalvaEConfirma(TDataSet& query) {
    const TDataSetState estado = query.State();
    const Digitado digitado = ValoresDigitados(query);
    TZConnection* conexao = query.Connection();
    // A new record whose transaction another user's change undid (a deadlock, or a conflict
    // between two cluster nodes) is saved once more by itself: that transaction held nothing but
    // this insert, and the server gives the row its key again. An edit, or a transaction that
    // held other writes, is the user's to decide; so is a lost connection, after which nobody
    // knows whether the commit took place.
    const bool repetivel = estado == dsInsert && conexao && !conexao->UncommittedWrites();
    for (int tentativa = 0;; ++tentativa) {
        const quint64 transacao = conexao ? conexao->Transaction() : 0;
        // Keys the server chose for a post whose transaction then failed go back, so the next
        // save is given a fresh one.
        QList<TField*> chaves;
        for (int i = 0; estado == dsInsert && i < query.FieldCount(); ++i)
            if (TField* campo = query.Fields(i); campo->AutoIncrement() && campo->IsNull())
                chaves.append(campo);
        try {
            try {
                if (!sttSalvar(query))
                    return false;
            } catch (const std::exception&) {
                // Posted, but what follows the write in the same transaction (its history) failed
                // and undid it: as after a failed commit, the record is typed again.
                if (conexao && conexao->TransactionUndone(transacao) && query.State() != estado)
                    VoltaADigitar(query, estado, digitado);
                throw;
            }
            if (!conexao)
                return true;
            try {
                conexao->Commit();
            } catch (const std::exception&) {
                // The connection dropped at the commit: the server may have committed before its
                // answer was lost. The row is looked up by the key the write gave it; found with
                // what was typed, it was saved, and saving again would save it twice.
                if (!conexao->Connected() && CommitChegou(query)) {
                    Mensagem(QStringLiteral("A conexão com o servidor caiu ao confirmar a gravação, mas o "
                                            "registro foi gravado."),
                             QStringLiteral("Salvar"), mb::MB_ICONINFORMATION);
                    return true;
                }
                // Saving again would find nothing left to post and report success, so the record
                // goes back to being typed, with what was typed, before the error is shown.
                VoltaADigitar(query, estado, digitado);
                throw;
            }
            return true;
        } catch (const std::exception&) {
            if (query.State() == dsInsert)
                for (TField* campo : chaves)
                    campo->Clear();
            if (!repetivel || tentativa > 0 || !conexao->TransactionConflicted(transacao) ||
                query.State() != dsInsert)
                throw;
        }
    }
}

// ---- SQL template ------------------------------------------------------------------------------

void SQLAddWhere(TDataSet& query, const QString& condicao, bool abrir) {
    const QStringList anterior = query.SQL().Lines();
    try {
        const bool temFiltroBase = !query.SQL()[4].isEmpty();
        TrocaLinha(query, 5, (temFiltroBase ? QStringLiteral("AND ") : QStringLiteral("WHERE ")) + condicao);
        if (abrir)
            query.Open();
    } catch (const std::exception&) {
        query.SQL() = anterior;
        if (abrir)
            query.Open();
    }
}

void SQLRemoveWhere(TDataSet& query, bool abrir) {
    try {
        query.Close();
        TrocaLinha(query, 5, QString());
        if (abrir)
            query.Open();
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("SQLRemoveWhere"), e);
    }
}

void SQLAddOrder(TDataSet& query, const QString& coluna) {
    TrocaLinha(query, 7, QStringLiteral("ORDER BY ") + coluna);
    const QString padrao = query.SQL()[6];
    if (!padrao.isEmpty() && !padrao.startsWith(QLatin1Char('/')))
        TrocaLinha(query, 6, QStringLiteral("/*") + padrao + QStringLiteral("*/"));
    // The text's change closed the query, so opening reads it in the new order.
    query.Open();
}

void SQLRemoveOrder(TDataSet& query) {
    try {
        query.Close();
        TrocaLinha(query, 7, QString());
        QString padrao = query.SQL()[6];
        if (padrao.startsWith(QLatin1Char('/'))) {
            padrao.remove(0, 2);
            const qsizetype asterisco = padrao.indexOf(QLatin1Char('*'));
            if (asterisco >= 0)
                padrao.truncate(asterisco);
            TrocaLinha(query, 6, padrao);
        }
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("SQLRemoveOrder"), e);
    }
}

void SQLRemoveAll(TDataSet& query) {
    SQLRemoveWhere(query, false);
    SQLRemoveOrder(query);
}

// ---- Code lists ------------------------------------------------------------------------------

QStringList ListaCodigos(TZConnection& conexao, const QString& sql, const QString& campoCodigo,
                         bool descricaoPrimeiro, const QString& primeiraLinha,
                         const QString& campoDescricao) {
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL().SetText(sql);
    q.Open();
    const TField& codigo = q.FieldByName(campoCodigo);
    const TField* descricao = campoDescricao.isEmpty() ? nullptr : &q.FieldByName(campoDescricao);
    QList<ItemCodigo> itens;
    itens.reserve(q.RecordCount());
    for (q.First(); !q.Eof(); q.Next())
        itens.append({codigo.Text(), descricao ? descricao->Text() : QString()});
    return MontaListaCodigos(itens, descricaoPrimeiro, primeiraLinha, descricao != nullptr);
}
