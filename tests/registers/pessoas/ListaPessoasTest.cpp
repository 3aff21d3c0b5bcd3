#include "BancoPessoas.h"
#include "data/UQuery.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

using namespace testsupport;

namespace pessoas {
namespace {

// Shared by two tests: the refusal is the same for a person of the wrong kind and for an empty
// list.
const QString Recusa = QStringLiteral("A pessoa selecionada não é um cliente pessoa juridica.");

class TlstPessoasTest : public BancoPessoas {};

TEST_F(TlstPessoasTest, OpensUnfilteredWithBothListsOnTodos) {
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->windowTitle(), "Lista de Pessoas");
    EXPECT_EQ(lista->objectName(), "TlstPessoas");
    const QStringList grupos{" - Todos", "[C] Cliente", "[F] Fornecedor", "[T] transportador"};
    const QStringList tipos{" - Todos", "[F] Física", "[J] Juridica"};
    for (int i = 0; i < grupos.size(); ++i)
        EXPECT_EQ(lista->cbGrupo->itemText(i), grupos[i]);
    for (int i = 0; i < tipos.size(); ++i)
        EXPECT_EQ(lista->cbTipo->itemText(i), tipos[i]);
    // The loops look at the expected positions only, so the counts are what catches an extra entry
    // at the end.
    EXPECT_EQ(lista->cbGrupo->count(), grupos.size());
    EXPECT_EQ(lista->cbTipo->count(), tipos.size());
    EXPECT_EQ(lista->cbGrupo->currentIndex(), 0);
    EXPECT_EQ(lista->cbTipo->currentIndex(), 0);
    EXPECT_FALSE(lista->cbGrupo->isEditable());
    EXPECT_EQ(lista->Label2->buddy(), lista->cbGrupo);
    EXPECT_EQ(lista->Label3->buddy(), lista->cbTipo);
    EXPECT_EQ(IdsListados(), QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(DM1->zqPessoas->SQL()[5], "");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Deleting a person deletes her licences and machines (the database's cascades): when she has
// any, a second question names them, No by default, and No keeps everything.
TEST_F(TlstPessoasTest, DeletingAPersonNamesWhatGoesWithHer) {
    // The licences below name module NFE, so it goes in first.
    exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('NFE', 'Notas', 100)");
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(1, 'NFE', '2026-01-02', '2026-01-02', 12), (1, 'NFE', '2025-01-02', '2025-01-02', 12)");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (1, 'S1')");
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    // Matches the rows just inserted: two licences give the plural, one machine the singular.
    const QString junto = QStringLiteral("2 licenças e 1 máquina serão apagadas junto com este registro.\r"
                                         "Deseja apagar assim mesmo?");
    const struct {
        const char* nome;
        int idPessoa;
        QList<int> respostas;
        QStringList perguntas;
        // GROUP_CONCAT over no rows gives NULL, which nullptr stands for here.
        const char* restam; // people left with id 1 or 2
    } casos[] = {
        {"No to what goes with her",
         ClienteJ,
         {mb::IDYES, mb::IDNO},
         {"Deseja apagar o registro atual?", junto},
         "1,2"},
        {"Yes to both", ClienteJ, {mb::IDYES, mb::IDYES}, {"Deseja apagar o registro atual?", junto}, "2"},
        {"nothing goes with her", ClienteF, {mb::IDYES}, {"Deseja apagar o registro atual?"}, nullptr},
    };
    // The cases build on each other. The first leaves persons 1 and 2, the second removes 1, the
    // third removes 2, so their order matters.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        caixas.boxes.clear();
        Seleciona(c.idPessoa);
        // The answers are set before the click because the questions come up while it is being
        // handled.
        for (int r : c.respostas)
            caixas.answer(r);
        Clica(BotaoDe(lista->actApagar));
        QStringList perguntas;
        for (const auto& caixa : caixas.boxes)
            perguntas << caixa.text;
        EXPECT_EQ(perguntas, c.perguntas);
        // With a single question there is no boxes[1] to read; a wrong number of questions has
        // already failed in the comparison above.
        if (caixas.boxes.size() == 2) {
            EXPECT_EQ(caixas.boxes[1].flags, mb::MB_YESNO | mb::MB_ICONWARNING | mb::MB_DEFBUTTON2);
        }
        EXPECT_EQ(Valor("SELECT GROUP_CONCAT(idPessoa ORDER BY idPessoa) FROM pessoas WHERE idPessoa <= 2"),
                  c.restam ? QString::fromUtf8(c.restam) : QString());
    }
    // The licences and the machine belonged to person 1, so her deletion must have emptied both
    // tables.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM licencas"), "0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM maquinas"), "0");
}

TEST_F(TlstPessoasTest, FiltersByGroupByTypeByBothAndBackToAll) {
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    // grupo and tipo are positions in the combo boxes. For example {2, 1} picks "[F] Fornecedor"
    // and "[F] Física", which leaves person 6 alone.
    const struct {
        int grupo, tipo;
        QString filtro;
        QList<int> ids;
    } casos[] = {
        {1, 0, "WHERE (1=1) AND grupo= 'C'", {1, 2}},
        {3, 0, "WHERE (1=1) AND grupo= 'T'", {4, 5}},
        {0, 2, "WHERE (1=1) AND tipo= 'J'", {1, 3, 4}},
        {2, 1, "WHERE (1=1) AND grupo= 'F' AND tipo= 'F'", {6}},
        {1, 2, "WHERE (1=1) AND grupo= 'C' AND tipo= 'J'", {1}},
        {0, 0, "WHERE (1=1)", {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : casos) {
        Escolhe(lista->cbGrupo, c.grupo);
        Escolhe(lista->cbTipo, c.tipo);
        EXPECT_EQ(DM1->zqPessoas->SQL()[5], c.filtro);
        EXPECT_EQ(IdsListados(), c.ids) << c.filtro.toStdString();
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    // Closing takes the filter away again.
    Clica(BotaoDe(lista->actSair));
    ProcessaLiberacoes();
    EXPECT_EQ(Lista(), nullptr);
    EXPECT_EQ(DM1->zqPessoas->SQL()[5], "");
}

TEST_F(TlstPessoasTest, ACodeWithQuotesCannotChangeTheStatement) {
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    // A code list is the program's own, but the filter must not trust it either.
    lista->cbGrupo->addItem(QStringLiteral("[C' OR 'x'='x] hostil"));
    lista->cbGrupo->addItem(QStringLiteral("[C\\' OR 1=1 -- ] hostil"));
    // The four built-in entries take positions 0 to 3, so the two added ones are 4 and 5.
    Escolhe(lista->cbGrupo, 4);
    // Each quote inside the code comes out as \', so the whole code stays one string value, which
    // no person's grupo equals.
    EXPECT_EQ(DM1->zqPessoas->SQL()[5], "WHERE (1=1) AND grupo= 'C\\' OR \\'x\\'=\\'x'");
    EXPECT_EQ(IdsListados(), QList<int>());
    // This code has a backslash before its quote. Were only the quote escaped, the two backslashes
    // would pair up, the quote would close the string and OR 1=1 would list everybody.
    Escolhe(lista->cbGrupo, 5);
    EXPECT_EQ(IdsListados(), QList<int>());
    // A query that failed to open would list nobody either; being active shows that the statement
    // ran.
    EXPECT_TRUE(DM1->zqPessoas->Active());
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    // With nobody listed there is no customer to open licences for.
    lista->Licencas1->trigger();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, Recusa);
    EXPECT_EQ(principal->findChild<TlstLicencas*>(), nullptr);
}

TEST_F(TlstPessoasTest, OpcoesIsInTheMenuBarOnlyWhileActive) {
    // Finds the first "&Opções" by its text. Two lists bring a menu of that name, so the checks
    // below compare the action itself to tell whose it is.
    const auto Mesclada = [this]() -> QAction* {
        for (QAction* a : principal->MainMenu()->actions())
            if (a->text() == "&Opções")
                return a;
        return nullptr;
    };
    EXPECT_EQ(Mesclada(), nullptr);
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    QAction* opcoes = Mesclada();
    ASSERT_NE(opcoes, nullptr);
    EXPECT_EQ(opcoes, lista->Opcoes1->menuAction());
    ASSERT_NE(opcoes->menu(), nullptr);
    QStringList itens;
    for (QAction* a : opcoes->menu()->actions())
        itens << a->text();
    EXPECT_EQ(itens, QStringList({"Maquinas", "Licenças", "Licenças a vencer", "Importar pessoas…"}));
    // The items are reached through the main window's bar, and the list's own bar stays hidden.
    EXPECT_TRUE(lista->MainMenu1->isHidden());
    // The permission walk sees the main menu's own items only.
    EXPECT_EQ(principal->MainMenu()->ToString().size(), 7);

    // Another child active: the menu leaves; back on the list: it returns.
    Seleciona(ClienteJ);
    lista->Licencas1->trigger();
    auto* licencas = principal->findChild<TlstLicencas*>();
    ASSERT_NE(licencas, nullptr);
    principal->AreaMDI()->setActiveSubWindow(licencas->SubJanela());
    // The licences list brings its own "Opções" (licence files), never the people list's.
    EXPECT_EQ(Mesclada(), licencas->Opcoes1->menuAction());
    principal->AreaMDI()->setActiveSubWindow(lista->SubJanela());
    EXPECT_EQ(Mesclada(), opcoes);

    licencas->Close();
    ProcessaLiberacoes();
    principal->AreaMDI()->setActiveSubWindow(lista->SubJanela());
    Clica(BotaoDe(lista->actSair));
    ProcessaLiberacoes();
    EXPECT_EQ(Lista(), nullptr);
    EXPECT_EQ(Mesclada(), nullptr);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TlstPessoasTest, SubListsOpenOnlyForACnpjCustomerOnce) {
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    const struct {
        const char* nome;
        QAction* TlstPessoas::*item;
        // A function, not a pointer: the window doesn't exist yet when the table is built, and it
        // is looked up afresh at each call.
        std::function<QWidget*()> aberta;
        QString titulo;
    } menus[] = {
        {"Licenças", &TlstPessoas::Licencas1, [this] { return principal->findChild<TlstLicencas*>(); },
         "Lista de Licenças"},
        {"Maquinas", &TlstPessoas::Maquinas1, [this] { return principal->findChild<TlstMaquinas*>(); },
         "Lista de Máquinas"},
    };
    for (const auto& m : menus) {
        SCOPED_TRACE(m.nome);
        // The first two fail on the group, ClienteF on the type and FornecedorF on both, so each
        // condition is tried by itself.
        for (int recusada : {FornecedorJ, TransportadorJ, ClienteF, FornecedorF}) {
            caixas.boxes.clear();
            Seleciona(recusada);
            (lista->*m.item)->trigger();
            ASSERT_EQ(caixas.boxes.size(), 1) << recusada;
            EXPECT_EQ(caixas.boxes[0].text, Recusa);
            EXPECT_EQ(caixas.boxes[0].caption, "Lista de Pessoas");
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
            EXPECT_EQ(m.aberta(), nullptr);
        }
        caixas.boxes.clear();
        Seleciona(ClienteJ);
        (lista->*m.item)->trigger();
        QWidget* aberta = m.aberta();
        ASSERT_NE(aberta, nullptr);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        // Counted after the first opening, so a window left open by the previous pass doesn't
        // matter. The second trigger must keep both this number and the same window.
        const int filhos = principal->MDIChildren().size();
        principal->AreaMDI()->setActiveSubWindow(lista->SubJanela());
        (lista->*m.item)->trigger();
        EXPECT_EQ(principal->MDIChildren().size(), filhos);
        EXPECT_EQ(m.aberta(), aberta);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    }
}

} // namespace
} // namespace pessoas
