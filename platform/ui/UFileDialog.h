#pragma once

#include <QString>

// The seam through which windows ask for a file to write: the program shows a Qt file dialog,
// tests install the next answer.
class IFileDialogService {
public:
    virtual ~IFileDialogService() = default;
    // The file chosen, or the empty text when the dialog was cancelled.
    virtual QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido,
                                      const QString& filtro) = 0;
};

// Installs the service (not owned; nullptr goes back to the Qt dialog). Returns the previous one.
IFileDialogService* SetFileDialogService(IFileDialogService* servico);

QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString& filtro);
