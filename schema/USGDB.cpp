#include "schema/USGDB.h"

#include "backup/UBackupRestore.h"
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UArquivo.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UString.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <mysqld_error.h>

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kSchema = QStringLiteral(":schema");

const QStringList kTipos = {
    QStringLiteral("INT"),        QStringLiteral("VARCHAR"),  QStringLiteral("BIGINT"),
    QStringLiteral("FLOAT"),      QStringLiteral("DECIMAL"),  QStringLiteral("BOOLEAN"),
    QStringLiteral("DATE"),       QStringLiteral("TIME"),     QStringLiteral("TEXT"),
    QStringLiteral("MEDIUMTEXT"), QStringLiteral("INT(4)"),   QStringLiteral("DATETIME"),
    QStringLiteral("TIMESTAMP"),  QStringLiteral("LONGBLOB"),
};

const QStringList kRegras = {QStringLiteral("No Action"), QStringLiteral("Cascade"),
                             QStringLiteral("Set Null"), QStringLiteral("Restrict"),
                             QStringLiteral("Restrict")};

const QStringList kCatalogoCampos = {
    QStringLiteral("SELECT"),
    QStringLiteral("  TABLE_NAME,"),
    QStringLiteral("  COLUMN_NAME,"),
    QStringLiteral("  COLUMN_DEFAULT,"),
    QStringLiteral("  IS_NULLABLE,"),
    QStringLiteral("  DATA_TYPE,"),
    QStringLiteral("  CHARACTER_MAXIMUM_LENGTH,"),
    QStringLiteral("  NUMERIC_PRECISION,"),
    QStringLiteral("  NUMERIC_SCALE,"),
    QStringLiteral("  COLUMN_COMMENT"),
    QStringLiteral("FROM `COLUMNS`"),
    QStringLiteral("WHERE"),
    QStringLiteral("  TABLE_SCHEMA= :schema"),
    QStringLiteral("ORDER BY"),
    QStringLiteral("  TABLE_NAME,"),
    QStringLiteral("  COLUMN_NAME"),
};

const QStringList kCatalogoChaves = {
    QStringLiteral("SELECT"),
    QStringLiteral("  TC.CONSTRAINT_TYPE,"),
    QStringLiteral("  TC.CONSTRAINT_NAME,"),
    QStringLiteral("  RC.UPDATE_RULE,"),
    QStringLiteral("  RC.DELETE_RULE,"),
    QStringLiteral("  RC.TABLE_NAME,"),
    QStringLiteral("  KCU.COLUMN_NAME,"),
    QStringLiteral("  RC.REFERENCED_TABLE_NAME,"),
    QStringLiteral("  KCU.REFERENCED_COLUMN_NAME"),
    QStringLiteral("FROM TABLE_CONSTRAINTS AS TC"),
    QStringLiteral("  LEFT JOIN REFERENTIAL_CONSTRAINTS AS RC ON (RC.CONSTRAINT_NAME = TC.CONSTRAINT_NAME)"),
    QStringLiteral("  LEFT JOIN KEY_COLUMN_USAGE AS KCU ON (KCU.CONSTRAINT_NAME = TC.CONSTRAINT_NAME)"),
    QStringLiteral("WHERE"),
    QStringLiteral("  TC.CONSTRAINT_SCHEMA= :schema"),
    QStringLiteral("ORDER BY"),
    QStringLiteral("  RC.TABLE_NAME,"),
    QStringLiteral("  TC.CONSTRAINT_NAME"),
};

QString g_executavel;
int g_esperaPorTabela = 0;

QString Executavel() {
    return g_executavel.isEmpty() ? QStringLiteral("/proc/self/exe") : g_executavel;
}

// Letter case folded for the in-memory look-ups, as the server (lower_case_table_names=1) does.
QString ChaveBusca(const QString& a, const QString& b = {}) {
    return b.isNull() ? a.toLower() : a.toLower() + u'.' + b.toLower();
}

// The database name reaches the DDL unquoted and the extras' text replacement, so only a plain
// identifier is accepted: a name from the settings file must never be able to change a statement.
bool NomeSimples(const QString& nome) {
    if (nome.isEmpty())
        return false;
    for (const QChar c : nome) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                        c == u'_' || c == u'$';
        if (!ok)
            return false;
    }
    return true;
}

// Only ASCII letters are folded, so the name the server sees is the one the settings gave.
QString MinusculasAscii(const QString& nome) {
    QString r = nome;
    for (QChar& c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return r;
}

QString TextoDaLista(const QStringList& itens, const QString& aberto, const QString& fechado) {
    return aberto + itens.join(QStringLiteral(", ")) + fechado;
}

// How often a step that met the same step of another program is tried again, the catalogue
// read in between each time.
constexpr int kTentativas = 6;

// The numbers with which a statement says that what it makes is there already: another program
// (another node of a cluster, where the start-up lock does not reach) made it meanwhile. Only a
// hint: the catalogue read again decides.
bool JaExiste(unsigned erro) {
    switch (erro) {
    case ER_DB_CREATE_EXISTS:
    case ER_TABLE_EXISTS_ERROR:
    case ER_DUP_FIELDNAME:
    case ER_DUP_KEYNAME:
    case ER_DUP_KEY:
    case ER_DUP_ENTRY:
    case ER_DUP_CONSTRAINT_NAME:
    case ER_SP_ALREADY_EXISTS:
    case ER_CANT_CREATE_TABLE: // a foreign key's name taken, as older servers say it
        return true;
    default:
        return false;
    }
}

// A deadlock, or a cluster's certification conflict with the same work of another node (which
// the server reports as one): the statement, or its transaction, was undone whole.
bool Conflito(unsigned erro) {
    return erro == ER_LOCK_DEADLOCK || erro == ER_ERROR_DURING_COMMIT;
}

} // namespace

TMysql::TMysql(const QString& Host, const QString& Usuario, const QString& Senha, quint16 Porta,
               TObservador observador, const QStringList& propriedades)
    : observador_(std::move(observador)) {
    try {
        Conexao = std::make_unique<TZConnection>();
        Conexao->SetHostName(Host);
        Conexao->SetUser(Usuario);
        Conexao->SetPassword(Senha);
        Conexao->SetPort(Porta);
        Conexao->SetProtocol(QStringLiteral("mysql-5"));
        Conexao->SetDatabase(QStringLiteral("information_schema"));
        Conexao->SetCatalog(QStringLiteral("information_schema"));
        Conexao->SetAutoCommit(true);
        // Provisioning waits up to ten minutes for another program's provisioning (the named lock
        // of AguardaOutroPrograma) and says so itself; its reads must outlast that wait, or the
        // connection's limit would cut it first with a lost connection.
        // A table's structure changes only when no open transaction of another program holds
        // the table, and the server's default wait for that is a day, with every other program's
        // reads of the table queued behind the waiting change: a program left open on another
        // machine froze the office. The change waits a bounded time and then stops the start-up,
        // saying which table is held (ExecutaNaTabela). A property, so that a session made again
        // after a lost connection has the same bound.
        Conexao->SetProperties(propriedades +
                               QStringList{QStringLiteral("read_timeout=900"),
                                           QStringLiteral("lock_wait_timeout=%1").arg(EsperaPorTabela())});
        Conexao->Connect();
        EsperaPeloCluster();
        VerificaCaixaDosNomes();
        qryCampos = NovaConsulta(kCatalogoCampos);
        Reabre(*qryCampos);
        qryChaves = NovaConsulta(kCatalogoChaves);
        Reabre(*qryChaves);
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.Create:"), e);
    }
}

// Members go in reverse order of declaration: the queries before their connection.
TMysql::~TMysql() = default;

void TMysql::SetExecutavelParaTestes(const QString& arquivo) {
    g_executavel = arquivo;
}

void TMysql::SetEsperaPorTabelaParaTestes(int segundos) {
    g_esperaPorTabela = segundos;
}

int TMysql::EsperaPorTabela() {
    return g_esperaPorTabela > 0 ? g_esperaPorTabela : 30;
}

QString TMysql::TabelaEmUsoMensagem(const QString& tabela) {
    return QStringLiteral("Outro programa está usando a tabela %1, e a estrutura do banco de dados não pôde "
                          "ser atualizada depois de %2 segundos de espera. Feche o programa nos outros "
                          "computadores e inicie-o de novo.")
        .arg(tabela)
        .arg(EsperaPorTabela());
}

void TMysql::EsperaPeloCluster() {
    // On a node of a cluster every read of this connection first waits until the node has
    // applied what the cluster committed before it. The catalogue read again after a step met
    // another node's same step then holds what that node made, and a seed undone by the other
    // node's commit finds that node's rows. A server without the cluster has no such variable.
    TZReadOnlyQuery q;
    q.SetConnection(Conexao.get());
    q.SQL() = QStringList{QStringLiteral("SELECT VARIABLE_VALUE FROM SESSION_VARIABLES "
                                         "WHERE VARIABLE_NAME = 'WSREP_ON'")};
    q.Open();
    const bool cluster =
        !q.IsEmpty() && q.Fields(0)->AsString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0;
    q.Close();
    if (cluster)
        Conexao->ExecuteDirect(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
}

void TMysql::Garante(const std::function<QStringList()>& plano,
                     const std::function<void(const QStringList&)>& executa,
                     const std::function<void()>& releCatalogo, QStringList& linhas) {
    for (int tentativa = 1;; ++tentativa) {
        linhas = plano();
        if (linhas.isEmpty())
            return;
        erro_ = 0;
        try {
            executa(linhas);
            return;
        } catch (const std::exception&) {
            const unsigned erro = erro_;
            const bool conflito = Conflito(erro);
            if ((!conflito && !JaExiste(erro)) || tentativa >= kTentativas)
                throw;
            releCatalogo();
            const QStringList depois = plano();
            // Made meanwhile by another program, whole: this step is done.
            if (depois.isEmpty())
                return;
            // The catalogue does not bear the error out (nothing of this step appeared): the
            // failure is this program's own.
            if (!conflito && depois == linhas)
                throw;
            // Part of it is there, or the other program's work undid this one's: the rest again,
            // after a moment for a conflict so that the two do not meet again at once.
            if (conflito)
                QThread::msleep(static_cast<unsigned long>(50 * tentativa));
        }
    }
}

void TMysql::VerificaCaixaDosNomes() {
    auto q = NovaConsulta({QStringLiteral("SELECT @@lower_case_table_names AS valor")});
    Reabre(*q);
    const QString valor = q->FieldByName(QStringLiteral("valor")).AsString();
    if (valor != QStringLiteral("1"))
        throw Exception(QStringLiteral("O servidor MySQL deve ser iniciado com lower_case_table_names=1 "
                                       "(valor atual: %1); sem essa opção os nomes das tabelas "
                                       "diferenciam maiúsculas de minúsculas.")
                            .arg(valor));
}

std::unique_ptr<TZReadOnlyQuery> TMysql::NovaConsulta(const QStringList& linhas) {
    auto q = std::make_unique<TZReadOnlyQuery>();
    q->SetConnection(Conexao.get());
    // One entry holding the CR LF-joined text, so the server receives exactly that text.
    q->SQL() = QStringList{linhas.join(kCRLF)};
    return q;
}

void TMysql::Reabre(TZReadOnlyQuery& consulta) {
    consulta.Close();
    if (observador_)
        observador_(consulta.SQL().Text());
    consulta.Open();
}

void TMysql::Executa(const QStringList& linhas) {
    const QString texto = linhas.join(kCRLF);
    if (observador_)
        observador_(texto);
    try {
        Conexao->ExecuteDirect(texto);
    } catch (const std::exception& e) {
        erro_ = NumeroDoErro(e);
        throw;
    }
}

void TMysql::ExecutaNaTabela(const QStringList& linhas, const QString& tabela) {
    try {
        Executa(linhas);
    } catch (const std::exception& e) {
        // The wait for the table's metadata lock ran out (the connection's own words for that
        // code speak of an undone transaction, which is not what happened here).
        if (NumeroDoErro(e) == ER_LOCK_WAIT_TIMEOUT)
            throw Exception(TabelaEmUsoMensagem(tabela));
        throw;
    }
}

void TMysql::CriarDB(const QString& Banco) {
    try {
        if (!NomeSimples(Banco))
            throw Exception(QStringLiteral("Nome de banco de dados inválido: \"%1\".").arg(Banco));
        const QString nome = MinusculasAscii(Banco);
        qryCampos->ParamByName(kSchema.mid(1)).SetAsString(nome);
        qryChaves->ParamByName(kSchema.mid(1)).SetAsString(nome);
        schema_ = nome;
        AguardaOutroPrograma(nome);

        auto q = NovaConsulta({QStringLiteral("SELECT"), QStringLiteral("  COUNT(*) AS qtde"),
                               QStringLiteral("FROM SCHEMATA"),
                               QStringLiteral("WHERE SCHEMA_NAME= ") + Conexao->QuotedString(nome)});
        const auto existe = [&] {
            Reabre(*q);
            return q->FieldByName(QStringLiteral("qtde")).AsString().toLongLong() > 0;
        };
        bancoExiste_ = existe();
        if (bancoExiste_)
            return;

        // Another node of a cluster may create it meanwhile (the wait above holds on one server
        // only): then it is there, which is what this step is for.
        bool verificado = true;
        QStringList linhas;
        Garante(
            [&] {
                if (!verificado && existe())
                    return QStringList();
                return QStringList{QStringLiteral("CREATE DATABASE `") + nome +
                                   QStringLiteral("` /*!40100 DEFAULT CHARACTER SET latin1 */")};
            },
            [&](const QStringList& l) {
                MostraStatus(QStringLiteral("Criando Banco de dados: ") + nome);
                CriaBackup();
                Executa(l);
            },
            [&] { verificado = false; }, linhas);
        bancoExiste_ = true;
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.CriarDB"), e);
    }
}

void TMysql::AguardaOutroPrograma(const QString& nome) {
    // Two programs starting at once would both find the database (or a table, a column) missing
    // and both create it, and the second would fail. The second waits here until the first has
    // brought the database up to date, then finds nothing left to do. The lock is this
    // connection's, freed when provisioning ends or the program dies.
    const QString trava = Conexao->QuotedString((QStringLiteral("vantoro.") + nome).left(64));
    const auto pega = [&](int segundos) {
        TZReadOnlyQuery q;
        q.SetConnection(Conexao.get());
        q.SQL() = QStringList{QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(trava).arg(segundos)};
        q.Open();
        return q.Fields(0)->AsString() == QLatin1String("1");
    };
    if (pega(0))
        return;
    MostraStatus(QStringLiteral("Aguardando outro programa atualizar o banco de dados: ") + nome);
    if (!pega(600))
        throw Exception(QStringLiteral("Outro programa está atualizando o banco de dados %1 há mais de dez "
                                       "minutos; tente de novo mais tarde.")
                            .arg(nome));
}

QString TMysql::GetSqlCampo(const TCampo& Campo) {
    try {
        if (Campo.Tipo >= kTipos.size())
            throw Exception(QStringLiteral("Tipo de campo desconhecido: %1").arg(Campo.Tipo));
        QString r = QStringLiteral("`") + Campo.Nome + QStringLiteral("` ") + kTipos[Campo.Tipo];
        if (Campo.Tipo == TipoCampo::Varchar)
            r += u'(' + QString::number(Campo.Tamanho) + u')';
        else if (Campo.Tipo == TipoCampo::Decimal)
            r += u'(' + QString::number(Campo.Tamanho) + QStringLiteral(", ") +
                 QString::number(Campo.Decimais) + u')';
        if (Campo.Unsigned)
            r += QStringLiteral(" UNSIGNED");
        if (Campo.NotNull == ModoNulo::NaoNulo)
            r += QStringLiteral(" NOT NULL");
        else if (Campo.NotNull == ModoNulo::AutoIncremento)
            r += QStringLiteral(" NOT NULL AUTO_INCREMENT");
        if (Campo.Tipo == TipoCampo::Timestamp)
            r += QStringLiteral(" DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP");
        else if (!Campo.ValorPadrao.isEmpty())
            r += QStringLiteral(" DEFAULT ") + Conexao->QuotedString(Campo.ValorPadrao);
        if (!Campo.Comentario.isEmpty())
            r += QStringLiteral(" COMMENT ") + Conexao->QuotedString(Campo.Comentario);
        return r + u',';
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.GetSqlCampo:"), e);
    }
}

QStringList TMysql::GetSqlCampos(TTabela& Tabela) {
    try {
        QStringList r;
        for (Tabela.FirstCampo(); !Tabela.EofCampo(); Tabela.NextCampo())
            r << GetSqlCampo(*Tabela.Campo());
        return r;
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.GetSqlCampos:"), e);
    }
}

QString TMysql::GetSqlChavePrimaria(TTabela& Tabela) {
    try {
        QStringList nomes;
        for (Tabela.FirstCampo(); !Tabela.EofCampo(); Tabela.NextCampo())
            if (Tabela.Campo()->ChavePrimaria)
                nomes << EntreCrases(Tabela.Campo()->Nome);
        return TextoDaLista(nomes, QStringLiteral("PRIMARY KEY ("), QStringLiteral(")"));
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.GetSqlChavePrimaria:"), e);
    }
}

void TMysql::CriarTabela(TTabela& Tabela) {
    QStringList linhas;
    try {
        const auto releCampos = [this] { AtualizarCampos(); };
        const auto temTodosOsCampos = [&] {
            for (Tabela.FirstCampo(); !Tabela.EofCampo(); Tabela.NextCampo())
                campos_.insert(ChaveBusca(Tabela.Nome, Tabela.Campo()->Nome));
        };
        const auto comPontoEVirgula = [](QStringList l) {
            QString& ultima = l.last();
            ultima.chop(1);
            ultima += u';';
            return l;
        };
        const QString alter =
            QStringLiteral("ALTER TABLE  ") + schema_ + QStringLiteral(".`") + Tabela.Nome + u'`';

        // Each statement is planned from the catalogue as last read; when it meets what another
        // program made meanwhile, the catalogue is read again and only what is still missing runs.
        Garante(
            [&] {
                QStringList l;
                if (tabelas_.contains(ChaveBusca(Tabela.Nome)))
                    return l;
                l << QStringLiteral("CREATE TABLE  ") + schema_ + QStringLiteral(".`") + Tabela.Nome +
                         QStringLiteral("` (");
                l << GetSqlCampos(Tabela);
                l << GetSqlChavePrimaria(Tabela);
                l << QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8;");
                return l;
            },
            [&](const QStringList& l) {
                MostraStatus(QStringLiteral("Criando tabela: ") + Tabela.Nome);
                CriaBackup();
                Executa(l);
                // Made here whole, as the catalog says: nothing to add or widen.
                tabelas_.insert(ChaveBusca(Tabela.Nome));
                temTodosOsCampos();
            },
            releCampos, linhas);

        Garante(
            [&] {
                QStringList l{alter};
                for (Tabela.FirstCampo(); !Tabela.EofCampo(); Tabela.NextCampo())
                    if (!campos_.contains(ChaveBusca(Tabela.Nome, Tabela.Campo()->Nome)))
                        l << QStringLiteral("  ADD ") + GetSqlCampo(*Tabela.Campo());
                return l.size() > 1 ? comPontoEVirgula(l) : QStringList();
            },
            [&](const QStringList& l) {
                MostraStatus(QStringLiteral("Criando campos da tabela: ") + Tabela.Nome);
                ExecutaNaTabela(l, Tabela.Nome);
                temTodosOsCampos();
            },
            releCampos, linhas);

        // Text columns the server holds narrower than the catalog are widened with the catalog's
        // definition; a wider column or one of another type is left as it is.
        Garante(
            [&] {
                QStringList l{alter};
                for (Tabela.FirstCampo(); !Tabela.EofCampo(); Tabela.NextCampo()) {
                    const TCampo& campo = *Tabela.Campo();
                    if (campo.Tipo != TipoCampo::Varchar)
                        continue;
                    const auto servidor = tamanhos_.constFind(ChaveBusca(Tabela.Nome, campo.Nome));
                    if (servidor == tamanhos_.cend() || servidor->tipo != QStringLiteral("varchar") ||
                        servidor->tamanho >= campo.Tamanho)
                        continue;
                    l << QStringLiteral("  MODIFY COLUMN ") + GetSqlCampo(campo);
                }
                return l.size() > 1 ? comPontoEVirgula(l) : QStringList();
            },
            [&](const QStringList& l) {
                MostraStatus(QStringLiteral("Aumentando campos da tabela: ") + Tabela.Nome);
                CriaBackup();
                ExecutaNaTabela(l, Tabela.Nome);
            },
            releCampos, linhas);
    } catch (const std::exception& e) {
        SalvaLog(QStringLiteral("SQL_CriarTabela.txt"), linhas);
        Encadeia(QStringLiteral("TMysql.CriarTabela"), e);
    }
}

void TMysql::CriarChaveEstrangeira(TChaveEstrangeira& Chave) {
    QStringList linhas;
    try {
        Garante(
            [&] {
                QStringList l;
                if (chaves_.contains(ChaveBusca(Chave.Tabela, Chave.Nome)))
                    return l;
                QStringList campos, camposRef;
                for (Chave.FirstPar(); !Chave.EofPar(); Chave.NextPar()) {
                    campos << EntreCrases(Chave.Par()->Campo);
                    camposRef << EntreCrases(Chave.Par()->CampoRef);
                }
                const QString nome = EntreCrases(Chave.Nome);
                l << QStringLiteral("ALTER TABLE ") + schema_ + u'.' + Chave.Tabela
                  << QStringLiteral("  ADD CONSTRAINT ") + nome
                  << QStringLiteral("    FOREIGN KEY ") + nome + u' ' +
                         TextoDaLista(campos, QStringLiteral("("), QStringLiteral(")"))
                  << QStringLiteral("    REFERENCES ") + EntreCrases(Chave.TabelaRef) + u' ' +
                         TextoDaLista(camposRef, QStringLiteral("("), QStringLiteral(")"))
                  << QStringLiteral("    ON DELETE ") + kRegras.value(Chave.OnDelete)
                  << QStringLiteral("    ON UPDATE ") + kRegras.value(Chave.OnUpdate);
                return l;
            },
            [&](const QStringList& l) {
                MostraStatus(QStringLiteral("Criando chave extrangeira: ") + Chave.Nome);
                ExecutaNaTabela(l, Chave.Tabela);
                chaves_.insert(ChaveBusca(Chave.Tabela, Chave.Nome));
            },
            [this] { AtualizarChaves(); }, linhas);
    } catch (const std::exception& e) {
        SalvaLog(QStringLiteral("SQL_CriarChaveEstrangeira.txt"), linhas);
        Encadeia(QStringLiteral("TMySQL.CriarChaveEstrangeira"), e);
    }
}

void TMysql::ExecutaExtras(TExtras& Extras) {
    QStringList linhas, falha;
    const auto comSchema = [this](QStringList l) {
        for (QString& linha : l)
            linha.replace(kSchema, schema_, Qt::CaseInsensitive);
        return l;
    };
    try {
        const QStringList verificacao = comSchema(Extras.Sql);
        auto q = NovaConsulta(verificacao);
        // The check is the step's catalogue: while it gives the expected value the scripts are
        // due. Another program's same step done meanwhile shows in the check read again.
        const auto plano = [&] {
            linhas = verificacao;
            Reabre(*q);
            const QString valor = q->IsEmpty() ? QString() : q->FieldByName(Extras.Campo).AsString();
            q->Close();
            return valor == Extras.Valor ? verificacao : QStringList();
        };
        Garante(
            plano, [&](const QStringList&) { ExecutaScripts(Extras, falha); }, [] {}, linhas);
    } catch (const std::exception& e) {
        // The script that failed, or else the check.
        SalvaLog(QStringLiteral("SQL_ExecutaExtras.txt"), falha.isEmpty() ? linhas : falha);
        Encadeia(QStringLiteral("TMysql.ExecutaExtras:"), e);
    }
}

void TMysql::ExecutaScripts(TExtras& Extras, QStringList& linhas) {
    const auto comSchema = [this](QStringList l) {
        for (QString& linha : l)
            linha.replace(kSchema, schema_, Qt::CaseInsensitive);
        return l;
    };
    if (Extras.Recusa) {
        const QString motivo = Extras.Recusa(schema_);
        if (!motivo.isEmpty())
            throw Exception(motivo);
    }
    const QString total = QString::number(Extras.QtdeScripts());
    const bool transacao = Extras.Transacao && Extras.QtdeScripts() > 0;
    if (transacao)
        Executa({QStringLiteral("START TRANSACTION")});
    try {
        int contador = 1;
        for (Extras.FirstScript(); !Extras.EofScript(); Extras.NextScript(), ++contador) {
            linhas = comSchema(*Extras.Script());
            MostraStatus(QStringLiteral("Executando manuteção extra ") +
                         PreencheEsquerda(QString::number(contador), QStringLiteral("0"), total.size()) +
                         QStringLiteral(" de ") + total + u'(' + Extras.Descricao + u')');
            Executa(linhas);
        }
        if (transacao)
            Executa({QStringLiteral("COMMIT")});
        linhas.clear();
    } catch (...) {
        if (transacao) {
            try {
                Conexao->Rollback();
            } catch (...) {
                // A dead connection has rolled back already; the first error is the report.
            }
        }
        throw;
    }
}

void TMysql::CriaBackup() {
    try {
        // The build number: the fourth of the version's four dot-separated numbers.
        QString build = VersaoArquivo(Executavel());
        for (int i = 0; i < 3; ++i)
            build = build.mid(build.indexOf(u'.') + 1);
        // Beside the executable of a build tree, in the user's data folder for an installed
        // program (whose folder belongs to the package).
        const QString pasta = PastaDados() + QStringLiteral("Backup");
        const QString arquivo = pasta + u'/' + schema_ + QStringLiteral("_v") + build + ".sql";
        if (QFile::exists(arquivo))
            return;
        // The structure is changed all the same (a dump was never a condition of the change), but
        // never in silence: the status line holds the reason for a while and the log keeps it.
        const auto semBackup = [&](const QString& motivo, QStringList log) {
            MostraAviso(QStringLiteral("O backup de %1 não foi gravado em %2: %3. A estrutura do banco de "
                                       "dados será alterada sem backup.")
                            .arg(schema_, arquivo, motivo));
            SalvaLog(QStringLiteral("CriaBackup.txt"), log);
        };
        // Made here with its parents, and the owner's alone: the dumps hold every row. Older
        // builds made the folder readable by everyone.
        QString motivo;
        if (!CriaPastaPrivada(pasta, &motivo)) {
            semBackup(motivo, {QStringLiteral("O backup de %1 não foi feito: %2.").arg(schema_, motivo)});
            return;
        }

        // A database not created yet has nothing to dump: the tool would only fail and leave its
        // "Unknown database" in the log of a first start that went well. The file marks this
        // build's dump, as the tool's failed run used to, and its first line says why it holds
        // nothing, so that nobody takes it for a failed dump.
        if (!bancoExiste_) {
            QFile marca(arquivo);
            const QByteArray texto = QStringLiteral("-- Nada a copiar: o banco de dados %1 ainda não existia "
                                                    "quando esta versão do programa o criou.\n")
                                         .arg(schema_)
                                         .toUtf8();
            if (!marca.open(QIODevice::WriteOnly) ||
                !marca.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
                marca.write(texto) != texto.size())
                semBackup(marca.errorString(), {QStringLiteral("O backup de %1 não foi marcado em %2: %3.")
                                                    .arg(schema_, arquivo, marca.errorString())});
            return;
        }

        TConexaoInfo info;
        info.HostName = Conexao->HostName();
        info.User = Conexao->User();
        info.Password = Conexao->Password();
        info.Database = schema_;
        info.Port = Conexao->Port();
        info.Tls = Conexao->Property(QStringLiteral("tls"));
        info.TlsCa = Conexao->Property(QStringLiteral("tls_ca"));
        info.TlsCertificado = Conexao->Property(QStringLiteral("tls_cert"));
        info.TlsChave = Conexao->Property(QStringLiteral("tls_key"));
        TBackup backup;
        backup.Conexao = &info;
        backup.Banco = schema_;
        backup.Arquivo = arquivo;
        if (!backup.Executar()) {
            // The tool was not found (a box has said so) or its script did not start.
            semBackup(QStringLiteral("a ferramenta de backup não foi executada"),
                      {QStringLiteral("O backup de %1 em %2 não foi feito: a ferramenta de backup não foi "
                                      "executada.")
                           .arg(schema_, arquivo)});
            return;
        }
        // A database that does not exist yet cannot be dumped: the tool fails and its empty file
        // marks this build's dump. A failed dump of a database that exists is no dump: it is
        // logged and removed, so that the next start-up tries again.
        if (!backup.Sucesso() && bancoExiste_) {
            QFile::remove(arquivo);
            QStringList log = {QStringLiteral("O backup de %1 em %2 falhou (código de saída %3) e o arquivo "
                                              "foi apagado. Saída de erro da ferramenta:")
                                   .arg(schema_, arquivo)
                                   .arg(backup.CodigoSaida)};
            QFile erro(PastaDados() + QStringLiteral("Log/mysqldump.txt"));
            if (erro.open(QIODevice::ReadOnly))
                log << QString::fromUtf8(erro.readAll()).split(u'\n');
            semBackup(
                QStringLiteral("a ferramenta de backup terminou com o código %1").arg(backup.CodigoSaida),
                log);
        }
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TMysql.CriaBackup:"), e);
    }
}

void TMysql::Commit() {
    Conexao->Commit();
}

void TMysql::Desconectar() {
    Conexao->Disconnect();
}

namespace {

template <class F> void PercorreLinhas(TZReadOnlyQuery& q, F&& f) {
    for (q.First(); !q.Eof(); q.Next())
        f();
}

} // namespace

void TMysql::AtualizarCampos() {
    Reabre(*qryCampos);
    tabelas_.clear();
    campos_.clear();
    tamanhos_.clear();
    TField& tabela = qryCampos->FieldByName(QStringLiteral("TABLE_NAME"));
    TField& coluna = qryCampos->FieldByName(QStringLiteral("COLUMN_NAME"));
    TField& tipo = qryCampos->FieldByName(QStringLiteral("DATA_TYPE"));
    TField& tamanho = qryCampos->FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
    PercorreLinhas(*qryCampos, [&] {
        tabelas_.insert(ChaveBusca(tabela.AsString()));
        const QString chave = ChaveBusca(tabela.AsString(), coluna.AsString());
        campos_.insert(chave);
        const QString tipoServidor = tipo.AsString().toLower();
        if (!tamanho.IsNull() &&
            (tipoServidor == QStringLiteral("varchar") || tipoServidor == QStringLiteral("char")))
            tamanhos_.insert(chave, {tipoServidor, tamanho.AsString().toLongLong()});
    });
}

void TMysql::AtualizarChaves() {
    Reabre(*qryChaves);
    chaves_.clear();
    TField& tabela = qryChaves->FieldByName(QStringLiteral("TABLE_NAME"));
    TField& nome = qryChaves->FieldByName(QStringLiteral("CONSTRAINT_NAME"));
    PercorreLinhas(*qryChaves, [&] {
        if (!tabela.IsNull())
            chaves_.insert(ChaveBusca(tabela.AsString(), nome.AsString()));
    });
}
