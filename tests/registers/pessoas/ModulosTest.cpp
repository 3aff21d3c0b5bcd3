#include "BancoLicencas.h"
#include "data/USenha.h"
#include "forms/UBarraBotoes.h"
#include "platform/ui/UAction.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace testsupport;

namespace licencas {
namespace {

class ModulosTest : public BancoLicencas {
protected:
    // "Módulos" of the main window's menu "Cadastro", then "Adicionar" or "Editar" on the code.
    TfchModulos* AbreFicha(const QString& codigo = {}) {
        principal->actCADAModulos->trigger();
        Ativa();
        lista = Janela<TlstModulos>();
        if (!lista)
            return nullptr;
        if (!codigo.isEmpty()) {
            EXPECT_TRUE(DM1->zqModulos->Locate(QStringLiteral("codModulo"), codigo));
        }
        return Ficha<TfchModulos>(lista, codigo.isEmpty());
    }
    QStringList Modulos() {
        return Linhas("SELECT codModulo, descricao, valorAnual, idOperador FROM modulos");
    }
    TlstModulos* lista = nullptr;
};

TEST_F(ModulosTest, MenuOpensTheListAndATypedModuleIsSaved) {
    TfchModulos* ficha = AbreFicha();
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->windowTitle(), "Lista de Módulos");
    EXPECT_EQ(lista->DBGridEx->DataSource(), DM1->dsModulos);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), "Ficha de Módulos");
    EXPECT_EQ(ficha->State, dsInsert);
    // The code is typed: a writable box of the window's colour, reached by its label.
    EXPECT_EQ(ficha->Label1->text(), "Código");
    EXPECT_EQ(CaixaDoRotulo(ficha, "Código"), ficha->DBENumReg);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Descrição"), ficha->DBEditEx1);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Valor Anual"), ficha->DBEditEx2);
    EXPECT_FALSE(ficha->DBENumReg->isReadOnly());
    EXPECT_EQ(ficha->DBENumReg->DataField(), "codModulo");

    Escreve(ficha->DBENumReg, "ctb");
    EXPECT_EQ(ficha->DBENumReg->Cor(), CorBGR(14811135));
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(ficha->DBENumReg->Cor(), ficha->palette().color(QPalette::Base));
    Digita("contabilidade");
    Tecla(Qt::Key_Tab);
    Digita("2400");
    caixas.answer(mb::IDNO);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Deseja inserir outro registro?");
    EXPECT_EQ(caixas.boxes[0].caption, "Ficha de Módulos");
    EXPECT_EQ(Janela<TfchModulos>(), nullptr);
    EXPECT_EQ(
        Linhas("SELECT codModulo, descricao, valorAnual, idOperador FROM modulos WHERE codModulo = 'CTB'"),
        QStringList{"CTB|CONTABILIDADE|2400|7"});
    EXPECT_EQ(DM1->zqModulos->FieldByName("codModulo").AsString(), "CTB");
}

// The annual price is a whole amount in reais, read as a person writes it: with or without the
// dots between thousands and ",00", "R$" in front. An amount with centavos, a text of another shape
// and an amount beyond what the column holds are refused naming the field, with nothing saved and
// nothing typed reduced to its digits. The box shows the amount as money.
TEST_F(ModulosTest, AnnualPriceIsReadAsAPersonWritesIt) {
    const struct {
        const char* digitado;
        const char* gravado; // nullptr: refused
        const char* mensagem;
        const char* caixa = nullptr; // what the box shows after a refusal: as typed when null
    } casos[] = {
        {"1500", "1500", nullptr},
        {"0", "0", nullptr},
        {"1.850", "1850", nullptr},
        {"1.850,00", "1850", nullptr},
        {"R$ 2.400,00", "2400", nullptr},
        {"9999999999", "9999999999", nullptr},
        {"990,50", nullptr, "O campo Valor Anual é em reais inteiros: \"990,50\" tem centavos."},
        {"12,50", nullptr, "O campo Valor Anual é em reais inteiros: \"12,50\" tem centavos."},
        {"1.2x5", nullptr, "O campo Valor Anual não entende \"1.2X5\""},
        // Read, and refused by the column's size.
        {"10000000000", nullptr, "valorAnual", "R$ 10.000.000.000,00"},
        {"99999999999999999999", nullptr, "99999999999999999999"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        caixas.boxes.clear();
        TfchModulos* ficha = AbreFicha("NFE");
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->DBEditEx2, QString::fromLatin1(c.digitado));
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        if (c.gravado) {
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
            EXPECT_EQ(Janela<TfchModulos>(), nullptr);
            EXPECT_EQ(Valor("SELECT valorAnual FROM modulos WHERE codModulo = 'NFE'"), c.gravado);
            continue;
        }
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.contains(QString::fromUtf8(c.mensagem))) << Caixas();
        EXPECT_EQ(Janela<TfchModulos>(), ficha);
        EXPECT_EQ(DM1->zqModulos->State(), dsEdit);
        EXPECT_EQ(ficha->DBEditEx2->text(), QString::fromLatin1(c.caixa ? c.caixa : c.digitado).toUpper());
        EXPECT_EQ(Valor("SELECT CONCAT(valorAnual, '|', idOperador) FROM modulos WHERE codModulo = 'NFE'"),
                  "9999999999|7");
        FechaSemSalvar(ficha);
    }
    TfchModulos* ficha = AbreFicha("NFE");
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->DBEditEx2->text(), "R$ 9.999.999.999,00");
    FechaSemSalvar(ficha);
}

TEST_F(ModulosTest, HostileTextIsStoredAsTypedOrRefused) {
    const QString longo = QString(300, QLatin1Char('d'));
    const QString vazio = QStringLiteral("O campo Cod. Módulo está vazio!");
    const struct {
        const char* caixa;
        QString texto;
        bool colado;
        const char* codigo;    // stored code, or nullptr when refused
        const char* descricao; // stored description
        QString recusa;        // the refusal's text, up to the server's message
    } casos[] = {
        {"DBENumReg", "o'b\"r\\%_x", false, "O'B\"R\\%_X", "ESTOQUE", {}},
        {"DBEditEx1", "it's 50% \"off\" a_b \\n", false, "EST", "IT'S 50% \"OFF\" A_B \\N", {}},
        {"DBEditEx1", "linha um\nlinha dois", true, "EST", "LINHA UM", {}},
        {"DBEditEx1", longo, true, "EST", nullptr, {}},
        {"DBENumReg", "abcdefghijklmnop", false, "ABCDEFGHIJ", "ESTOQUE", {}},
        // Another module's code: the key refuses it, and nothing is written.
        {"DBENumReg", "fin", false, nullptr, "ESTOQUE", "Erro em sttSalvar.\rCod. Módulo \"FIN\" já existe."},
        // No code at all is no module: refused before anything reaches the server.
        {"DBENumReg", "", false, nullptr, "ESTOQUE", vazio},
        {"DBENumReg", "   ", false, nullptr, "ESTOQUE", vazio},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caixa) + " " + c.texto.left(20).toStdString());
        caixas.boxes.clear();
        exec(raw(), "DELETE FROM modulos WHERE codModulo NOT IN ('FIN', 'NFE')");
        exec(raw(), "INSERT INTO modulos VALUES ('EST', 'ESTOQUE', 900, 3)");
        TfchModulos* ficha = AbreFicha("EST");
        ASSERT_NE(ficha, nullptr);
        auto* caixa = ficha->findChild<QLineEdit*>(QString::fromLatin1(c.caixa));
        if (c.colado)
            Cola(caixa, c.texto);
        else
            Escreve(caixa, c.texto);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        const QString descricao = c.descricao ? QString::fromUtf8(c.descricao) : longo.left(255).toUpper();
        if (c.codigo) {
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
            EXPECT_EQ(Janela<TfchModulos>(), nullptr);
            EXPECT_EQ(
                Linhas("SELECT codModulo, descricao, valorAnual, idOperador FROM modulos WHERE codModulo "
                       "NOT IN ('FIN', 'NFE')"),
                QStringList{QString::fromUtf8(c.codigo) + "|" + descricao + "|900|7"});
        } else {
            ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
            EXPECT_TRUE(caixas.boxes[0].text.startsWith(c.recusa)) << Caixas();
            EXPECT_EQ(caixas.boxes[0].flags & 0xF0, mb::MB_ICONERROR);
            EXPECT_EQ(Janela<TfchModulos>(), ficha);
            EXPECT_EQ(DM1->zqModulos->State(), dsEdit);
            EXPECT_EQ(Modulos(), QStringList({"EST|ESTOQUE|900|3", "FIN|FINANCEIRO|1200|3",
                                              "NFE|NOTA FISCAL ELETRONICA|1500|3"}));
            FechaSemSalvar(ficha);
        }
        ClicaBotao(BotaoDe(lista->actSair));
        ProcessaLiberacoes();
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM modulos"), "3");
    EXPECT_EQ(Linhas("SELECT DISTINCT codModulo FROM licencas ORDER BY 1"), QStringList({"FIN", "NFE"}));
}

} // namespace
} // namespace licencas
