#pragma once

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QPushButton>
#include <functional>

// An action of an action list: a caption, a category, an image index and an execute handler.
// Menu items and buttons linked to it follow its caption, enabled state and picture.
class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* owner = nullptr);

    QString Category;
    int ImageIndex = -1; // -1: no picture
    // The execute handler; empty for an action that does nothing.
    std::function<void()> OnExecute;

    // Runs the execute handler, under the standard error box. Returns false when there is none.
    bool Execute();

    // The standard action update: an action without an execute handler is disabled, so the
    // items linked to it show disabled whatever a permission list said.
    void Update();
};

// ---- A window's commands ------------------------------------------------------------------------

// Enter on either keyboard block; the keypad's first, so that a hint names the key "Enter".
inline const QList<QKeySequence> TeclasEnter = {QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)};

// What a command of a window is made of: its caption, the hint its button shows, a picture of the
// image list (-1: none) and its keys, plain keys without Shift, Ctrl or Alt (Shift+Insert stays
// the paste it is everywhere else). The first key is the one the hint names.
struct TComando {
    QString Texto;
    QString Dica;
    int Figura = -1;
    QList<QKeySequence> Teclas;
};

// A command of a window: one action, a child of the window, that owns the caption, the hint
// (with its key: "Apagar um Registro (Del)", which a screen reader reads too), the picture, the
// keys, the enabled state and the handler. The window's buttons show it (TBotaoComando) and its
// keys trigger it while the focus is anywhere in the window, never in a sibling MDI child nor in
// a dialog the window opens. A key goes to the command before the focused control sees it,
// unless the control claims the key first through ShortcutOverride, as text boxes do for their
// editing keys and ReservaTeclas makes a control do for any key; a disabled or hidden command
// takes no key. The handler runs under the protected call: an error ends in the error box.
QAction* NovoComando(QWidget* janela, const char* nome, const TComando& comando, std::function<void()> faz);

// The command's keys work only while the control itself has the focus (Delete in a list's grid
// and nowhere else in the list).
void TeclasSoEm(QAction* comando, QWidget* controle);

// The control keeps these keys, with any modifier, whichever command of its window has them: a
// memo's Enter is a new line, a combo box's Enter and Esc are its popup's.
void ReservaTeclas(QWidget* controle, const QList<Qt::Key>& teclas);

// A push button that shows a command: its caption, picture, hint, enabled state and visibility
// follow the action, and a click triggers it (a disabled command ignores it). Its look beyond
// that is the button's own.
class TBotaoComando : public QPushButton {
    Q_OBJECT
public:
    TBotaoComando(QAction* comando, QWidget* pai);

    QAction* Comando() const { return comando_; }

private:
    void acompanha();

    QAction* comando_;
};

// The button that shows the command in the command's window; nullptr when there is none.
TBotaoComando* BotaoDe(const QAction* comando);
