#pragma once

#include <QList>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <type_traits>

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
// the concrete forms override). Its buttons and keys are its commands (platform/ui/UAction.h).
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
