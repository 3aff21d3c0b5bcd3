#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/ZConnection.h"
#include "platform/db/ZUpdateSQL.h"

#include <QObject>
#include <QString>

struct TRegistro;

// The connection settings of an installation: group "Conexao" of an INI file.
struct TConfiguracaoConexao {
    QString host;
    int porta = 3306;
    QString banco;
    QString usuario;
    QString senha;
    // Encryption of every session (key TLS): "desligado", "preferido" (the default, also when
    // empty), "exigido" or "verificado"; the CA file the server's certificate is checked against
    // (TLSCA), and an optional client certificate and key (TLSCertificado, TLSChave).
    QString tls{};
    QString tlsCa{};
    QString tlsCertificado{};
    QString tlsChave{};
};

// The settings file: the file named by the environment variable VANTORO_INI; else vantoro.ini in
// the executable's folder for a program run from its build tree, or in the user's configuration
// folder ($XDG_CONFIG_HOME/vantoro/, by default ~/.config/vantoro/) for an installed one
// (ProgramaInstalado, util/UArquivo.h).
QString ArquivoConfiguracao();

// Reads the settings. A missing or unreadable file or a missing (or empty) key gives the default
// (empty texts, port 3306). A Porta that is not a number from 1 to 65535 throws Exception naming
// the file and the key. A password holding ";" must be written between double quotes in the
// file (the INI reader takes an unquoted ";" as the start of a comment).
TConfiguracaoConexao LeConfiguracaoConexao(const QString& arquivo);

// Writes the settings, creating the file readable and writable by its owner only (mode 0600),
// since it holds the server password; the password is always written between double quotes.
// Throws Exception when the file cannot be written.
void GravaConfiguracaoConexao(const QString& arquivo, const TConfiguracaoConexao& configuracao);

// Puts the settings into a connection: host, port, database, catalog (the same as the
// database), user and password. Takes effect at the next connection.
void AplicaConfiguracaoConexao(TZConnection& conexao, const TConfiguracaoConexao& configuracao);

// The application's one data module: the connection and, for every register, a query with its
// persistent fields, a data source and an update object. Every register window works on these
// shared objects; a list window and its record window share one query and one current record.
//
// The components are children of the data module (it owns them) and carry their component
// names as objectName ("zqPessoas", "dsPessoas", "zuPessoas" ...), which messages use. The
// connection is configured for a MySQL server with protocol compression, auto-commit off and
// read-committed isolation; it is not opened here: the first operation that needs it connects.
// Every query starts closed.
//
// zqLicencas and zqMaquinas follow dsPessoas by the parameter idPessoa. zqOperadores, zqGrupos,
// zqPessoas and zqLicencas fill an empty generated key before an insert (zqOperadoresBeforePost).
// The six register queries (not cities) write the history of every post and delete in the same
// transaction (data/UHistorico.h); the operators' pas and senhaHash are named there without their
// values.
//
// The buttons' pictures belong to the GUI layer, not to this module.
class TDM1 : public QObject {
    Q_OBJECT
public:
    explicit TDM1(QObject* parent = nullptr);
    ~TDM1() override;

    // Start-up handler. Reads the connection settings from ArquivoConfiguracao() into
    // ZConnection; bringing the schema up to date and creating the MDI manager are added here
    // by the start-up code.
    void DataModuleCreate();

    // Reads the settings file into ZConnection.
    void LeConfiguracoes();

    // The before-post hook of zqOperadores, zqGrupos, zqPessoas and zqLicencas: gives a record
    // being inserted its next generated key when the key is still empty (PreencheAutoInc).
    void zqOperadoresBeforePost(TDataSet& DataSet);

    TZConnection* const ZConnection;

    TZQuery* const zqOperadores;
    TDataSource* const dsOperadores;
    TZUpdateSQL* const zuOperadores;

    TZQuery* const zqGrupos;
    TDataSource* const dsGrupos;
    TZUpdateSQL* const ZUpdateSQL8;

    TZQuery* const zqPessoas;
    TDataSource* const dsPessoas;
    TZUpdateSQL* const zuPessoas;

    TZQuery* const zqLicencas;
    TDataSource* const dsLicencas;
    TZUpdateSQL* const zuLicencas;

    TZQuery* const zqMaquinas;
    TDataSource* const dsMaquinas;
    TZUpdateSQL* const zuMaquinas;

    TZQuery* const zqModulos;
    TDataSource* const dsModulos;
    TZUpdateSQL* const zuModulos;

    TZQuery* const zqCidades;
    TDataSource* const dsCidades;
    TZUpdateSQL* const zuCidades;

private:
    void montaOperadores();
    void montaGrupos();
    void montaPessoas();
    void montaLicencas();
    void montaMaquinas();
    void montaModulos();
    void montaCidades();
};

// The people register as the data module declares it (data/URegistro.h): the people list's
// query template and its columns, for whatever must read people as that list does.
const TRegistro& RegistroPessoas();

// The process-wide data module: the first TDM1 created registers itself here and clears it
// again when destroyed. The start-up code creates it and calls DataModuleCreate.
extern TDM1* DM1;
