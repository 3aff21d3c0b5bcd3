// Which window is in front: the one a record window was opened from once it closes, one asked
// for again rather than nothing, and any open one from the "Janelas" menu.
#include "BancoLicencas.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

using namespace testsupport;

namespace licencas {
namespace {

class JanelasMenuTest : public BancoLicencas {
protected:
    QMdiSubWindow* Ativa() const { return principal->AreaMDI()->activeSubWindow(); }
    // Opens "Janelas" with a click on its title; the menu's texts.
    QMenu* AbreJanelas() {
        QMenuBar* barra = principal->MainMenu();
        for (QAction* a : barra->actions())
            if (a->text() == QStringLiteral("&Janelas"))
                Clica(barra, barra->actionGeometry(a).center());
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
};

TEST_F(JanelasMenuTest, TheOpenerComesBackAndAWindowAskedForAgainComesToTheFront) {
    TlstLicencas* licencas = Abre<TlstLicencas>();
    TlstModulos* modulos = Abre<TlstModulos>();
    ASSERT_NE(licencas, nullptr);
    ASSERT_NE(modulos, nullptr);
    // Whose licences they are, following the people list's row.
    EXPECT_EQ(licencas->lblCliente->text(), "Cliente: ALFA SISTEMAS LTDA (Registro Nº 1)");
    Seleciona(ClienteB);
    EXPECT_EQ(licencas->lblCliente->text(), "Cliente: BETA COMERCIO LTDA (Registro Nº 2)");

    // A licence saved from the licence list: the licence list is in front again, not the
    // window the area would pick.
    principal->AreaMDI()->setActiveSubWindow(licencas->SubJanela());
    auto* ficha = Ficha<TfchLicencas>(licencas, false);
    ASSERT_NE(ficha, nullptr);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    QApplication::processEvents();
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr) << Caixas();
    EXPECT_EQ(Ativa(), licencas->SubJanela());

    // Asked for again (as "Opções > Licenças" does) while behind another window: in front.
    principal->AreaMDI()->setActiveSubWindow(modulos->SubJanela());
    MDI->CriarLst<TlstLicencas>();
    EXPECT_EQ(Ativa(), licencas->SubJanela());
    EXPECT_EQ(principal->findChildren<TlstLicencas*>().size(), 1);

    // "Janelas" lists the open windows, the active one checked, and takes to the one chosen.
    QMenu* menu = AbreJanelas();
    ASSERT_NE(menu, nullptr);
    QStringList textos;
    QAction* modulosNoMenu = nullptr;
    for (QAction* a : menu->actions()) {
        textos << a->text() + (a->isChecked() ? "*" : "");
        if (a->text().endsWith(modulos->windowTitle()))
            modulosNoMenu = a;
    }
    EXPECT_EQ(textos, QStringList({"&1 Lista de Licenças*", "&2 " + modulos->windowTitle(), "",
                                   "Próxima janela\tCtrl+Tab", "Janela anterior\tCtrl+Shift+Tab"}));
    ASSERT_NE(modulosNoMenu, nullptr);
    // The menu open over the main window, for the README.
    if (const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS"); !pasta.isEmpty()) {
        QPixmap figura = principal->grab();
        QPainter pintor(&figura);
        pintor.drawPixmap(principal->mapFromGlobal(menu->mapToGlobal(QPoint(0, 0))), menu->grab());
        pintor.end();
        figura.save(pasta + "/screenshot-janelas.png");
    }
    Clica(menu, menu->actionGeometry(modulosNoMenu).center());
    EXPECT_EQ(Ativa(), modulos->SubJanela());
    // The permission listing keeps its seven lines: stored groups stay as long as the menu.
    EXPECT_EQ(principal->MainMenu()->ToString().size(), 7);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

} // namespace
} // namespace licencas
