#pragma once

#include "platform/ui/UForm.h"

#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

// Opens and releases the MDI children of the main window: at most one child of a form class
// at a time, a wait cursor while a child is built, and a failed opening reported in a box
// instead of travelling further.
class TMDI {
public:
    TMDI() = default;

    // Opens an MDI child of the class in FormPai, or brings the one already open to the front.
    // The child's objectName is its class name; when it closes, the window that was active when
    // it opened becomes active again. Never throws: a failure shows "Erro em CriarLst:" + CR +
    // its message, caption "MDI".
    void CriarLst(const TFormClass& FormClass);
    template <class T> void CriarLst() { CriarLst(ClasseDe<T>()); }

    // True when an MDI child of FormPai has the class name of FormClass.
    bool FormAberto(const TFormClass& FormClass) const;

    // Sets the MDI parent (not owned). nullptr keeps the previous one and says so.
    void SetFormPai(TForm* Form);
    TForm* FormPai() const { return formPai_; }

    // Releases a closing child after its current handler returns; the cursor goes back to normal.
    void LiberarForm(TForm* Form);

private:
    TForm* Aberto(const TFormClass& FormClass) const;

    QPointer<TForm> formPai_;
    QHash<const QObject*, QPointer<QMdiSubWindow>> origens_;
    quint64 aberturas_ = 0; // windows opened so far
};

// The process-wide MDI manager. Empty when start-up failed.
extern std::unique_ptr<TMDI> MDI;

// Releases a closing window through the MDI manager, or by itself when there is none.
void LiberaForm(TForm* Form);
