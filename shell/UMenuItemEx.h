#pragma once

#include <QAction>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <memory>

class QMenu;
class TMainMenuEx;

// An item of the main menu. A top-level item holds a drop-down of sub-items; a sub-item is
// linked to an action and follows its caption, enabled state, visibility and picture, and
// choosing it runs the action. The caption the item holds may differ from the action's: the
// menu inserts its own accelerator marker ("&") into it.
class TMenuItemEx : public QAction {
    Q_OBJECT
public:
    explicit TMenuItemEx(QObject* owner = nullptr);
    ~TMenuItemEx() override;

    // Appends a sub-item owned by owner, with the caption and the action (which may be absent).
    // Returns nullptr, creating nothing, when criar is false.
    TMenuItemEx* AddItem(QObject* owner, const QString& caption, bool criar, QAction* action = nullptr);
    // As above with the caption taken from the action, or "-" (a separator) when there is none.
    TMenuItemEx* AddItem(QObject* owner, QAction* action, bool criar);

    // The listing lines of this top-level item's sub-items (see TMainMenuEx::ToString).
    QStringList ItemsToStrings(int largura) const;

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }

    QAction* Action() const { return action_; }
    void SetAction(QAction* action);

    // The sub-items, first to last.
    const QList<TMenuItemEx*>& Items() const { return items_; }
    // The drop-down of a top-level item (created with its first sub-item).
    QMenu* Submenu() const { return submenu_.get(); }

    // Gives every sub-item without an accelerator marker one on a letter or digit of its
    // caption that no sibling uses yet.
    void RethinkHotkeys();

private:
    friend class TMainMenuEx;
    void AoAbrir();
    void SegueAcao();

    TMainMenuEx* menu_ = nullptr; // the menu of a top-level item
    QPointer<QAction> action_;
    QString textoDaAcao_; // the action's caption as last copied, so markers survive other changes
    QList<TMenuItemEx*> items_;
    std::unique_ptr<QMenu> submenu_;
};

// Stops watching the items for their destruction: a menu's children die in its base destructor,
// after its own item list is gone.
void EsqueceItens(QObject* dono, QList<TMenuItemEx*>& itens);

// The text followed by as many copies of pad as largura exceeds its length.
QString PadRight(const QString& texto, const QString& pad, int largura);

// Gives each caption of captions without an accelerator marker one on its first letter or
// digit (A-Z, 0-9, case ignored) that no other caption of the list uses. Separators ("-") and
// captions that already have a marker are left as they are.
void AtribuiAceleradores(QStringList& captions);
// The same on the captions of sibling items.
void AtribuiAceleradores(const QList<TMenuItemEx*>& irmaos);
