#include "data/USenha.h"

#include "data/UHistorico.h"
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"

#include <QThread>
#include <sodium.h>

QString IdOperadorLogado;

namespace {

// The password's bytes, wiped when they go so that no copy lingers in freed memory.
class BytesSenha {
public:
    explicit BytesSenha(const QString& senha) : bytes_(senha.toUtf8()) {}
    ~BytesSenha() { sodium_memzero(bytes_.data(), static_cast<size_t>(bytes_.size())); }
    BytesSenha(const BytesSenha&) = delete;
    BytesSenha& operator=(const BytesSenha&) = delete;
    const char* Dados() const { return bytes_.constData(); }
    unsigned long long Tamanho() const { return static_cast<unsigned long long>(bytes_.size()); }

private:
    QByteArray bytes_;
};

void IniciaSodium() {
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw Exception(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia."));
}

QString Escalar(TZConnection& conexao, const QString& sql) {
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() = QStringList{sql};
    q.Open();
    return q.Fields(0)->AsString();
}

qint64 Insere(TZConnection& conexao, const QStringList& sql, const QVariantMap& valores) {
    TZQuery q;
    q.SetConnection(&conexao);
    q.SQL() = sql;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        q.ParamByName(it.key()).SetValue(it.value());
    q.ExecSQL();
    return Escalar(conexao, QStringLiteral("SELECT LAST_INSERT_ID()")).toLongLong();
}

// The row every program that creates the first operator writes first, in the same transaction.
// On one server the second writer waits for the first one's commit and then finds its operator;
// on a cluster, two nodes writing it at once cannot both commit: certification undoes one. A
// named lock would hold on one node only.
void EscreveGuardaPrimeiroOperador(TZConnection& conexao) {
    TZQuery q;
    q.SetConnection(&conexao);
    q.SQL() = QStringList{QStringLiteral("INSERT INTO configuracoes (grupo, chave, valor)"),
                          QStringLiteral("VALUES ('SISTEMA', 'PRIMEIRO_OPERADOR', UUID())"),
                          QStringLiteral("ON DUPLICATE KEY UPDATE valor = UUID()")};
    q.ExecSQL();
}

// Whether an operator exists as committed now, whatever this transaction read before.
bool ExisteOperadorAgora(TZConnection& conexao) {
    return Escalar(conexao, QStringLiteral("SELECT COUNT(*) FROM operadores LOCK IN SHARE MODE")) !=
           QLatin1String("0");
}

void DesfazSemFalhar(TZConnection& conexao) {
    try {
        conexao.Rollback();
    } catch (const std::exception&) {
        // A lost connection has rolled back on the server already.
    }
}

} // namespace

QString GeraHashSenha(const QString& senha) {
    IniciaSodium();
    const BytesSenha bytes(senha);
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, bytes.Dados(), bytes.Tamanho(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception(QStringLiteral("Memória insuficiente para proteger a senha."));
    return QString::fromLatin1(hash);
}

bool ConfereHashSenha(const QString& hash, const QString& senha) {
    IniciaSodium();
    const QByteArray texto = hash.toLatin1();
    if (texto.isEmpty() || texto.size() >= crypto_pwhash_STRBYTES)
        return false;
    const BytesSenha bytes(senha);
    return crypto_pwhash_str_verify(texto.constData(), bytes.Dados(), bytes.Tamanho()) == 0;
}

bool SenhaOperadorLegada(const TDataSet& operadores) {
    return operadores.FieldByName(QStringLiteral("senhaHash")).AsString().isEmpty();
}

bool SenhaOperadorConfere(const TDataSet& operadores, const QString& senha) {
    if (SenhaOperadorLegada(operadores))
        return operadores.FieldByName(QStringLiteral("pas")).AsString() == senha;
    return ConfereHashSenha(operadores.FieldByName(QStringLiteral("senhaHash")).AsString(), senha);
}

void DefineSenhaOperador(TDataSet& operadores, const QString& senha) {
    operadores.FieldByName(QStringLiteral("senhaHash")).SetAsString(GeraHashSenha(senha));
    operadores.FieldByName(QStringLiteral("pas")).Clear();
}

namespace {

QString ValorLido(const TDataSet& operadores, const QString& campo) {
    return operadores.FieldByName(campo).OldValue().toString();
}

} // namespace

bool SenhaGravadaConfere(const TDataSet& operadores, const QString& senha) {
    const QString hash = ValorLido(operadores, QStringLiteral("senhaHash"));
    if (!hash.isEmpty())
        return ConfereHashSenha(hash, senha);
    return ValorLido(operadores, QStringLiteral("pas")) == senha;
}

void MantemSenhaGravada(TDataSet& operadores) {
    const QString hash = ValorLido(operadores, QStringLiteral("senhaHash"));
    const QString pas = ValorLido(operadores, QStringLiteral("pas"));
    TField& campoHash = operadores.FieldByName(QStringLiteral("senhaHash"));
    if (!hash.isEmpty())
        campoHash.SetAsString(hash);
    else if (!pas.isEmpty())
        campoHash.SetAsString(GeraHashSenha(pas));
    else
        campoHash.Clear();
    operadores.FieldByName(QStringLiteral("pas")).Clear();
}

void MigraSenhaOperador(TZConnection& conexao, qint64 idOperador, const QString& senha) {
    TZQuery q;
    q.SetConnection(&conexao);
    q.SQL() =
        QStringList{QStringLiteral("UPDATE operadores SET"), QStringLiteral("  senhaHash = :senhaHash,"),
                    QStringLiteral("  pas = NULL"), QStringLiteral("WHERE idOperador = :idOperador"),
                    QStringLiteral("  AND (senhaHash IS NULL OR senhaHash = '')")};
    q.ParamByName(QStringLiteral("senhaHash")).SetAsString(GeraHashSenha(senha));
    q.ParamByName(QStringLiteral("idOperador")).SetAsLargeInt(idOperador);
    try {
        // The operator's own login moved the password: named in the history, never its values.
        if (q.ExecSQL() > 0)
            GravaHistorico(conexao,
                           {{QStringLiteral("operadores"),
                             QString::number(idOperador),
                             HistoricoAlteracao,
                             {{QStringLiteral("pas"), {}, {}}, {QStringLiteral("senhaHash"), {}, {}}}}},
                           QString::number(idOperador));
        conexao.Commit();
    } catch (const std::exception&) {
        // The shared session's next commit, a window's save, would otherwise take the new hash
        // without its history: both or neither.
        DesfazSemFalhar(conexao);
        throw;
    }
}

bool SenhaDoOperadorLogadoConfere(TZConnection& conexao, const QString& senha) {
    if (IdOperadorLogado.isEmpty() || IdOperadorLogado == QLatin1String("0"))
        return false;
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() = QStringList{QStringLiteral("SELECT pas, senhaHash FROM operadores WHERE idOperador = :id")};
    q.ParamByName(QStringLiteral("id")).SetAsLargeInt(IdOperadorLogado.toLongLong());
    q.Open();
    return !q.IsEmpty() && SenhaOperadorConfere(q, senha);
}

bool LoginEmUso(TZConnection& conexao, const QString& login, const QVariant& idOperador) {
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() = QStringList{QStringLiteral("SELECT log FROM operadores WHERE log = :log"),
                          QStringLiteral("  AND idOperador <> COALESCE(:id, 0)")};
    q.ParamByName(QStringLiteral("log")).SetAsString(login);
    q.ParamByName(QStringLiteral("id")).SetValue(idOperador);
    q.Open();
    // The server's comparison ignores letter case and trailing blanks; the login's does not.
    for (q.First(); !q.Eof(); q.Next())
        if (q.Fields(0)->AsString() == login)
            return true;
    return false;
}

bool ExisteOperador(TZConnection& conexao) {
    return Escalar(conexao, QStringLiteral("SELECT EXISTS (SELECT 1 FROM operadores)")) == QLatin1String("1");
}

qint64 CriaPrimeiroOperador(TZConnection& conexao, const QString& login, const QString& senha,
                            const QString& dados) {
    try {
        const quint64 transacao = conexao.Transaction();
        try {
            EscreveGuardaPrimeiroOperador(conexao);
            if (ExisteOperadorAgora(conexao)) {
                DesfazSemFalhar(conexao);
                return 0;
            }
            const qint64 idGrupo = Insere(conexao,
                                          {QStringLiteral("INSERT INTO grupos (descricao, dados)"),
                                           QStringLiteral("VALUES (:descricao, :dados)")},
                                          {{QStringLiteral("descricao"), QStringLiteral("ADMINISTRADOR")},
                                           {QStringLiteral("dados"), dados}});
            const qint64 idOperador =
                Insere(conexao,
                       {QStringLiteral("INSERT INTO operadores (idGrupo, log, senhaHash)"),
                        QStringLiteral("VALUES (:idGrupo, :log, :senhaHash)")},
                       {{QStringLiteral("idGrupo"), idGrupo},
                        {QStringLiteral("log"), login},
                        {QStringLiteral("senhaHash"), GeraHashSenha(senha)}});
            const QString grupo = QString::number(idGrupo), operador = QString::number(idOperador);
            GravaHistorico(conexao,
                           {{QStringLiteral("grupos"),
                             grupo,
                             HistoricoInclusao,
                             {{QStringLiteral("idGrupo"), {}, grupo},
                              {QStringLiteral("descricao"), {}, QStringLiteral("ADMINISTRADOR")},
                              {QStringLiteral("dados"), {}, dados}}},
                            {QStringLiteral("operadores"),
                             operador,
                             HistoricoInclusao,
                             {{QStringLiteral("idOperador"), {}, operador},
                              {QStringLiteral("log"), {}, login},
                              {QStringLiteral("idGrupo"), {}, grupo},
                              {QStringLiteral("senhaHash"), {}, {}}}}},
                           operador);
            conexao.Commit();
            return idOperador;
        } catch (const std::exception&) {
            // A group without its operator must not reach the next commit of this connection.
            DesfazSemFalhar(conexao);
            if (!conexao.TransactionConflicted(transacao))
                throw;
            // Another program (on this server or another node) created the first operator at the
            // same moment and won: its operator is the first one, and this one is not made. On a
            // cluster its rows may take a moment to be applied on this node.
            for (int i = 0; i < 50; ++i) {
                if (ExisteOperador(conexao))
                    return 0;
                QThread::msleep(100);
            }
            throw;
        }
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("Erro ao criar o primeiro operador."), e);
    }
}
