#include "platform/ui/UForm.h"

#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QScopedValueRollback>
#include <memory>

namespace {

// The form a control belongs to: its nearest form ancestor within its window, so an MDI parent's
// key preview does not see the keys of the child forms inside it.
const TForm* FormDe(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (const auto* f = qobject_cast<const TForm*>(w))
            return f;
        // A message box or dialog owned by a form is a window of its own, whose keys are its own.
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

// The key event a form's preview has handled and is now delivering to its control: every form
// lets it pass, so one key press acts once.
const QEvent* teclaEmEntrega = nullptr;

// A form that is a window of its own tells a screen reader it is one; Qt would describe a plain
// widget as a filler.
QAccessibleInterface* InterfaceAcessivel(const QString&, QObject* objeto) {
    auto* form = qobject_cast<TForm*>(objeto);
    if (form && form->isWindow())
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget* owner) : QWidget(nullptr), owner_(owner) {
    static const bool fabricaInstalada = (QAccessible::installFactory(InterfaceAcessivel), true);
    Q_UNUSED(fabricaInstalada);
}

TForm::~TForm() = default;

TForm* TForm::Create(const TFormClass& classe, QWidget* owner) {
    if (classe.IsEmpty())
        throw Exception(QStringLiteral("Classe de formulário não informada"));
    std::unique_ptr<TForm> form(classe.Construtor(owner));
    form->FormCreate();
    form->Coloca();
    return form.release();
}

QString TForm::ClassName() const {
    return QString::fromLatin1(metaObject()->className());
}

void TForm::SetWindowState(TWindowState estado) {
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

void TForm::SetKeyPreview(bool ligado) {
    if (ligado == keyPreview_)
        return;
    keyPreview_ = ligado;
    // Keys go to the focused control first; an application filter is the one place that sees
    // them before it does, whichever control of the form has the focus.
    if (ligado)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TForm::SetMenu(QMenuBar* menu) {
    menu_ = menu;
    if (menu && formStyle_ == TFormStyle::fsMDIChild)
        menu->hide();
}

QMdiSubWindow* TForm::SubJanela() const {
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

bool TForm::ClickComponent(const QString& nome) {
    if (auto* botao = findChild<QAbstractButton*>(nome)) {
        botao->click();
        return true;
    }
    if (auto* acao = findChild<QAction*>(nome)) {
        acao->trigger();
        return true;
    }
    return false;
}

void TForm::Close() {
    if (QMdiSubWindow* sub = SubJanela())
        sub->close();
    else
        close();
}

void TForm::Release() {
    if (QMdiSubWindow* sub = SubJanela())
        sub->deleteLater();
    else
        deleteLater();
}

void TForm::Activate() {
    ExecutaProtegido([this] { FormActivate(); });
}

void TForm::Coloca() {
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
    if (menu_)
        menu_->hide();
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

bool TForm::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::KeyPress || !keyPreview_ || evento == teclaEmEntrega ||
        !objeto->isWidgetType())
        return QWidget::eventFilter(objeto, evento);
    auto* alvo = static_cast<QWidget*>(objeto);
    if (FormDe(alvo) != this)
        return false;
    // A key first goes to the focused control. A delivery to one of its parents is the travel
    // of a key that a child form left unhandled, which this form's preview must not take.
    QWidget* foco = QApplication::focusWidget();
    if (!foco || foco->window() != window())
        foco = window()->focusWidget();
    if (foco && foco != alvo && alvo->isAncestorOf(foco))
        return false;

    auto* tecla = static_cast<QKeyEvent*>(evento);
    int key = tecla->key();
    const QPointer<QWidget> destino(alvo);
    ExecutaProtegido([&] { FormKeyDown(key, tecla->modifiers()); });
    if (key == 0 || !destino) {
        tecla->accept();
        return true;
    }
    // The control gets the key once, here, with Qt's usual travel up its parents; the original
    // delivery stops. Left to Qt, an unhandled key would come back through this filter at each
    // parent, after the handler may already have closed the form or moved the focus, and act
    // again (a login by Enter then ran a second time on a freed form).
    const QScopedValueRollback<const QEvent*> emEntrega(teclaEmEntrega, evento);
    QCoreApplication::sendEvent(destino, evento);
    tecla->accept();
    return true;
}

void TForm::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    if (!evento->spontaneous())
        ExecutaProtegido([this] { FormShow(); });
}

void TForm::closeEvent(QCloseEvent* evento) {
    bool podeFechar = true;
    TCloseAction acao =
        formStyle_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
    bool falhou = false;
    ExecutaProtegido([&] {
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
        evento->ignore();
        if (QMdiSubWindow* sub = SubJanela())
            sub->showMinimized();
        else
            showMinimized();
        return;
    case TCloseAction::caFree:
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
