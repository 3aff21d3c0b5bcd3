#include "FormasTeste.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UForm.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A form with two boxes and a button that records the keys its key handler sees.
class TfrmTeclas : public TForm {
    Q_OBJECT
public:
    explicit TfrmTeclas(QWidget* owner = nullptr) : TForm(owner) {
        auto* l = new QVBoxLayout(this);
        for (const char* nome : {"edtUsuario", "edtSenha"}) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(nome));
            l->addWidget(e);
        }
        BtnOk = new QPushButton(QStringLiteral("OK"), this);
        BtnOk->setObjectName(QStringLiteral("BtnOk"));
        l->addWidget(BtnOk);
        auto* acao = new QAction(this);
        acao->setObjectName(QStringLiteral("actSalvar"));
    }
    QLineEdit* Edit(const char* nome) { return findChild<QLineEdit*>(QString::fromLatin1(nome)); }

    QPushButton* BtnOk;
    QList<int> teclas;
    bool engole = false;
    bool falha = false;

protected:
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override {
        teclas.append(Key);
        if (falha)
            throw Exception(QStringLiteral("TfrmTeclas.FormKeyDown") + CR + "sem conexão");
        if (engole)
            Key = 0;
    }
};

class TfrmTeclasFilho : public TfrmTeclas {
    Q_OBJECT
public:
    explicit TfrmTeclasFilho(QWidget* owner) : TfrmTeclas(owner) { SetFormStyle(TFormStyle::fsMDIChild); }
};

class TfrmPaiTeclas : public TfrmPaiTeste {
    Q_OBJECT
public:
    using TfrmPaiTeste::TfrmPaiTeste;
    QList<int> teclas;

protected:
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) override { teclas.append(Key); }
};

class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.reset(TForm::Create<TfrmTeclas>(nullptr));
        form->show();
        form->activateWindow();
    }
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TfrmTeclas> form;
};

TEST_F(FormTest, PreviewSeesEachKeyOnceBeforeTheControl) {
    const char* controles[] = {"edtUsuario", "edtSenha"};
    form->SetKeyPreview(true);
    for (const char* nome : controles) {
        SCOPED_TRACE(nome);
        form->teclas.clear();
        QLineEdit* e = form->Edit(nome);
        e->setFocus();
        QSignalSpy enter(e, &QLineEdit::returnPressed);

        // Any modifier: the handler sees the modifier key's own press too.
        QTest::keyClick(e, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClick(e, Qt::Key_X);

        EXPECT_EQ(form->teclas, QList<int>({Qt::Key_Shift, Qt::Key_Return, Qt::Key_X}));
        EXPECT_EQ(enter.count(), 1);
        EXPECT_EQ(e->text(), "x");
    }
    // A key that reaches the form itself (nothing focused inside it) is seen once too.
    form->teclas.clear();
    form->setFocus();
    QTest::keyClick(form.get(), Qt::Key_F2);
    EXPECT_EQ(form->teclas, QList<int>({Qt::Key_F2}));
}

TEST_F(FormTest, WithoutKeyPreviewOrInAnotherWindowTheHandlerSeesNothing) {
    TfrmTeclas outra;
    outra.show();
    form->SetKeyPreview(true);
    QTest::keyClick(outra.Edit("edtUsuario"), Qt::Key_Return);
    EXPECT_TRUE(form->teclas.isEmpty());

    form->SetKeyPreview(false);
    QTest::keyClick(form->Edit("edtUsuario"), Qt::Key_Return);
    EXPECT_TRUE(form->teclas.isEmpty());
}

TEST(FormMDITest, ParentPreviewLeavesChildKeysAlone) {
    std::unique_ptr<TfrmPaiTeclas> pai(TForm::Create<TfrmPaiTeclas>(nullptr));
    pai->show();
    auto* filho = static_cast<TfrmTeclasFilho*>(TForm::Create<TfrmTeclasFilho>(pai.get()));
    pai->SetKeyPreview(true);
    filho->SetKeyPreview(true);
    filho->Edit("edtSenha")->setFocus();

    QTest::keyClick(filho->Edit("edtSenha"), Qt::Key_Return);

    EXPECT_EQ(filho->teclas, QList<int>({Qt::Key_Return}));
    EXPECT_TRUE(pai->teclas.isEmpty());
}

TEST_F(FormTest, AKeyHandlerCanSwallowTheKeyAndItsErrorGoesToTheErrorBox) {
    form->SetKeyPreview(true);
    QLineEdit* e = form->Edit("edtUsuario");
    e->setFocus();
    form->engole = true;
    QTest::keyClick(e, Qt::Key_A);
    EXPECT_EQ(e->text(), "");

    form->engole = false;
    form->falha = true;
    QTest::keyClick(e, Qt::Key_B);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, QStringLiteral("TfrmTeclas.FormKeyDown\rsem conexão"));
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
}

TEST_F(FormTest, ClickComponentClicksTheNamedButtonOrAction) {
    QSignalSpy botao(form->BtnOk, &QPushButton::clicked);
    QSignalSpy acao(form->findChild<QAction*>("actSalvar"), &QAction::triggered);

    EXPECT_TRUE(form->ClickComponent("BtnOk"));
    EXPECT_TRUE(form->ClickComponent("actSalvar"));
    EXPECT_FALSE(form->ClickComponent("BtnCancel"));
    form->BtnOk->setEnabled(false);
    EXPECT_TRUE(form->ClickComponent("BtnOk"));

    EXPECT_EQ(botao.count(), 1);
    EXPECT_EQ(acao.count(), 1);
}

TEST(ActionTest, RunsUnderTheErrorBoxOrIsDisabled) {
    testsupport::ScriptedMessageBox caixas;
    TAction comHandler, semHandler;
    int execucoes = 0;
    comHandler.OnExecute = [&] {
        ++execucoes;
        throw Exception(QStringLiteral("falhou"));
    };
    comHandler.trigger();
    EXPECT_EQ(execucoes, 1);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "falhou");

    comHandler.Update();
    semHandler.Update();
    EXPECT_TRUE(comHandler.isEnabled());
    EXPECT_FALSE(semHandler.isEnabled());
    EXPECT_FALSE(semHandler.Execute());
}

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
