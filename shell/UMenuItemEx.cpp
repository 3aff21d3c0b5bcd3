/*
 * Keeps menu items in step with the actions they are linked to and gives sibling captions distinct
 * accelerator markers. AddItem creates the item, links it and appends it to items_, the list that
 * both the text listing and the marker assignment walk. From then on a change in the action
 * reaches the item through SegueAcao, and choosing the item triggers the action. Opening the
 * drop-down refreshes the actions and then the markers.
 */
#include "shell/UMenuItemEx.h"

#include "platform/ui/UAction.h"
#include "shell/MainMenuEx.h"

#include <QMenu>
#include <QSet>

namespace {

const QString Separador = QStringLiteral("-");

// The letter after a single "&" ("&&" is a literal ampersand), upper-cased; null when none.
QChar Acelerador(const QString& caption) {
    // Stopping one short of the end means a trailing "&" marks nothing. In "A&&B&c" the pair is
    // skipped whole, so the result is C.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// Accented letters fail this range, so "Água" gets its marker on the g: "Á&gua".
bool AceleradorValido(QChar c) {
    const QChar u = c.toUpper();
    return (u >= QLatin1Char('A') && u <= QLatin1Char('Z')) ||
           (u >= QLatin1Char('0') && u <= QLatin1Char('9'));
}

} // namespace

void AtribuiAceleradores(QStringList& captions) {
    QSet<QChar> usados;
    // Existing markers are collected before any is handed out, so an earlier caption cannot take a
    // letter that a later one already holds. "Sair" and "Salvar" become "&Sair" and "S&alvar"; a
    // caption with no free letter stays unmarked.
    for (const QString& c : captions)
        if (const QChar a = Acelerador(c); !a.isNull())
            usados.insert(a);
    for (QString& c : captions) {
        if (c == Separador || !Acelerador(c).isNull())
            continue;
        for (qsizetype i = 0; i < c.size(); ++i) {
            const QChar u = c[i].toUpper();
            if (AceleradorValido(u) && !usados.contains(u)) {
                c.insert(i, QLatin1Char('&'));
                usados.insert(u);
                break;
            }
        }
    }
}

QString PadRight(const QString& texto, const QString& pad, int largura) {
    QString r = texto;
    for (qsizetype n = texto.size(); n < largura; ++n)
        r += pad;
    return r;
}

TMenuItemEx::TMenuItemEx(QObject* owner) : QAction(owner) {}

TMenuItemEx::~TMenuItemEx() {
    EsqueceItens(this, items_);
}

// Must run while the list is still alive, hence from the destructor's body. The items themselves
// are not deleted here.
void EsqueceItens(QObject* dono, QList<TMenuItemEx*>& itens) {
    for (TMenuItemEx* item : std::as_const(itens))
        QObject::disconnect(item, &QObject::destroyed, dono, nullptr);
    itens.clear();
}

TMenuItemEx* TMenuItemEx::AddItem(QObject* owner, const QString& caption, bool criar, QAction* action) {
    if (!criar)
        return nullptr;
    auto* item = new TMenuItemEx(owner);
    item->SetCaption(caption);
    item->setSeparator(caption == Separador);
    // A non-null action replaces the caption just set with its own text, while the separator flag
    // keeps following the caption passed in.
    item->SetAction(action);
    if (!submenu_) {
        submenu_ = std::make_unique<QMenu>();
        connect(submenu_.get(), &QMenu::aboutToShow, this, &TMenuItemEx::AoAbrir);
        setMenu(submenu_.get());
    }
    submenu_->addAction(item);
    items_.append(item);
    // An item whose owner goes away leaves the menu; the walks must not see it any more.
    connect(item, &QObject::destroyed, this, [this, item] { items_.removeOne(item); });
    if (!menu_ || menu_->AutoHotkeys())
        RethinkHotkeys();
    return item;
}

TMenuItemEx* TMenuItemEx::AddItem(QObject* owner, QAction* action, bool criar) {
    return AddItem(owner, action ? action->text() : Separador, criar, action);
}

QStringList TMenuItemEx::ItemsToStrings(int largura) const {
    const QString t = QString(Caption()).remove(QLatin1Char('&'));
    QStringList linhas;
    // The width applies to the whole line: "Acesso:>  &Sair" has 15 characters, so a largura of 20
    // adds five spaces and one of 12 adds none.
    for (const TMenuItemEx* sub : items_)
        linhas.append(PadRight(t + QStringLiteral(":>  ") + sub->Caption(), QStringLiteral(" "), largura));
    return linhas;
}

void TMenuItemEx::SetAction(QAction* action) {
    if (action_) {
        disconnect(action_, nullptr, this, nullptr);
        // Choosing the item must not run the action it was linked to before as well.
        disconnect(this, &QAction::triggered, action_, nullptr);
    }
    action_ = action;
    textoDaAcao_.clear();
    if (!action)
        return;
    connect(action, &QAction::changed, this, &TMenuItemEx::SegueAcao);
    connect(this, &QAction::triggered, action, [action] { action->trigger(); });
    textoDaAcao_ = action->text();
    // Set directly because SegueAcao, finding the text already recorded, would leave the old
    // caption in place.
    setText(textoDaAcao_);
    SegueAcao();
}

void TMenuItemEx::SegueAcao() {
    if (!action_)
        return;
    // Only a new caption of the action replaces the item's; an enable or picture change keeps
    // the accelerator marker the menu gave the item.
    if (action_->text() != textoDaAcao_) {
        textoDaAcao_ = action_->text();
        setText(textoDaAcao_);
    }
    setEnabled(action_->isEnabled());
    setVisible(action_->isVisible());
    setIcon(action_->icon());
    setToolTip(action_->toolTip());
}

void AtribuiAceleradores(const QList<TMenuItemEx*>& irmaos) {
    QStringList captions;
    for (const TMenuItemEx* item : irmaos)
        captions.append(item->Caption());
    AtribuiAceleradores(captions);
    for (qsizetype i = 0; i < irmaos.size(); ++i)
        if (irmaos[i]->Caption() != captions[i])
            irmaos[i]->SetCaption(captions[i]);
}

void TMenuItemEx::RethinkHotkeys() {
    AtribuiAceleradores(items_);
}

void TMenuItemEx::AoAbrir() {
    // Runs before the markers are assigned, so a caption replaced during Update gets a marker in
    // the same opening.
    for (TMenuItemEx* sub : items_)
        if (auto* acao = qobject_cast<TAction*>(sub->Action()))
            acao->Update();
    if (!menu_ || menu_->AutoHotkeys())
        RethinkHotkeys();
}
