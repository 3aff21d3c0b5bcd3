#include "platform/ui/UFileDialog.h"

#include <QApplication>
#include <QFileDialog>

namespace {

IFileDialogService* servicoAtual = nullptr;

} // namespace

IFileDialogService* SetFileDialogService(IFileDialogService* servico) {
    IFileDialogService* anterior = servicoAtual;
    servicoAtual = servico;
    return anterior;
}

QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString& filtro) {
    if (servicoAtual)
        return servicoAtual->ArquivoParaSalvar(titulo, sugerido, filtro);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), titulo, sugerido, filtro);
}

QString ArquivoParaAbrir(const QString& titulo, const QString& filtro) {
    if (servicoAtual)
        return servicoAtual->ArquivoParaAbrir(titulo, filtro);
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), titulo, QString(), filtro);
}
