#include "platform/ui/UMDI.h"

#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

std::unique_ptr<TMDI> MDI;

namespace {
const QString Titulo = QStringLiteral("MDI");
}

void TMDI::CriarLst(const TFormClass& FormClass) {
    try {
        if (!formPai_)
            throw Exception(QStringLiteral("O formulario PAI não foi informado"));
        SetScreenCursor(TCursor::crHourGlass);
        if (!FormAberto(FormClass)) {
            TForm* form = TForm::Create(FormClass, formPai_);
            form->setObjectName(FormClass.ClassName);
        }
    } catch (const std::exception& e) {
        SetScreenCursor(TCursor::crDefault);
        Mensagem(QStringLiteral("Erro em CriarLst:") + CR + MensagemDe(e), Titulo, mb::MB_ICONERROR);
    }
    SetScreenCursor(TCursor::crDefault);
}

bool TMDI::FormAberto(const TFormClass& FormClass) const {
    bool aberto = false;
    if (formPai_)
        for (const TForm* filho : formPai_->MDIChildren())
            aberto = aberto || filho->ClassName() == FormClass.ClassName;
    return aberto;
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
