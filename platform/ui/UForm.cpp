/*
 * Gives every form one life cycle over two kinds of window, an MDI child inside a QMdiSubWindow
 * and a window of its own. Create builds the form, runs FormCreate and then Coloca, which reads
 * the style, state and border set until then. Later operations ask SubJanela whether to act on the
 * frame or on the form. Closing by either route ends in closeEvent, where the form's handlers
 * choose the outcome.
 */
#include "platform/ui/UForm.h"

#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <memory>

namespace {

// A form that is a window of its own tells a screen reader it is one; Qt would describe a plain
// widget as a filler.
QAccessibleInterface* InterfaceAcessivel(const QString&, QObject* objeto) {
    auto* form = qobject_cast<TForm*>(objeto);
    if (form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    // Null leaves the object to Qt's other accessibility factories.
    return nullptr;
}

} // namespace

TForm::TForm(QWidget* owner) : QWidget(nullptr), owner_(owner) {
    // A static's initializer runs once, so the first form installs the factory for all; the comma
    // supplies a value, as installFactory returns none.
    static const bool fabricaInstalada = (QAccessible::installFactory(InterfaceAcessivel), true);
    Q_UNUSED(fabricaInstalada);
}

TForm::~TForm() = default;

TForm* TForm::Create(const TFormClass& classe, QWidget* owner) {
    if (classe.IsEmpty())
        throw Exception(QStringLiteral("Classe de formulário não informada"));
    // Holds the form until release, so an exception from FormCreate or Coloca deletes it.
    std::unique_ptr<TForm> form(classe.Construtor(owner));
    form->FormCreate();
    form->Coloca();
    return form.release();
}

QString TForm::ClassName() const {
    return QString::fromLatin1(metaObject()->className());
}

void TForm::SetWindowState(TWindowState estado) {
    // Recorded even while the window is hidden; for an MDI child, Coloca applies it on placing.
    windowState_ = estado;
    QWidget* janela = SubJanela() ? static_cast<QWidget*>(SubJanela()) : this;
    if (!janela->isVisible())
        return;
    switch (estado) {
    case TWindowState::wsMaximized:
        janela->showMaximized();
        break;
    case TWindowState::wsMinimized:
        janela->showMinimized();
        break;
    case TWindowState::wsNormal:
        janela->showNormal();
        break;
    }
}

void TForm::SetMenu(QMenuBar* menu) {
    menu_ = menu;
    if (menu && formStyle_ == TFormStyle::fsMDIChild)
        menu->hide();
}

QMdiSubWindow* TForm::SubJanela() const {
    // Null until Coloca has run, because addSubWindow is what makes the frame the form's parent.
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

QList<TForm*> TForm::MDIChildren() const {
    QList<TForm*> filhos;
    if (QMdiArea* area = AreaMDI())
        for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
            if (auto* f = qobject_cast<TForm*>(sub->widget()))
                filhos.append(f);
    return filhos;
}

void TForm::Close() {
    // The frame passes the close on to the form inside it, so closeEvent decides here too.
    if (QMdiSubWindow* sub = SubJanela())
        sub->close();
    else
        close();
}

void TForm::Release() {
    // The form is the frame's child and goes with it.
    if (QMdiSubWindow* sub = SubJanela())
        sub->deleteLater();
    else
        deleteLater();
}

void TForm::Activate() {
    ExecutaProtegido([this] { FormActivate(); });
}

void TForm::Coloca() {
    // The window flag keeps a form with a Qt parent a separate window. It is not shown here; that
    // is left to the caller.
    if (formStyle_ != TFormStyle::fsMDIChild) {
        if (owner_)
            setParent(owner_, windowFlags() | Qt::Window);
        return;
    }
    auto* pai = qobject_cast<TForm*>(owner_.data());
    QMdiArea* area = pai ? pai->AreaMDI() : nullptr;
    if (!area)
        throw Exception(
            QStringLiteral("Não é possível criar o formulário: nenhum formulário MDI está ativo"));
    Qt::WindowFlags flags = Qt::SubWindow;
    if (borderStyle_ == TFormBorderStyle::bsNone)
        flags |= Qt::FramelessWindowHint;
    else if (!borderIcons_)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    QMdiSubWindow* sub = area->addSubWindow(this, flags);
    // The form's close handler decides whether it is freed (LiberarForm), not the frame.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    // Repeated here for a menu set before the style became fsMDIChild, which SetMenu left visible.
    if (menu_)
        menu_->hide();
    // Connected before the frame is shown, so that its first activation counts. The signal comes
    // for every child of the area, and with null when none is active, hence the comparison.
    connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* ativa) {
        if (ativa == sub)
            Activate();
    });
    if (windowState_ == TWindowState::wsMaximized)
        sub->showMaximized();
    else if (windowState_ == TWindowState::wsMinimized)
        sub->showMinimized();
    else
        sub->show();
    area->setActiveSubWindow(sub);
}

void TForm::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // A spontaneous show comes from the window system, such as a restore after minimizing, and
    // does not run FormShow again.
    if (!evento->spontaneous())
        ExecutaProtegido([this] { FormShow(); });
}

void TForm::closeEvent(QCloseEvent* evento) {
    bool podeFechar = true;
    // The default outcome, which FormClose may replace.
    TCloseAction acao =
        formStyle_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
    bool falhou = false;
    ExecutaProtegido([&] {
        // ExecutaProtegido swallows the exception, so failure is assumed first and cleared only at
        // the end: if FormCloseQuery throws, falhou stays true and the form stays open.
        falhou = true;
        FormCloseQuery(podeFechar);
        if (podeFechar)
            FormClose(acao);
        falhou = false;
    });
    fechamentoRecusado_ = falhou || !podeFechar || acao == TCloseAction::caNone;
    if (fechamentoRecusado_) {
        evento->ignore();
        return;
    }
    switch (acao) {
    case TCloseAction::caMinimize:
        // The event is ignored because the window stays, yet fechamentoRecusado_ is already false:
        // this close was not refused.
        evento->ignore();
        if (QMdiSubWindow* sub = SubJanela())
            sub->showMinimized();
        else
            showMinimized();
        return;
    case TCloseAction::caFree:
        // Deletion is deferred, so the form outlives the close event still being handled.
        Release();
        break;
    default:
        break;
    }
    evento->accept();
}

void TForm::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    // A top-level form is activated by the window system; MDI children by their area.
    if (evento->type() == QEvent::ActivationChange && isWindow() && isActiveWindow())
        Activate();
}
