#include "util/UArquivo.h"

#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/USecaoElf.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace {
IStatusControl* g_status = nullptr;
int g_pauseMs = 100;
} // namespace

void SetStatusControl(IStatusControl* control) {
    g_status = control;
}
IStatusControl* StatusControl() {
    return g_status;
}
void SetStatusPause(int milliseconds) {
    g_pauseMs = milliseconds < 0 ? 0 : milliseconds;
}
int StatusPause() {
    return g_pauseMs;
}

void MostraStatus(const QString& texto) {
    try {
        if (g_status)
            g_status->SetCaption(texto);
        if (g_pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(g_pauseMs));
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        ShowMessage(texto + CR + MensagemDe(e));
    }
}

namespace {
QString g_pastaExecutavel;
QString g_programFiles;
QString g_programFilesX86;

QString ComBarra(const QString& pasta) {
    return pasta.endsWith(QLatin1Char('/')) ? pasta : pasta + QLatin1Char('/');
}
} // namespace

QString PastaExecutavel() {
    if (!g_pastaExecutavel.isEmpty())
        return g_pastaExecutavel;
    const QString executavel = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (executavel.isEmpty())
        return ComBarra(QCoreApplication::applicationDirPath());
    return ComBarra(QFileInfo(executavel).absolutePath());
}

QString PastaProgramFiles() {
    return g_programFiles.isEmpty() ? QStringLiteral("/usr/local") : g_programFiles;
}

QString PastaProgramFilesX86() {
    return g_programFilesX86.isEmpty() ? QStringLiteral("/opt") : g_programFilesX86;
}

void SetPastaExecutavel(const QString& pasta) {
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

QString SalvaLog(const QString& nomeArquivo, const QStringList& linhas) {
    const QString pasta = PastaExecutavel() + QStringLiteral("Log/");
    const QString caminho = pasta + QFileInfo(nomeArquivo).fileName();
    try {
        QDir().mkdir(pasta);
        QSaveFile arquivo(caminho);
        if (!arquivo.open(QIODevice::WriteOnly))
            return caminho;
        for (const QString& linha : linhas) {
            arquivo.write(linha.toUtf8());
            arquivo.write("\n", 1);
        }
        arquivo.commit();
    } catch (...) {
        // A log that cannot be written must not turn the failure being logged into another one.
    }
    return caminho;
}

QString LocalizaArquivo(const QString& pasta, const QString& nomeArquivo, bool recursivo,
                        QString& resultado) {
    const QString base = ComBarra(pasta);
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
            LocalizaArquivo(base + info.fileName(), nomeArquivo, recursivo, resultado);
        }
    }
    return resultado;
}
