/*
 * Drives forms through key presses and clicks and checks which window, control or command receives
 * each one. The probe form counts the runs of its Enter and F2 commands, so a test focuses a
 * control, sends keys and compares the counters: too high means a key acted twice, too low that it
 * was lost. The fixture gives each test a new, activated form and a scripted box service that
 * records error boxes. Later tests cover MDI siblings, actions on their own and the wait cursor.
 * The moc include at the end is needed because Q_OBJECT classes are defined in this source file.
 */
#include "FormasTeste.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UForm.h"
#include "support/Pessoa.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form with two boxes, a memo and a button showing its "OK" command on Enter, and an F2
// command that counts; the memo keeps Enter for itself.
class TfrmTeclas : public TForm {
    Q_OBJECT
public:
    explicit TfrmTeclas(QWidget* owner = nullptr) : TForm(owner) {
        auto* l = new QVBoxLayout(this);
        // The object names are what Edit() searches by, so a box added here under another name is
        // reached with that name.
        for (const char* nome : {"edtUsuario", "edtSenha"}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(nome));
            l->addWidget(e);
        }
        Memo = new QPlainTextEdit(this);
        // Qt has two key codes here, Key_Return for the main keyboard and Key_Enter for the
        // keypad; keeping only one would leave the other to the window's OK command.
        ReservaTeclas(Memo, {Qt::Key_Return, Qt::Key_Enter});
        l->addWidget(Memo);
        actOk = NovoComando(this, "actOk",
                            {QStringLiteral("OK"), QStringLiteral("Salvar e Sair"), 7, TeclasEnter},
                            [this] { ++cliques; });
        BtnOk = new TBotaoComando(actOk, this);
        l->addWidget(BtnOk);
        // The count goes up before the throw, so a failing run is still counted and a test can
        // tell "ran and failed" from "never ran".
        NovoComando(this, "actF2", {QStringLiteral("Contar"), {}, -1, {QKeySequence(Qt::Key_F2)}}, [this] {
            ++f2;
            if (falha)
                throw Exception(QStringLiteral("TfrmTeclas.F2") + CR + "sem conexão");
        });
    }
    // Gives nullptr for a name the constructor did not set; the tests use the result unchecked.
    QLineEdit* Edit(const char* nome) { return findChild<QLineEdit*>(QString::fromLatin1(nome)); }

    QAction* actOk;
    QPushButton* BtnOk;
    QPlainTextEdit* Memo;
    int cliques = 0;
    int f2 = 0;
    bool falha = false;
};

// The same keys and counters as an MDI child, so that several windows with identical commands can
// live under one parent.
class TfrmTeclasFilho : public TfrmTeclas {
    Q_OBJECT
public:
    explicit TfrmTeclasFilho(QWidget* owner) : TfrmTeclas(owner) { SetFormStyle(TFormStyle::fsMDIChild); }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(TForm::Create<TfrmTeclas>(nullptr));
        // Keys go to the active window. A fatal failure here makes the test body be skipped, so no
        // test runs on an inactive form.
        ASSERT_TRUE(testsupport::AtivaJanela(form.get()));
    }
    // Declared before the form so that it is destroyed after it: the recorder outlives the window
    // that may still show a box.
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TfrmTeclas> form;
};

TEST_F(FormTest, AWindowsKeyActsOnceFromEachOfItsControlsAndTheControlKeepsTheRest) {
    for (const char* nome : {"edtUsuario", "edtSenha"}) {
        SCOPED_TRACE(nome);
        form->cliques = 0;
        QLineEdit* e = form->Edit(nome);
        e->setFocus();
        // returnPressed is the line edit's own reaction to Enter; a spy on it shows whether the
        // key also got through to the box.
        QSignalSpy enter(e, &QLineEdit::returnPressed);

        testsupport::Tecla(Qt::Key_Return);
        // The keypad's Enter carries KeypadModifier and must still count, unlike Shift, Ctrl and
        // Alt below. With Return before it, that makes 2 clicks, while X lands in the box as "x".
        testsupport::Tecla(Qt::Key_Enter, Qt::KeypadModifier);
        testsupport::Tecla(Qt::Key_X);

        EXPECT_EQ(form->cliques, 2);
        EXPECT_EQ(enter.count(), 0) << "the window's key is not the box's too";
        EXPECT_EQ(e->text(), "x");
    }
    // From the button itself, and with nothing focused inside the window.
    form->cliques = 0;
    form->BtnOk->setFocus();
    testsupport::Tecla(Qt::Key_Return);
    EXPECT_EQ(form->cliques, 1);
    form->setFocus();
    testsupport::Tecla(Qt::Key_F2);
    EXPECT_EQ(form->f2, 1);
    // With Shift, Ctrl or Alt it is another key, which the window does not have.
    form->Edit("edtSenha")->setFocus();
    testsupport::Tecla(Qt::Key_Return, Qt::ShiftModifier);
    testsupport::Tecla(Qt::Key_F2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(form->cliques, 1);
    EXPECT_EQ(form->f2, 1);
}

TEST_F(FormTest, AControlThatKeepsAKeyGetsItAndNothingElseDoes) {
    form->Memo->setFocus();
    testsupport::Digita("um");
    testsupport::Tecla(Qt::Key_Return);
    testsupport::Digita("dois");
    // The line break proves that Return reached the memo as ordinary typing, and the zero count
    // that the OK command did not run as well.
    EXPECT_EQ(form->Memo->toPlainText(), "um\ndois");
    EXPECT_EQ(form->cliques, 0);
    // The keys it does not keep are still the window's.
    testsupport::Tecla(Qt::Key_F2);
    EXPECT_EQ(form->f2, 1);
    // Leaving it gives the key back to the window.
    form->Edit("edtUsuario")->setFocus();
    testsupport::Tecla(Qt::Key_Return);
    EXPECT_EQ(form->cliques, 1);
    // A disabled or hidden command takes no key, and its button follows it.
    form->actOk->setEnabled(false);
    EXPECT_FALSE(form->BtnOk->isEnabled());
    testsupport::Tecla(Qt::Key_Return);
    // Enabled again before being hidden, so that the second Return meets a command that is only
    // hidden. The count stays at the 1 reached before both attempts.
    form->actOk->setEnabled(true);
    form->actOk->setVisible(false);
    // isHidden() asks about the button's own state; isVisible() would also be false because of a
    // hidden parent.
    EXPECT_TRUE(form->BtnOk->isHidden());
    testsupport::Tecla(Qt::Key_Return);
    EXPECT_EQ(form->cliques, 1);
}

// Both windows are open with the same keys, so only activation decides who gets Return.
TEST_F(FormTest, KeysOfAnotherWindowAreNotThisOnes) {
    TfrmTeclas outra;
    ASSERT_TRUE(testsupport::AtivaJanela(&outra));
    outra.Edit("edtUsuario")->setFocus();
    testsupport::Tecla(Qt::Key_Return);
    EXPECT_EQ(outra.cliques, 1);
    EXPECT_EQ(form->cliques, 0);
}

TEST(FormMDITest, SiblingChildrenWithTheSameKeysEachGetTheirOwn) {
    std::unique_ptr<TfrmPaiTeste> pai(TForm::Create<TfrmPaiTeste>(nullptr));
    ASSERT_TRUE(testsupport::AtivaJanela(pai.get()));
    auto* primeiro = static_cast<TfrmTeclasFilho*>(TForm::Create<TfrmTeclasFilho>(pai.get()));
    auto* segundo = static_cast<TfrmTeclasFilho*>(TForm::Create<TfrmTeclasFilho>(pai.get()));
    // Going back to the first child checks that switching does not wear off. The visits give 2 and
    // 1; a key heard by both children would give 3 and 3, and one always taken by the first 3 and
    // 0.
    for (TfrmTeclasFilho* filho : {primeiro, segundo, primeiro}) {
        // The child is activated before its box is focused, so that the keys arrive in the
        // subwindow under test.
        pai->AreaMDI()->setActiveSubWindow(filho->SubJanela());
        filho->Edit("edtSenha")->setFocus();
        testsupport::Tecla(Qt::Key_Return);
        testsupport::Tecla(Qt::Key_F2);
    }
    EXPECT_EQ(primeiro->cliques, 2);
    EXPECT_EQ(primeiro->f2, 2);
    EXPECT_EQ(segundo->cliques, 1);
    EXPECT_EQ(segundo->f2, 1);
}

// Qt does not support exceptions passing through its event delivery, so the command's error has to
// be caught on the way and shown. One F2 press gives one run and one box.
TEST_F(FormTest, AKeysErrorGoesToTheErrorBox) {
    form->falha = true;
    form->Edit("edtUsuario")->setFocus();
    testsupport::Tecla(Qt::Key_F2);
    EXPECT_EQ(form->f2, 1);
    ASSERT_EQ(caixas.boxes.size(), 1);
    // The box gets the whole text, the label and the message separated by a carriage return.
    EXPECT_EQ(caixas.boxes[0].text, QStringLiteral("TfrmTeclas.F2\rsem conexão"));
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
}

TEST_F(FormTest, TheButtonShowsItsCommandAndItsKey) {
    EXPECT_EQ(BotaoDe(form->actOk), form->BtnOk);
    EXPECT_EQ(form->BtnOk->text(), "OK");
    EXPECT_FALSE(form->BtnOk->icon().isNull());
    // The tooltip is built from the command's hint and its key: "Salvar e Sair" plus " (Enter)".
    EXPECT_EQ(form->BtnOk->toolTip(), "Salvar e Sair (Enter)");
    // Changed after the button was built, to show that the button follows its command rather than
    // copying the caption once.
    form->actOk->setText(QStringLiteral("Entrar"));
    EXPECT_EQ(form->BtnOk->text(), "Entrar");

    testsupport::Clica(form->BtnOk);
    EXPECT_EQ(form->cliques, 1);
    form->actOk->setEnabled(false);
    // A click on the disabled button must leave the count at the 1 of the click before.
    testsupport::Clica(form->BtnOk);
    EXPECT_EQ(form->cliques, 1);
    EXPECT_EQ(BotaoDe(form->findChild<QAction*>("actF2")), nullptr) << "a command without a button";
}

TEST(ActionTest, RunsUnderTheErrorBoxOrIsDisabled) {
    testsupport::ScriptedMessageBox caixas;
    TAction comHandler, semHandler;
    int execucoes = 0;
    comHandler.OnExecute = [&] {
        ++execucoes;
        throw Exception(QStringLiteral("falhou"));
    };
    // The handler's exception must end in the box: if it escaped trigger(), the test would fail
    // here.
    comHandler.trigger();
    EXPECT_EQ(execucoes, 1);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "falhou");

    // Update() sets the enabled state by whether there is a handler, so the action without one
    // turns disabled and its Execute() returns false.
    comHandler.Update();
    semHandler.Update();
    EXPECT_TRUE(comHandler.isEnabled());
    EXPECT_FALSE(semHandler.isEnabled());
    EXPECT_FALSE(semHandler.Execute());
}

// Qt keeps override cursors on a stack, where two settings need two restores. Here two hourglasses
// followed by one default must leave no override at all; a plain stack would still hold one.
TEST(ScreenCursorTest, TheWaitCursorIsOneSettingNotAStack) {
    SetScreenCursor(TCursor::crHourGlass);
    SetScreenCursor(TCursor::crHourGlass);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    SetScreenCursor(TCursor::crDefault);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ScreenCursor(), TCursor::crDefault);
}

} // namespace

#include "FormTest.moc"
