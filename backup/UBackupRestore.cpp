#include "backup/UBackupRestore.h"

#include "util/UArquivo.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UTls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

const QStringList kFerramentas = {QStringLiteral("mysqldump"), QStringLiteral("mariadb-dump")};
const QString kRotulo = QStringLiteral("TBackup.Executar:");

QString g_interpretador = QStringLiteral("/bin/sh");
int g_limite = 0;

QString ComBarra(const QString& pasta) {
    return pasta.endsWith(u'/') ? pasta : pasta + u'/';
}

TReturnString Achou(const QString& caminho) {
    TReturnString r;
    r.Erro = false;
    const qsizetype barra = caminho.lastIndexOf(u'/');
    r.Retorno = caminho.left(barra + 1);
    r.Ferramenta = caminho.mid(barra + 1);
    return r;
}

// A tree searched by name, the last match of the walk winning, as the file search does.
bool ProcuraNaArvore(const QString& pasta, TReturnString& r) {
    for (const QString& nome : kFerramentas) {
        QString achado;
        LocalizaArquivo(pasta, nome, true, achado);
        if (!achado.isEmpty()) {
            r = Achou(achado);
            return true;
        }
    }
    return false;
}

// PATH is searched the way the shell does: only that folder, only an executable file. An empty
// entry would mean the current folder, which is not a place to take a program from.
bool ProcuraNoPath(TReturnString& r) {
    const QStringList pastas = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& pasta : pastas) {
        for (const QString& nome : kFerramentas) {
            const QFileInfo info(ComBarra(pasta) + nome);
            if (info.isFile() && info.isExecutable()) {
                r = Achou(info.filePath());
                return true;
            }
        }
    }
    return false;
}

// Absolute, because the script changes folder before the tool reads the option file.
QString PastaTemporaria() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    return tmp.isEmpty() ? QStringLiteral("/tmp") : QDir(tmp).absolutePath();
}

// The private folder of one run (mode 0700), removed with everything in it when the run ends.
class PastaPrivada {
public:
    PastaPrivada() {
        QByteArray modelo = QFile::encodeName(ComBarra(PastaTemporaria()) + "vantoro-backup-XXXXXX");
        if (!::mkdtemp(modelo.data())) {
            const QString causa = QString::fromLocal8Bit(std::strerror(errno)); // before anything resets it
            throw Exception(kRotulo + CR + "Não foi possível criar a pasta temporária " +
                            QFile::decodeName(modelo) + ": " + causa);
        }
        caminho_ = ComBarra(QFile::decodeName(modelo));
    }
    ~PastaPrivada() { QDir(caminho_).removeRecursively(); }
    PastaPrivada(const PastaPrivada&) = delete;
    PastaPrivada& operator=(const PastaPrivada&) = delete;

    const QString& caminho() const { return caminho_; }

private:
    QString caminho_;
};

// Readable by the owner only from the moment it exists: the option file holds the password.
void GravaPrivado(const QString& caminho, const QString& texto) {
    QFile f(caminho);
    const QByteArray dados = texto.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        f.write(dados) != dados.size() || !f.flush())
        throw Exception(kRotulo + CR + "Não foi possível gravar o arquivo " + caminho + ": " +
                        f.errorString());
}

// Without a log folder the redirection would stop the shell from running the tool at all.
QString ArquivoLog() {
    const QString pasta = PastaDados() + "Log";
    if (!CriaPastaPrivada(pasta))
        return QStringLiteral("/dev/null");
    return pasta + "/mysqldump.txt";
}

// The dumps hold every row, password hashes included: their folder is the owner's alone. A
// folder that cannot be made shows as a failed dump, as the tool's own failures do.
void CriaPastaDoArquivo(const QString& arquivo) {
    CriaPastaPrivada(QFileInfo(arquivo).absolutePath());
}

} // namespace

TReturnString TMySQL::LocalizaMysqlDump() {
    TReturnString r;
    for (const QString& raiz : {PastaProgramFiles(), PastaProgramFilesX86()}) {
        const QString pasta = ComBarra(raiz) + "mysql";
        if (QFileInfo(pasta).isDir() && ProcuraNaArvore(pasta, r))
            return r;
    }
    if (ProcuraNoPath(r) || ProcuraNaArvore(PastaExecutavel(), r))
        return r;
    r.MsgErro = QStringLiteral("MySQL não encontrado.") + CR + "Por favor reinstale o MySQL.";
    return r;
}

TBackup::TBackup() {
    Limpa();
}

void TBackup::Limpa() {
    CodigoSaida = -1;
    Conexao = nullptr;
    Arquivo.clear();
    Senha.clear();
    Banco.clear();
    Porta = 0;
    Usuario.clear();
    Host.clear();
    Tls = {};
}

void TBackup::PreencheDaConexao() {
    if (!Conexao)
        return;
    if (Host.isEmpty())
        Host = Conexao->HostName;
    if (Usuario.isEmpty())
        Usuario = Conexao->User;
    if (Senha.isEmpty())
        Senha = Conexao->Password;
    if (Porta < 1)
        Porta = Conexao->Port;
    if (Banco.isEmpty())
        Banco = Conexao->Database;
    if (Tls.Tls.isEmpty() && Tls.TlsCa.isEmpty() && Tls.TlsCertificado.isEmpty() && Tls.TlsChave.isEmpty())
        Tls = *Conexao;
}

QString TBackup::AspasShell(const QString& valor) {
    QString r = valor;
    r.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + r + u'\'';
}

QString TBackup::TextoOpcoes(const QString& senha, const TConexaoInfo& tls) {
    // Inside double quotes the option-file reader keeps '#', ';' and blanks, and undoes exactly
    // these backslash escapes.
    const auto valor = [](const QString& texto) {
        const QString especiais = QStringLiteral("\\\"\n\r\t\b");
        const QString escapes = QStringLiteral("\\\"nrtb");
        QString v;
        for (const QChar c : texto) {
            const qsizetype i = especiais.indexOf(c);
            v += i < 0 ? QString(c) : QString(u'\\') + escapes[i];
        }
        return u'"' + v + u'"';
    };
    QString r = QStringLiteral("[client]\npassword=") + valor(senha) + u'\n';
    // The dump reads every row: it is protected as the program's own sessions are. The tool can
    // only refuse a server without TLS when it verifies the certificate; for "exigido" the
    // program's own session, encrypted, has just shown that the server offers TLS.
    const ModoTls modo = LeModoTls(tls.Tls).value_or(ModoTls::Verificado);
    if (modo == ModoTls::Desligado)
        return r + QStringLiteral("skip-ssl\n");
    r += QStringLiteral("ssl\n");
    if (modo == ModoTls::Verificado)
        r += QStringLiteral("ssl-verify-server-cert\n");
    if (!tls.TlsCa.isEmpty())
        r += QStringLiteral("ssl-ca=") + valor(tls.TlsCa) + u'\n';
    if (!tls.TlsCertificado.isEmpty())
        r += QStringLiteral("ssl-cert=") + valor(tls.TlsCertificado) + u'\n';
    if (!tls.TlsChave.isEmpty())
        r += QStringLiteral("ssl-key=") + valor(tls.TlsChave) + u'\n';
    return r;
}

QString TBackup::TextoScript(const TReturnString& local, const QString& arquivoOpcoes,
                             const QString& arquivoLog) const {
    // The defaults file must come first or the tool refuses it.
    QStringList cmd = {AspasShell("./" + local.Ferramenta),
                       AspasShell("--defaults-extra-file=" + arquivoOpcoes)};
    if (!Host.isEmpty())
        cmd << AspasShell("--host=" + Host);
    if (Porta > 0)
        cmd << AspasShell("--port=" + QString::number(Porta));
    if (!Usuario.isEmpty())
        cmd << "-u" << AspasShell(Usuario);
    // "--" keeps a database name that starts with "-" from being read as an option.
    cmd << "-B"
        << "--opt"
        << "-v"
        << "--" << AspasShell(Banco);
    // The script changes folder, so the dump file's path must not depend on where it started.
    cmd << ">" << AspasShell(QFileInfo(Arquivo).absoluteFilePath()) << "2>" << AspasShell(arquivoLog);
    // umask 077: the dump file is the owner's alone from the moment the redirection creates it.
    // The script's exit status is the tool's, so that a failed dump is told apart.
    return "umask 077\ncd " + AspasShell(local.Retorno) + " || exit 1\n" + cmd.join(u' ') + "\nexit\n";
}

QString TBackup::Interpretador() {
    return g_interpretador;
}

QString TBackup::SetInterpretadorParaTestes(const QString& programa) {
    return std::exchange(g_interpretador, programa);
}

int TBackup::LimiteSegundos() {
    // The dump runs at start-up, before the structure changes, with the splash window waiting on
    // it: a server that stops answering in the middle of a dump (the tool has no read timeout of
    // its own) held the start-up for good. A database of a million people dumps in a minute or two
    // across an office's network; ten minutes is the same bound as the wait for another program's
    // provisioning.
    return g_limite > 0 ? g_limite : 600;
}

void TBackup::SetLimiteParaTestes(int segundos) {
    g_limite = segundos;
}

bool TBackup::Executar() {
    const TReturnString local = TMySQL::LocalizaMysqlDump();
    if (local.Erro) {
        Mensagem(local.MsgErro, QStringLiteral("Backup"), mb::MB_ICONERROR, true);
        return false;
    }
    PreencheDaConexao();
    CriaPastaDoArquivo(Arquivo);

    const PastaPrivada pasta;
    const QString opcoes = pasta.caminho() + "opcoes.cnf";
    const QString script = pasta.caminho() + "backup.sh";
    GravaPrivado(opcoes, TextoOpcoes(Senha, Tls));
    const QString log = ArquivoLog();
    GravaPrivado(script, TextoScript(local, opcoes, log));

    QProcess processo;
    processo.setProgram(Interpretador());
    processo.setArguments({script});
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.setStandardOutputFile(QProcess::nullDevice());
    processo.setStandardErrorFile(QProcess::nullDevice());
    // A session of its own: no controlling terminal, so the tool can never stop to ask for input.
    processo.setChildProcessModifier([] { ::setsid(); });
    processo.start();
    if (!processo.waitForStarted(-1))
        return false;
    const bool privado = log != QStringLiteral("/dev/null");
    if (!processo.waitForFinished(LimiteSegundos() * 1000)) {
        // The script's session (setsid made it its leader): the tool goes with it.
        ::kill(-static_cast<pid_t>(processo.processId()), SIGKILL);
        processo.waitForFinished(10000);
        CodigoSaida = -1;
        if (QFile f(log); privado && f.open(QIODevice::Append))
            f.write(QStringLiteral("O backup foi interrompido depois de %1 segundos sem terminar.\n")
                        .arg(LimiteSegundos())
                        .toUtf8());
        return true;
    }
    CodigoSaida = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    // The tool's progress lines read like an error to whoever finds them; a good dump has nothing
    // to report.
    if (CodigoSaida == 0 && privado)
        QFile::remove(log);
    return true;
}
