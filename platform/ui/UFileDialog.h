#pragma once

#include <QString>

// The seam through which windows ask for a file to write or to read: the program shows a Qt file
// dialog, tests install the next answer.
class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // The file chosen, or the empty text when the dialog was cancelled.
    virtual QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido,
                                      const QString& filtro) = 0;
    // The file chosen to be read, or the empty text when the dialog was cancelled; a service
    // that only answers for files to write cancels.
    virtual QString ArquivoParaAbrir(const QString& titulo, const QString& filtro) {
        Q_UNUSED(titulo);
        Q_UNUSED(filtro);
        return {};
    }
    // The folder chosen to write files into, or the empty text when the dialog was cancelled; a
    // service that only answers for single files cancels.
    virtual QString PastaParaSalvar(const QString& titulo) {
        Q_UNUSED(titulo);
        return {};
    }
};

// Installs the service (not owned; nullptr goes back to the Qt dialog). Returns the previous one.
IFileDialogService* SetFileDialogService(IFileDialogService* servico);

// Where the dialogs start: the folder of the last file chosen in this run (while it exists), or
// else the user's documents folder (the home folder when there is none), never the program's.
QString PastaDosArquivos();
// Forgets the last folder (for tests).
void EsquecePastaDosArquivos();

// The file a print dialog offers when the user prints to a file: "<nome>.pdf" in PastaDosArquivos
// (Qt's own dialog would offer the current folder, the program's).
QString ArquivoDeImpressao(const QString& nome);
// Remembers the folder of a file the user chose elsewhere (a print to a file), as the dialogs do.
void LembraPastaDe(const QString& arquivo);

// The dialogs (or the installed service). A relative suggested name is placed in PastaDosArquivos.
QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString& filtro);

QString ArquivoParaAbrir(const QString& titulo, const QString& filtro);

// A folder to write files into, the dialog starting in PastaDosArquivos; the one chosen is where
// the next dialog starts.
QString PastaParaSalvar(const QString& titulo);
