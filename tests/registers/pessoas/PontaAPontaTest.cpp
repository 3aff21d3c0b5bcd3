#include "BancoPessoas.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "registers/UHoje.h"
#include "registers/UfchLicencas.h"
#include "registers/UlstLicencas.h"
#include "shell/MainMenuEx.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace testsupport;

namespace pessoas {
namespace {

QDate DiaDoTeste() {
    return QDate(2031, 3, 14);
}

// The whole typical request, from the login to the row on the server, driven through the
// windows only: menus, clicks, keys and the lookup's grid.
class EndToEndTest : public BancoPessoas {
protected:
    void SetUp() override {
        BancoPessoas::SetUp();
        exec(raw(), "INSERT INTO grupos (idGrupo, descricao, dados) VALUES "
                    "(1, 'VENDAS', '-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1\\r\\n-1')");
        exec(raw(),
             "INSERT INTO operadores (idOperador, idGrupo, log, pas) VALUES (4, 1, 'MARIA', 'segredo')");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES "
                    "('CTB', 'CONTABILIDADE', 1200), ('EST', 'ESTOQUE', 700), ('FIN', 'FINANCEIRO', 900)");
        // The program as it starts: the main window opens the login.
        principal.reset();
        ProcessaLiberacoes();
        IdOperadorLogado = QStringLiteral("0");
        FuncaoHoje = &DiaDoTeste;
        TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
        principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
        ASSERT_TRUE(AtivaJanela(principal.get()));
    }
    void TearDown() override {
        TfrmPrincipal::SetClasseLogin(TFormClass{});
        FuncaoHoje = &QDate::currentDate;
        BancoPessoas::TearDown();
    }

    static QString SemMarcador(QString texto) { return texto.remove(QLatin1Char('&')); }
    // Clicks the top-level item of the main menu bar, then the item of the menu it drops down.
    void EscolheNoMenu(const QString& topo, const QString& item) {
        QMenuBar* barra = principal->MainMenu();
        QAction* menu = nullptr;
        for (QAction* a : barra->actions())
            if (SemMarcador(a->text()) == topo)
                menu = a;
        ASSERT_NE(menu, nullptr) << topo.toStdString();
        ASSERT_NE(menu->menu(), nullptr);
        Clica(barra, barra->actionGeometry(menu).center());
        QTRY_VERIFY(menu->menu()->isVisible());
        QMenu* lista = menu->menu();
        QAction* escolha = nullptr;
        for (QAction* a : lista->actions())
            if (SemMarcador(a->text()) == item)
                escolha = a;
        ASSERT_NE(escolha, nullptr) << item.toStdString();
        ASSERT_TRUE(escolha->isEnabled()) << item.toStdString();
        Clica(lista, lista->actionGeometry(escolha).center());
        ProcessaLiberacoes();
        Ativa();
    }
    // Clicks the grid's row on its first visible column.
    static void ClicaLinha(TDBGridEx* grade, int linha) {
        const QRect celula = grade->visualRect(grade->model()->index(linha, 0));
        Clica(grade->viewport(), celula.center());
    }
};

TEST_F(EndToEndTest, ALicenceAddedFromThePeopleListReachesTheServer) {
    // Log in.
    auto* login = principal->findChild<TfrmLogin*>();
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(AtivaJanela(login));
    Clica(login->edtUsuario);
    Digita("MARIA");
    Clica(login->edtSenha);
    Digita("segredo");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(principal->findChild<TfrmLogin*>(), nullptr) << Caixas();
    ASSERT_EQ(IdOperadorLogado, "4");
    Ativa();

    // "Pessoas", then the customer with a CNPJ picked in the grid.
    EscolheNoMenu("Cadastro", "Pessoas");
    TlstPessoas* lista = Lista();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(IdsListados().indexOf(ClienteJ), 0);
    ClicaLinha(lista->DBGridEx, IdsListados().indexOf(FornecedorJ));
    ASSERT_EQ(DM1->zqPessoas->FieldByName("idPessoa").AsInteger(), FornecedorJ);
    ClicaLinha(lista->DBGridEx, IdsListados().indexOf(ClienteJ));
    ASSERT_EQ(DM1->zqPessoas->FieldByName("idPessoa").AsInteger(), ClienteJ);

    // "Opções" -> "Licenças", "Adicionar".
    EscolheNoMenu("Opções", "Licenças");
    auto* licencas = principal->findChild<TlstLicencas*>();
    ASSERT_NE(licencas, nullptr) << Caixas();
    Clica(BotaoDe(licencas->actAdicionar));
    ProcessaLiberacoes();
    Ativa();
    auto* ficha = principal->findChild<TfchLicencas*>();
    ASSERT_NE(ficha, nullptr) << Caixas();

    // The module picked in the lookup's grid with the keys.
    NoAuxiliar([](TlstAuxiliar* aux) {
        for (int i = 0; i < 5 && aux->zrqAuxiliar->Fields(0)->AsString() != "FIN"; ++i)
            Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    Clica(ficha->BitBtn1);
    ProcessaLiberacoes();
    Ativa();

    // "Salvar", and No to another licence.
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(principal->findChild<TfchLicencas*>(), nullptr);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Deseja inserir outro registro?");

    EXPECT_EQ(Linhas("SELECT idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, atualizar, validade, "
                     "idOperador FROM Licencas"),
              QStringList({"1|1|FIN|2031-03-14|2031-03-14|N|12|4"}));
}

} // namespace
} // namespace pessoas
