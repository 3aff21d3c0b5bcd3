#include "shell/MainMenuEx.h"

#include "util/UMensagens.h"

namespace {
const QString Habilitado = QStringLiteral("-1");
const QString Desabilitado = QStringLiteral("0");
const QString MenuFiscal = QStringLiteral("&MENU FISCAL");
} // namespace

TMainMenuEx::TMainMenuEx(QWidget* parent) : QMenuBar(parent) {
    setObjectName(QStringLiteral("MainMenu"));
    // Qt draws some menu bars natively; this one must stay in the window, where the merged
    // menus of the MDI children appear beside it.
    setNativeMenuBar(false);
}

TMainMenuEx::~TMainMenuEx() {
    EsqueceItens(this, items_);
}

TMenuItemEx* TMainMenuEx::AddMenu(const QString& caption, QAction* action, bool criar) {
    if (!criar)
        return nullptr;
    auto* item = new TMenuItemEx(this);
    item->menu_ = this;
    item->SetCaption(caption);
    item->SetAction(action);
    // Before any merged menu of a child, so the program's own menus keep their places.
    QAction* antes = nullptr;
    const QList<QAction*> todas = actions();
    if (!items_.isEmpty()) {
        const qsizetype i = todas.indexOf(items_.last());
        if (i >= 0 && i + 1 < todas.size())
            antes = todas[i + 1];
    } else if (!todas.isEmpty()) {
        antes = todas.first();
    }
    insertAction(antes, item);
    items_.append(item);
    connect(item, &QObject::destroyed, this, [this, item] { items_.removeOne(item); });
    if (autoHotkeys_)
        RethinkHotkeys();
    return item;
}

QStringList TMainMenuEx::ToString() const {
    int largura = 0;
    for (const TMenuItemEx* top : items_)
        largura = std::max(largura, int(top->Caption().size()));
    QStringList linhas;
    for (const TMenuItemEx* top : items_)
        linhas += top->ItemsToStrings(largura);
    return linhas;
}

void TMainMenuEx::Habilita(TMenuItemEx* sub, bool habilitado) {
    sub->setEnabled(habilitado);
    // Through the action, so every control linked to it follows.
    if (QAction* acao = sub->Action())
        acao->setEnabled(habilitado);
}

void TMainMenuEx::EnableMenus(const QStringList& permissoes) {
    // A list shorter than the menu was saved before the menu grew. The items past its end are
    // opened only to a list that holds something and enables every item it lists (an
    // administrator's, who must reach the new items to fix the lists); anyone else's list, and an
    // empty one, opens nothing it does not name: a group must never reach "Grupo de Acesso" to
    // raise its own rights because its list is short.
    bool todosListados = !permissoes.isEmpty();
    qsizetype itens = 0;
    for (const TMenuItemEx* top : items_)
        itens += top->Items().size();
    for (qsizetype i = 0; i < permissoes.size() && i < itens; ++i)
        todosListados = todosListados && permissoes[i] == Habilitado;
    qsizetype i = 0;
    for (TMenuItemEx* top : items_)
        for (TMenuItemEx* sub : top->Items()) {
            Habilita(sub, i < permissoes.size() ? permissoes[i] == Habilitado : todosListados);
            ++i;
        }
    if (permissoes.size() < itens)
        ShowMessage(QStringLiteral("Houve Alteração nos Menus, Ajuste na Ficha de Grupos!"));
}

void TMainMenuEx::SetAllMenus(bool habilitado) {
    QStringList lista;
    for (const TMenuItemEx* top : items_) {
        const bool fiscal = top->Caption() == MenuFiscal;
        for (qsizetype n = 0; n < top->Items().size(); ++n)
            lista.append(fiscal || habilitado ? Habilitado : Desabilitado);
    }
    EnableMenus(lista);
}

void TMainMenuEx::RethinkHotkeys() {
    AtribuiAceleradores(items_);
}
