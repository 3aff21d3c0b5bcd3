#pragma once

#include "shell/UMenuItemEx.h"
#include "util/UString.h" // LinhasPermissao

#include <QMenuBar>
#include <QStringList>

// The main window's menu: top-level menus holding sub-items linked to actions. It builds itself
// at run time, lists its sub-items as text lines and enables them from a permission list: one
// line per sub-item in menu order (top-level menus first to last, and their sub-items first to
// last), "-1" enabling the item and any other text disabling it. Only the items added through
// AddMenu count: menus merged in from an MDI child never take part in those walks.
class TMainMenuEx : public QMenuBar {
    Q_OBJECT
public:
    explicit TMainMenuEx(QWidget* parent = nullptr);
    ~TMainMenuEx() override;

    // Appends a top-level menu with the caption and, when given, the action. Returns nullptr,
    // creating nothing, when criar is false.
    TMenuItemEx* AddMenu(const QString& caption, QAction* action, bool criar);
    TMenuItemEx* AddMenu(const QString& caption, bool criar) { return AddMenu(caption, nullptr, criar); }

    // One line per sub-item: the top-level caption without "&", ":>  ", the sub-item's caption
    // as held (markers kept), padded with spaces to the longest top-level caption ("&" counted).
    QStringList ToString() const;

    // Applies a permission list; lines past the last sub-item are ignored. A list shorter than
    // the menu shows "Houve Alteração nos Menus, Ajuste na Ficha de Grupos!" after applying its
    // lines; the sub-items past its end are enabled only when it holds at least one line and
    // every line it holds enables its item, and disabled otherwise (an empty list enables
    // nothing).
    void EnableMenus(const QStringList& permissoes);
    // Every sub-item on or off, except that the sub-items under "&MENU FISCAL" stay on.
    void SetAllMenus(bool habilitado);
    void EnableAll() { SetAllMenus(true); }
    void DisableAll() { SetAllMenus(false); }

    // The top-level items, first to last.
    const QList<TMenuItemEx*>& Items() const { return items_; }

    // With automatic accelerators on (the default) every caption gets a marker when it is added
    // and when its drop-down opens.
    bool AutoHotkeys() const { return autoHotkeys_; }
    void SetAutoHotkeys(bool ligado) { autoHotkeys_ = ligado; }
    void RethinkHotkeys();

private:
    void Habilita(TMenuItemEx* sub, bool habilitado);

    QList<TMenuItemEx*> items_;
    bool autoHotkeys_ = true;
};
