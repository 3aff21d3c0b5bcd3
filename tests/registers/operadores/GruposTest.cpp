#include "BancoOperadores.h"
#include "data/USenha.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UAction.h"
#include "registers/UfchGrupos.h"
#include "registers/UlstGrupos.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace testsupport;

namespace {

const QString Titulo = QStringLiteral("Ficha do Grupo de Operadores");
const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");

// A permission list as the program writes it: "-1" for a 1, "0" for a 0, lines joined by CR LF.
QString Lista(std::initializer_list<int> marcas) {
    QStringList linhas;
    for (const int m : marcas)
        linhas << (m ? QStringLiteral("-1") : QStringLiteral("0"));
    return linhas.join(QStringLiteral("\r\n"));
}

QList<bool> Estados(std::initializer_list<int> marcas) {
    QList<bool> estados;
    for (const int m : marcas)
        estados << (m != 0);
    return estados;
}

class GruposTest : public BancoOperadores {
protected:
    // The list from the main window's action, then the record window for a new group (id 0)
    // or for the group with the id.
    TfchGrupos* AbreFicha(int idGrupo = 0) {
        principal->actCADAGruposAcesso->trigger();
        auto* lista = Janela<TlstGrupos>();
        if (!lista)
            return nullptr;
        Ativa();
        if (idGrupo && !dm->zqGrupos->Locate("idGrupo", idGrupo))
            return nullptr;
        Clica(idGrupo ? BotaoDe(lista->actEditar) : BotaoDe(lista->actAdicionar));
        auto* ficha = Janela<TfchGrupos>();
        if (ficha)
            Ativa();
        return ficha;
    }
    void FechaTudo() {
        if (auto* ficha = Janela<TfchGrupos>()) {
            if (dm->zqGrupos->State() == dsEdit || dm->zqGrupos->State() == dsInsert)
                dm->zqGrupos->Cancel();
            ficha->Close();
        }
        if (auto* lista = Janela<TlstGrupos>())
            lista->Close();
        ProcessaLiberacoes();
    }
    static QList<bool> Marcas(const TfchGrupos* ficha) {
        QList<bool> marcas;
        for (int i = 0; i < ficha->CheckListBox1->Count(); ++i)
            marcas << ficha->CheckListBox1->Checked(i);
        return marcas;
    }
    QString Dados() const { return dm->zqGrupos->FieldByName("dados").AsString(); }
    QString DadosGravados(int idGrupo) {
        return Valor(QStringLiteral("SELECT dados FROM grupos WHERE idGrupo = %1").arg(idGrupo));
    }
    // Saves with Enter in the name; any question is answered by what the test queued.
    void Salva(TfchGrupos* ficha) {
        Clica(ficha->DBEditEx1);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
    }
};

TEST_F(GruposTest, ANewGroupHoldsAZeroLinePerMenuItemAtOnce) {
    principal->actCADAGruposAcesso->trigger();
    auto* lista = Janela<TlstGrupos>();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->windowTitle(), "Lista de Grupos de Operadores");
    EXPECT_EQ(lista->ZQMestre, dm->zqGrupos);
    FechaTudo();

    TfchGrupos* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), Titulo);
    EXPECT_EQ(ficha->State, dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), ficha->DBEditEx1);
    const QStringList listagem = principal->MainMenu()->ToString();
    ASSERT_EQ(listagem.size(), 7);
    QStringList itens;
    for (int i = 0; i < ficha->CheckListBox1->Count(); ++i)
        itens << ficha->CheckListBox1->Texto(i);
    EXPECT_EQ(itens, listagem);
    // On screen without the accelerators' markers, as the menu shows the same captions.
    EXPECT_EQ(ficha->CheckListBox1->item(0)->text(), "Acesso:>  Grupo de Acesso");
    for (int i = 0; i < ficha->CheckListBox1->Count(); ++i)
        EXPECT_FALSE(ficha->CheckListBox1->item(i)->text().contains('&')) << listagem[i].toStdString();
    EXPECT_EQ(Marcas(ficha), QList<bool>(7, false));
    EXPECT_EQ(Dados(), Lista({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(ficha->DBMemo1->toPlainText(), "0\n0\n0\n0\n0\n0\n0");
    EXPECT_FALSE(ficha->DBMemo1->isVisible());
    for (const auto& [rotulo, controle] :
         {std::pair<QString, QWidget*>{"Nome", ficha->DBEditEx1}, {"Permições", ficha->CheckListBox1}}) {
        QWidget* achado = nullptr;
        for (QLabel* l : ficha->findChildren<QLabel*>())
            if (l->text() == rotulo)
                achado = l->buddy();
        EXPECT_EQ(achado, controle) << rotulo.toStdString();
    }

    Escreve(ficha->DBEditEx1, "todos zero");
    Salva(ficha);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, OutroRegistro);
    EXPECT_EQ(caixas.boxes[0].caption, Titulo);
    EXPECT_EQ(Janela<TfchGrupos>(), nullptr);
    EXPECT_EQ(Linhas("SELECT descricao, dados FROM grupos"),
              QStringList{"TODOS ZERO|" + Lista({0, 0, 0, 0, 0, 0, 0})});
    FechaTudo();
}

// After Yes the new row's list is empty while the checks stay as they were: the save writes the
// list from the checks, so the group's operators get exactly those items, not every one.
TEST_F(GruposTest, TheGroupAddedAfterYesIsSavedWithTheChecksShown) {
    TfchGrupos* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->DBEditEx1, "caixa");
    ClicaMarca(ficha->CheckListBox1, 4);
    ClicaMarca(ficha->CheckListBox1, 5);
    const QString marcadas = Lista({0, 0, 0, 0, 1, 1, 0});
    EXPECT_EQ(Dados(), marcadas);
    caixas.answer(mb::IDYES);
    Salva(ficha);
    ASSERT_EQ(Janela<TfchGrupos>(), ficha);
    EXPECT_EQ(dm->zqGrupos->State(), dsInsert);
    EXPECT_EQ(Marcas(ficha), Estados({0, 0, 0, 0, 1, 1, 0}));

    Escreve(ficha->DBEditEx1, "balcao");
    Salva(ficha);
    EXPECT_EQ(Janela<TfchGrupos>(), nullptr);
    EXPECT_EQ(Linhas("SELECT idGrupo, descricao, dados FROM grupos ORDER BY idGrupo"),
              QStringList({"1|CAIXA|" + marcadas, "2|BALCAO|" + marcadas}));
    FechaTudo();

    InsereOperador(1, "ze", {}, GeraHashSenha("z"), 2);
    ASSERT_TRUE(Entra("ze", "z"));
    EXPECT_EQ(Habilitados(), Estados({0, 0, 0, 0, 1, 1, 0}));
    EXPECT_EQ(caixas.boxes.size(), 2) << Caixas();
}

// Loading reads as many lines as the menu has items; a list nobody touched is saved as it was
// stored, and the first click rewrites it whole from the checks. An empty list is never kept.
TEST_F(GruposTest, StoredListsLoadAndAClickRewritesThemWhole) {
    const struct {
        const char* nome;
        QString guardada;
        QList<bool> marcas;
        QString salva; // the list after a save without any click
    } casos[] = {
        {"short", "-1\r\n0\r\n-1", Estados({1, 0, 1, 0, 0, 0, 0}), "-1\r\n0\r\n-1"},
        {"long", Lista({0, 1, 0, 1, 0, 1, 0, 1, 1}), Estados({0, 1, 0, 1, 0, 1, 0}),
         Lista({0, 1, 0, 1, 0, 1, 0, 1, 1})},
        {"line feeds", "-1\n-1\n0\n0\n0\n0\n-1\n", Estados({1, 1, 0, 0, 0, 0, 1}),
         "-1\n-1\n0\n0\n0\n0\n-1\n"},
        {"only -1 counts", "1\r\ntrue\r\n -1\r\n-1 \r\n-1\r\nsim\r\n-1", Estados({0, 0, 0, 0, 1, 0, 1}),
         "1\r\ntrue\r\n -1\r\n-1 \r\n-1\r\nsim\r\n-1"},
        {"empty", "", QList<bool>(7, false), Lista({0, 0, 0, 0, 0, 0, 0})},
        {"null", QString(), QList<bool>(7, false), Lista({0, 0, 0, 0, 0, 0, 0})},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM grupos");
        InsereGrupo(4, "GRUPO", c.guardada);
        TfchGrupos* ficha = AbreFicha(4);
        ASSERT_NE(ficha, nullptr);
        EXPECT_EQ(ficha->State, dsEdit);
        EXPECT_EQ(Marcas(ficha), c.marcas);
        EXPECT_EQ(Dados(), c.guardada);
        Salva(ficha);
        EXPECT_EQ(Janela<TfchGrupos>(), nullptr);
        EXPECT_EQ(DadosGravados(4), c.salva);

        // A check clicked on and off again: the list from the checks, one line per item.
        ficha = AbreFicha(4);
        ASSERT_NE(ficha, nullptr);
        ClicaMarca(ficha->CheckListBox1, 6);
        ClicaMarca(ficha->CheckListBox1, 6);
        QStringList linhas;
        for (const bool m : c.marcas)
            linhas << (m ? "-1" : "0");
        EXPECT_EQ(Dados(), linhas.join("\r\n"));
        Salva(ficha);
        EXPECT_EQ(DadosGravados(4), linhas.join("\r\n"));
        FechaTudo();
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(GruposTest, MarcarTodosThenDesmarcarTodos) {
    InsereGrupo(4, "GRUPO", "-1\r\n0\r\n-1");
    TfchGrupos* ficha = AbreFicha(4);
    ASSERT_NE(ficha, nullptr);
    Clica(ficha->BitMarcar);
    EXPECT_EQ(Marcas(ficha), QList<bool>(7, true));
    EXPECT_EQ(Dados(), Lista({1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(ficha->DBMemo1->toPlainText(), "-1\n-1\n-1\n-1\n-1\n-1\n-1");
    Clica(ficha->BitDesmarcar);
    EXPECT_EQ(Marcas(ficha), QList<bool>(7, false));
    EXPECT_EQ(Dados(), Lista({0, 0, 0, 0, 0, 0, 0}));
    Salva(ficha);
    EXPECT_EQ(DadosGravados(4), Lista({0, 0, 0, 0, 0, 0, 0}));
    FechaTudo();
}

// A fiscal menu's items are always allowed by the group editor, whatever is clicked, and its
// operators find them enabled.
TEST_F(GruposTest, TheFiscalMenuItemsStayChecked) {
    TMenuItemEx* fiscal = principal->MainMenu()->AddMenu("&MENU FISCAL", true);
    for (const char* texto : {"Leitura X", "Redução Z"}) {
        auto* acao = new TAction(principal.get());
        acao->setText(QString::fromUtf8(texto));
        acao->OnExecute = [] {};
        fiscal->AddItem(fiscal, acao, true);
    }
    ASSERT_EQ(fiscal->Caption(), "&MENU FISCAL");
    ASSERT_EQ(principal->MainMenu()->ToString().size(), 9);

    TfchGrupos* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    EXPECT_TRUE(ficha->CheckListBox1->Texto(7).startsWith("MENU FISCAL:>  "));
    EXPECT_EQ(Marcas(ficha), Estados({0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(Dados(), Lista({0, 0, 0, 0, 0, 0, 0, 1, 1}));
    ClicaMarca(ficha->CheckListBox1, 8);
    EXPECT_EQ(Marcas(ficha), Estados({0, 0, 0, 0, 0, 0, 0, 1, 1}));
    Clica(ficha->BitMarcar);
    Clica(ficha->BitDesmarcar);
    EXPECT_EQ(Dados(), Lista({0, 0, 0, 0, 0, 0, 0, 1, 1}));
    Escreve(ficha->DBEditEx1, "fiscal");
    Salva(ficha);
    FechaTudo();
    EXPECT_EQ(DadosGravados(1), Lista({0, 0, 0, 0, 0, 0, 0, 1, 1}));

    // A list stored with the fiscal lines off loads them off; the first click turns them on.
    InsereGrupo(4, "ANTIGO", Lista({0, 0, 0, 0, 1, 0, 0, 0, 0}));
    ficha = AbreFicha(4);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(Marcas(ficha), Estados({0, 0, 0, 0, 1, 0, 0, 0, 0}));
    ClicaMarca(ficha->CheckListBox1, 5);
    EXPECT_EQ(Dados(), Lista({0, 0, 0, 0, 1, 1, 0, 1, 1}));
    FechaTudo();

    InsereOperador(1, "ze", {}, GeraHashSenha("z"), 1);
    ASSERT_TRUE(Entra("ze", "z"));
    EXPECT_EQ(Habilitados(), Estados({0, 0, 0, 0, 0, 0, 0, 1, 1}));
}

// What the administrator changes in a group reaches its operators at their next login, and
// nothing changes for whoever is logged in.
TEST_F(GruposTest, NewPermissionsApplyAtTheNextLogin) {
    InsereGrupo(1, "ADMINISTRADOR", Lista({1, 1, 1, 1, 1, 1, 1}));
    InsereGrupo(2, "CAIXA", Lista({0, 0, 0, 0, 1, 0, 0}));
    InsereOperador(1, "admin", {}, GeraHashSenha("a"), 1);
    InsereOperador(2, "ze", {}, GeraHashSenha("z"), 2);
    ASSERT_TRUE(Entra("ze", "z"));
    EXPECT_EQ(Habilitados(), Estados({0, 0, 0, 0, 1, 0, 0}));
    ASSERT_TRUE(Entra("admin", "a"));
    EXPECT_EQ(Habilitados(), QList<bool>(7, true));

    TfchGrupos* ficha = AbreFicha(2);
    ASSERT_NE(ficha, nullptr);
    ClicaMarca(ficha->CheckListBox1, 4);
    ClicaMarca(ficha->CheckListBox1, 5);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchGrupos>(), nullptr);
    EXPECT_EQ(Habilitados(), QList<bool>(7, true));
    FechaTudo();

    ASSERT_TRUE(Entra("ze", "z"));
    EXPECT_EQ(Habilitados(), Estados({0, 0, 0, 0, 0, 1, 0}));
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// The documentation's picture: VANTORO_SCREENSHOTS names the folder it is written to.
// A group its operators still use stays: deleted, they could not log in any more.
TEST_F(GruposTest, AGroupInUseCannotBeDeleted) {
    InsereGrupo(1, "USADO", Lista({1, 1, 1, 1, 1, 1, 1}));
    InsereGrupo(2, "LIVRE", Lista({1, 1, 1, 1, 1, 1, 1}));
    InsereOperador(5, "ana", {}, GeraHashSenha("x"), 1);
    InsereOperador(6, "bia", {}, GeraHashSenha("y"), 1);
    principal->actCADAGruposAcesso->trigger();
    auto* lista = Janela<TlstGrupos>();
    ASSERT_NE(lista, nullptr);
    Ativa();
    const struct {
        int idGrupo;
        const char* recusa; // nullptr: deleted
        const char* restam;
    } casos[] = {{1, "Este grupo de acesso é usado por 2 operadores e não pode ser apagado.", "1,2"},
                 {2, nullptr, "1"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idGrupo);
        caixas.boxes.clear();
        ASSERT_TRUE(dm->zqGrupos->Locate("idGrupo", c.idGrupo));
        caixas.answer(mb::IDYES);
        Clica(BotaoDe(lista->actApagar));
        ASSERT_EQ(caixas.boxes.size(), c.recusa ? 2 : 1);
        EXPECT_EQ(caixas.boxes[0].text, "Deseja apagar o registro atual?");
        if (c.recusa) {
            EXPECT_EQ(caixas.boxes[1].text, QString::fromUtf8(c.recusa));
            EXPECT_EQ(caixas.boxes[1].flags, mb::MB_ICONERROR);
        }
        EXPECT_EQ(Valor("SELECT GROUP_CONCAT(idGrupo ORDER BY idGrupo) FROM grupos"), c.restam);
    }
    FechaTudo();
}

TEST_F(GruposTest, ScreenshotOfTheRecordWindow) {
    InsereGrupo(4, "CAIXA", Lista({0, 0, 0, 0, 1, 1, 0}));
    principal->resize(640, 720);
    TfchGrupos* ficha = AbreFicha(4);
    ASSERT_NE(ficha, nullptr);
    QApplication::processEvents();
    const QPixmap figura = principal->grab();
    ASSERT_FALSE(figura.isNull());
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (!pasta.isEmpty()) {
        EXPECT_TRUE(figura.save(pasta + "/screenshot-grupos.png", "PNG"));
    }
    FechaTudo();
}

} // namespace
