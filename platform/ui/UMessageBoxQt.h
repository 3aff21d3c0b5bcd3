#pragma once

#include "util/UArquivo.h"
#include "util/UMensagens.h"

class QLabel;

// The message-box service of the running program: a QMessageBox with the icon, buttons and
// default button that the Windows flags ask for. Carriage returns become line breaks here only.
class TQtMessageBoxService : public IMessageBoxService {
public:
    int MessageBox(const QString& text, const QString& caption, int flags) override;
    void ShowMessage(const QString& text) override;
};

// Text as a box displays it: each carriage return (with or without a line feed) is a line break.
QString TextoParaCaixa(const QString& texto);

// Adapts a label to the status control interface of the core.
class TLabelStatus : public IStatusControl {
public:
    explicit TLabelStatus(QLabel* label) : label_(label) {}
    void SetCaption(const QString& texto) override;

private:
    QLabel* label_;
};
