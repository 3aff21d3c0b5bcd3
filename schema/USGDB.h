#pragma once

#include "schema/UChaveEstrangeira.h"
#include "schema/UExtras.h"
#include "schema/UTabela.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TZConnection;
class TZReadOnlyQuery;

// The database dialect through which the provisioning driver works. Every operation throws
// Exception with its own label chained above the cause.
class ISGDB {
public:
    virtual ~ISGDB() = default;
    // Creates the database when missing and remembers its name.
    virtual void CriarDB(const QString& Banco) = 0;
    // Creates the table, or adds the columns it lacks and widens its VARCHAR columns the server
    // holds narrower than the catalog (never narrowing, never changing a type; the automatic dump
    // is taken first). Other existing columns are never touched.
    virtual void CriarTabela(TTabela& Tabela) = 0;
    // Adds the key when no key of that name exists on its table.
    virtual void CriarChaveEstrangeira(TChaveEstrangeira& Chave) = 0;
    // Runs the check query; runs the scripts when it gives the expected value.
    virtual void ExecutaExtras(TExtras& Extras) = 0;
    // Dumps the database once per program build, before a structural change.
    virtual void CriaBackup() = 0;
    virtual void Commit() = 0;
    virtual void Desconectar() = 0;
    // Read the server's column / constraint catalogue of the database again.
    virtual void AtualizarCampos() = 0;
    virtual void AtualizarChaves() = 0;
};

// The MySQL/MariaDB dialect. It keeps a connection of its own to information_schema, reads the
// server's column and constraint catalogues of the database once per phase and answers every
// existence question from memory, so a database that is already up to date costs only reads.
//
// A statement's lines are sent joined by CR LF. A failing statement is written to Log/ of
// PastaDados() (SQL_CriarTabela.txt, SQL_CriarChaveEstrangeira.txt, SQL_ExecutaExtras.txt) before
// the error goes up. Nothing is rolled back: statements already run stay in effect.
//
// Every step is idempotent across programs starting at once on several nodes of a cluster, where
// the start-up lock holds on one node only: a database, table, column, key, function or seed that
// another program made meanwhile counts as done, as the catalogue (or the extras' check) read
// again says (Garante). On a cluster node every read first waits for the node to apply what the
// cluster committed before it (wsrep_sync_wait).
//
// The automatic dump (CriaBackup) goes to Backup/<database>_v<build>.sql of PastaDados(), the
// folder 0700 and the file 0600. A dump that cannot be written (folder, tool, or a failed dump of a
// database that exists) stops nothing, but is shown on the status line (MostraAviso) and logged in
// CriaBackup.txt.
class TMysql : public ISGDB {
public:
    // Receives the text of every statement this dialect sends, in order (catalogue queries with
    // their ":schema" parameter still unbound). For tests and benchmarks.
    using TObservador = std::function<void(const QString&)>;

    // Connects to information_schema with auto-commit on, checks that the server folds table
    // names to lower case (the catalog relies on "Licencas" and "licencas" being one table) and
    // opens both catalogues, empty until CriarDB names the database.
    // propriedades: the program connection's "tls..." properties (platform/db/ZConnection.h), so
    // that provisioning and its dump are protected as the program's own sessions are.
    TMysql(const QString& Host, const QString& Usuario, const QString& Senha, quint16 Porta,
           TObservador observador = {}, const QStringList& propriedades = {});
    ~TMysql() override;
    TMysql(const TMysql&) = delete;
    TMysql& operator=(const TMysql&) = delete;

    void CriarDB(const QString& Banco) override;
    void CriarTabela(TTabela& Tabela) override;
    void CriarChaveEstrangeira(TChaveEstrangeira& Chave) override;
    void ExecutaExtras(TExtras& Extras) override;
    void CriaBackup() override;
    void Commit() override;
    void Desconectar() override;
    void AtualizarCampos() override;
    void AtualizarChaves() override;

    // One column definition, ending in a comma; literals are escaped for this connection.
    QString GetSqlCampo(const TCampo& Campo);
    // GetSqlCampo of every column, in column order.
    QStringList GetSqlCampos(TTabela& Tabela);
    // "PRIMARY KEY (`a`, `b`)".
    QString GetSqlChavePrimaria(TTabela& Tabela);

    // The database name in lower case; empty before CriarDB.
    const QString& Schema() const { return schema_; }

    // The file whose version block gives the build number of the automatic dump; the running
    // executable unless a test names another file (an empty text restores it).
    static void SetExecutavelParaTestes(const QString& arquivo);

    // How long a change of a table's structure waits for programs that are using the table
    // (lock_wait_timeout of this connection): 30 s, or the seconds a test gives (0 restores 30).
    // After it the start-up stops with TabelaEmUsoMensagem.
    static void SetEsperaPorTabelaParaTestes(int segundos);
    static int EsperaPorTabela();
    // "Outro programa está usando a tabela <tabela> ...": what a change that waited in vain says.
    static QString TabelaEmUsoMensagem(const QString& tabela);

private:
    void Executa(const QStringList& linhas);
    // Executa for a change of the table's structure, a wait for other programs ending in
    // TabelaEmUsoMensagem.
    void ExecutaNaTabela(const QStringList& linhas, const QString& tabela);
    std::unique_ptr<TZReadOnlyQuery> NovaConsulta(const QStringList& linhas);
    void Reabre(TZReadOnlyQuery& consulta);
    void VerificaCaixaDosNomes();
    void AguardaOutroPrograma(const QString& nome);
    void EsperaPeloCluster();
    // One step made idempotent across programs that the start-up lock does not keep apart (one
    // on each node of a cluster): `plano` gives the statement still due from the catalogue as
    // last read (empty: nothing to do), `executa` runs it. When it fails with a number saying
    // that what it makes exists already, or with a deadlock / certification conflict, the
    // catalogue is read again (`releCatalogo`) and the plan made again: nothing left means
    // another program made it, and the step is done; a plan that did not change after an
    // "exists" error re-raises it; otherwise the rest runs again, a bounded number of times.
    // `linhas` holds the last statement planned, for the log.
    void Garante(const std::function<QStringList()>& plano,
                 const std::function<void(const QStringList&)>& executa,
                 const std::function<void()>& releCatalogo, QStringList& linhas);
    // The extras' scripts, in one transaction when the step asks for one, rolled back on failure;
    // `linhas` holds the script running (empty after success).
    void ExecutaScripts(TExtras& Extras, QStringList& linhas);

    QString schema_;
    bool bancoExiste_ = false; // the database existed, or was created by this run
    unsigned erro_ = 0;        // the server's number of the last statement of Executa that failed
    std::unique_ptr<TZConnection> Conexao;
    std::unique_ptr<TZReadOnlyQuery> qryCampos;
    std::unique_ptr<TZReadOnlyQuery> qryChaves;
    TObservador observador_;

    // The catalogues in lower case: table names, "table.column", "table.constraint".
    QSet<QString> tabelas_;
    QSet<QString> campos_;
    QSet<QString> chaves_;
    // "table.column" of the server's VARCHAR and CHAR columns: the type in lower case and the
    // length.
    struct TTamanho {
        QString tipo;
        qint64 tamanho = 0;
    };
    QHash<QString, TTamanho> tamanhos_;
};
