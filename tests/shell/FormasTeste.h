#pragma once

// Small forms for the window tests: children of distinct classes, children that fail while being
// built, and a child with a menu of its own, for the MDI parent of support/Programa.h.

#include "platform/ui/UAplicacao.h"
#include "platform/ui/UForm.h"
#include "platform/ui/UMDI.h"
#include "support/Programa.h"
#include "util/UErro.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using testsupport::TfrmPaiTeste;

// A list-like child: maximized, released by its close handler through MDI.
class TlstTesteA : public TForm {
    Q_OBJECT
public:
    explicit TlstTesteA(QWidget* owner) : TForm(owner), cursorAoCriar(ScreenCursor()) {
        SetFormStyle(TFormStyle::fsMDIChild);
        SetWindowState(TWindowState::wsMaximized);
    }
    TCursor cursorAoCriar;
    int ativacoes = 0;
    bool podeFechar = true;

protected:
    void FormActivate() override { ++ativacoes; }
    void FormCloseQuery(bool& CanClose) override { CanClose = podeFechar; }
    void FormClose(TCloseAction& Action) override { MDI->LiberarForm(this); }
};

class TlstTesteB : public TlstTesteA {
    Q_OBJECT
public:
    using TlstTesteA::TlstTesteA;
};

class TlstQueFalha : public TForm {
    Q_OBJECT
public:
    explicit TlstQueFalha(QWidget* owner) : TForm(owner) {
        SetFormStyle(TFormStyle::fsMDIChild);
        throw Exception(QStringLiteral("sem dados para a lista"));
    }
};

class TlstCreateFalha : public TForm {
    Q_OBJECT
public:
    explicit TlstCreateFalha(QWidget* owner) : TForm(owner) { SetFormStyle(TFormStyle::fsMDIChild); }

protected:
    void FormCreate() override {
        throw Exception(QStringLiteral("TlstCreateFalha.FormCreate") + CR + "consulta");
    }
};

// A child with its own menu, as the people list has ("Opções").
class TlstComMenu : public TlstTesteA {
    Q_OBJECT
public:
    explicit TlstComMenu(QWidget* owner) : TlstTesteA(owner) {
        auto* barra = new QMenuBar(this);
        barra->setObjectName(QStringLiteral("MainMenu1"));
        Opcoes1 = barra->addMenu(QStringLiteral("Opções"));
        Opcoes1->setObjectName(QStringLiteral("Opcoes1"));
        Maquinas1 = Opcoes1->addAction(QStringLiteral("Maquinas"));
        SetMenu(barra);
    }
    QMenu* Opcoes1;
    QAction* Maquinas1;
};
