/*
 * Checks permissions, accelerator markers and the text listing, first on the menu the main form
 * builds and then on menus built by hand. EnableMenus matches its lines with the sub-items by
 * position, and the result must show on both the item and its linked action. The signal
 * aboutToShow triggers the refresh that a person opening a menu would cause, so tests emit it
 * directly and display nothing. Tables at the end cover the helpers that place markers, pad text
 * and split stored permissions into lines.
 */
#include "platform/ui/UAction.h"
#include "platform/ui/UMDI.h"
#include "shell/MainMenuEx.h"
#include "shell/UPrincipal.h"
#include "support/ScriptedMessageBox.h"
#include "util/UArquivo.h"

#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString Aviso = QStringLiteral("Houve Alteração nos Menus, Ajuste na Ficha de Grupos!");

// The main window's own menu, as FormCreate builds it.
class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetStatusPause(0);
        // The form is built without a global MDI object and is not shown, so these tests deal with
        // the menu alone and open no child windows.
        MDI.reset();
        form.reset(TForm::Create<TfrmPrincipal>(nullptr));
        menu = form->MainMenu();
    }

    // Flattens the two levels, one top menu after the other. This is also the order of the
    // permission lines: Acesso holds indexes 0 to 3, Cadastro 4 and 5, Manutenção 6.
    QList<TMenuItemEx*> SubItens() const {
        QList<TMenuItemEx*> subs;
        for (TMenuItemEx* top : menu->Items())
            subs += top->Items();
        return subs;
    }
    // The enabled state of every sub-item; the linked action must agree with its item.
    QList<bool> Habilitados() const {
        QList<bool> r;
        for (TMenuItemEx* sub : SubItens()) {
            EXPECT_EQ(sub->Action()->isEnabled(), sub->isEnabled()) << sub->Caption().toStdString();
            r.append(sub->isEnabled());
        }
        return r;
    }

    testsupport::ScriptedMessageBox caixas;
    std::unique_ptr<TfrmPrincipal> form;
    // Borrowed from form, so it must not be used after form is reset.
    TMainMenuEx* menu = nullptr;
};

TEST_F(MainMenuTest, ThreeMenusOfSevenItemsListedLineByLine) {
    QStringList tops;
    for (TMenuItemEx* top : menu->Items())
        tops.append(top->Caption());
    EXPECT_EQ(tops, QStringList({"&Acesso", "&Cadastro", "&Manutenção"}));

    // Each line joins the top caption, without its marker, to the item's caption, which keeps it.
    EXPECT_EQ(menu->ToString(), QStringList({
                                    "Acesso:>  &Grupo de Acesso",
                                    "Acesso:>  &Operadores",
                                    "Acesso:>  &Login / Logout",
                                    "Acesso:>  &Sair",
                                    "Cadastro:>  &Pessoas",
                                    "Cadastro:>  &Módulos",
                                    "Manutenção:>  &Configurações",
                                }));
    // The marker belongs to the item; the action keeps its own caption.
    EXPECT_EQ(form->actCADAGruposAcesso->text(), "Grupo de Acesso");
    const QList<TMenuItemEx*> subs = SubItens();
    for (int i = 0; i < subs.size(); ++i)
        EXPECT_EQ(subs[i]->icon().isNull(), i >= 5) << i; // "Módulos" and "Configurações" have none
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(MainMenuTest, EnableMenusAppliesAPermissionListLineByLine) {
    const bool T = true, F = false;
    const QStringList sete0(7, QStringLiteral("0"));
    struct Caso {
        const char* nome;
        QStringList lista;
        QList<bool> esperado;
        bool aviso;
    };
    // A short list: the items past its end open only for a list that holds something and
    // enables everything it lists (an administrator's from before the menu grew); the warning
    // comes whenever the list is short.
    const QStringList seisLigados(6, QStringLiteral("-1"));
    // Lines match items by position, and just the exact text "-1" enables, so " -1" with a space
    // does not. With "-1", "0", "0" the first item opens, the next two close, and the four without
    // a line close too because the list holds a "0". Six lines of "-1" open the missing seventh
    // item. An eighth line is ignored and brings no warning, since the list is not short.
    const Caso casos[] = {
        {"empty list", {}, {F, F, F, F, F, F, F}, true},
        {"NULL", LinhasPermissao(QString()), {F, F, F, F, F, F, F}, true},
        {"0", {"0"}, {F, F, F, F, F, F, F}, true},
        {"one line short, every listed item on", seisLigados, {T, T, T, T, T, T, T}, true},
        {"one line short, one listed item off",
         {"-1", "-1", "-1", "0", "-1", "-1"},
         {T, T, T, F, T, T, F},
         true},
        {"seven 0", sete0, {F, F, F, F, F, F, F}, false},
        {"only -1 enables", {"1", "true", " -1", "-1 ", "-1", "-1", "-1"}, {F, F, F, F, T, T, T}, false},
        {"eight lines", {"-1", "0", "-1", "0", "-1", "0", "-1", "0"}, {T, F, T, F, T, F, T}, false},
        {"short list", {"-1", "0", "0"}, {T, F, F, F, F, F, F}, true},
        {"stored text",
         LinhasPermissao("0\r\n0\r\n0\r\n0\r\n-1\r\n-1\r\n0\r\n"),
         {F, F, F, F, T, T, F},
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every item on beforehand: an item the list does not open must be turned off.
        menu->EnableAll();
        caixas.boxes.clear();

        menu->EnableMenus(c.lista);

        EXPECT_EQ(Habilitados(), c.esperado);
        if (c.aviso) {
            ASSERT_EQ(caixas.boxes.size(), 1);
            EXPECT_EQ(caixas.boxes[0].text, Aviso);
            EXPECT_TRUE(caixas.boxes[0].plain);
        } else {
            EXPECT_TRUE(caixas.boxes.isEmpty());
        }
        // Permissions act on the sub-items alone: a top menu stays enabled even when everything
        // under it is off.
        for (TMenuItemEx* top : menu->Items())
            EXPECT_TRUE(top->isEnabled());
    }
}

TEST_F(MainMenuTest, DisableAllEnableAllAndConfiguracoesStaysOff) {
    menu->DisableAll();
    EXPECT_EQ(Habilitados(), QList<bool>(7, false));
    menu->EnableAll();
    EXPECT_EQ(Habilitados(), QList<bool>(7, true));

    // An action without an execute handler: the update run by opening its menu turns it off.
    emit menu->Items()[2]->Submenu()->aboutToShow();
    EXPECT_EQ(Habilitados(), QList<bool>({true, true, true, true, true, true, false}));
    // The same update runs for this menu, but Sair does something when chosen, so it stays on.
    emit menu->Items()[0]->Submenu()->aboutToShow();
    EXPECT_TRUE(form->actCADASair->isEnabled());
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// A menu built by hand: separators, run-time caption changes, absent items, the fiscal menu.
TEST(MenuExTest, ItemsFollowTheirActionAndCountSeparators) {
    testsupport::ScriptedMessageBox caixas;
    TMainMenuEx menu;
    TAction acao;
    acao.setText(QStringLiteral("Relatório"));
    int execucoes = 0;
    acao.OnExecute = [&] { ++execucoes; };

    // With false as the last argument, AddMenu and AddItem add nothing and return null, so a
    // caller must check the result before using it. The listing below shows no trace of either.
    EXPECT_EQ(menu.AddMenu(QStringLiteral("Nada"), false), nullptr);
    TMenuItemEx* top = menu.AddMenu(QStringLiteral("Arquivo"), true);
    EXPECT_EQ(top->AddItem(top, &acao, false), nullptr);
    TMenuItemEx* item = top->AddItem(top, &acao, true);
    // A null action makes a separator, listed as "-". It still takes up a permission line: the
    // two-line list further down gives "0" to Relatório and "-1" to the separator, which is why no
    // warning comes.
    TMenuItemEx* separador = top->AddItem(top, nullptr, true);
    // This owner is separate from the menu. Destroying it takes the item out of the listing
    // without any call to the menu itself.
    auto dono = std::make_unique<QObject>();
    top->AddItem(dono.get(), QStringLiteral("Temporário"), true);

    EXPECT_EQ(menu.ToString(),
              QStringList({"Arquivo:>  &Relatório", "Arquivo:>  -", "Arquivo:>  &Temporário"}));
    EXPECT_TRUE(separador->isSeparator());
    dono.reset();
    EXPECT_EQ(menu.ToString(), QStringList({"Arquivo:>  &Relatório", "Arquivo:>  -"}));

    item->trigger();
    EXPECT_EQ(execucoes, 1);

    // A permission change keeps the marker; a new caption of the action gets one when the menu opens.
    menu.EnableMenus({"0", "-1"});
    EXPECT_FALSE(acao.isEnabled());
    EXPECT_EQ(item->Caption(), "&Relatório");
    acao.setText(QStringLiteral("Listagem"));
    EXPECT_EQ(item->Caption(), "Listagem");
    emit top->Submenu()->aboutToShow();
    EXPECT_EQ(item->Caption(), "&Listagem");
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// An item linked to another action leaves the first one for good: choosing it runs only the new
// action, and the old one's caption and state no longer reach it.
TEST(MenuExTest, ARelinkedItemRunsOnlyTheNewAction) {
    TMainMenuEx menu;
    TAction antiga, nova;
    antiga.setText(QStringLiteral("Antiga"));
    nova.setText(QStringLiteral("Nova"));
    int execucoesAntiga = 0, execucoesNova = 0;
    antiga.OnExecute = [&] { ++execucoesAntiga; };
    nova.OnExecute = [&] { ++execucoesNova; };
    TMenuItemEx* top = menu.AddMenu(QStringLiteral("Arquivo"), true);
    TMenuItemEx* item = top->AddItem(top, &antiga, true);

    item->SetAction(&nova);
    item->trigger();
    EXPECT_EQ(execucoesAntiga, 0);
    EXPECT_EQ(execucoesNova, 1);

    antiga.setText(QStringLiteral("Outra"));
    antiga.setEnabled(false);
    EXPECT_EQ(item->Caption(), "Nova");
    EXPECT_TRUE(item->isEnabled());
}

// DisableAll spares the items under the fiscal menu when its caption, marker included, is "&MENU
// FISCAL". The marker normally comes from the automatic hotkeys, so switching them off removes the
// exception. So does a sibling such as "Manutenção" that takes M first, because the marker then
// moves on to E.
TEST(MenuExTest, TheFiscalMenuStaysOnOnlyWhenHeldAsAmpMenuFiscal) {
    struct Caso {
        const char* nome;
        bool autoHotkeys;
        QStringList tops;
        QString fiscalHeldAs;
        bool fiscalOn;
    };
    const Caso casos[] = {
        {"marker given by the menu", true, {"Acesso", "MENU FISCAL"}, "&MENU FISCAL", true},
        {"no marker", false, {"Acesso", "MENU FISCAL"}, "MENU FISCAL", false},
        {"M taken by a sibling", true, {"Manutenção", "MENU FISCAL"}, "M&ENU FISCAL", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::ScriptedMessageBox caixas;
        TMainMenuEx menu;
        // Chosen before the first AddMenu, so that both captions of the case are built under the
        // same setting.
        menu.SetAutoHotkeys(c.autoHotkeys);
        QList<TAction*> acoes;
        for (const QString& caption : c.tops) {
            TMenuItemEx* top = menu.AddMenu(caption, true);
            for (const char* sub : {"Um", "Dois"}) {
                // The menu is the parent of these actions and frees them at the end of the case;
                // acoes just points at them.
                auto* a = new TAction(&menu);
                a->setText(QString::fromLatin1(sub));
                top->AddItem(top, a, true);
                acoes.append(a);
            }
        }
        EXPECT_EQ(menu.Items()[1]->Caption(), c.fiscalHeldAs);

        menu.DisableAll();
        // Actions are stored in creation order: 0 and 1 sit under the first menu, 2 and 3 under
        // the fiscal one.
        EXPECT_EQ(QList<bool>({acoes[0]->isEnabled(), acoes[1]->isEnabled()}), QList<bool>({false, false}));
        EXPECT_EQ(acoes[2]->isEnabled(), c.fiscalOn);
        EXPECT_EQ(acoes[3]->isEnabled(), c.fiscalOn);
        menu.EnableAll();
        for (TAction* a : acoes)
            EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(caixas.boxes.isEmpty());
    }
}

// Captions are handled in order and case does not matter. "Acesso" takes A, so "Arquivo" moves on
// to r and "Ajuda" to j, while "Aa" finds nothing free and stays unmarked. An existing marker, as
// in "&Xis", is kept. "É" is passed over in favour of b, a doubled "&&" counts as literal text,
// and "-" and "!?" have nothing to mark.
TEST(MenuExTest, AcceleratorsGoOnTheFirstLetterOrDigitNoSiblingUses) {
    QStringList captions = {"Acesso", "Arquivo", "-", "&Xis", "Ajuda", "Ébano", "&&Co", "1 Item", "Aa", "!?"};
    AtribuiAceleradores(captions);
    EXPECT_EQ(captions, QStringList({"&Acesso", "A&rquivo", "-", "&Xis", "A&juda", "É&bano", "&&&Co",
                                     "&1 Item", "Aa", "!?"}));
}

TEST(MenuExTest, PadRightAndPermissionLines) {
    struct Pad {
        QString texto, pad;
        int largura;
        QString esperado;
    };
    // The pad is added once for each missing character, whatever its own length: "ab" to 5 gets
    // three spaces, and an empty text to 2 gets "xy" twice, four characters in all. Text already
    // at or over the width comes back uncut.
    const Pad pads[] = {
        {"ab", " ", 5, "ab   "}, {"abcdef", " ", 5, "abcdef"}, {"ab", " ", 2, "ab"}, {"", "xy", 2, "xyxy"}};
    for (const Pad& p : pads)
        EXPECT_EQ(PadRight(p.texto, p.pad, p.largura), p.esperado) << p.texto.toStdString();

    struct Linhas {
        QString texto;
        QStringList esperado;
    };
    // CR LF, a lone CR and a lone LF each end a line. A final line break starts no further line,
    // so "\r\n" gives one empty line and an empty text gives none. An empty line in the middle is
    // kept, because dropping it would shift the later lines onto the wrong items.
    const Linhas linhas[] = {
        {"", {}},
        {"-1\r\n0\r\n", {"-1", "0"}},
        {"-1\n0", {"-1", "0"}},
        {"-1\r0\r\n\r\n-1", {"-1", "0", "", "-1"}},
        {"\r\n", {""}},
    };
    for (const Linhas& l : linhas)
        EXPECT_EQ(LinhasPermissao(l.texto), l.esperado) << l.texto.toStdString();
}

} // namespace
