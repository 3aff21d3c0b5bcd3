/*
 * Locates the program's folders, reports status texts and warnings, reads version values and
 * writes logs. ProgramaInstalado judges the folder PastaExecutavel gives, and PastaDados uses its
 * answer to pick the base that SalvaLog writes under, with CriaPastaPrivada closing the folder
 * first. The status control, the pause and the folder overrides are process-wide variables without
 * a lock, and a change to one takes effect from the next call, since no result is cached.
 */
#include "util/UArquivo.h"

#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/USecaoElf.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <cstdio>

namespace {
IStatusControl* g_status = nullptr;
int g_pauseMs = 100;
} // namespace

// The pointer is used by each later status or warning, so a control that goes away must first be
// replaced, or cleared with null.
void SetStatusControl(IStatusControl* control) {
    g_status = control;
}
IStatusControl* StatusControl() {
    return g_status;
}
void SetStatusPause(int milliseconds) {
    // A negative pause counts as 0, which turns the waiting off in both MostraStatus and
    // MostraAviso.
    g_pauseMs = milliseconds < 0 ? 0 : milliseconds;
}
int StatusPause() {
    return g_pauseMs;
}

void MostraStatus(const QString& texto) {
    try {
        // With no control registered the text is shown nowhere, but the pause and the event
        // processing still happen.
        if (g_status)
            g_status->SetCaption(texto);
        if (g_pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(g_pauseMs));
        // Pending events of every kind run here, not just repaints, so other handlers may run
        // before this returns: the caller's state must already be consistent.
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        ShowMessage(texto + CR + MensagemDe(e));
    }
}

void MostraAviso(const QString& texto) {
    try {
        // Standard error comes first, so the warning is recorded even with no control or when
        // SetCaption throws.
        fprintf(stderr, "vantoro: %s\n", texto.toLocal8Bit().constData());
        if (g_status)
            g_status->SetCaption(texto);
        // Held long enough to be read: the next status would replace it at once.
        QElapsedTimer relogio;
        relogio.start();
        // Widened before multiplying, so a long pause cannot overflow int; the default 100 gives
        // 3000 ms.
        const qint64 espera = qint64(g_pauseMs) * 30;
        // The body runs once even when the wait is 0, so the caption gets a chance to repaint.
        // Longer waits sleep in 20 ms slices to keep the window responsive without spinning.
        do {
            QCoreApplication::processEvents();
            if (relogio.elapsed() < espera)
                QThread::msleep(20);
        } while (relogio.elapsed() < espera);
    } catch (const std::exception& e) {
        ShowMessage(texto + CR + MensagemDe(e));
    }
}

namespace {
QString g_pastaExecutavel;
QString g_programFiles;
QString g_programFilesX86;

// Adds the slash only when it is missing. Empty text becomes "/", the root, so callers for whom
// empty means unset must test for it first.
QString ComBarra(const QString& pasta) {
    return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}
} // namespace

QString PastaExecutavel() {
    if (!g_pastaExecutavel.isEmpty())
        return g_pastaExecutavel;
    const QString executavel = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Where /proc cannot be read the link target is empty, and Qt's own idea of the folder serves
    // instead.
    if (executavel.isEmpty())
        return ComBarra(QCoreApplication::applicationDirPath());
    return ComBarra(QFileInfo(executavel).absolutePath());
}

bool ProgramaInstalado() {
    const QString pasta = PastaExecutavel();
    // The closing slash in each prefix keeps a folder such as /optical/ from matching, and
    // PastaExecutavel's own closing slash lets /opt/ itself match.
    for (const QString& prefixo : {QStringLiteral("/usr/"), QStringLiteral("/opt/")})
        if (pasta.startsWith(prefixo))
            return true;
    // Writability is judged for the current user, so the same executable can count as installed
    // for one user and not for another.
    return !QFileInfo(pasta).isWritable();
}

QString PastaUsuario(const char* variavel, const QString& padraoNaCasa) {
    // A relative path there is taken for unset, as desktops do: it would name a folder under
    // whatever folder the program was started from.
    QString base = qEnvironmentVariable(variavel);
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1Char('/') + padraoNaCasa;
    // cleanPath drops doubled and trailing slashes before one is added back: "/srv/dados//" gives
    // "/srv/dados/vantoro/".
    return ComBarra(QDir::cleanPath(base)) + QStringLiteral("vantoro/");
}

QString PastaDadosUsuario() {
    return PastaUsuario("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString PastaDados() {
    return ProgramaInstalado() ? PastaDadosUsuario() : PastaExecutavel();
}

bool CriaPastaPrivada(const QString& pasta, QString* erro) {
    const QFileInfo info(pasta);
    if (info.exists() && !info.isDir()) {
        if (erro)
            *erro = QStringLiteral("%1 existe e não é uma pasta").arg(pasta);
        return false;
    }
    if (!info.exists()) {
        // Every folder made here is private, the user's data folders (~/.local/share on a first
        // run) included: what goes in them holds the database's rows and passwords.
        QStringList faltam;
        // Climbs until a folder exists, putting parents in front: with only /a present, /a/b/c
        // yields /a/b, then /a/b/c. mkdir makes a single level, so that order is required.
        for (QString p = QDir::cleanPath(info.absoluteFilePath()); !QFileInfo::exists(p);
             p = QFileInfo(p).path())
            faltam.prepend(p);
        for (const QString& p : faltam) {
            // Permissions are set right after each mkdir, so the result does not depend on the
            // process's umask. On failure the folders already made stay.
            if (!QDir().mkdir(p) ||
                !QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner)) {
                if (erro)
                    *erro = QStringLiteral("não foi possível criar a pasta %1").arg(p);
                return false;
            }
        }
    }
    // Also reached when the folder already existed, so one left open to others is tightened; its
    // existing parents are not touched.
    if (!QFile::setPermissions(pasta,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (erro)
            *erro = QStringLiteral("não foi possível restringir a pasta %1 ao seu dono").arg(pasta);
        return false;
    }
    return true;
}

QString PastaProgramFiles() {
    return g_programFiles.isEmpty() ? QStringLiteral("/usr/local") : g_programFiles;
}

QString PastaProgramFilesX86() {
    return g_programFilesX86.isEmpty() ? QStringLiteral("/opt") : g_programFilesX86;
}

void SetPastaExecutavel(const QString& pasta) {
    // Empty must stay empty to restore the real folder: ComBarra would turn it into "/", an
    // override.
    g_pastaExecutavel = pasta.isEmpty() ? QString() : ComBarra(pasta);
}
void SetPastaProgramFiles(const QString& pasta) {
    g_programFiles = pasta;
}
void SetPastaProgramFilesX86(const QString& pasta) {
    g_programFilesX86 = pasta;
}

QString InfoVersao(const QString& chave, const QString& arquivo) {
    try {
        if (chave.isEmpty())
            return {};
        const QByteArray procurada = chave.toUtf8() + '=';
        const QList<QByteArray> pares = LeSecaoElf(arquivo, QByteArrayLiteral("vantoro_version")).split('\0');
        for (const QByteArray& par : pares) {
            if (par.startsWith(procurada))
                return QString::fromUtf8(par.mid(procurada.size()));
        }
    } catch (...) {
        // Reading a version is informative only; the caller shows an empty one.
    }
    return {};
}

QString VersaoArquivo(const QString& arquivo) {
    return InfoVersao(QStringLiteral("FileVersion"), arquivo);
}

namespace {

// One attempt at a log in the folder base + "Log/"; the reason in erro when it fails.
bool GravaLog(const QString& caminho, const QStringList& linhas, QString& erro) {
    try {
        if (!CriaPastaPrivada(QFileInfo(caminho).absolutePath(), &erro))
            return false;
        // Lines go to a temporary file that replaces the log only at commit, so a failed attempt
        // leaves an earlier log whole.
        QSaveFile arquivo(caminho);
        // Access is restricted before the first line is written, so no content sits in a file
        // others can read.
        if (!arquivo.open(QIODevice::WriteOnly) ||
            !arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            erro = arquivo.errorString();
            return false;
        }
        for (const QString& linha : linhas) {
            arquivo.write(linha.toUtf8());
            arquivo.write("\n", 1);
        }
        // commit also fails when an earlier write did, which is why the writes above are not
        // checked one by one.
        if (!arquivo.commit()) {
            erro = arquivo.errorString();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        erro = MensagemDe(e);
    } catch (...) {
        erro = QStringLiteral("erro desconhecido");
    }
    return false;
}

} // namespace

QString SalvaLog(const QString& nomeArquivo, const QStringList& linhas) {
    const QString nome = QStringLiteral("Log/") + QFileInfo(nomeArquivo).fileName();
    const QString caminho = PastaDados() + nome;
    QString erro;
    if (GravaLog(caminho, linhas, erro))
        return caminho;
    // A log that cannot be written must not turn the failure being logged into another one, and
    // must not vanish either: the user's own folder takes it, or the person is told.
    const QString reserva = PastaDadosUsuario() + nome;
    QString erroReserva;
    // For an installed program both paths are normally the same, and a second identical attempt is
    // skipped.
    if (reserva != caminho && GravaLog(reserva, linhas, erroReserva))
        return reserva;
    MostraAviso(QStringLiteral("Não foi possível gravar o log %1: %2.").arg(caminho, erro));
    return caminho;
}

QString LocalizaArquivo(const QString& pasta, const QString& nomeArquivo, bool recursivo,
                        QString& resultado) {
    const QString base = ComBarra(pasta);
    // Leaving out "." and ".." is what lets the recursion end; hidden entries are searched too.
    QDirIterator entradas(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entradas.hasNext()) {
        entradas.next();
        const QFileInfo info = entradas.fileInfo();
        if (!info.isDir()) {
            if (info.fileName() == nomeArquivo) {
                resultado = base + info.fileName();
                break;
            }
        } else if (recursivo && !info.isSymLink()) {
            // The returned text can be ignored because the nested call stores its match in the
            // same resultado.
            LocalizaArquivo(base + info.fileName(), nomeArquivo, recursivo, resultado);
        }
    }
    return resultado;
}
