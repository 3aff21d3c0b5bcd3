#pragma once

#include <QString>

// The seam through which windows ask the user for one line of text: the program shows a Qt
// input dialog, tests install a scripted answer.
class IInputBoxService {
public:
    virtual ~IInputBoxService() = default;
    // Returns the text typed, or the empty text when the box was cancelled.
    virtual QString InputBox(const QString& titulo, const QString& prompt, const QString& padrao) = 0;
};

// Installs the service (not owned; nullptr goes back to the Qt dialog). Returns the previous one.
IInputBoxService* SetInputBoxService(IInputBoxService* servico);

// A modal box titled `titulo` with `prompt` above a line holding `padrao`; the text typed, or
// the empty text when it was cancelled.
QString InputBox(const QString& titulo, const QString& prompt, const QString& padrao);
