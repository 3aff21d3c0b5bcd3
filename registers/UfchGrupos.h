#pragma once

#include "forms/UfchBase.h"

#include <QListWidget>

class QPushButton;
class TDBMemo;

// A list of texts, each with a check box. clickCheck reports a check the user toggled (a click
// on the box, or Space); checks set by the program do not report.
class TCheckListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TCheckListBox(QWidget* parent = nullptr);

    // Replaces the items by the texts, all unchecked.
    void SetItems(const QStringList& textos);
    int Count() const { return count(); }
    // The line as the menu listing gives it, markers kept (the item shows it without them).
    QString Texto(int indice) const;
    bool Checked(int indice) const;
    void SetChecked(int indice, bool marcado);

signals:
    void clickCheck();

private:
    bool programa_ = false;
};

// The record window of an access group, on DM1's zqGrupos as the groups list left it
// (inserting or editing). Its check list holds one item per line of the main menu's listing;
// the hidden memo shows the group's permission list (dados), one line per item, "-1" checked
// and "0" not. An existing group's list is loaded into the checks when the window shows; a new
// group starts with every item unchecked and its list already written. Any change of a check
// writes the whole list again; a save of a group whose list is still empty writes it from the
// checks first, so no group is stored with nothing in it (which would allow every item).
// Items under the fiscal menu are always allowed.
class TfchGrupos : public TfchBase {
    Q_OBJECT
public:
    explicit TfchGrupos(QWidget* owner = nullptr);

    TDBEditEx* DBEditEx1 = nullptr;
    TCheckListBox* CheckListBox1 = nullptr;
    TDBMemo* DBMemo1 = nullptr;
    QPushButton* BitMarcar = nullptr;
    QPushButton* BitDesmarcar = nullptr;

    // The checks from the row's permission list; items past its last line keep their state.
    void CarregarPermissoes();
    // The row's permission list from the checks (fiscal-menu items checked first).
    void GravarPermissoes();

    void BitMarcarClick();
    void BitDesmarcarClick();
    void CheckListBox1ClickCheck();
    void BtnOkClick(QObject* Sender) override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void MarcaTodos(bool marcado);

    bool mostrada_ = false;
};
