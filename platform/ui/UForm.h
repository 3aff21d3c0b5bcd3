#pragma once

#include <QKeySequence>
#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <type_traits>

class QAbstractButton;
class QAction;
class QMdiArea;
class QMdiSubWindow;

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormBorderStyle { bsSizeable, bsNone };
// What happens to a form that accepted its closing: nothing, hidden, released, minimised.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm;

// A form class reference: the class name and the constructor that takes the owner. Windows are
// opened by class (one MDI child per class), so the class travels as a value.
struct TFormClass {
    QString ClassName;
    std::function<TForm*(QWidget* owner)> Construtor;

    bool IsEmpty() const { return !Construtor; }
};

template <class T> TFormClass ClasseDe() {
    static_assert(std::is_base_of_v<TForm, T>, "a form class derives from TForm");
    // Without Q_OBJECT a subclass would report its base's class name and pass for it.
    static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "a form class needs Q_OBJECT");
    return {QString::fromLatin1(T::staticMetaObject.className()),
            [](QWidget* owner) -> TForm* { return new T(owner); }};
}

// The form base: a window with create, show, activate, close-query and close handlers (virtuals
// the concrete forms override) and "click the component named X". Its keys are a TTeclas.
//
// Construction does not make the owner the Qt parent: TForm::Create places the form once its
// create handler has run. An MDI child goes into its owner's MDI area (in a QMdiSubWindow that
// the area owns); any other form becomes a top-level window owned by its owner, or by the caller
// when there is no owner.
class TForm : public QWidget {
    Q_OBJECT
public:
    explicit TForm(QWidget* owner = nullptr);
    ~TForm() override;

    // Constructs a form of the class, runs FormCreate and places it; an MDI child is shown at
    // once. A failure at any step frees the half-built form and propagates.
    static TForm* Create(const TFormClass& classe, QWidget* owner);
    template <class T> static T* Create(QWidget* owner) {
        return static_cast<T*>(Create(ClasseDe<T>(), owner));
    }

    QWidget* Owner() const { return owner_; }
    QString ClassName() const;

    // Style, state and border are read when the form is placed: set them in the constructor.
    TFormStyle FormStyle() const { return formStyle_; }
    void SetFormStyle(TFormStyle estilo) { formStyle_ = estilo; }
    TWindowState WindowState() const { return windowState_; }
    void SetWindowState(TWindowState estado);
    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TFormBorderStyle borda) { borderStyle_ = borda; }
    // The minimize, maximize and close buttons of the caption bar (an MDI child's frame).
    bool BorderIcons() const { return borderIcons_; }
    void SetBorderIcons(bool icones) { borderIcons_ = icones; }

    // The form's own main menu (not owned here). An MDI child's menu is shown in the MDI
    // parent's menu bar while the child is active; the bar itself stays hidden.
    QMenuBar* Menu() const { return menu_; }
    void SetMenu(QMenuBar* menu);

    // The MDI frame around a child form; nullptr for any other form.
    QMdiSubWindow* SubJanela() const;
    // The client area of an MDI parent form; nullptr for any other form.
    virtual QMdiArea* AreaMDI() const { return nullptr; }
    // The MDI children of this form, first to last (empty unless it is an MDI parent).
    QList<TForm*> MDIChildren() const;

    // Clicks the button (or triggers the action) named nome. Returns false when the form has no
    // such component; a disabled button ignores the click.
    bool ClickComponent(const QString& nome);

    // Asks the form to close: FormCloseQuery, then FormClose decides what happens.
    void Close();
    // Frees the form after the current event has been handled (with its MDI frame).
    void Release();
    // Whether the last close asked of this form was refused by its close query (or failed), as
    // opposed to being turned into a minimize or a hide by its close handler.
    bool FechamentoRecusado() const { return fechamentoRecusado_; }

    // Runs the activation handler as when the form becomes the active window.
    void Activate();

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& CanClose) {}
    virtual void FormClose(TCloseAction& Action) {}
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void Coloca();

    QPointer<QWidget> owner_;
    QPointer<QMenuBar> menu_;
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TWindowState windowState_ = TWindowState::wsNormal;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    bool borderIcons_ = true;
    bool fechamentoRecusado_ = false;
};

// Enter on either keyboard block.
inline const QList<QKeySequence> TeclasEnter = {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)};

// The keys of a window, as actions on it. An action fires while the focus is in the window or in
// one of its controls (Qt::WidgetWithChildrenShortcut), never in a sibling MDI child, which has
// keys of its own, nor in a dialog or message box the window opens. The shortcut takes the key
// before the focused control sees it, so one press runs its action once and nothing else.
//
// A key that the focused control should have instead (Enter in a memo is a new line) is left to
// it by a condition on the focused control: while it is false the action is off, and the key goes
// to the control as if the window had no such key. Conditions are checked as the focus moves.
//
// Owned by the window; its actions are the window's children, without names.
class TTeclas : public QObject {
    Q_OBJECT
public:
    // Whether the key is the window's with this control focused.
    using Condicao = std::function<bool(const QWidget* foco)>;

    // Whether Shift, Ctrl and Alt leave a key the same key (Shift+Enter saves as Enter does), as
    // the windows have always taken them, or make it another one.
    enum class Modificadores { Quaisquer, Nenhum };

    // todas: a condition every key of the window shares (none: always).
    explicit TTeclas(QWidget* janela, Condicao todas = {},
                     Modificadores modificadores = Modificadores::Quaisquer);

    // faz runs under the protected call: an error ends in the error box.
    QAction* Adiciona(const QList<QKeySequence>& teclas, std::function<void()> faz, Condicao quando = {});
    // The key clicks the button, which ignores it while disabled as it ignores a click.
    QAction* Adiciona(const QList<QKeySequence>& teclas, QAbstractButton* botao, Condicao quando = {});

private:
    struct Tecla {
        QPointer<QAction> acao;
        Condicao quando;
    };
    void Atualiza();

    QWidget* janela_;
    Condicao todas_;
    Modificadores modificadores_;
    QList<Tecla> teclas_;
};

// A condition of TTeclas: the focused control is not of type T (nor inside one).
template <class T> TTeclas::Condicao ForaDe() {
    return [](const QWidget* foco) {
        for (const QWidget* w = foco; w && !w->isWindow(); w = w->parentWidget())
            if (qobject_cast<const T*>(w))
                return false;
        return true;
    };
}
// A condition of TTeclas: the focused control is of type T.
template <class T> TTeclas::Condicao Em() {
    return [](const QWidget* foco) { return qobject_cast<const T*>(foco) != nullptr; };
}
