/*
 * Keeps one replaceable callback and runs it anew at each request, so a listing is never cached
 * here.
 */
#include "platform/ui/UMenuPrincipal.h"

namespace {

std::function<QStringList()>& Listagem() {
    static std::function<QStringList()> listagem;
    return listagem;
}

} // namespace

void SetListagemMenuPrincipal(std::function<QStringList()> listagem) {
    Listagem() = std::move(listagem);
}

QStringList ListagemMenuPrincipal() {
    return Listagem() ? Listagem()() : QStringList();
}
