#include "BancoLicencas.h"
#include "data/USenha.h"
#include "forms/UBarraBotoes.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMessageBoxQt.h"
#include "registers/UHoje.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace licencas {
namespace {

// Compared whole with the recorded box texts, so a changed accent or full stop in the program's
// message fails the tests.
const QString SairSemSalvar = QStringLiteral("Deseja sair sem salvar as alterações?");
const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");
const QString Titulo = QStringLiteral("Ficha de Licenças");

// Another "today" for FuncaoHoje, which holds a plain function pointer; the day has to differ from
// the fixture's 14/03/2031 to show which dates move.
QDate PrimeiroDeAbril() {
    return {2031, 4, 1};
}

// Adds to the database fixture a way into the record window and a raw read of the stored licence.
class LicencasTest : public BancoLicencas {
protected:
    // Returns the record window for a new licence, or for an existing one when novo is false. With
    // idLicenca 0 the query stays on its current row. Null means the list did not open, or comes
    // from Ficha, so callers assert on it.
    TfchLicencas* AbreFicha(bool novo, int idLicenca = 0) {
        // An open list is reused rather than asked for again, which lets a test open several
        // records in a row, or change the person in between, with the same list.
        lista = Janela<TlstLicencas>() ? Janela<TlstLicencas>() : Abre<TlstLicencas>();
        if (!lista)
            return nullptr;
        // The record window edits the row the query is on, so the move comes first. A licence not
        // found is recorded as a failure but does not stop the call.
        if (idLicenca) {
            EXPECT_TRUE(DM1->zqLicencas->Locate(QStringLiteral("idLicenca"), idLicenca)) << idLicenca;
        }
        return Ficha<TfchLicencas>(lista, novo);
    }
    // The licence's columns as the server holds them.
    QStringList Licenca(const QString& onde) {
        // The condition is put at the end of the statement, so it may carry its own ORDER BY.
        // Values come back joined by "|" in this column order: in
        // "10|1|FIN|2024-01-10|2024-01-15|N|12|3" the first date is the launch, the second the
        // start, and the final 3 the operator.
        return Linhas("SELECT idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, atualizar, validade, "
                      "idOperador FROM licencas WHERE " +
                      onde);
    }
    // Null until the first AbreFicha, which sets it again on each call, since the earlier list may
    // have been closed.
    TlstLicencas* lista = nullptr;
};

// Chooses modules through the lookup button several times in one window, then in a second window
// on a stored licence, because module and validity must be filled on each choice and not just on
// the first.
TEST_F(LicencasTest, LookupFillsModuleAndValidityEveryTime) {
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), Titulo);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Registro Nº"), ficha->DBENumReg);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Módulo"), ficha->db);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Dt. Inicio"), ficha->DBEditEx1);
    EXPECT_EQ(CaixaDoRotulo(ficha, "Validade (meses)"), ficha->DBEditEx2);
    EXPECT_TRUE(ficha->db->isReadOnly());
    EXPECT_TRUE(ficha->DBEditEx2->isReadOnly());
    EXPECT_EQ(ficha->db->Cor(), CorBGR(15918295));
    EXPECT_EQ(ficha->BitBtn1->text(), ". . .");
    // Tab goes from the number to the lookup button and the start date; the read-only boxes
    // of module and validity are passed over.
    ficha->DBENumReg->setFocus(Qt::TabFocusReason);
    // Three Tabs from the number box give the whole order; a read-only box that took the focus
    // would show up here by its object name.
    QStringList ordem;
    for (int i = 0; i < 3; ++i) {
        Tecla(Qt::Key_Tab);
        ordem << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(ordem, QStringList({"BitBtn1", "DBEditEx1", "BtnCancel"}));
    EXPECT_EQ(ficha->db->text(), "");
    EXPECT_EQ(ficha->DBEditEx2->text(), "");
    EXPECT_EQ(ficha->DBEditEx1->text(), "14/03/2031");

    QString titulo;
    QStringList sql, colunas;
    // The function is handed over before the click that opens the lookup and runs while that
    // window is up. The values it copies out are checked after the click returns, when the lookup
    // is no longer needed.
    NoAuxiliar([&](TlstAuxiliar* aux) {
        titulo = aux->windowTitle();
        sql = aux->SQLModelo;
        for (int i = 0; i < aux->zrqAuxiliar->FieldCount(); ++i)
            colunas << aux->zrqAuxiliar->Fields(i)->FieldName();
        Tecla(Qt::Key_Down); // from EST to FIN
        Clica(aux->cbConsulta);
        // Enter goes to whatever has the focus, so the grid gets it back after the click on the
        // check box; otherwise the row would not be the one taken.
        aux->DBGrid1->setFocus();
        Tecla(Qt::Key_Return);
    });
    ClicaBotao(ficha->BitBtn1);
    EXPECT_EQ(titulo, "Lista auxiliar de Módulos");
    // With nothing typed the pattern is '%%', which matches any text, so the lookup starts with
    // the full list. The quoted aliases become the field names, which is why the code is later
    // read as "Cod. Módulo" and not codModulo.
    EXPECT_EQ(sql, QStringList({"SELECT", "  codModulo AS \"Cod. Módulo\",", "  valorAnual AS \"Valor\",",
                                "  descricao AS \"Descrição\"", "FROM modulos",
                                "WHERE descricao LIKE '%%' OR codModulo LIKE '%%'", "ORDER BY codModulo"}));
    EXPECT_EQ(colunas, QStringList({"Cod. Módulo", "Valor", "Descrição"}));
    EXPECT_EQ(ficha->db->text(), "FIN");
    EXPECT_EQ(ficha->DBEditEx2->text(), "12");
    // The record window keeps the search for its next opening: the list comes back on FIN.
    NoAuxiliar([](TlstAuxiliar* aux) {
        EXPECT_EQ(aux->zrqAuxiliar->FieldByName("Cod. Módulo").AsString(), "FIN");
        Tecla(Qt::Key_Escape);
    });
    ClicaBotao(ficha->BitBtn1);

    EscolheModulo(ficha, "NFE");
    EXPECT_EQ(ficha->db->text(), "NFE");
    EXPECT_EQ(ficha->DBEditEx2->text(), "12");
    // Closed without OK: nothing changes.
    EscolheModulo(ficha, {});
    EXPECT_EQ(ficha->db->text(), "NFE");
    // The dataset is checked as well as the boxes: a lookup left without a choice must not blank
    // the fields that the save would write.
    EXPECT_EQ(DM1->zqLicencas->FieldByName("codModulo").AsString(), "NFE");
    EXPECT_EQ(DM1->zqLicencas->FieldByName("validade").AsString(), "12");
    ClicaBotao(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();

    // A licence of 6 months gets 12 again with its new module.
    ficha = AbreFicha(false, 11);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->DBEditEx2->text(), "6");
    EscolheModulo(ficha, "FIN");
    EXPECT_EQ(ficha->DBEditEx2->text(), "12");
    ClicaBotao(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
    // Stored before as "11|1|EST|2024-02-01|2024-02-01|N|6|3": the module, start date, validity
    // and operator change, while the launch date 2024-02-01 stays.
    EXPECT_EQ(Licenca("idLicenca = 11"), QStringList{"11|1|FIN|2024-02-01|" + DiaFixoSql + "|N|12|7"});
}

// An edit opens with today's date in place of the stored start, so the window counts as changed
// before anything is typed. The test follows that date through a refused cancel, an accepted one,
// and two saves.
TEST_F(LicencasTest, EditingShowsTodayAndCancelAsksForIt) {
    TfchLicencas* ficha = AbreFicha(false, 10);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->State, dsEdit);
    EXPECT_EQ(ficha->DBEditEx1->text(), "14/03/2031");
    EXPECT_EQ(ficha->db->text(), "FIN");
    // The note under the dates: what is stored, and what Enter does to it.
    EXPECT_TRUE(ficha->lblRenovacao->isVisible());
    EXPECT_EQ(ficha->lblRenovacao->text(), "Início gravado: 15/01/2024. Ao salvar, a licença é renovada a "
                                           "partir da data em \"Dt. Inicio\".");

    // Only the start date differs from what was read, and that is a change.
    ClicaBotao(BotaoDe(ficha->actCancelar));
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, SairSemSalvar);
    EXPECT_EQ(caixas.boxes[0].caption, Titulo);
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION);
    ProcessaLiberacoes();
    ASSERT_EQ(Janela<TfchLicencas>(), ficha);
    EXPECT_EQ(DM1->zqLicencas->State(), dsEdit);

    // Escape takes the same way out as the cancel button, so the question is counted twice, and
    // this time "Sim" lets the window go.
    caixas.answer(mb::IDYES);
    Tecla(Qt::Key_Escape);
    ProcessaLiberacoes();
    EXPECT_EQ(Vezes(SairSemSalvar), 2);
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
    EXPECT_EQ(Licenca("idLicenca = 10"), QStringList{"10|1|FIN|2024-01-10|2024-01-15|N|12|3"});
    // The server row alone would not show a date left behind in the query's buffer; the dataset
    // must be back on the stored date too.
    EXPECT_EQ(DM1->zqLicencas->FieldByName("dtInicio").AsString(), "15/01/2024");

    // Saved, today's date is stored; a date typed over it instead is stored as typed.
    ficha = AbreFicha(false, 10);
    ASSERT_NE(ficha, nullptr);
    // The click puts the focus in the date box, from where Enter saves without a visit to the save
    // button.
    Clica(ficha->DBEditEx1);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Licenca("idLicenca = 10"), QStringList{"10|1|FIN|2024-01-10|" + DiaFixoSql + "|N|12|7"});
    ficha = AbreFicha(false, 10);
    ASSERT_NE(ficha, nullptr);
    // Only the digits are typed, the mask supplies the slashes. 2032 is a leap year, so 29/02 is a
    // real date and is stored as 2032-02-29.
    Escreve(ficha->DBEditEx1, "29022032");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr) << Caixas();
    EXPECT_EQ(Licenca("idLicenca = 10"), QStringList{"10|1|FIN|2024-01-10|2032-02-29|N|12|7"});
}

// The question asked in a real box, answered by a person a moment later: first "Não", which
// keeps the window, then "Sim".
TEST_F(LicencasTest, CancelQuestionInARealBoxKeepsTheStoredDate) {
    // Closing destroys the window once deletions are processed; QPointer turns null then, so the
    // check after the first "Não" can tell a surviving window from a deleted one.
    QPointer<TfchLicencas> ficha = AbreFicha(false, 11);
    ASSERT_NE(ficha, nullptr);
    TQtMessageBoxService caixaReal;
    // The service is swapped for a local object, so the earlier one has to be put back before the
    // test returns. Between here and that line only EXPECT is used, because a failing ASSERT would
    // return early and leave the pointer on a destroyed object.
    IMessageBoxService* anterior = SetMessageBoxService(&caixaReal);
    QStringList vistas;
    QTimer responde;
    // The click on cancel does not return while the modal box is up, but the box runs its own
    // event loop, in which this timer still fires. Ticks that find no message box do nothing.
    QObject::connect(&responde, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        vistas << caixa->windowTitle() + "|" + caixa->text();
        // The box was added to the list just above, so size 1 means the first question, answered
        // "Não"; later ones get "Sim". Buttons are found by role, not by their text.
        const auto papel = vistas.size() == 1 ? QMessageBox::NoRole : QMessageBox::YesRole;
        for (QAbstractButton* b : caixa->buttons())
            if (caixa->buttonRole(b) == papel)
                b->click();
    });
    responde.start(50);
    ClicaBotao(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();
    EXPECT_FALSE(ficha.isNull());
    // Guards the second cancel: if the first one wrongly closed the window, the test fails above
    // instead of using a deleted object.
    if (ficha) {
        EXPECT_EQ(DM1->zqLicencas->State(), dsEdit);
        ClicaBotao(BotaoDe(ficha->actCancelar));
    }
    responde.stop();
    SetMessageBoxService(anterior);
    ProcessaLiberacoes();
    // Two equal entries: the question came once per cancel, with the same caption and text both
    // times.
    EXPECT_EQ(vistas, QStringList(2, Titulo + "|" + SairSemSalvar));
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
    EXPECT_EQ(Licenca("idLicenca = 11"), QStringList{"11|1|EST|2024-02-01|2024-02-01|N|6|3"});
}

// Saves a new licence, moves the calendar and saves again: the start date must follow the day of
// each save and the launch date must not.
TEST_F(LicencasTest, LaunchDateIsFilledOnceAndThenKept) {
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    EscolheModulo(ficha, "EST");
    ClicaBotao(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, OutroRegistro);
    EXPECT_EQ(caixas.boxes[0].caption, Titulo);
    // The sample licences end at 12, so the first one inserted gets 13.
    const QString id = Valor("SELECT MAX(idLicenca) FROM licencas");
    EXPECT_EQ(id, "13");
    EXPECT_EQ(Licenca("idLicenca = 13"),
              QStringList{"13|1|EST|" + DiaFixoSql + "|" + DiaFixoSql + "|N|12|7"});
    EXPECT_EQ(DM1->zqLicencas->FieldByName("idLicenca").AsString(), "13");

    // Another day: the same licence saved again keeps its launch date; so does an old one.
    FuncaoHoje = &PrimeiroDeAbril;
    // 13 was created a moment ago and 10 has a launch date from 2024; both are saved with nothing
    // typed, so 13 keeps the fixture's day, 10 keeps 2024-01-10, and both start on 2031-04-01.
    for (int licenca : {13, 10}) {
        SCOPED_TRACE(licenca);
        ficha = AbreFicha(false, licenca);
        ASSERT_NE(ficha, nullptr);
        ClicaBotao(BotaoDe(ficha->actSalvar));
        ProcessaLiberacoes();
    }
    EXPECT_EQ(Licenca("idLicenca IN (10, 13) ORDER BY idLicenca"),
              QStringList({"10|1|FIN|2024-01-10|2031-04-01|N|12|7",
                           "13|1|EST|" + DiaFixoSql + "|2031-04-01|N|12|7"}));
}

// A refused save must leave the window open, the query still inserting and the table untouched, so
// the user can fill the gap and go on. Both required fields are tried, then the same record is
// completed.
TEST_F(LicencasTest, ALicenceWithoutModuleOrStartDateIsRefused) {
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    // No module.
    ClicaBotao(BotaoDe(ficha->actSalvar));
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.contains("O campo Cod. Módulo está vazio!")) << Caixas();
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchLicencas>(), ficha);
    EXPECT_EQ(DM1->zqLicencas->State(), dsInsert);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM licencas"), "3");

    // With a module it goes; the next licence, asked for, starts today as the first one did,
    // and without a start date it is refused.
    EscolheModulo(ficha, "NFE");
    // Emptying the list makes the indexes below start again: box 0 is the question about another
    // record, box 1 the refusal for the missing date.
    caixas.boxes.clear();
    caixas.answer(mb::IDYES);
    ClicaBotao(BotaoDe(ficha->actSalvar));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM licencas"), "4");
    EXPECT_EQ(DM1->zqLicencas->State(), dsInsert);
    EXPECT_EQ(ficha->DBEditEx1->text(), "14/03/2031");
    EXPECT_EQ(ficha->db->text(), "");
    EscolheModulo(ficha, "FIN");
    Escreve(ficha->DBEditEx1, "");
    // An empty masked box still shows its blanks, so displayText is compared here rather than
    // text.
    EXPECT_EQ(ficha->DBEditEx1->displayText(), "__/__/____");
    Tecla(Qt::Key_Return);
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_TRUE(caixas.boxes[1].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_TRUE(caixas.boxes[1].text.contains("O campo Dt. Inicio está vazio!")) << Caixas();
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchLicencas>(), ficha);
    EXPECT_EQ(DM1->zqLicencas->State(), dsInsert);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM licencas"), "4");

    Escreve(ficha->DBEditEx1, "01052031");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
    // The sample licence 10 is also FIN, hence the id condition. The number 14 follows straight
    // after the NFE licence's 13: the refused attempts used up no id.
    EXPECT_EQ(Licenca("codModulo = 'FIN' AND idLicenca > 12"),
              QStringList{"14|1|FIN|" + DiaFixoSql + "|2031-05-01|N|12|7"});
}

// "Sim" to another licence, again and again: each one starts today and is saved by Enter.
TEST_F(LicencasTest, EveryLicenceAfterInserirOutroStartsToday) {
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    const QStringList modulos = {"EST", "FIN", "NFE"};
    for (const QString& modulo : modulos) {
        SCOPED_TRACE(modulo.toStdString());
        ASSERT_EQ(Janela<TfchLicencas>(), ficha);
        EXPECT_EQ(DM1->zqLicencas->State(), dsInsert);
        EXPECT_EQ(ficha->DBEditEx1->text(), "14/03/2031");
        EXPECT_EQ(ficha->db->text(), "");
        EXPECT_FALSE(ficha->lblRenovacao->isVisible()) << "a new licence renews nothing";
        EscolheModulo(ficha, modulo);
        // Queued before Enter, since the question comes during the save. "Não" for the last module
        // closes the window; "Sim" keeps the same one for the next turn, as the assertion at the
        // top of the loop requires.
        caixas.answer(modulo == modulos.last() ? mb::IDNO : mb::IDYES);
        Clica(ficha->DBEditEx1);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
    }
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
    EXPECT_EQ(Vezes(OutroRegistro), 3) << Caixas();
    // Three questions and three boxes in total, so no error or other message slipped in between
    // the saves.
    EXPECT_EQ(caixas.boxes.size(), 3) << Caixas();
    const QString hoje = "|" + DiaFixoSql + "|" + DiaFixoSql + "|N|12|7";
    EXPECT_EQ(Licenca("idLicenca > 12 ORDER BY idLicenca"),
              QStringList({"13|1|EST" + hoje, "14|1|FIN" + hoje, "15|1|NFE" + hoje}));
}

// What is typed searches the modules' names and codes (accents and case aside, words in order
// with anything between them), and Enter takes the first row the search shows.
TEST_F(LicencasTest, TheModuleLookupSearchesNamesAndCodesAsTyped) {
    // Each case pairs the typed text with the codes expected in the grid, in their order, because
    // Enter takes the first.
    const struct {
        const char* digitado;
        QStringList mostrados;
    } casos[] = {
        {"nfe", {"NFE"}},                // the code
        {"Fiscal  ELETRÔNICA", {"NFE"}}, // the name
        {"n", {"NFE", "FIN"}},           // both, the code that starts with it first
        {"estoque financeiro", {}},      // nothing: Enter cannot take a row
    };
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    // Lives outside the loop on purpose: a search that shows nothing leaves the module as it was,
    // so the last case still expects the "NFE" taken by the case before it.
    QString esperado;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        NoAuxiliar([&](TlstAuxiliar* aux) {
            // The search runs when the timer fires and not on each key. The spy is set up before
            // typing and waited on, or the rows would be read before the filter was applied.
            QSignalSpy disparo(aux->Timer1, &QTimer::timeout);
            Digita(QString::fromUtf8(c.digitado));
            EXPECT_TRUE(disparo.wait(5000));
            EXPECT_EQ(Coluna(*aux->zrqAuxiliar, QStringLiteral("Cod. Módulo")), c.mostrados);
            Tecla(Qt::Key_Return);
            QApplication::processEvents();
            // Still open means Enter took no row, which is right only for an empty result. Escape
            // then closes the lookup, so that the click that opened it can return.
            if (aux->isVisible()) {
                EXPECT_TRUE(c.mostrados.isEmpty()) << "Enter did not take the row";
                Tecla(Qt::Key_Escape);
            }
        });
        ClicaBotao(ficha->BitBtn1);
        Ativa();
        if (!c.mostrados.isEmpty())
            esperado = c.mostrados.first();
        EXPECT_EQ(ficha->db->text(), esperado);
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// The licence list follows the people query while it stays open: moving to another person changes
// its rows, and a new licence gets that person's id without anyone typing it.
TEST_F(LicencasTest, ALicenceBelongsToThePersonThePeopleQueryIsOn) {
    TlstLicencas* l = Abre<TlstLicencas>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), "Lista de Licenças");
    EXPECT_EQ(Coluna(*DM1->zqLicencas, "idLicenca"), QStringList({"10", "11"}));
    // Whether the person is a customer is asked only when the list opens.
    const struct {
        // The person moved to, the licences listed before the insert, and the module for the new
        // one.
        int pessoa;
        QStringList antes;
        const char* modulo;
    } casos[] = {
        {ClienteB, {"12"}, "EST"},
        {Fornecedor, {}, "FIN"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pessoa);
        Seleciona(c.pessoa);
        EXPECT_EQ(Coluna(*DM1->zqLicencas, "idLicenca"), c.antes);
        TfchLicencas* ficha = AbreFicha(true);
        ASSERT_NE(ficha, nullptr);
        EscolheModulo(ficha, c.modulo);
        ClicaBotao(BotaoDe(ficha->actSalvar));
        ProcessaLiberacoes();
        EXPECT_EQ(Janela<TfchLicencas>(), nullptr);
        // Read from the server by the id the query stands on after the save, so this also shows
        // that the query is on the new licence.
        EXPECT_EQ(Linhas(QStringLiteral("SELECT idPessoa FROM licencas WHERE idLicenca = %1")
                             .arg(DM1->zqLicencas->FieldByName("idLicenca").AsString())),
                  QStringList{QString::number(c.pessoa)});
        EXPECT_EQ(Coluna(*DM1->zqLicencas, "idLicenca").size(), c.antes.size() + 1);
    }
    Seleciona(ClienteA);
    EXPECT_EQ(Coluna(*DM1->zqLicencas, "idLicenca"), QStringList({"10", "11"}));
    // Customer A keeps the two sample licences, B goes from one to two, and the supplier from none
    // to one.
    EXPECT_EQ(Linhas("SELECT idPessoa, COUNT(*) FROM licencas GROUP BY idPessoa"),
              QStringList({"1|2", "2|2", "3|1"}));
}

// Both detail lists close as any list does and leave the people query where it was.
TEST_F(LicencasTest, ClosingADetailListLeavesThePeopleQuery) {
    // For each list: its class, its query, and the SQL lines that the query must have again once
    // the list is closed.
    const struct {
        TFormClass classe;
        TZQuery* query;
        QStringList modelo;
    } casos[] = {
        {ClasseDe<TlstLicencas>(),
         DM1->zqLicencas,
         {"SELECT *", "", "FROM licencas", "", "WHERE idPessoa= :idPessoa", "", "ORDER BY idLicenca", ""}},
        {ClasseDe<TlstMaquinas>(),
         DM1->zqMaquinas,
         {"SELECT *", "", "FROM maquinas", "", "WHERE idPessoa= :idPessoa", "", "ORDER BY serial", ""}},
    };
    Seleciona(ClienteB);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.classe.ClassName.toStdString());
        MDI->CriarLst(c.classe);
        Ativa();
        // The window is found by object name, which equals the class name, so one loop can serve
        // both lists through their base class.
        auto* l = principal->findChild<TlstBase*>(c.classe.ClassName);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(c.query->Active());
        // Ordered by its second column, then left with Enter.
        QHeaderView* titulos = l->DBGridEx->horizontalHeader();
        // Mouse events of a header go to its viewport. Section 1 is the second column, and the
        // point lies 4 pixels inside its left edge at half height.
        Clica(titulos->viewport(), QPoint(titulos->sectionViewportPosition(1) + 4, titulos->height() / 2));
        EXPECT_TRUE(c.query->SQL()[7].startsWith("ORDER BY ")) << c.query->SQL()[7].toStdString();
        l->DBGridEx->setFocus();
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        EXPECT_EQ(principal->findChild<TlstBase*>(c.classe.ClassName), nullptr);
        EXPECT_FALSE(c.query->Active());
        EXPECT_EQ(c.query->SQL().Lines(), c.modelo);
        EXPECT_TRUE(DM1->zqPessoas->Active());
        EXPECT_EQ(DM1->zqPessoas->FieldByName("idPessoa").AsInteger(), ClienteB);
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Every save of a module, a licence or a machine stamps the operator, even with nothing changed;
// while nobody is logged in that is 0.
TEST_F(LicencasTest, EverySaveStampsTheOperatorEvenUnchanged) {
    // The list to open, its query, the key field and value of the row to edit, and the statement
    // that reads the result.
    const struct {
        TFormClass lista;
        TZQuery* query;
        const char* chave;
        const char* valor;
        const char* consulta;
    } registros[] = {
        {ClasseDe<TlstModulos>(), DM1->zqModulos, "codModulo", "FIN",
         "SELECT descricao, valorAnual, idOperador FROM modulos WHERE codModulo = 'FIN'"},
        {ClasseDe<TlstLicencas>(), DM1->zqLicencas, "idLicenca", "11",
         "SELECT codModulo, validade, idOperador FROM licencas WHERE idLicenca = 11"},
        {ClasseDe<TlstMaquinas>(), DM1->zqMaquinas, "serial", "SN-200",
         "SELECT serial, descricao, idOperador FROM maquinas WHERE idPessoa = 1"},
    };
    // Same order as registros. "%1" marks where the operator goes; SN-100 has none, because only
    // SN-200 is saved and its neighbour must keep operator 3.
    const QStringList esperado[] = {
        {"FINANCEIRO|1200|%1"},
        {"EST|6|%1"},
        {"SN-100|SERVIDOR|3", "SN-200|CAIXA 1|%1"},
    };
    // "0" comes second on purpose: the rows then hold 7 from the first pass, so finding 0 proves
    // that a new stamp was written.
    for (const QString operador : {"7", "0"}) {
        IdOperadorLogado = operador;
        for (size_t i = 0; i < std::size(registros); ++i) {
            const auto& r = registros[i];
            SCOPED_TRACE(r.lista.ClassName.toStdString() + " by " + operador.toStdString());
            MDI->CriarLst(r.lista);
            Ativa();
            auto* l = principal->findChild<TlstBase*>(r.lista.ClassName);
            ASSERT_NE(l, nullptr);
            EXPECT_TRUE(r.query->Locate(r.chave, r.valor));
            l->DBGridEx->setFocus();
            Tecla(Qt::Key_F2);
            Ativa();
            // Searched without a name, so it relies on a single record window being open; each
            // turn closes its own before the next begins.
            auto* ficha = principal->findChild<TfchBase*>();
            ASSERT_NE(ficha, nullptr);
            ClicaBotao(BotaoDe(ficha->actSalvar));
            ProcessaLiberacoes();
            EXPECT_EQ(principal->findChild<TfchBase*>(), nullptr) << Caixas();
            QStringList linhas;
            // QString::arg warns when the text has no place marker, so it is applied only to lines
            // that have one.
            for (const QString& e : esperado[i])
                linhas << (e.contains("%1") ? e.arg(operador) : e);
            EXPECT_EQ(Linhas(r.consulta), linhas);
            l->Close();
            ProcessaLiberacoes();
        }
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Quotes, backslash and LIKE wildcards go through the lookup and the save, then through the date
// box; what is accepted must arrive unchanged and what is refused must leave no row.
TEST_F(LicencasTest, HostileInputIsStoredAsTypedOrRefused) {
    // A module code as hostile as ten characters allow, chosen through the lookup.
    exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('A''B\\\\%_\"x', 'X', 1)");
    TfchLicencas* ficha = AbreFicha(true);
    ASSERT_NE(ficha, nullptr);
    EscolheModulo(ficha, "A'B\\%_\"x");
    // The box shows the final letter as a capital, yet the stored licence below has the small x:
    // only the display changes case.
    EXPECT_EQ(ficha->db->text(), "A'B\\%_\"X");
    // The date box takes digits only; an impossible date is refused with its text.
    Escreve(ficha->DBEditEx1, "ab'%_\\");
    EXPECT_EQ(ficha->DBEditEx1->displayText(), "__/__/____");
    // Eight digits fill the mask, so the box accepts them; the save is what finds that February
    // has no 31st.
    Escreve(ficha->DBEditEx1, "31022031");
    Tecla(Qt::Key_Return);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.contains("31/02/2031")) << Caixas();
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM licencas"), "3");
    EXPECT_EQ(DM1->zqLicencas->State(), dsInsert);
    // A pasted date with a line break keeps its first line.
    Cola(ficha->DBEditEx1, "02/01/2031\n'); DROP TABLE licencas; --");
    EXPECT_EQ(ficha->DBEditEx1->text(), "02/01/2031");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchLicencas>(), nullptr) << Caixas();
    // The pasted 02/01/2031 is read day first and stored as 2 January. The code keeps its quote,
    // backslash and small x, and the id is 13 because the refused save took none.
    EXPECT_EQ(Licenca("idLicenca = 13"), QStringList{"13|1|A'B\\%_\"x|" + DiaFixoSql + "|2031-01-02|N|12|7"});
}

// The pictures of the documentation: VANTORO_SCREENSHOTS names the folder they are written to.
TEST_F(LicencasTest, ScreenshotsOfTheLicenceWindows) {
    exec(raw(),
         "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('CTB', 'CONTABILIDADE', 2400), "
         "('FOL', 'FOLHA DE PAGAMENTO', 1800), ('PDV', 'PONTO DE VENDA', 600), "
         "('CRM', 'RELACIONAMENTO COM CLIENTES', 1100), ('OS', 'ORDENS DE SERVICO', 700)");
    // The three sample modules and the five just added; each code must exist in modulos.
    const char* modulos[] = {"FIN", "EST", "NFE", "CTB", "FOL", "PDV", "CRM", "OS"};
    QStringList linhas;
    // Enough rows to fill the list, numbered 100 to 135. Row 104 (i = 4) is FOL, starts 92 days
    // after 10/01/2022, on 2022-04-12, is launched the same day since 4 % 4 is 0, and is valid for
    // 12 months.
    for (int i = 0; i < 36; ++i) {
        const QDate inicio = QDate(2022, 1, 10).addDays(i * 23);
        linhas << QStringLiteral("(%1, 1, '%2', '%3', '%4', %5, 7)")
                      .arg(100 + i)
                      .arg(modulos[i % 8])
                      .arg(inicio.addDays(-(i % 4)).toString(Qt::ISODate), inicio.toString(Qt::ISODate))
                      .arg(i % 3 == 0 ? 24 : 12);
    }
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                "idOperador) VALUES " +
                    linhas.join(", "));
    // Without the variable nothing is written, but the windows are still opened and grabbed, so
    // the test checks them on each run.
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    principal->resize(760, 520);
    TlstLicencas* l = Abre<TlstLicencas>();
    ASSERT_NE(l, nullptr);
    // Needs the list open first, as that opens the query. The row found is the one highlighted in
    // the first picture and edited in the second.
    ASSERT_TRUE(DM1->zqLicencas->Locate("idLicenca", 104));
    // Lets pending paint and layout events run, so the picture shows the list on its new row.
    QApplication::processEvents();
    QPixmap figura = principal->grab();
    EXPECT_FALSE(figura.isNull());
    if (!pasta.isEmpty())
        figura.save(pasta + "/screenshot-licencas-lista.png");
    TfchLicencas* ficha = Ficha<TfchLicencas>(l, false);
    ASSERT_NE(ficha, nullptr);
    Clica(ficha->DBEditEx1);
    QApplication::processEvents();
    figura = principal->grab();
    if (!pasta.isEmpty())
        figura.save(pasta + "/screenshot-licencas-ficha.png");
}

} // namespace
} // namespace licencas
