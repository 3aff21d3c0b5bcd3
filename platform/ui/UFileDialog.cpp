/*
 * Asks the user for files and folders, through the installed service if there is one and otherwise
 * through Qt's dialogs. Either way the answer updates one remembered folder, from which
 * PastaDosArquivos starts the next dialog. An empty answer, a cancelled dialog, leaves that folder
 * as it was.
 */
#include "platform/ui/UFileDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

IFileDialogService* servicoAtual = nullptr;

QString& UltimaPasta() {
    static QString pasta;
    return pasta;
}

// A chosen file's folder is where the next dialog starts.
QString Lembra(const QString& arquivo) {
    // Keeps the folder without the file name: "/a/b/x.pdf" leaves "/a/b".
    if (!arquivo.isEmpty())
        UltimaPasta() = QFileInfo(arquivo).absolutePath();
    return arquivo;
}

} // namespace

IFileDialogService* SetFileDialogService(IFileDialogService* servico) {
    IFileDialogService* anterior = servicoAtual;
    servicoAtual = servico;
    return anterior;
}

QString PastaDosArquivos() {
    // Tested at every call, since the folder may have been removed since it was remembered.
    if (!UltimaPasta().isEmpty() && QFileInfo(UltimaPasta()).isDir())
        return UltimaPasta();
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documentos.isEmpty() && QFileInfo(documentos).isDir())
        return documentos;
    return QDir::homePath();
}

void EsquecePastaDosArquivos() {
    UltimaPasta().clear();
}

QString ArquivoDeImpressao(const QString& nome) {
    // With the name "Notas 1/2" the slash would read as a folder; the file becomes "Notas
    // 1-2.pdf".
    QString arquivo = nome;
    // A window's title may hold characters a file name cannot.
    arquivo.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QDir(PastaDosArquivos()).filePath(arquivo + QStringLiteral(".pdf"));
}

void LembraPastaDe(const QString& arquivo) {
    Lembra(arquivo);
}

QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString& filtro) {
    if (servicoAtual)
        return Lembra(servicoAtual->ArquivoParaSalvar(titulo, sugerido, filtro));
    // An absolute suggestion keeps its own folder. An empty one stays empty here and is replaced
    // by the folder alone in the call below.
    const QString inicio = sugerido.isEmpty() || QFileInfo(sugerido).isAbsolute()
                               ? sugerido
                               : QDir(PastaDosArquivos()).filePath(sugerido);
    return Lembra(QFileDialog::getSaveFileName(QApplication::activeWindow(), titulo,
                                               inicio.isEmpty() ? PastaDosArquivos() : inicio, filtro));
}

QString ArquivoParaAbrir(const QString& titulo, const QString& filtro) {
    if (servicoAtual)
        return Lembra(servicoAtual->ArquivoParaAbrir(titulo, filtro));
    return Lembra(
        QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, PastaDosArquivos(), filtro));
}

QString PastaParaSalvar(const QString& titulo) {
    const QString pasta = servicoAtual ? servicoAtual->PastaParaSalvar(titulo)
                                       : QFileDialog::getExistingDirectory(QApplication::activeWindow(),
                                                                           titulo, PastaDosArquivos());
    // The chosen folder itself is remembered. Lembra would not do here: it takes a file, so "/a/b"
    // would leave "/a".
    if (!pasta.isEmpty())
        UltimaPasta() = QFileInfo(pasta).absoluteFilePath();
    return pasta;
}
