#include "platform/ui/UMDI.h"

#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

std::unique_ptr<TMDI> MDI;

namespace {
const QString Titulo = QStringLiteral("MDI");
}

void TMDI::CriarLst(const TFormClass& FormClass) {
    try {
        if (!formPai_)
            throw Exception(QStringLiteral("O formulario PAI não foi informado"));
        SetScreenCursor(TCursor::crHourGlass);
        if (TForm* aberto = Aberto(FormClass)) {
            // Asked for again, it comes to the front: left behind the others it looked as if the
            // menu did nothing.
            if (QMdiSubWindow* sub = aberto->SubJanela()) {
                if (sub->isMinimized())
                    sub->showNormal();
                if (QMdiArea* area = sub->mdiArea())
                    area->setActiveSubWindow(sub);
            }
        } else {
            auto* area = formPai_->findChild<QMdiArea*>();
            QMdiSubWindow* anterior = area ? area->activeSubWindow() : nullptr;
            TForm* form = TForm::Create(FormClass, formPai_);
            form->setObjectName(FormClass.ClassName);
            ++aberturas_;
            if (anterior)
                origens_.insert(form, anterior);
        }
    } catch (const std::exception& e) {
        SetScreenCursor(TCursor::crDefault);
        Mensagem(QStringLiteral("Erro em CriarLst:") + CR + MensagemDe(e), Titulo, mb::MB_ICONERROR);
    }
    SetScreenCursor(TCursor::crDefault);
}

bool TMDI::FormAberto(const TFormClass& FormClass) const {
    return Aberto(FormClass) != nullptr;
}

TForm* TMDI::Aberto(const TFormClass& FormClass) const {
    if (formPai_)
        for (TForm* filho : formPai_->MDIChildren())
            if (filho->ClassName() == FormClass.ClassName)
                return filho;
    return nullptr;
}

void TMDI::SetFormPai(TForm* Form) {
    try {
        if (Form)
            formPai_ = Form;
        else
            Mensagem(QStringLiteral("o formulario pai não está definido."), Titulo, mb::MB_ICONINFORMATION);
    } catch (const std::exception& e) {
        ShowMessage(QStringLiteral("TMDI.SetFormPai") + CR + MensagemDe(e));
    }
}

void TMDI::LiberarForm(TForm* Form) {
    // A window closed gives the front back to the one it was opened from (a licence's record
    // window to the licence list, not to whichever window the area would pick). The area picks
    // its own once the close is over, so the choice is made after it.
    // A window opened meanwhile (the next record at once) keeps the front.
    if (const QPointer<QMdiSubWindow> origem = origens_.take(Form);
        origem && !QCoreApplication::closingDown())
        QTimer::singleShot(0, origem, [this, origem, aberturas = aberturas_] {
            if (origem && origem->isVisible() && origem->mdiArea() && aberturas == aberturas_)
                origem->mdiArea()->setActiveSubWindow(origem);
        });
    if (Form)
        Form->Release();
    SetScreenCursor(TCursor::crDefault);
}

void LiberaForm(TForm* Form) {
    if (MDI)
        MDI->LiberarForm(Form);
    else if (Form)
        Form->Release();
}
