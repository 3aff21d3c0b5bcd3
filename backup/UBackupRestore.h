#pragma once

#include <QString>
#include <QStringList>

// The locator's result.
struct TReturnString {
    bool Erro = true;   // the dump tool was not found
    QString Retorno;    // the tool's folder, ending with "/"; empty on failure
    QString MsgErro;    // the message for the user on failure; empty on success
    QString Ferramenta; // the file name that was found ("mysqldump" or "mariadb-dump")
};

// The connection settings a dump needs. The dialect fills it from its own connection, so that
// this layer does not depend on the dataset layer.
struct TConexaoInfo {
    QString HostName;
    QString User;
    QString Password;
    QString Database;
    int Port = 0;
    // How the dump tool's session is protected, as the program's (util/UTls.h's words; empty is
    // preferido) and its CA, client certificate and key files.
    QString Tls{};
    QString TlsCa{};
    QString TlsCertificado{};
    QString TlsChave{};
};

// Finds the server's dump tool: the two program folders' "mysql" trees, then the folders of
// PATH, then the executable's folder.
class TMySQL {
public:
    static TReturnString LocalizaMysqlDump();
};

// Writes a full dump of one database with the dump tool. The password travels only in an
// option file (mode 0600) inside a private folder; the script that runs the tool and that folder
// are removed when the run ends, whatever happens.
class TBackup {
public:
    TBackup();
    void Limpa();

    // Locates the tool, fills the empty fields from Conexao and runs the dump, waiting for its
    // end, for LimiteSegundos at most. Returns whether the script started. Tool not found: a
    // message box and false, nothing written. The tool's exit status is kept in CodigoSaida (0 for
    // a good dump) and, when the dump failed, its error output in Log/mysqldump.txt of PastaDados()
    // (util/UArquivo.h); a good dump leaves no log. The caller decides what a failed dump means. The dump's
    // folder (created with its parents when missing) is 0700 and the dump file 0600. Throws Exception when
    // the private folder, the option file or the script cannot be written.
    bool Executar();
    // The tool's exit status after Executar: 0 for a good dump, -1 when it did not run or was
    // killed.
    int CodigoSaida = -1;
    bool Sucesso() const { return CodigoSaida == 0; }

    const TConexaoInfo* Conexao; // not owned; fills the fields left empty (a port below 1 is empty)
    QString Arquivo;             // full path of the dump file
    QString Senha;
    QString Banco;
    int Porta;
    QString Usuario;
    QString Host;
    TConexaoInfo Tls; // its Tls... fields, from Conexao when all are empty

    // The builders of what a run writes, public so that their quoting can be checked alone.
    // One shell word in single quotes: nothing inside can turn into shell syntax.
    static QString AspasShell(const QString& valor);
    // The option file: the client group, the password and the TLS settings of tls (its Tls...
    // fields), values escaped for the option-file syntax.
    static QString TextoOpcoes(const QString& senha, const TConexaoInfo& tls = {});
    // The script for /bin/sh that runs the tool found by `local`.
    QString TextoScript(const TReturnString& local, const QString& arquivoOpcoes,
                        const QString& arquivoLog) const;
    // The program that runs the script, with the script's path as its one argument.
    static QString Interpretador();

    // Test seam: replaces the interpreter (to make the start fail); returns the previous one.
    static QString SetInterpretadorParaTestes(const QString& programa);

    // How long a dump may run: 600 s, or the seconds a test gives (0 restores 600). A tool still
    // running then is killed with everything it started, and the dump counts as failed.
    static int LimiteSegundos();
    static void SetLimiteParaTestes(int segundos);

private:
    void PreencheDaConexao();
};
