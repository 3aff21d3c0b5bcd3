/*
 * Tests the machine list and its form against the real table. AbreFicha opens the list if need be
 * and then the form, on a new machine or on one found by its serial; keys are typed, Return saves,
 * and the rows are read back with SQL. The machines shown follow the person DM1's people query is
 * on, so Seleciona decides whose machine a new one becomes. Typed text is stored in capitals, and
 * a saved row carries operator 7 where the initial rows have 3.
 */
#include "BancoLicencas.h"
#include "data/USenha.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace testsupport;

namespace licencas {
namespace {

class MaquinasTest : public BancoLicencas {
protected:
    // An empty serial asks for a new machine, any other for an edit of that machine. A list
    // already open is reused, so a test may call this repeatedly; null comes back when the list
    // can't be opened.
    TfchMaquinas* AbreFicha(const QString& serial = {}) {
        lista = Janela<TlstMaquinas>() ? Janela<TlstMaquinas>() : Abre<TlstMaquinas>();
        if (!lista)
            return nullptr;
        if (!serial.isEmpty()) {
            EXPECT_TRUE(DM1->zqMaquinas->Locate(QStringLiteral("serial"), serial));
        }
        return Ficha<TfchMaquinas>(lista, serial.isEmpty());
    }
    // One text per row with the fields joined by "|", in a fixed order so that whole lists can be
    // compared.
    QStringList Maquinas() {
        return Linhas(
            "SELECT idPessoa, serial, descricao, idOperador FROM maquinas ORDER BY idPessoa, serial");
    }
    // Set by AbreFicha and kept so that a test can close the list itself.
    TlstMaquinas* lista = nullptr;
};

// The last field is the operator. It tells an untouched row (3) from one saved by a test (7), even
// when the rest is equal.
const QStringList MaquinasIniciais = {"1|SN-100|SERVIDOR|3", "1|SN-200|CAIXA 1|3", "2|SN-900|BALCAO|3"};

TEST_F(MaquinasTest, AMachineBelongsToThePersonThePeopleQueryIsOn) {
    TlstMaquinas* l = Abre<TlstMaquinas>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), "Lista de Máquinas");
    // Nobody has been selected yet, and the list shows person 1's machines.
    EXPECT_EQ(Coluna(*DM1->zqMaquinas, "serial"), QStringList({"SN-100", "SN-200"}));
    Seleciona(ClienteB);
    // Moving the people query is enough: the open machine list follows without being reopened.
    EXPECT_EQ(Coluna(*DM1->zqMaquinas, "serial"), QStringList{"SN-900"});

    TfchMaquinas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), "Ficha Máquinas");
    EXPECT_EQ(CaixaDoRotulo(ficha, "Serial"), ficha->DBENumReg);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Descrição"), ficha->DBEditEx1);
    EXPECT_FALSE(ficha->DBENumReg->isReadOnly());
    Escreve(ficha->DBENumReg, "sn-901");
    // Digita types into whichever box has the focus, so Tab must come first to reach the
    // description.
    Tecla(Qt::Key_Tab);
    Digita("notebook vendas");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Deseja inserir outro registro?");
    EXPECT_EQ(caixas.boxes[0].caption, "Ficha Máquinas");
    EXPECT_EQ(Janela<TfchMaquinas>(), nullptr);
    EXPECT_EQ(Linhas("SELECT idPessoa, serial, descricao, idOperador FROM maquinas WHERE serial = 'SN-901'"),
              QStringList{"2|SN-901|NOTEBOOK VENDAS|7"});
    EXPECT_EQ(Coluna(*DM1->zqMaquinas, "serial"), QStringList({"SN-900", "SN-901"}));
}

// A serial is unique per person only: the same serial for another person is a machine of its own.
TEST_F(MaquinasTest, ASerialThePersonAlreadyHasIsRefused) {
    // ClienteA is person 1, who has SN-100 from the start; ClienteB is person 2, who has only
    // SN-900.
    const struct {
        int pessoa;
        bool recusada;
    } casos[] = {{ClienteA, true}, {ClienteB, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pessoa);
        caixas.boxes.clear();
        Seleciona(c.pessoa);
        TfchMaquinas* ficha = AbreFicha();
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->DBENumReg, "sn-100");
        Tecla(Qt::Key_Tab);
        Digita("outra");
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        // Both outcomes show exactly one box, so the text has to tell the refusal from the
        // question after a successful insert.
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        if (!c.recusada) {
            EXPECT_EQ(caixas.boxes[0].text, "Deseja inserir outro registro?");
            EXPECT_EQ(Janela<TfchMaquinas>(), nullptr);
            continue;
        }
        EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.contains("\" já existe.")) << Caixas();
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        EXPECT_EQ(Janela<TfchMaquinas>(), ficha);
        // The refused record is still being inserted and keeps what was typed, so changing the
        // serial is enough to save it.
        EXPECT_EQ(DM1->zqMaquinas->State(), dsInsert);
        EXPECT_EQ(ficha->DBENumReg->text(), "SN-100");
        EXPECT_EQ(ficha->DBEditEx1->text(), "OUTRA");
        EXPECT_EQ(Maquinas(), MaquinasIniciais);
        // Corrected, the same record goes.
        Escreve(ficha->DBENumReg, "sn-101");
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        EXPECT_EQ(Janela<TfchMaquinas>(), nullptr) << Caixas();
    }
    // SN-101 comes from the corrected refusal and the second SN-100 from ClienteB, both with
    // operator 7.
    EXPECT_EQ(Maquinas(), QStringList({"1|SN-100|SERVIDOR|3", "1|SN-101|OUTRA|7", "1|SN-200|CAIXA 1|3",
                                       "2|SN-100|OUTRA|7", "2|SN-900|BALCAO|3"}));
}

// A machine without a serial is refused, new or edited, before anything reaches the server.
TEST_F(MaquinasTest, AnEmptySerialIsRefused) {
    // The empty serial makes AbreFicha start a new machine and "SN-200" edits an existing one.
    // With two typed texts each that makes four passes, and spaces alone count as empty.
    for (const QString serial : {"", "SN-200"}) {
        for (const QString digitado : {"", "   "}) {
            SCOPED_TRACE(serial.toStdString() + " typed over by [" + digitado.toStdString() + "]");
            caixas.boxes.clear();
            TfchMaquinas* ficha = AbreFicha(serial);
            ASSERT_NE(ficha, nullptr);
            Escreve(ficha->DBENumReg, digitado);
            Tecla(Qt::Key_Tab);
            Digita("sem serial");
            Tecla(Qt::Key_Return);
            ProcessaLiberacoes();
            ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
            EXPECT_EQ(caixas.boxes[0].text, "O campo Serial está vazio!");
            EXPECT_EQ(caixas.boxes[0].caption, "Ação cancelada");
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
            EXPECT_EQ(Janela<TfchMaquinas>(), ficha);
            // Return was pressed in the description, so the refusal itself must have moved the
            // focus back to the serial.
            EXPECT_EQ(QApplication::focusWidget(), ficha->DBENumReg);
            EXPECT_EQ(Maquinas(), MaquinasIniciais);
            FechaSemSalvar(ficha);
        }
    }
}

// A serial changed on an existing machine changes that row; its person stays.
TEST_F(MaquinasTest, ChangingTheSerialUpdatesTheSameMachine) {
    TfchMaquinas* ficha = AbreFicha("SN-200");
    ASSERT_NE(ficha, nullptr);
    Seleciona(ClienteB); // the people list moved meanwhile: the edit waits, the person is kept
    Escreve(ficha->DBENumReg, "sn-201");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchMaquinas>(), nullptr) << Caixas();
    // Still three rows: SN-200 became SN-201 under person 1, although the people list was on
    // person 2 when it was saved.
    EXPECT_EQ(Maquinas(), QStringList({"1|SN-100|SERVIDOR|3", "1|SN-201|CAIXA 1|7", "2|SN-900|BALCAO|3"}));
}

TEST_F(MaquinasTest, HostileTextIsStoredAsTypedOrRefused) {
    // Longer than both boxes take: the cases below expect the serial cut at 30 characters and the
    // description at 255.
    const QString longa = QStringLiteral("x").repeated(400);
    const struct {
        const char* caixa;
        QString texto;
        bool colado;
        QString serial;
        QString descricao;
    } casos[] = {
        {"DBENumReg", "a'b\"c\\d%e_f", false, "A'B\"C\\D%E_F", ""},
        {"DBEditEx1", "50% \"off\"; drop table maquinas; -- a_b \\", false, "SN-1",
         "50% \"OFF\"; DROP TABLE MAQUINAS; -- A_B \\"},
        {"DBEditEx1", "primeira\r\nsegunda", true, "SN-1", "PRIMEIRA"},
        {"DBENumReg", "serial\nquebrado", true, "SERIAL", ""},
        {"DBENumReg", longa, true, longa.left(30).toUpper(), ""},
        {"DBEditEx1", longa, true, "SN-1", longa.left(255).toUpper()},
    };
    // Person 3 has no machines at the start, so the query below sees just the row of the current
    // case.
    Seleciona(Fornecedor);
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.caixa) + " " + c.texto.left(20).toStdString());
        caixas.boxes.clear();
        TfchMaquinas* ficha = AbreFicha();
        ASSERT_NE(ficha, nullptr);
        // A machine needs a serial to be saved, so the cases about the description get a plain
        // one.
        if (QString::fromLatin1(c.caixa) != "DBENumReg")
            Escreve(ficha->DBENumReg, "sn-1");
        auto* caixa = ficha->findChild<QLineEdit*>(QString::fromLatin1(c.caixa));
        // The texts with line breaks are pasted, and what follows the first break is dropped:
        // "serial\nquebrado" is stored as "SERIAL".
        if (c.colado)
            Cola(caixa, c.texto);
        else
            Escreve(caixa, c.texto);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        EXPECT_EQ(Janela<TfchMaquinas>(), nullptr) << Caixas();
        // COALESCE lets a description left empty match "" even if it is stored as NULL.
        EXPECT_EQ(
            Linhas("SELECT serial, COALESCE(descricao, ''), idOperador FROM maquinas WHERE idPessoa = 3"),
            QStringList{c.serial + "|" + c.descricao + "|7"});
        // Several cases use SN-1 for the same person, and the next would be refused as a duplicate
        // if this row stayed.
        exec(raw(), "DELETE FROM maquinas WHERE idPessoa = 3");
        // The row was deleted behind the open list's back; closing it makes AbreFicha open a new
        // one for the next case.
        lista->Close();
        ProcessaLiberacoes();
    }
    EXPECT_EQ(Maquinas(), MaquinasIniciais);
}

TEST_F(MaquinasTest, DescriptionStretchesWithTheWindow) {
    TfchMaquinas* ficha = AbreFicha("SN-100");
    ASSERT_NE(ficha, nullptr);
    QList<int> larguras;
    // Wide first, then narrow: the comparison after the loop relies on this order.
    for (int largura : {1100, 700}) {
        principal->resize(largura, 500);
        // Lets the pending resize and layout events run before the box is measured.
        QApplication::processEvents();
        larguras << ficha->DBEditEx1->width();
        // It reaches as far to the right as the window's margin lets it, at any width.
        const QRect caixa = ficha->DBEditEx1->geometry();
        // QRect::right() is left + width - 1, hence the extra 1. With a Ficha 700 wide and a box
        // at 10 that is 680 wide, right() is 689 and the right margin 700 - 689 - 1 = 10, equal to
        // the left one.
        EXPECT_EQ(ficha->Ficha->width() - caixa.right() - 1, caixa.left()) << largura;
    }
    EXPECT_GT(larguras[0], larguras[1]);
}

} // namespace
} // namespace licencas
