/*
 * Drives the record window of the itens list with real clicks and keys, and checks each outcome in
 * three places: the message boxes shown, the state of zqItens and the rows a separate query finds
 * on the server. Every test opens the list and the window through AbreFicha, types with Digita,
 * and saves or cancels by button, Enter or Escape. An answer to a question has to be set before
 * the action that raises it, because the box is over when that action returns. ProcessaLiberacoes
 * runs before a test checks whether a window has gone or stayed.
 */
#include "JanelasTeste.h"
#include "forms/UBarraBotoes.h"
#include "platform/db/ZConnection.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace testsupport;

namespace {

// The tests compare these with the whole box text or caption, so a changed accent or full stop in
// the program fails them.
const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");
const QString SairSemSalvar = QStringLiteral("Deseja sair sem salvar as alterações?");
const QString Titulo = QStringLiteral("Ficha de Itens");

class TfchBaseTest : public BancoJanelas {
protected:
    // The list, then its record window for a new record (Adicionar) or the current one (Editar).
    TfchItens* AbreFicha(bool novo, const QString& nome = {}) {
        // Opening the list comes first: zqItens is not opened by the fixture, and Locate needs its
        // rows to make nome the current record.
        lista = Abre<TlstItens>();
        if (!nome.isEmpty())
            zqItens->Locate("nome", nome);
        Clica(novo ? BotaoDe(lista->actAdicionar) : BotaoDe(lista->actEditar));
        TfchItens* ficha = Janela<TfchItens>();
        if (ficha)
            Ativa();
        // Null when no window opened, for instance after an error box; callers that go on to use
        // QPointer or ASSERT_NE stop there.
        return ficha;
    }
    // Clicks into the edit and types over its text, as a person does.
    void Digita(QWidget* caixa, const QString& texto) {
        Clica(caixa);
        QApplication::processEvents();
        // Only a line edit gets its text selected. In another kind of widget Delete removes just
        // what lies at the caret, so old text would stay.
        if (auto* e = qobject_cast<QLineEdit*>(caixa))
            e->selectAll();
        // Deleting apart from typing lets an empty texto clear the edit, which is how a value is
        // put back to NULL.
        Tecla(Qt::Key_Delete);
        // The qualifier is needed: the member of the same name hides the free function that only
        // types.
        testsupport::Digita(texto);
    }
    // Counts over all boxes since the test began or last cleared them, so a second question gives
    // 2, not 1.
    int Perguntas(const QString& texto) const {
        int n = 0;
        for (const auto& c : caixas.boxes)
            n += c.text == texto;
        return n;
    }
    TlstItens* lista = nullptr;
};

TEST_F(TfchBaseTest, SavingNewOffersAnotherYesStartsAtFirstControl) {
    TfchItens* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->State, dsInsert);
    Digita(ficha->edtNome, "delta");
    EXPECT_EQ(ficha->edtNome->text(), "DELTA");
    Tecla(Qt::Key_Tab);
    testsupport::Digita("7");
    caixas.answer(mb::IDYES);
    Clica(BotaoDe(ficha->actSalvar));

    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, OutroRegistro);
    EXPECT_EQ(caixas.boxes[0].caption, Titulo);
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION);
    // The seeded rows hold keys 1 to 4, so the server gives 5. The 7 went to valor because Tab
    // moved on from nome.
    EXPECT_EQ(Linhas("SELECT idItem, nome, valor FROM itens WHERE nome = 'DELTA'"), QStringList{"5|DELTA|7"});
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_EQ(ficha->State, dsInsert);
    EXPECT_EQ(QApplication::focusWidget(), ficha->edtNome);
    EXPECT_EQ(ficha->edtNome->text(), "");

    // Enter in an edit saves, once; No closes the window.
    testsupport::Digita("epsilon");
    // No answer is set for this box, and the checks below expect the course of No.
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    // One question from the click and one from Enter; a key press that saved twice would give 3.
    EXPECT_EQ(Perguntas(OutroRegistro), 2);
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    EXPECT_EQ(Linhas("SELECT nome FROM itens WHERE idItem > 4 ORDER BY idItem"),
              QStringList({"DELTA", "EPSILON"}));
    EXPECT_EQ(zqItens->State(), dsBrowse);
    EXPECT_EQ(zqItens->FieldByName("nome").AsString(), "EPSILON");
}

TEST_F(TfchBaseTest, CancelAsksOnlyForARealChangeAndNoKeepsIt) {
    QPointer<TfchItens> ficha = AbreFicha(false, "GAMA");
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->State, dsEdit);
    // Changed and changed back: nothing to lose, no question.
    Digita(ficha->edtValor, "3");
    // Leaving the edit hands the 3 to the field, so the record has really been modified before the
    // old empty value returns. GAMA is seeded with valor NULL.
    Tecla(Qt::Key_Tab);
    Digita(ficha->edtValor, "");
    Tecla(Qt::Key_Escape);
    ProcessaLiberacoes();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    EXPECT_EQ(zqItens->State(), dsBrowse);

    ficha = AbreFicha(false, "GAMA");
    ASSERT_NE(ficha, nullptr);
    Digita(ficha->edtValor, "3");
    Clica(BotaoDe(ficha->actCancelar));
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, SairSemSalvar);
    EXPECT_EQ(caixas.boxes[0].caption, Titulo);
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION);
    ProcessaLiberacoes();
    // The unanswered question counts as No: the same window stays, with the 3 still in the record.
    ASSERT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(zqItens->State(), dsEdit);
    EXPECT_EQ(zqItens->FieldByName("valor").AsString(), "3");

    // A change typed and not yet left counts too.
    Digita(ficha->edtValor, "4");
    // There is no Tab after the 4, so when Escape comes it is only text in the edit and the field
    // has yet to receive it.
    caixas.answer(mb::IDYES);
    Tecla(Qt::Key_Escape);
    ProcessaLiberacoes();
    EXPECT_EQ(Perguntas(SairSemSalvar), 2);
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    // Neither the 3 nor the 4 reached the server.
    EXPECT_EQ(Linhas("SELECT valor FROM itens WHERE nome = 'GAMA'"), QStringList{"NULL"});
}

TEST_F(TfchBaseTest, CancellingANewRecordKeepsNothingAndAsksNothing) {
    TfchItens* ficha = AbreFicha(true);
    Digita(ficha->edtNome, "novo");
    Clica(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    // Back to the four seeded rows: the record being inserted has left the dataset as well, not
    // only the window.
    EXPECT_EQ(zqItens->RecordCount(), 4);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"4"});
}

TEST_F(TfchBaseTest, EnterInAMemoIsANewLineNotASave) {
    TfchItens* ficha = AbreFicha(false, "Alfa");
    Clica(ficha->memoObs);
    // The click may put the caret anywhere in the memo; Ctrl+End makes sure the new line follows
    // "nota um".
    Tecla(Qt::Key_End, Qt::ControlModifier);
    Tecla(Qt::Key_Return);
    testsupport::Digita("dois");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(ficha->memoObs->toPlainText(), "nota um\ndois");
    // The same key pressed in a line edit does save, and takes the memo's text with it.
    Clica(ficha->edtValor);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    EXPECT_EQ(Linhas("SELECT obs FROM itens WHERE nome = 'Alfa'"), QStringList{"nota um\ndois"});
}

TEST_F(TfchBaseTest, AServerRefusalKeepsTheWindowInInsertWithTheError) {
    TfchItens* ficha = AbreFicha(true);
    // The seed has beta in small letters and the edit sends BETA. The unique key on nome still
    // refuses it, since the default utf8mb4 collation ignores case.
    Digita(ficha->edtNome, "beta");
    Clica(BotaoDe(ficha->actSalvar));
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.contains("O valor \"BETA\" já existe.")) << Caixas();
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_EQ(ficha->edtNome->text(), "BETA");
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"4"});
}

TEST_F(TfchBaseTest, BadInputIsRefusedWithAMessageAndNothingHalfWritten) {
    TfchItens* ficha = AbreFicha(false, "beta");
    const struct {
        const char* caixa;
        const char* digitado;
        const char* mostrado;
    } casos[] = {
        {"edtData", "31022024", "31/02/2024"},
        {"edtValor", "doze", "DOZE"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        // Both cases share one window, so the boxes are cleared to make the count of 1 belong to
        // this case alone.
        caixas.boxes.clear();
        auto* caixa = ficha->findChild<TDBEditEx*>(QString::fromLatin1(c.caixa));
        const QString antes = caixa->Field()->AsString();
        Digita(caixa, QString::fromLatin1(c.digitado));
        EXPECT_EQ(caixa->text(), QString::fromLatin1(c.mostrado));
        Tecla(Qt::Key_Return);
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.contains(c.mostrado)) << Caixas();
        EXPECT_EQ(Janela<TfchItens>(), ficha);
        EXPECT_EQ(zqItens->State(), dsEdit);
        EXPECT_EQ(Linhas("SELECT valor, data FROM itens WHERE nome = 'beta'"), QStringList{"20|2024-02-29"});
        // The refused text has to leave the edit before the next case, or 31/02/2024 would still
        // be there when edtValor is saved. The field itself must hold what it held before.
        caixa->Recarrega();
        EXPECT_EQ(caixa->Field()->AsString(), antes);
    }
    // Longer than the column: the box takes no more than the field holds.
    Digita(ficha->edtNome, QString(40, QLatin1Char('x')));
    // Of the 40 letters typed 30 remain, the size given to nome both in the table and in
    // CamposItens.
    EXPECT_EQ(ficha->edtNome->text().size(), 30);
}

TEST_F(TfchBaseTest, AFailingCommitShowsItsErrorAndKeepsTheWindow) {
    TZReadOnlyQuery id;
    id.SetConnection(dm->ZConnection);
    id.SQL() = QStringList{"SELECT CONNECTION_ID()"};
    id.Open();
    const QString conexao = id.Fields(0)->AsString();
    id.Close();
    TfchItens* ficha = AbreFicha(true);
    // AfterPost runs when the row is posted but not committed. Killing the connection there, from
    // the separate raw() session, makes the server roll the row back.
    zqItens->AfterPost = [&](TDataSet&) { exec(raw(), "KILL " + conexao); };
    Digita(ficha->edtNome, "perdido");
    Clica(BotaoDe(ficha->actSalvar));
    // Left in place, the hook would run KILL again during the second save.
    zqItens->AfterPost = nullptr;
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    EXPECT_NE(caixas.boxes[0].text, OutroRegistro);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens WHERE nome = 'PERDIDO'"), QStringList{"0"});
    // The record is being typed again, not shown as saved: a second "Salvar" really saves it.
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_EQ(ficha->edtNome->text(), "PERDIDO");
    EXPECT_EQ(zqItens->RecordCount(), 4);
    Clica(BotaoDe(ficha->actSalvar));
    EXPECT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_EQ(caixas.boxes.value(1).text, OutroRegistro);
    // Only the name is compared. InnoDB does not take back an auto-increment number on rollback,
    // so the key may be 6 rather than 5.
    EXPECT_EQ(Linhas("SELECT nome FROM itens WHERE idItem > 4"), QStringList{"PERDIDO"});
}

TEST_F(TfchBaseTest, EditColoursFollowFocusAndReadOnly) {
    TfchItens* ficha = AbreFicha(false, "Alfa");
    // The bytes run blue, green, red: 0xE1FFFF has blue 225, green 255 and red 255, and 0xF2E4D7
    // has blue 242, green 228 and red 215.
    const QColor amarelo = CorBGR(0xE1FFFF), azul = CorBGR(0xF2E4D7);
    EXPECT_EQ(amarelo, QColor(255, 255, 225));
    EXPECT_EQ(azul, QColor(215, 228, 242));
    const QColor normal = ficha->edtValor->Cor();
    EXPECT_EQ(ficha->DBENumReg->Cor(), azul);

    Clica(ficha->edtNome);
    EXPECT_EQ(ficha->edtNome->Cor(), amarelo);
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(ficha->edtNome->Cor(), normal);
    EXPECT_EQ(ficha->edtValor->Cor(), amarelo);

    // A read-only edit keeps its blue even when clicked, and its whole text, the key 1 of Alfa, is
    // selected.
    Clica(ficha->DBENumReg);
    QApplication::processEvents();
    EXPECT_EQ(ficha->DBENumReg->Cor(), azul);
    EXPECT_EQ(ficha->DBENumReg->selectedText(), "1");

    // One call changes both the colour and whether the edit accepts typing. The colour becomes the
    // normal one, not the yellow, though this edit was clicked last.
    ficha->DBENumReg->SetReadOnlyEx(false);
    EXPECT_EQ(ficha->DBENumReg->Cor(), normal);
    EXPECT_FALSE(ficha->DBENumReg->isReadOnly());
}

} // namespace
