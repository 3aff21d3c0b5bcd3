/*
 * Exercises how the global MDI object opens, reuses and releases list windows inside a parent
 * form. A test normally hands the parent over with SetFormPai, calls CriarLst, and reads the
 * result from the parent's child list, its MDI area and the boxes recorded by the scripted message
 * box. Closing is deferred, so a test that expects a child to be gone runs ProcessaLiberacoes
 * before it looks.
 */
#include "FormasTeste.h"
#include "support/ScriptedMessageBox.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <gtest/gtest.h>

using testsupport::ProcessaLiberacoes;

namespace {

class MDITest : public ::testing::Test {
protected:
    void SetUp() override {
        MDI = std::make_unique<TMDI>();
        pai.reset(TForm::Create<TfrmPaiTeste>(nullptr));
        pai->show();
    }
    // The parent goes first, so the window and its children are destroyed while the global object
    // they were opened through still exists.
    void TearDown() override {
        pai.reset();
        MDI.reset();
    }

    QStringList Filhos() const {
        QStringList nomes;
        for (const TForm* f : pai->MDIChildren())
            nomes.append(f->objectName());
        return nomes;
    }
    // Finds a child by class name, which works because an opened list carries its class name as
    // its objectName. The result is null when no such child exists.
    template <class T> T* Filho() const { return pai->findChild<T*>(ClasseDe<T>().ClassName); }

    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TfrmPaiTeste> pai;
};

TEST_F(MDITest, OpensOneChildPerClassUnderTheWaitCursorAndSaysNothing) {
    MDI->SetFormPai(pai.get());
    MDI->CriarLst<TlstTesteA>();
    MDI->CriarLst<TlstTesteB>();
    // Already open: nothing new, and the open one comes to the front.
    MDI->CriarLst<TlstTesteA>();

    EXPECT_EQ(Filhos(), QStringList({"TlstTesteA", "TlstTesteB"}));
    EXPECT_TRUE(MDI->FormAberto(ClasseDe<TlstTesteA>()));
    EXPECT_FALSE(MDI->FormAberto(ClasseDe<TlstQueFalha>()));
    EXPECT_EQ(pai->AreaMDI()->activeSubWindow(), Filho<TlstTesteA>()->SubJanela());
    EXPECT_TRUE(caixas.boxes.isEmpty());

    TlstTesteA* a = Filho<TlstTesteA>();
    EXPECT_EQ(a->cursorAoCriar, TCursor::crHourGlass);
    // Qt keeps only the active child maximized; the list windows maximize again on activation.
    EXPECT_TRUE(Filho<TlstTesteA>()->SubJanela()->isMaximized());
    EXPECT_EQ(ScreenCursor(), TCursor::crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MDITest, AFailedOpeningShowsOneBoxAndLeavesNoChild) {
    struct Caso {
        const char* nome;
        bool comPai;
        TFormClass classe;
        QString texto;
    };
    const Caso casos[] = {
        {"before SetFormPai", false, ClasseDe<TlstTesteA>(),
         QStringLiteral("Erro em CriarLst:\rO formulario PAI não foi informado")},
        {"constructor throws", true, ClasseDe<TlstQueFalha>(),
         QStringLiteral("Erro em CriarLst:\rsem dados para a lista")},
        {"create handler throws", true, ClasseDe<TlstCreateFalha>(),
         QStringLiteral("Erro em CriarLst:\rTlstCreateFalha.FormCreate\rconsulta")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A fresh object starts without a parent, so comPai alone decides whether this case has
        // one, whatever the case before it set.
        MDI = std::make_unique<TMDI>();
        if (c.comPai)
            MDI->SetFormPai(pai.get());
        caixas.boxes.clear();

        MDI->CriarLst(c.classe);

        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, c.texto);
        EXPECT_EQ(caixas.boxes[0].caption, "MDI");
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        // Pending releases run first, so the checks below see the final state: neither a child
        // form nor an empty sub-window may remain.
        ProcessaLiberacoes();
        EXPECT_TRUE(Filhos().isEmpty());
        EXPECT_TRUE(pai->AreaMDI()->subWindowList().isEmpty());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(MDITest, SetFormPaiWithoutAWindowKeepsThePreviousParent) {
    MDI->SetFormPai(pai.get());
    MDI->SetFormPai(nullptr);

    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "o formulario pai não está definido.");
    EXPECT_EQ(caixas.boxes[0].caption, "MDI");
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONINFORMATION);
    EXPECT_EQ(MDI->FormPai(), pai.get());
}

TEST_F(MDITest, AClosedChildIsReleasedAndCanOpenAgain) {
    MDI->SetFormPai(pai.get());
    MDI->CriarLst<TlstTesteA>();
    TlstTesteA* a = Filho<TlstTesteA>();

    // With podeFechar off the list refuses to close. Running the pending releases shows that the
    // refusal did not leave it queued for deletion.
    a->podeFechar = false;
    a->Close();
    ProcessaLiberacoes();
    ASSERT_EQ(Filhos(), QStringList({"TlstTesteA"}));
    EXPECT_TRUE(a->SubJanela()->isVisible());

    a->podeFechar = true;
    // Set by hand so that the next check means something: a close that goes through must put the
    // default cursor back.
    SetScreenCursor(TCursor::crHourGlass);
    a->Close();
    EXPECT_EQ(ScreenCursor(), TCursor::crDefault);
    // Released, not yet freed: a window closing inside its own handler must survive it.
    EXPECT_TRUE(MDI->FormAberto(ClasseDe<TlstTesteA>()));
    ProcessaLiberacoes();
    EXPECT_TRUE(Filhos().isEmpty());
    EXPECT_TRUE(pai->AreaMDI()->subWindowList().isEmpty());

    MDI->CriarLst<TlstTesteA>();
    EXPECT_EQ(Filhos(), QStringList({"TlstTesteA"}));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(MDITest, AChildIsActivatedOnOpenAndOnReturn) {
    MDI->SetFormPai(pai.get());
    MDI->CriarLst<TlstTesteA>();
    TlstTesteA* a = Filho<TlstTesteA>();
    EXPECT_EQ(a->ativacoes, 1);

    MDI->CriarLst<TlstTesteB>();
    EXPECT_EQ(Filho<TlstTesteB>()->ativacoes, 1);
    EXPECT_EQ(a->ativacoes, 1);

    // Activation through Qt's own area counts as well, not just through CriarLst: the first list
    // goes from 1 to 2 here, after staying at 1 while the second opened.
    pai->AreaMDI()->setActiveSubWindow(a->SubJanela());
    EXPECT_EQ(a->ativacoes, 2);
}

} // namespace
