/*
 * Covers the main window from creation to exit: caption, size, background, icon, login, child
 * menus, closing and the about box. Abre creates and shows a form, and what appears depends on
 * global state set before that call: the MDI object, the login class, the program folder and the
 * program file. That state outlives a test, so it is set up and cleared around each one, and a
 * test that needs another value changes it before calling Abre.
 */
#include "FormasTeste.h"
#include "platform/ui/UAction.h"
#include "shell/MainMenuEx.h"
#include "shell/UPrincipal.h"
#include "support/Pessoa.h"
#include "support/ScriptedMessageBox.h"
#include "util/UArquivo.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using testsupport::ProcessaLiberacoes;

namespace {

class PrincipalTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStatusPause(0);
        // A fatal failure in SetUp makes the test body be skipped, so no test runs without a
        // usable folder.
        ASSERT_TRUE(pasta.isValid());
        SetPastaExecutavel(pasta.path() + "/");
        MDI.reset();
        TfrmPrincipal::SetClasseLogin(ClasseDe<TlstTesteA>());
    }
    // The form goes before MDI, which may still hold it as its parent window. The other calls
    // clear process-wide settings; without ResetTerminated, the test that chooses Sair would leave
    // the flag set for the next one.
    void TearDown() override {
        form.reset();
        MDI.reset();
        TfrmPrincipal::SetClasseLogin({});
        SetPastaExecutavel({});
        ResetTerminated();
    }
    // A second call replaces the form, but the new one is created before the old one is destroyed,
    // so both exist for a moment.
    void Abre() {
        form.reset(TForm::Create<TfrmPrincipal>(nullptr));
        form->show();
    }
    QStringList Filhos() const {
        QStringList nomes;
        for (const TForm* f : form->MDIChildren())
            nomes.append(f->objectName());
        return nomes;
    }
    // Both positions count from zero and are not checked: Item(0, 2) is "Login / Logout" and
    // Item(0, 3) is "Sair".
    TMenuItemEx* Item(int top, int sub) const { return form->MainMenu()->Items()[top]->Items()[sub]; }

    QTemporaryDir pasta;
    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TfrmPrincipal> form;
};

TEST_F(PrincipalTest, ShowAddsTheVersionAndTheBackground) {
    QImage fundo(40, 30, QImage::Format_RGB32);
    fundo.fill(Qt::darkCyan);
    ASSERT_TRUE(QDir(pasta.path()).mkpath("Imagens"));
    ASSERT_TRUE(fundo.save(pasta.path() + "/Imagens/fundo.bmp", "BMP"));
    Abre();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Vantoro " VANTORO_VERSION));
    EXPECT_EQ(form->Image1().size(), QSize(40, 30));

    // A missing background is not an error: the next form shows with a null image and no box.
    QFile::remove(pasta.path() + "/Imagens/fundo.bmp");
    Abre();
    EXPECT_TRUE(form->Image1().isNull());
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// The caption as FormShow makes it: the version block of the program file, or nothing after the
// space when the file has none; the status line names the window while it is created.
TEST_F(PrincipalTest, TheCaptionCarriesTheFileVersion) {
    class Status : public IStatusControl {
    public:
        void SetCaption(const QString& texto) override { textos.append(texto); }
        QStringList textos;
    } status;
    // The status object lives on this test's stack. The guard unhooks it however the test ends, a
    // failed ASSERT included, so no dangling pointer stays behind.
    SetStatusControl(&status);
    const auto restaura = qScopeGuard([] {
        SetStatusControl(nullptr);
        TfrmPrincipal::SetArquivoPrograma({});
    });
    QFile semVersao(pasta.path() + "/sem_versao");
    ASSERT_TRUE(semVersao.open(QIODevice::WriteOnly));
    semVersao.write("not a program");
    semVersao.close();

    // An empty path selects the default, which has a version. A file without a version block and a
    // path that does not exist give the same caption, ending in the space.
    const struct {
        QString arquivo;
        QString caption;
    } casos[] = {
        {QString(), QStringLiteral("Vantoro " VANTORO_VERSION)},
        {semVersao.fileName(), QStringLiteral("Vantoro ")},
        {pasta.path() + "/nao_existe", QStringLiteral("Vantoro ")},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo.toStdString());
        TfrmPrincipal::SetArquivoPrograma(c.arquivo);
        status.textos.clear();
        Abre();
        EXPECT_EQ(status.textos, QStringList({"Criando: Vantoro"}));
        EXPECT_EQ(form->windowTitle(), c.caption);
    }
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// The client area, below the menu, is the designed 757 x 524, and the window sits in the middle
// of the screen.
TEST_F(PrincipalTest, ClientAreaIs757By524AndCentred) {
    Abre();
    EXPECT_EQ(form->AreaMDI()->size(), QSize(757, 524));
    EXPECT_EQ(form->AreaMDI()->mapTo(form.get(), QPoint(0, 0)).y(), form->MainMenu()->height());
    // The frame, unknown until the window is on screen, may shift it by its own thickness.
    const QRect g = form->geometry(), f = form->frameGeometry();
    const QPoint tela = form->screen()->availableGeometry().center();
    // Allows one pixel for rounding plus the frame's thickness on that side: with a left border of
    // 8 pixels the centre may be off by up to 9.
    EXPECT_LE(std::abs(g.center().x() - tela.x()), 1 + g.left() - f.left());
    EXPECT_LE(std::abs(g.center().y() - tela.y()), 1 + g.top() - f.top());
}

// A screen reader is told the main window is a window.
TEST_F(PrincipalTest, TheMainWindowIsAWindowToAScreenReader) {
    Abre();
    QAccessibleInterface* janela = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->role(), QAccessible::Window);
}

TEST_F(PrincipalTest, ShowOpensTheLoginOnlyWhenStartUpCreatedMDI) {
    Abre();
    EXPECT_TRUE(form->MDIChildren().isEmpty());

    // The MDI object is what makes the difference: with it in place, the new form registers itself
    // as the parent and opens the login class chosen in SetUp.
    MDI = std::make_unique<TMDI>();
    Abre();
    EXPECT_EQ(MDI->FormPai(), form.get());
    EXPECT_EQ(Filhos(), QStringList({"TlstTesteA"}));
    // "Login / Logout" while the login is open opens nothing more.
    Item(0, 2)->trigger();
    EXPECT_EQ(Filhos(), QStringList({"TlstTesteA"}));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(PrincipalTest, ClosingTheWindowAsksAndNoKeepsIt) {
    Abre();
    // The answer has to be queued first, because close() asks the question before it returns.
    caixas.answer(mb::IDNO);
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "Deseja encerrar a aplicação?");
    EXPECT_EQ(caixas.boxes[0].caption, QApplication::applicationDisplayName());
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION);
    EXPECT_FALSE(Terminated());

    caixas.answer(mb::IDYES);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PrincipalTest, SairEndsTheProgramWithoutAsking) {
    Abre();
    Item(0, 3)->trigger();
    EXPECT_TRUE(Terminated());
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(PrincipalTest, AChildsMenuShowsWhileActiveOutsideTheWalk) {
    MDI = std::make_unique<TMDI>();
    // Without a login class no login opens, so the list created below is the first child.
    TfrmPrincipal::SetClasseLogin({});
    Abre();
    MDI->CriarLst<TlstComMenu>();
    auto* lista = form->findChild<TlstComMenu*>("TlstComMenu");
    ASSERT_NE(lista, nullptr);
    // The list's menu counts as shown when its action is on the main menu bar, which is how Qt
    // represents a menu there.
    const auto mostrado = [&] { return form->MainMenu()->actions().contains(lista->Opcoes1->menuAction()); };
    EXPECT_TRUE(mostrado());
    // After the program's own menus, before "Janelas" and "Ajuda", which stay the last ones.
    const QList<QAction*> menus = form->MainMenu()->actions();
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus[menus.size() - 3], lista->Opcoes1->menuAction());
    EXPECT_EQ(menus[menus.size() - 2]->text(), "&Janelas");
    EXPECT_EQ(menus.last()->text(), "Aj&uda");
    EXPECT_FALSE(lista->Menu()->isVisible());

    // Being on the bar does not put the list's menu into the walk: the listing still has seven
    // lines, DisableAll leaves its item on, and seven permission lines are enough to avoid the
    // warning.
    EXPECT_EQ(form->MainMenu()->ToString().size(), 7);
    form->MainMenu()->DisableAll();
    EXPECT_TRUE(lista->Maquinas1->isEnabled());
    form->MainMenu()->EnableMenus(QStringList(7, "-1"));
    EXPECT_TRUE(caixas.boxes.isEmpty());

    MDI->CriarLst<TlstTesteB>();
    EXPECT_FALSE(mostrado());
    form->AreaMDI()->setActiveSubWindow(lista->SubJanela());
    EXPECT_TRUE(mostrado());
    // A list opened later still does not move the program's own menus.
    EXPECT_EQ(form->MainMenu()->actions().indexOf(form->MainMenu()->Items()[2]), 2);

    lista->Close();
    ProcessaLiberacoes();
    // Closing the list takes its menu away too, leaving the program's three menus, "Janelas" and
    // "Ajuda".
    EXPECT_EQ(form->MainMenu()->actions().size(), 5);
}

// Every window without an icon of its own shows the program's, never the toolkit's.
TEST_F(PrincipalTest, ChildWindowsShowTheProgramsIcon) {
    MDI = std::make_unique<TMDI>();
    TfrmPrincipal::SetClasseLogin({});
    Abre();
    MDI->CriarLst<TlstTesteA>();
    auto* lista = form->findChild<TlstTesteA*>("TlstTesteA");
    ASSERT_NE(lista, nullptr);
    lista->SubJanela()->showNormal();
    // QIcon has no comparison of its own, so the icons are compared as 16-pixel images.
    const QImage esperado = IconeVantoro().pixmap(16).toImage();
    // Two null images compare equal, so without this check missing icons would pass.
    EXPECT_FALSE(esperado.isNull());
    EXPECT_EQ(lista->SubJanela()->windowIcon().pixmap(16).toImage(), esperado);
    EXPECT_EQ(form->windowIcon().pixmap(16).toImage(), esperado);
}

// "Ajuda" > "Sobre o Vantoro" is anyone's, whatever the group's list: outside the walk, on with
// every item off. Without a server it says so.
TEST_F(PrincipalTest, AboutIsOutsideThePermissionsAndNamesTheVersions) {
    TfrmPrincipal::SetClasseLogin({});
    Abre();
    // Keys go to the active window, so it is activated first. Alt+U then opens "Aj&uda" and S
    // chooses the entry inside it.
    ASSERT_TRUE(testsupport::AtivaJanela(form.get()));
    EXPECT_EQ(form->MainMenu()->ToString().size(), 7);
    form->MainMenu()->DisableAll();
    ASSERT_TRUE(testsupport::Tecla(Qt::Key_U, Qt::AltModifier));
    auto* ajuda = form->findChild<QMenu*>("mnuAjuda");
    ASSERT_NE(ajuda, nullptr);
    ASSERT_TRUE(ajuda->isVisible());
    ASSERT_TRUE(testsupport::Tecla(Qt::Key_S));
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].caption, "Sobre o Vantoro");
    const QStringList numeros = QStringLiteral(VANTORO_VERSION).split('.');
    const QStringList esperado{
        "Vantoro",
        QStringLiteral("Versão: %1 (compilação %2)").arg(numeros.mid(0, 3).join('.'), numeros.value(3)),
        QStringLiteral("Qt: ") + qVersion(),
    };
    const QStringList linhas = caixas.boxes[0].text.split('\n');
    EXPECT_EQ(linhas.mid(0, 3), esperado) << caixas.boxes[0].text.toStdString();
    ASSERT_EQ(linhas.size(), 5);
    // The prefix is 20 characters long, so a longer line proves that a library version follows it.
    EXPECT_TRUE(linhas[3].startsWith("Biblioteca cliente: ") && linhas[3].size() > 20);
    EXPECT_EQ(linhas[4], "Servidor: não conectado");
}

} // namespace
