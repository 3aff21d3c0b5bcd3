/*
 * Sends the program's message boxes to one process-wide service pointer.
 */
#include "util/UMensagens.h"

namespace {
IMessageBoxService* g_service = nullptr;
}

IMessageBoxService* SetMessageBoxService(IMessageBoxService* service) {
    IMessageBoxService* old = g_service;
    g_service = service;
    return old;
}

IMessageBoxService* MessageBoxService() {
    return g_service;
}

int Mensagem(const QString& texto, const QString& titulo, int flags, bool primeiroBotaoPadrao) {
    if (!primeiroBotaoPadrao)
        flags |= mb::MB_DEFBUTTON2;
    // The low four bits hold the button set, so icon and default-button flags cannot disturb the
    // test: 0x124 & 0x0F is 0x04, a Yes/No box.
    if (!g_service)
        return (flags & 0x0F) == mb::MB_YESNO ? mb::IDNO : mb::IDOK;
    return g_service->MessageBox(texto, titulo, flags);
}

void ShowMessage(const QString& texto) {
    if (g_service)
        g_service->ShowMessage(texto);
}
