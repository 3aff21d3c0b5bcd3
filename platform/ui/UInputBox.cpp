/*
 * Asks for one line of text through the installed service if there is one, otherwise through a
 * modal Qt dialog over the active window.
 */
#include "platform/ui/UInputBox.h"

#include <QApplication>
#include <QInputDialog>

namespace {

IInputBoxService* servicoAtual = nullptr;

} // namespace

IInputBoxService* SetInputBoxService(IInputBoxService* servico) {
    IInputBoxService* anterior = servicoAtual;
    servicoAtual = servico;
    return anterior;
}

QString InputBox(const QString& titulo, const QString& prompt, const QString& padrao) {
    if (servicoAtual)
        return servicoAtual->InputBox(titulo, prompt, padrao);
    bool ok = false;
    const QString texto =
        QInputDialog::getText(QApplication::activeWindow(), titulo, prompt, QLineEdit::Normal, padrao, &ok);
    // An empty line accepted with OK reaches the caller just as a cancel does.
    return ok ? texto : QString();
}
