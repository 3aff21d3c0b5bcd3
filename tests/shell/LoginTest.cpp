/*
 * Runs the login window and the main window's menu against a database of operators and groups, and
 * checks what a login, a refusal and a logout leave behind. A typical test inserts rows, opens the
 * login with Reabre or AbrePrincipal, submits with Entra and ends in ConfereEntrada or
 * ConfereRecusa. The outcome is read from state that outlives a single step: the boxes recorded in
 * caixas, IdOperadorLogado, the enabled menu items and the table rows. Loops therefore clear the
 * boxes and rebuild the rows for each case that depends on them, and the rows must be in place
 * before Entra is called.
 */
#include "BancoLogin.h"
#include "FormasTeste.h"
#include "data/USenha.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMessageBoxQt.h"
#include "registers/UfchGrupos.h"
#include "registers/UlstGrupos.h"
#include "shell/MainMenuEx.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

using namespace testsupport;

namespace {

// One text serves a wrong name, a wrong password and a name that cannot be offered as first
// operator, so the refusal does not tell which part failed.
const QString Incorreto = QStringLiteral("Usuário e/ou senha incorreto(a).");
const QString MenusAlterados = QStringLiteral("Houve Alteração nos Menus, Ajuste na Ficha de Grupos!");
// A group's dados as stored: seven lines of -1 with no break after the last, one for each of the
// seven flags in TudoLigado and TudoDesligado. The three must keep the same length, because a list
// shorter than the menu brings the MenusAlterados warning.
const QString Todas = QStringLiteral("-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1");
const QList<bool> TudoLigado(7, true), TudoDesligado(7, false);

class LoginTest : public BancoLogin {
protected:
    // A group allowed every item, so that a login shows no box of its own.
    static constexpr int Todos = 1;
    // Group 1 is there before every test body. Tests that empty grupos insert their own group
    // afterwards or expect to find none.
    void SetUp() override {
        BancoLogin::SetUp();
        InsereGrupo(Todos, "TODOS", Todas);
    }

    // Opens the login again when the last one closed (as "Login / Logout" does).
    TfrmLogin* Reabre() {
        // On the first call of a test there is no main window yet, so it is made together with its
        // login. After a refusal the login is still open and is returned as it stands; only after
        // an entry does the logout action have to bring it back.
        if (!principal)
            return AbrePrincipal();
        if (!Login())
            principal->actCADALoginLogoutExecute();
        return Login();
    }

    // The window refused the login: the one message, both boxes empty, still logged out.
    void ConfereRecusa() {
        // Counts every box since the last clear, so a caller that has already seen one must clear
        // first. The assertion also guards the index used below; when it fails it leaves this
        // helper only, and the test body goes on.
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_EQ(caixas.boxes[0].text, Incorreto);
        EXPECT_EQ(caixas.boxes[0].caption, "Login");
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        ASSERT_NE(Login(), nullptr);
        EXPECT_EQ(Login()->edtUsuario->text(), "");
        EXPECT_EQ(Login()->edtSenha->text(), "");
        EXPECT_EQ(IdOperadorLogado, "0");
        EXPECT_EQ(Habilitados(), TudoDesligado);
    }

    // A login that closed gives a null Login(). Boxes and menu items are not looked at here,
    // because an entry may come with a warning or a partly enabled menu; callers check those
    // themselves.
    void ConfereEntrada(const QString& id) {
        EXPECT_EQ(Login(), nullptr);
        EXPECT_EQ(IdOperadorLogado, id);
    }
};

TEST_F(LoginTest, StartsMaximizedBorderlessAndAllDisabled) {
    TfrmLogin* login = AbrePrincipal();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(principal->MDIChildren(), QList<TForm*>({login}));
    EXPECT_TRUE(login->SubJanela()->isMaximized());
    EXPECT_TRUE(login->SubJanela()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(login->windowTitle(), "Login");
    EXPECT_EQ(principal->focusWidget(), login->edtUsuario);
    EXPECT_EQ(login->edtSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(IdOperadorLogado, "0");
    EXPECT_EQ(Habilitados(), TudoDesligado);
    // The inner panel, as large as its boxes and buttons need, stays in the middle of whatever
    // size the window has; each box is known by its label.
    auto* painel = login->findChild<QWidget*>("Panel2");
    ASSERT_NE(painel, nullptr);
    EXPECT_EQ(painel->size(), painel->sizeHint());
    EXPECT_EQ(CaixaDoRotulo(login, "Usuário"), login->edtUsuario);
    EXPECT_EQ(CaixaDoRotulo(login, "Senha"), login->edtSenha);
    // Centres are whole pixels, so a panel and a window of odd and even sizes cannot meet exactly;
    // up to 2 pixels, x and y added together, are accepted.
    const QPoint meio = painel->mapTo(login, painel->rect().center());
    EXPECT_LE((meio - login->rect().center()).manhattanLength(), 2);
    // Showing the login must not open the data module's shared operators query.
    EXPECT_FALSE(dm->zqOperadores->Active());
}

// Name and password must match in case and in the spaces at both ends: of the eight pairs only the
// first enters. Each pair runs against a password stored plain in pas and again against one stored
// as a hash, so both comparisons are held to the same rule.
TEST_F(LoginTest, OnlyTheExactUserAndPasswordLogIn) {
    struct Caso {
        const char* usuario;
        const char* senha;
        bool entra;
    };
    const Caso casos[] = {
        {"ana", "Segredo 1", true},  {"Ana", "Segredo 1", false},  {"ana ", "Segredo 1", false},
        {"ana", "segredo 1", false}, {"ana", " Segredo 1", false}, {"ana", "Segredo 1 ", false},
        {"ana", "", false},          {"bia", "Segredo 1", false},
    };
    // Made once for the whole hashed half, since Argon2id is slow by design.
    const QString hash = GeraHashSenha("Segredo 1");
    for (const bool plana : {true, false}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(QStringLiteral("%1 / %2 / %3")
                             .arg(plana ? "plain" : "hash", c.usuario, c.senha)
                             .toStdString());
            // A successful plain login rewrites the row, emptying pas and filling senhaHash.
            // Without a new row for each case, the later plain cases would be compared with the
            // hash instead.
            exec(raw(), "DELETE FROM operadores");
            InsereOperador(7, "ana", plana ? QStringLiteral("Segredo 1") : QString(),
                           plana ? QString() : hash, Todos);
            caixas.boxes.clear();
            ASSERT_NE(Reabre(), nullptr);
            Entra(QString::fromUtf8(c.usuario), QString::fromUtf8(c.senha));
            if (c.entra) {
                ConfereEntrada("7");
                EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
                EXPECT_EQ(Habilitados(), TudoLigado);
            } else {
                ConfereRecusa();
            }
        }
    }
}

// The password "dois" belongs to operator 9 but is refused, because the name "ana" leads to
// operator 5, whose password is "um". There is no second try with the next row of the same name.
TEST_F(LoginTest, OfTwoOperatorsWithOneNameOnlyTheFirstIsCompared) {
    InsereOperador(5, "ana", {}, GeraHashSenha("um"), Todos);
    InsereOperador(9, "ana", "dois", {}, Todos);
    AbrePrincipal();
    Entra("ana", "dois");
    ConfereRecusa();
    // Still in plain text: a row that was passed over is not upgraded to a hash either.
    EXPECT_EQ(Valor("SELECT pas FROM operadores WHERE idOperador = 9"), "dois");

    caixas.boxes.clear();
    Entra("ana", "um");
    ConfereEntrada("5");
}

// A null pas and an empty one, with no hash beside them, both mean the empty password. The single
// space shows that the typed text is not trimmed before it is compared.
TEST_F(LoginTest, AnEmptyStoredPasswordTakesAnEmptyBoxAndOnlyThat) {
    for (const QString& pas : {QString(), QStringLiteral("")}) {
        SCOPED_TRACE(pas.isNull() ? "null" : "empty");
        exec(raw(), "DELETE FROM operadores");
        InsereOperador(4, "caio", pas, {}, Todos);
        caixas.boxes.clear();
        Reabre();
        Entra("caio", " ");
        ConfereRecusa();

        caixas.boxes.clear();
        Entra("caio", "");
        ConfereEntrada("4");
        // Hashed from then on, and still the empty password.
        Reabre();
        Entra("caio", "");
        ConfereEntrada("4");
    }
}

// Covers both text boxes and the three buttons, with the main and the keypad Enter and with
// modifiers held. The buttons matter most: an Enter that pressed the focused one would empty the
// boxes on BtnCancel or end the program on BitBtn1, and the entry expected below would fail.
TEST_F(LoginTest, EnterInAnyControlRunsOkAndEscapeDoesNothing) {
    InsereOperador(7, "ana", {}, GeraHashSenha("x"), Todos);
    const struct {
        const char* controle;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
    } casos[] = {
        {"edtUsuario", Qt::Key_Return, Qt::NoModifier},  {"edtSenha", Qt::Key_Return, Qt::NoModifier},
        {"edtSenha", Qt::Key_Enter, Qt::KeypadModifier}, {"BtnOk", Qt::Key_Return, Qt::ShiftModifier},
        {"BtnCancel", Qt::Key_Return, Qt::NoModifier},   {"BitBtn1", Qt::Key_Return, Qt::ControlModifier},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.controle);
        TfrmLogin* login = Reabre();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(testsupport::AtivaJanela(login));
        login->edtUsuario->setText("ana");
        login->edtSenha->setText("x");
        auto* controle = login->findChild<QWidget*>(QString::fromLatin1(c.controle));
        ASSERT_NE(controle, nullptr);
        controle->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), controle);

        // Escape goes first, while the boxes are filled: the window and the password must survive
        // it, or the Enter that follows would have nothing to submit.
        testsupport::Tecla(Qt::Key_Escape);
        EXPECT_EQ(Login(), login);
        EXPECT_EQ(login->edtSenha->text(), "x");

        testsupport::Tecla(c.tecla, c.modificadores);
        ProcessaLiberacoes();
        ConfereEntrada("7");
        EXPECT_FALSE(Terminated());
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    }
}

// Typed as a person does, in the shown and active window: the key goes through the window system
// to the focused box, and the form's preview sees it too. One Enter is one login: it used to come
// back through the preview after the login had closed the form, show the refusal as well and
// crash on the freed form.
TEST_F(LoginTest, EnterTypedInTheActiveWindowLogsInOnce) {
    InsereOperador(7, "ana", {}, GeraHashSenha("x"), Todos);
    // Typing ends in edtSenha, so the first pass presses Enter there; in the second, Shift+Tab
    // goes back to edtUsuario first.
    for (const bool voltaAoUsuario : {false, true}) {
        SCOPED_TRACE(voltaAoUsuario ? "Enter in edtUsuario" : "Enter in edtSenha");
        TfrmLogin* login = Reabre();
        ASSERT_NE(login, nullptr);
        ASSERT_TRUE(AtivaJanela(principal.get()));
        // The typing below goes to whatever has the focus. Nothing here sets it, so the login
        // itself must put it in edtUsuario, on its first opening and after a logout.
        ASSERT_EQ(QApplication::focusWidget(), login->edtUsuario);
        Digita("ana");
        Tecla(Qt::Key_Tab);
        Digita("x");
        ASSERT_EQ(QApplication::focusWidget(), login->edtSenha);
        if (voltaAoUsuario)
            Tecla(Qt::Key_Backtab, Qt::ShiftModifier);

        ASSERT_TRUE(Tecla(Qt::Key_Return));
        ProcessaLiberacoes();
        ConfereEntrada("7");
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        EXPECT_EQ(Habilitados(), TudoLigado);
        EXPECT_FALSE(Terminated());
    }
}

// The refusal in a real modal box, closed by the user a moment later: one box for one Enter,
// and the window is still there to try again.
TEST_F(LoginTest, EnterWithAWrongPasswordShowsOneRealBox) {
    InsereOperador(7, "ana", {}, GeraHashSenha("x"), Todos);
    TfrmLogin* login = Reabre();
    ASSERT_TRUE(AtivaJanela(principal.get()));
    Digita("ana");
    Tecla(Qt::Key_Tab);
    Digita("y");

    // This service is a local object, so the earlier one has to be put back before the test ends.
    // No assertion that could leave the test stands between the two SetMessageBoxService calls.
    TQtMessageBoxService caixaReal;
    IMessageBoxService* anterior = SetMessageBoxService(&caixaReal);
    QStringList vistas;
    QTimer fecha;
    // The modal box holds the test inside the key call, so it must be closed from a timer, which
    // goes on firing in the box's own event loop. Each box is noted by its text before it is
    // accepted.
    QObject::connect(&fecha, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas << caixa->text();
            caixa->accept();
        }
    });
    // Repeats every 50 ms, so the wait of 300 ms below leaves about six ticks in which a second
    // box would be noted and closed.
    fecha.start(50);
    Tecla(Qt::Key_Return);
    // A second box, had the key acted twice, would open after the first one closes.
    QTest::qWait(300);
    fecha.stop();
    SetMessageBoxService(anterior);
    ProcessaLiberacoes();

    EXPECT_EQ(vistas, QStringList{Incorreto});
    ASSERT_EQ(Login(), login);
    EXPECT_EQ(login->edtUsuario->text(), "");
    EXPECT_EQ(IdOperadorLogado, "0");
    EXPECT_FALSE(Terminated());
}

TEST_F(LoginTest, CancelarEmptiesAndFecharEndsWithoutAsking) {
    TfrmLogin* login = AbrePrincipal();
    login->edtUsuario->setText("ana");
    login->edtSenha->setText("x");
    login->edtSenha->setFocus();
    login->BtnCancel->click();
    EXPECT_EQ(login->edtUsuario->text(), "");
    EXPECT_EQ(login->edtSenha->text(), "");
    EXPECT_EQ(principal->focusWidget(), login->edtUsuario);
    EXPECT_EQ(Login(), login);
    EXPECT_FALSE(Terminated());

    // Ending the program only marks it as terminated at this point: the form is still alive, and
    // its hints are read after the click.
    login->BitBtn1->click();
    EXPECT_TRUE(Terminated());
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(login->BtnOk->toolTip(), "Salvar e Sair");
    EXPECT_EQ(login->BitBtn1->toolTip(), "Cancelar e Sair");
}

// LF, CR and CRLF each end a line, and only a line that is exactly -1 enables its item. In the
// mixed case the lines are "-1", "1", "-1", " true", "-1 ", "0" and "-1", so items 1, 3 and 7 are
// on; the space after the fifth keeps it off. An eighth line is ignored without a warning.
TEST_F(LoginTest, ThePermissionListSetsTheMenu) {
    const QList<bool> f(4, false);
    const struct {
        const char* nome;
        QString dados; // null: the operator has no group
        QList<bool> esperado;
        bool mensagem;
    } casos[] = {
        {"people and modules", "0\r\n0\r\n0\r\n0\r\n-1\r\n-1\r\n0", f + QList<bool>{true, true, false},
         false},
        {"mixed line breaks, only -1",
         "-1\n1\r-1\r\n true\r\n-1 \r\n0\r\n-1\r\n",
         {true, false, true, false, false, false, true},
         false},
        {"eight lines", Todas + "\r\n0", TudoLigado, false},
        // Short lists keep the warning; the items past the end open only for a list that
        // enables every item it holds (an administrator's from before the menu grew).
        {"too short, an item off", "0\r\n-1", QList<bool>{false, true} + QList<bool>(5, false), true},
        {"too short, every item on", "-1\r\n-1", TudoLigado, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM operadores");
        exec(raw(), "DELETE FROM grupos");
        InsereGrupo(2, "GRUPO", c.dados);
        InsereOperador(8, "davi", "1", {}, 2);
        caixas.boxes.clear();
        Reabre();
        Entra("davi", "1");
        ConfereEntrada("8");
        EXPECT_EQ(Habilitados(), c.esperado);
        // The warning does not hold anyone back: the entry has already been confirmed above for
        // these cases too.
        if (c.mensagem) {
            ASSERT_EQ(caixas.boxes.size(), 1);
            EXPECT_EQ(caixas.boxes[0].text, MenusAlterados);
            EXPECT_TRUE(caixas.boxes[0].plain);
        } else {
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        }
    }
}

// Without a group there is no list of what the operator may use: he is refused, not let in
// with every item.
TEST_F(LoginTest, AnOperatorWithoutAGroupIsRefused) {
    const struct {
        const char* nome;
        int idGrupo;
    } casos[] = {{"no group", 0}, {"a group that was deleted", 99}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM operadores");
        // Group 99 has no row in grupos, and the foreign key would reject an operator that points
        // to it. The check is off for this one insert only.
        exec(raw(), "SET FOREIGN_KEY_CHECKS = 0");
        InsereOperador(8, "davi", "1", {}, c.idGrupo);
        exec(raw(), "SET FOREIGN_KEY_CHECKS = 1");
        caixas.boxes.clear();
        Reabre();
        Entra("davi", "1");
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        // Name and password are right here, so the refusal comes from the group alone and has its
        // own message. ConfereRecusa expects the general one and does not fit.
        EXPECT_TRUE(caixas.boxes[0].text.startsWith(
            QStringLiteral("O operador \"davi\" não pertence a um grupo de acesso e não pode entrar.")))
            << Caixas();
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        EXPECT_NE(Login(), nullptr);
        EXPECT_EQ(IdOperadorLogado, "0");
        EXPECT_EQ(Habilitados(), TudoDesligado);
    }
}

// Chooses a main-menu item as a person does: a click on the menu's title, then on the item.
void EscolheNoMenu(TfrmPrincipal* principal, const QString& menu, const QString& item) {
    QMenuBar* barra = principal->MainMenu();
    QAction* titulo = nullptr;
    // Qt marks the shortcut letter with an ampersand inside the text, so it is removed before
    // comparing. text() returns a copy, and the menu keeps its own.
    for (QAction* a : barra->actions())
        if (a->text().remove(u'&') == menu)
            titulo = a;
    ASSERT_NE(titulo, nullptr) << menu.toStdString();
    Clica(barra, barra->actionGeometry(titulo).center());
    auto* lista = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(lista, nullptr) << "the menu did not open";
    // Returns as soon as the item is clicked, because the action may close windows and the menu
    // with them. The failure at the end is reached only when no item has that name.
    for (QAction* a : lista->actions())
        if (a->text().remove(u'&') == item) {
            Clica(lista, lista->actionGeometry(a).center());
            ProcessaLiberacoes();
            return;
        }
    FAIL() << item.toStdString() << " not in " << menu.toStdString();
}

// "Login / Logout" takes the operator's windows with him: nothing of them is reachable until the
// next login. A record window with changes typed asks first; its No keeps everything.
TEST_F(LoginTest, LogoutClosesTheOperatorsWindowsAskingAboutUnsavedRecords) {
    InsereOperador(7, "ana", "x", {}, Todos);
    AbrePrincipal();
    ASSERT_TRUE(AtivaJanela(principal.get()));
    Entra("ana", "x");
    ConfereEntrada("7");
    EscolheNoMenu(principal.get(), "Acesso", "Grupo de Acesso");
    auto* lista = principal->findChild<TlstGrupos*>("TlstGrupos");
    ASSERT_NE(lista, nullptr);
    Clica(BotaoDe(lista->actEditar));
    auto* ficha = principal->findChild<TfchGrupos*>("TfchGrupos");
    ASSERT_NE(ficha, nullptr);
    Clica(ficha->DBEditEx1);
    QApplication::processEvents();
    ficha->DBEditEx1->selectAll();
    Tecla(Qt::Key_Delete);
    Digita("OUTRO NOME");

    // No to leaving the typed change: nobody logs out, nothing closes, the change is still there.
    caixas.answer(mb::IDNO);
    EscolheNoMenu(principal.get(), "Acesso", "Login / Logout");
    // The boxes are not cleared in this test, so a count of 1 also shows that the login and the
    // opening of both group windows brought none.
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Deseja sair sem salvar as alterações?");
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(IdOperadorLogado, "7");
    // Looked up again before ficha is used: had the logout freed the window, the old pointer would
    // be dangling.
    ASSERT_NE(principal->findChild<TfchGrupos*>("TfchGrupos"), nullptr);
    EXPECT_EQ(ficha->DBEditEx1->text(), "OUTRO NOME");

    // Yes: every window goes, the login is the only one left and nothing was saved.
    caixas.answer(mb::IDYES);
    EscolheNoMenu(principal.get(), "Acesso", "Login / Logout");
    ProcessaLiberacoes();
    TfrmLogin* login = Login();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(principal->MDIChildren(), QList<TForm*>({login}));
    EXPECT_EQ(IdOperadorLogado, "0");
    EXPECT_EQ(Habilitados(), TudoDesligado);
    // The typed "OUTRO NOME" never reached the table; group 1 keeps the name given in SetUp.
    EXPECT_EQ(Valor("SELECT descricao FROM grupos WHERE idGrupo = 1"), "TODOS");
    // Ctrl+Tab moves to the next MDI window. With the login as the only one left it must stay
    // active, so no hidden window of the operator can be reached this way.
    Tecla(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(principal->AreaMDI()->activeSubWindow(), login->SubJanela());
}

// The login reads the operators by itself: the data module's shared query, open in a window and
// even in edit, is neither moved, posted, committed nor closed by it.
TEST_F(LoginTest, TheLoginLeavesTheOperatorsQueryAsItWas) {
    InsereOperador(7, "ana", "x", {}, Todos); // a plain password: the login upgrades it and commits
    InsereOperador(8, "bia", {}, GeraHashSenha("y"), Todos);
    InsereGrupo(2, "OUTRO", Todas);
    // The pass in edit comes first, while ana's password is still plain, so its upgrade and commit
    // happen with bia's record pending. In the second pass ana already has a hash.
    for (const bool emEdicao : {true, false}) {
        SCOPED_TRACE(emEdicao);
        Reabre();
        dm->zqOperadores->Open();
        ASSERT_TRUE(dm->zqOperadores->Locate("log", "bia"));
        if (emEdicao) {
            dm->zqOperadores->Edit();
            // A change left unposted on purpose of the check: the query holds group 2 while the
            // table must still say 1 after ana's login.
            dm->zqOperadores->FieldByName("idGrupo").SetAsLargeInt(2);
        }
        Entra("ana", "x");
        ConfereEntrada("7");
        EXPECT_TRUE(dm->zqOperadores->Active());
        EXPECT_EQ(dm->zqOperadores->RecordCount(), 2);
        EXPECT_EQ(dm->zqOperadores->FieldByName("log").AsString(), "bia");
        EXPECT_EQ(dm->zqOperadores->State(), emEdicao ? dsEdit : dsBrowse);
        EXPECT_EQ(Valor("SELECT idGrupo FROM operadores WHERE log = 'bia'"), "1") << "nothing posted";
        if (emEdicao)
            dm->zqOperadores->Cancel();
        dm->zqOperadores->Close();
        // Set back by hand, so that the next pass cannot find a "7" left over from this one.
        IdOperadorLogado = "0";
    }
}

// The table goes away after the window is open, so the failure happens inside Entra. It must end
// in one box that carries the database's message, under the application's name instead of "Login",
// with nobody logged in.
TEST_F(LoginTest, ADatabaseErrorLeavesEverybodyLoggedOut) {
    InsereOperador(7, "ana", "x");
    AbrePrincipal();
    exec(raw(), "DROP TABLE operadores");
    Entra("ana", "x");
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_TRUE(caixas.boxes[0].text.contains("operadores")) << caixas.boxes[0].text.toStdString();
    EXPECT_EQ(caixas.boxes[0].caption, QApplication::applicationDisplayName());
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    EXPECT_NE(Login(), nullptr);
    EXPECT_EQ(IdOperadorLogado, "0");
    EXPECT_EQ(Habilitados(), TudoDesligado);
    EXPECT_FALSE(dm->zqOperadores->Active());
}

TEST_F(LoginTest, APlainPasswordLogsInOnceAndIsFoundHashedAfterwards) {
    const QString senha = QStringLiteral("Velha Senha 15!");
    InsereOperador(7, "ana", senha, {}, Todos);
    AbrePrincipal();
    Entra("ana", senha);
    ConfereEntrada("7");
    // QString treats null and empty as equal, so either one in pas passes.
    EXPECT_EQ(Valor("SELECT pas FROM operadores"), QString());
    const QString hash = Valor("SELECT senhaHash FROM operadores");
    EXPECT_TRUE(hash.startsWith("$argon2id$")) << hash.toStdString();
    EXPECT_TRUE(ConfereHashSenha(hash, senha));

    Reabre();
    // Differs from the stored password in case only: the upgraded row must be as strict as the
    // plain one was.
    Entra("ana", senha.toLower());
    ConfereRecusa();
    caixas.boxes.clear();
    Entra("ana", senha);
    ConfereEntrada("7");
    // A hash made again would normally have a new salt and differ, so equal text shows that the
    // second login only read it.
    EXPECT_EQ(Valor("SELECT senhaHash FROM operadores"), hash);

    for (const QString& texto : OndeHaTexto())
        EXPECT_FALSE(texto.contains(senha)) << texto.toStdString();
}

// The password has 20 characters, and its first 15, "uma senha de vi", must not be enough to
// enter. The whole length counts both when it is saved and when it is compared.
TEST_F(LoginTest, ASavedPasswordIsKeptWholeAndOnlyAsItsHash) {
    const QString senha = QStringLiteral("uma senha de vinte!!");
    TZQuery& q = *dm->zqOperadores;
    q.Open();
    q.Append();
    q.FieldByName("log").SetAsString("bia");
    q.FieldByName("idGrupo").SetAsInteger(Todos);
    // Fills the record being inserted, so it has to come between Append and Post.
    DefineSenhaOperador(q, senha);
    q.Post();
    dm->ZConnection->Commit();
    q.Close();
    EXPECT_EQ(Valor("SELECT pas FROM operadores WHERE log = 'bia'"), QString());

    AbrePrincipal();
    Entra("bia", senha.left(15));
    ConfereRecusa();
    caixas.boxes.clear();
    Entra("bia", senha);
    EXPECT_EQ(Login(), nullptr);
    EXPECT_EQ(IdOperadorLogado, Valor("SELECT idOperador FROM operadores WHERE log = 'bia'"));

    // Searching for the first 15 characters finds a shortened copy as well as the whole password.
    for (const QString& texto : OndeHaTexto())
        EXPECT_FALSE(texto.contains(senha.left(15))) << texto.toStdString();
}

TEST_F(LoginTest, OnlyAnEmptyTableOffersTheFirstOperator) {
    const QString senha = QStringLiteral("primeira senha longa");
    const QString pergunta = QStringLiteral(
        "Não há operadores cadastrados.\rDeseja cadastrar \"admin\" como primeiro operador, no grupo "
        "ADMINISTRADOR, com acesso a todos os itens do menu?");
    const struct {
        const char* nome;
        bool existeOperador;
        const char* usuario;
        int resposta;
        bool pergunta;
        bool cria;
    } casos[] = {
        {"yes", false, "admin", mb::IDYES, true, true},
        {"no", false, "admin", mb::IDNO, true, false},
        {"blank name", false, " ", mb::IDYES, false, false},
        {"name longer than the column", false, "administradorGeral", mb::IDYES, false, false},
        {"an operator exists", true, "admin", mb::IDYES, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM operadores");
        exec(raw(), "DELETE FROM grupos");
        if (c.existeOperador)
            InsereOperador(1, "outro", "x");
        caixas.boxes.clear();
        // The three cases that must not ask have Yes as the answer too, so an offer made there
        // would create rows and fail the counts below.
        caixas.answer(c.resposta);
        Reabre();
        Entra(QString::fromUtf8(c.usuario), senha);

        if (c.pergunta) {
            ASSERT_FALSE(caixas.boxes.isEmpty());
            EXPECT_EQ(caixas.boxes[0].text, pergunta);
            EXPECT_EQ(caixas.boxes[0].caption, "Login");
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION);
            EXPECT_EQ(caixas.boxes.size(), 1);
        } else {
            ConfereRecusa();
        }
        const QString operadores = Valor("SELECT COUNT(*) FROM operadores");
        // Without a creation neither table may change: a group left behind without its operator
        // would show here.
        if (!c.cria) {
            EXPECT_EQ(operadores, c.existeOperador ? "1" : "0");
            EXPECT_EQ(Valor("SELECT COUNT(*) FROM grupos"), "0");
            EXPECT_EQ(IdOperadorLogado, "0");
            continue;
        }
        ASSERT_EQ(operadores, "1");
        ConfereEntrada(Valor("SELECT idOperador FROM operadores"));
        EXPECT_EQ(Habilitados(), TudoLigado);
        // The join proves that the new operator points to the new group, and that the group holds
        // the full list of seven items.
        EXPECT_EQ(Valor("SELECT CONCAT(g.descricao, '|', g.dados) FROM operadores o JOIN grupos g "
                        "ON g.idGrupo = o.idGrupo WHERE o.log = 'admin'"),
                  "ADMINISTRADOR|" + Todas);
        EXPECT_EQ(Valor("SELECT pas FROM operadores"), QString());
        for (const QString& texto : OndeHaTexto())
            EXPECT_FALSE(texto.contains(senha)) << texto.toStdString();

        // The whole password, through its hash, from then on.
        Reabre();
        Entra("admin", senha);
        ConfereEntrada(Valor("SELECT idOperador FROM operadores"));
    }
}

// Runs its action when the question box is shown, before the answer: another program doing
// its part while this one waits for the person.
class AcaoNaPergunta : public IMessageBoxService {
public:
    // Installs itself and keeps the service it replaced, to which it passes every box. acao_ is
    // declared before anterior_, so the action is ready before this object can receive a call.
    explicit AcaoNaPergunta(std::function<void()> acao)
        : acao_(std::move(acao)), anterior_(SetMessageBoxService(this)) {}
    ~AcaoNaPergunta() override { SetMessageBoxService(anterior_); }
    // A copy would put the earlier service back a second time, when it is destroyed.
    AcaoNaPergunta(const AcaoNaPergunta&) = delete;
    AcaoNaPergunta& operator=(const AcaoNaPergunta&) = delete;

    int MessageBox(const QString& text, const QString& caption, int flags) override {
        // The low four bits of the flags tell which buttons a box has; the mask drops the icon
        // bits. exchange empties acao_ before running it, so it runs once at most, even if it
        // brings up a box itself.
        if ((flags & 0x0F) == mb::MB_YESNO && acao_)
            std::exchange(acao_, {})();
        return anterior_->MessageBox(text, caption, flags);
    }
    void ShowMessage(const QString& text) override { anterior_->ShowMessage(text); }

private:
    std::function<void()> acao_;
    // Not owned; it must outlive this object, which calls it and puts it back at the end.
    IMessageBoxService* anterior_;
};

// Another office makes the first operator while this one's person reads the offer and answers
// Yes: this creation is not made, and the typed name and password log in when they are that
// operator's; otherwise the person is told that another program has just made the first
// operator, not that the password is wrong.
TEST_F(LoginTest, AFirstOperatorMadeMeanwhileByAnotherProgramLogsInWhenItIsTheOneTyped) {
    const QString senha = QStringLiteral("primeira senha longa");
    const struct {
        const char* nome;
        const char* usuario; // of the other program's operator
        const char* senha;
        bool entra;
    } casos[] = {
        {"the same name and password", "admin", "primeira senha longa", true},
        {"another password", "admin", "outra senha", false},
        {"another name", "chefe", "primeira senha longa", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM operadores");
        exec(raw(), "DELETE FROM grupos");
        caixas.boxes.clear();
        caixas.answer(mb::IDYES);
        // Lives for one pass of the loop, so the earlier service returns at its end, also through
        // continue or a failed assertion. The action runs inside Entra, after the table was found
        // empty and before the Yes is returned; it inserts the group first because the operator
        // refers to it.
        AcaoNaPergunta outro([&] {
            InsereGrupo(5, "ADMINISTRADOR", Todas);
            InsereOperador(9, QString::fromUtf8(c.usuario), {}, GeraHashSenha(QString::fromUtf8(c.senha)), 5);
        });
        Reabre();
        Entra("admin", senha);

        // One row in each table, the other program's: the Yes added nothing of its own.
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM operadores"), "1");
        EXPECT_EQ(Valor("SELECT COUNT(*) FROM grupos"), "1");
        ASSERT_FALSE(caixas.boxes.isEmpty());
        EXPECT_TRUE(caixas.boxes[0].text.startsWith("Não há operadores cadastrados.")) << Caixas();
        if (c.entra) {
            EXPECT_EQ(caixas.boxes.size(), 1) << Caixas();
            ConfereEntrada("9");
            EXPECT_EQ(Habilitados(), TudoLigado);
            continue;
        }
        // The question and then the notice make two boxes, so ConfereRecusa, which demands exactly
        // one, cannot be used.
        ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
        EXPECT_EQ(caixas.boxes[1].text, TfrmLogin::PrimeiroOperadorDeOutroMensagem());
        EXPECT_EQ(caixas.boxes[1].caption, "Login");
        ASSERT_NE(Login(), nullptr);
        EXPECT_EQ(Login()->edtUsuario->text(), "");
        EXPECT_EQ(Login()->edtSenha->text(), "");
        EXPECT_EQ(IdOperadorLogado, "0");
        EXPECT_EQ(Habilitados(), TudoDesligado);
    }
}

TEST_F(LoginTest, AfterALoginTheMainWindowShowsItsMenu) {
    // Items 1, 2 and 7 are off and the rest on, so the picture shows a menu with both kinds.
    InsereGrupo(2, "CADASTRO", "0\r\n0\r\n-1\r\n-1\r\n-1\r\n-1\r\n0");
    InsereOperador(1, "ana", {}, GeraHashSenha("x"), 2);
    AbrePrincipal();
    Entra("ana", "x");
    ConfereEntrada("1");
    EXPECT_TRUE(principal->MDIChildren().isEmpty());
    const QPixmap tela = principal->grab();
    ASSERT_FALSE(tela.isNull());
    // grab returns device pixels, so the two sizes agree at a pixel ratio of 1.
    EXPECT_EQ(tela.size(), principal->size());
    // The project's screenshot is this picture: VANTORO_SCREENSHOT names the file to write.
    const QString arquivo = qEnvironmentVariable("VANTORO_SCREENSHOT");
    // An unset variable reads as empty, and then the picture is only checked, not written.
    if (!arquivo.isEmpty()) {
        EXPECT_TRUE(tela.save(arquivo, "PNG"));
    }
}

} // namespace
