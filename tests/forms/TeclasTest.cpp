// Every window's keys as a person presses them: the window shown and active, the key sent through
// the window system to its focused control. Each of Enter, Esc, F2, F3, Insert and Delete acts
// exactly once where the window has it (one window opened or closed, one record saved, one box)
// and not at all where it has not, in this window or in the one behind it; Shift+Insert,
// Ctrl+Insert and Shift+Delete, the standard paste, copy and cut, are none of them.

#include "forms/UExportacao.h"
#include "forms/UlstAuxiliar.h"
#include "registers/UfchGrupos.h"
#include "registers/UfchLicencas.h"
#include "registers/UfchMaquinas.h"
#include "registers/UfchModulos.h"
#include "registers/UfchOperadores.h"
#include "registers/UfchPessoas.h"
#include "registers/UfrmRenovacoes.h"
#include "registers/UlstGrupos.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "registers/UlstModulos.h"
#include "registers/UlstOperadores.h"
#include "registers/UlstPessoas.h"
#include "shell/UfrmConexao.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"
#include "support/Programa.h"
#include "util/UErro.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

using namespace testsupport;

namespace {

// A key as a person presses it.
struct Pressionada {
    Qt::Key tecla;
    Qt::KeyboardModifiers modificadores;
    // Only for the failure messages, where it says which key the round was pressing.
    const char* nome;
    // Whether it is that key alone, without Shift, Ctrl or Alt.
    bool E(Qt::Key k) const { return tecla == k && modificadores == Qt::NoModifier; }
};
// The keys that the tests below walk through, one round for each. The last three use the same keys
// as Insert and Delete but carry a modifier, so E() is false for them and they fall under "does
// nothing" in each expectation. A key added here is pressed in all those windows.
const Pressionada Teclas[] = {
    {Qt::Key_Return, {}, "Enter"},
    {Qt::Key_Escape, {}, "Esc"},
    {Qt::Key_F2, {}, "F2"},
    {Qt::Key_F3, {}, "F3"},
    {Qt::Key_Insert, {}, "Insert"},
    {Qt::Key_Delete, {}, "Delete"},
    // The standard paste, copy and cut: never a window's Insert or Delete.
    {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
    {Qt::Key_Insert, Qt::ControlModifier, "Ctrl+Insert"},
    {Qt::Key_Delete, Qt::ShiftModifier, "Shift+Delete"},
};

// Text of the question before a delete. The tests here queue no answer for it, so it is answered
// no and the rows stay.
const QString Apagar = QStringLiteral("Deseja apagar o registro atual?");
// The warning of a search with no column chosen. No test here clicks a title, so F3 ends in this
// box and never reaches the prompt.
const QString SemColuna =
    QStringLiteral("Selecione a coluna pela qual") + CR + QStringLiteral("deseja localizar um registro.");

// A register: how its list opens, and the lookup of its record window, if it has one, with the
// field it fills and the list's column that fills it.
struct Cadastro {
    const char* nome;
    std::function<TlstBase*()> abre;
    // Finds the lookup's button in the record window. Left empty for a register without a lookup,
    // and the pick list test passes those over.
    std::function<QPushButton*(TfchBase*)> pesquisa = {};
    // The field of the record that the lookup fills, by its name in the query.
    const char* campo = nullptr;
    // The pick list's column the value comes from, named as that list titles it: "Cod. Cidade"
    // goes into codCidade.
    const char* coluna = nullptr;
};

// The program with its real main window and operator 1 already in, without the login. Each round
// of a test opens a window, presses one key, checks and calls FechaTudo, so that the next key
// starts with no window and no box left.
class KeysTest : public Programa {
protected:
    KeysTest()
        : Programa(
              {.janelas = Janelas::Principal, .login = false, .pastaExecutavel = false, .operador = "1"}) {}

    // Every register gets at least one row, because F2 and Delete on an empty list would show a
    // message instead of acting. The rows refer to one another, so the order matters: groups
    // before operators, people and modules before licences.
    void Semeia() override {
        InsereGrupo(1, "TODOS", "-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1");
        InsereGrupo(2, "CAIXA", "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0");
        InsereOperador(1, "ANA", "segredo", {}, 1);
        // IGNORE, because the city may be in the table already, and that must not stop the setup.
        exec(raw(),
             "INSERT IGNORE INTO cidades (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'SAO PAULO')");
        exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial) VALUES "
                    "(1, 'C', 'J', 'ALFA SISTEMAS LTDA'), (2, 'C', 'J', 'BETA COMERCIO LTDA')");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual, idOperador) VALUES "
                    "('EST', 'ESTOQUE', 900, 1), ('FIN', 'FINANCEIRO', 1200, 1)");
        exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                    "idOperador) VALUES (10, 1, 'FIN', '2024-01-10', '2024-01-15', 12, 1)");
        exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao, idOperador) VALUES "
                    "(1, 'SN-100', 'SERVIDOR', 1)");
    }
    void SetUp() override {
        Programa::SetUp();
        // A fatal failure in the base setup returns only from there. Without this check the lines
        // below would use a data module that may not have been made.
        if (HasFatalFailure())
            return;
        // A fixed day, so that nothing which depends on today's date changes with the day the
        // tests are run.
        FixaHoje(QDate(2024, 6, 1));
        DM1->zqPessoas->Open();
        // Person 1 is the one with a licence and a machine, so the lists that belong to a person
        // have a row to show.
        Seleciona(1);
    }

    // Made anew at each call, as the entries open their windows through this fixture. The casts
    // are not checked: each pesquisa may only be given the record window of its own register.
    QList<Cadastro> Cadastros() {
        return {
            {"pessoas", [this] { return Abre<TlstPessoas>(); },
             [](TfchBase* f) { return static_cast<TfchPessoas*>(f)->BitBtn1; }, "codCidade", "Cod. Cidade"},
            {"módulos", [this] { return Abre<TlstModulos>(); }},
            {"licenças", [this] { return DoCliente<TlstLicencas>(); },
             [](TfchBase* f) { return static_cast<TfchLicencas*>(f)->BitBtn1; }, "codModulo", "Cod. Módulo"},
            {"máquinas", [this] { return DoCliente<TlstMaquinas>(); }},
            {"operadores", [this] { return Abre<TlstOperadores>(); },
             [](TfchBase* f) { return static_cast<TfchOperadores*>(f)->btnGrupos; }, "idGrupo", "Id. Grupo"},
            {"grupos", [this] { return Abre<TlstGrupos>(); }},
        };
    }

    // A list of the person current in the people query, as the people list opens it.
    template <class T> TlstBase* DoCliente() {
        // Done on each opening, since closing a people list leaves its query closed, and with it
        // the person who was current.
        DM1->zqPessoas->Open();
        Seleciona(1);
        return Abre<T>();
    }
    // Record windows existing under the main window, shown or not. One that is closed but not yet
    // released still counts, so ProcessaLiberacoes comes first.
    int Fichas() const { return Pai()->findChildren<TfchBase*>().size(); }
    // The record window opened by the list's "Editar", active.
    TfchBase* Edita(TlstBase* lista) {
        ClicaBotao(BotaoDe(lista->actEditar));
        Ativa();
        // Takes the first record window found, so no other may be open. It is null if none opened,
        // and the tests check that before going on.
        return Pai()->findChild<TfchBase*>();
    }
    // Every window closed again without saving, and the boxes forgotten.
    void FechaTudo() {
        // Record windows go before the lists, because the lists' queries are still in edit or
        // insert until "Cancelar" ends it.
        for (TfchBase* ficha : Pai()->findChildren<TfchBase*>()) {
            // "Cancelar" asks about changes to a record that exists (a key may have typed one).
            BotaoDe(ficha->actCancelar)->setFocus();
            // The answer is queued only when the question will come. One left unused could be
            // taken by a later box, and there a yes might mean a delete. The focus has moved to
            // the button first, so a box that was being typed in has already lost it when the
            // changes are looked for.
            if (ficha->ZQMestre->State() == dsEdit && ficha->HouveAlteracao())
                caixas.answer(mb::IDYES);
            BotaoDe(ficha->actCancelar)->click();
        }
        for (TForm* janela : Pai()->MDIChildren())
            janela->Close();
        // The windows closed above are released here, and only then can the check for none left
        // hold.
        ProcessaLiberacoes();
        EXPECT_TRUE(Pai()->MDIChildren().isEmpty());
        caixas.boxes.clear();
    }
    // The saves of the record window's query from now on.
    int* ContaGravacoes(TfchBase* ficha) {
        // Shared between the handler and the fixture, so the plain pointer returned can still be
        // read after the record window has gone.
        auto contador = std::make_shared<int>(0);
        // The handler already there is kept and called after counting, so the program's own work
        // after a save still runs. Calling this again for the same query wraps the earlier
        // counter, and each of them counts on its own.
        const auto depois = ficha->ZQMestre->AfterPost;
        ficha->ZQMestre->AfterPost = [contador, depois](TDataSet& d) {
            ++*contador;
            if (depois)
                depois(d);
        };
        gravacoes_.push_back(contador);
        return contador.get();
    }

private:
    // Keeps the counters alive until the test ends; the pointers given out by ContaGravacoes
    // depend on it.
    std::vector<std::shared_ptr<int>> gravacoes_;
};

// Six registers by nine keys, 54 rounds, each with a list opened for it alone.
TEST_F(KeysTest, ListWindowsEnterClosesInsertAndF2OpenOneRecordF3AndDeleteAskOnceEscNothing) {
    for (const Cadastro& c : Cadastros()) {
        for (const auto& t : Teclas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + t.nome);
            // The pointer becomes null when the window is destroyed, which is how closing is seen
            // below without touching a dead window.
            QPointer<TlstBase> lista = c.abre();
            ASSERT_NE(lista, nullptr);
            lista->DBGridEx->setFocus();
            const int linhas = lista->ZQMestre->RecordCount();
            // A list without rows would answer F2 and Delete with other messages, and the
            // expectations below would not fit.
            ASSERT_GT(linhas, 0);

            // The key has to be delivered. Otherwise the rounds that expect nothing to happen
            // would pass without testing anything.
            ASSERT_TRUE(Tecla(t.tecla, t.modificadores));
            // Closing a window releases it later, so this comes before isNull is looked at.
            ProcessaLiberacoes();

            const bool fecha = t.E(Qt::Key_Return);
            const bool abre = t.E(Qt::Key_F2) || t.E(Qt::Key_Insert);
            EXPECT_EQ(lista.isNull(), fecha);
            // Exactly one: a key handled twice would show as two windows, or as a box because the
            // query was already being edited.
            EXPECT_EQ(Fichas(), abre ? 1 : 0);
            QStringList esperadas;
            if (t.E(Qt::Key_F3))
                esperadas << SemColuna;
            if (t.E(Qt::Key_Delete))
                esperadas << Apagar; // answered no
            QStringList mostradas;
            for (const auto& caixa : caixas.boxes)
                mostradas << caixa.text;
            // The whole list is compared, so a second box, or one for a key that should have none,
            // fails too.
            EXPECT_EQ(mostradas, esperadas);
            EXPECT_TRUE(entradas.perguntas.isEmpty());
            if (lista) {
                // The same count in every round: a record being added is not counted yet, and the
                // delete was refused.
                EXPECT_EQ(lista->ZQMestre->RecordCount(), linhas);
                EXPECT_EQ(lista->ZQMestre->State(), t.E(Qt::Key_F2)       ? dsEdit
                                                    : t.E(Qt::Key_Insert) ? dsInsert
                                                                          : dsBrowse);
            }
            FechaTudo();
        }
    }
}

// The list stays open behind the record window and has its own use for Enter, F2, F3, Insert and
// Delete. A key that reached it would close it, open a second record window or show a box.
TEST_F(KeysTest, RecordWindowsEnterSavesOnceEscLeavesAndTheListBehindGetsNoKey) {
    for (const Cadastro& c : Cadastros()) {
        for (const auto& t : Teclas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + t.nome);
            TlstBase* lista = c.abre();
            ASSERT_NE(lista, nullptr);
            QPointer<TfchBase> ficha = Edita(lista);
            ASSERT_NE(ficha, nullptr);
            // The focus must be inside the record window, or the key would go somewhere else and
            // the round would prove nothing about it.
            ASSERT_TRUE(ficha->isAncestorOf(QApplication::focusWidget()));
            // Set before the key, since the counter sees only the saves made after it.
            const int* gravacoes = ContaGravacoes(ficha);

            ASSERT_TRUE(Tecla(t.tecla, t.modificadores));
            ProcessaLiberacoes();

            const bool salva = t.E(Qt::Key_Return);
            const bool sai = salva || t.E(Qt::Key_Escape);
            EXPECT_EQ(ficha.isNull(), sai);
            // Enter saves even though nothing was changed, and once. The counter is read after the
            // window may be gone, which the fixture's copy allows.
            EXPECT_EQ(*gravacoes, salva ? 1 : 0);
            EXPECT_EQ(Fichas(), sai ? 0 : 1) << "the list behind opened none";
            // Esc asks nothing here because no change was made; "Cancelar" asks only about changes
            // to an existing record.
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
            EXPECT_TRUE(entradas.perguntas.isEmpty());
            // The list is still there in every round, so the Enter that closed the record window
            // did not go on to close it as well.
            EXPECT_NE(Janela<TlstBase>(), nullptr);
            FechaTudo();
        }
    }
}

// While the combo box has the focus, Enter and Esc belong to it: neither may save or leave the
// window, whether the list is dropped down or not.
TEST_F(KeysTest, EnterAndEscInAComboBoxAreTheBoxsOpenOrClosed) {
    TlstBase* lista = Abre<TlstPessoas>();
    ASSERT_NE(lista, nullptr);
    QPointer<TfchBase> ficha = Edita(lista);
    ASSERT_NE(ficha, nullptr);
    QComboBox* caixa = static_cast<TfchPessoas*>(ficha.data())->cbGrupo;
    const int* gravacoes = ContaGravacoes(ficha);
    caixa->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), caixa);
    for (const bool aberta : {false, true}) {
        SCOPED_TRACE(aberta ? "open" : "closed");
        for (const Qt::Key tecla : {Qt::Key_Return, Qt::Key_Escape}) {
            if (aberta) {
                // Opened again for each key, since the key before has closed it.
                caixa->showPopup();
                QApplication::processEvents();
            }
            ASSERT_TRUE(Tecla(tecla));
            ProcessaLiberacoes();
            EXPECT_FALSE(ficha.isNull());
            EXPECT_EQ(*gravacoes, 0);
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
            // True for both halves: the closed box was not opened by the key, and the open one was
            // shut by it.
            EXPECT_FALSE(caixa->view()->isVisible());
        }
    }
    // Out of the box the window's keys are back.
    BotaoDe(ficha->actCancelar)->setFocus();
    // The focus is on "Cancelar", yet Enter saves: it is the window's key and does not press the
    // focused button. The one save shows which of the two happened.
    ASSERT_TRUE(Tecla(Qt::Key_Return));
    ProcessaLiberacoes();
    EXPECT_TRUE(ficha.isNull());
    EXPECT_EQ(*gravacoes, 1);
}

// Each button says its key in its hint, which a screen reader reads too.
TEST_F(KeysTest, TheButtonsHintsNameTheirKeys) {
    TlstBase* lista = Abre<TlstPessoas>();
    ASSERT_NE(lista, nullptr);
    QPointer<TfchBase> ficha = Edita(lista);
    ASSERT_NE(ficha, nullptr);
    const struct {
        QAction* comando;
        const char* dica;
    } casos[] = {
        {lista->actAdicionar, "Adicionar um Registro (Ins)"},
        {lista->actApagar, "Apagar um Registro (Del)"},
        {lista->actEditar, "Editar um Registro (F2)"},
        {lista->actBuscar, "Localizar (F3)"},
        {lista->actSair, "Sair (Enter)"},
        {ficha->actSalvar, "Salvar e Sair (Enter)"},
        {ficha->actCancelar, "Cancelar e Sair (Esc)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dica);
        QPushButton* botao = BotaoDe(c.comando);
        ASSERT_NE(botao, nullptr);
        // The hint ends with the key in brackets, so a change of key must change the text here
        // too.
        EXPECT_EQ(botao->toolTip(), c.dica);
        QAccessibleInterface* leitor = QAccessible::queryAccessibleInterface(botao);
        ASSERT_NE(leitor, nullptr);
        // The description is what a screen reader speaks. Qt takes it from the tooltip when a
        // widget has no description of its own.
        EXPECT_EQ(leitor->text(QAccessible::Description), c.dica);
    }
    FechaTudo();
}

// In a record window's text box the standard clipboard keys are the box's: Ctrl+Insert copies,
// Shift+Delete cuts, Shift+Insert pastes; nothing is saved, added or closed.
TEST_F(KeysTest, ClipboardKeysInARecordWindowsBoxCopyCutAndPaste) {
    TlstBase* lista = Abre<TlstPessoas>();
    ASSERT_NE(lista, nullptr);
    QPointer<TfchBase> ficha = Edita(lista);
    ASSERT_NE(ficha, nullptr);
    const int* gravacoes = ContaGravacoes(ficha);
    TDBEditEx* caixa = static_cast<TfchPessoas*>(ficha.data())->DBEditEx1;
    caixa->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), caixa);
    const QString nome = caixa->text();
    ASSERT_EQ(nome, "ALFA SISTEMAS LTDA");
    QClipboard* clipe = QGuiApplication::clipboard();
    // A known text, so that the copy below is seen to replace it.
    clipe->setText("antes");

    // The selection outlives the copy, so the cut that follows takes the whole name without
    // selecting again.
    caixa->selectAll();
    ASSERT_TRUE(Tecla(Qt::Key_Insert, Qt::ControlModifier));
    EXPECT_EQ(clipe->text(), nome);
    // Copying leaves the box as it was; only the cut empties it.
    EXPECT_EQ(caixa->text(), nome);
    ASSERT_TRUE(Tecla(Qt::Key_Delete, Qt::ShiftModifier));
    EXPECT_EQ(caixa->text(), "");
    EXPECT_EQ(clipe->text(), nome);
    ASSERT_TRUE(Tecla(Qt::Key_Insert, Qt::ShiftModifier));
    // Pasted twice into the empty box: the name must stand there two times, which shows that each
    // press pasted once and that pasting does not use up the clipboard.
    ASSERT_TRUE(Tecla(Qt::Key_Insert, Qt::ShiftModifier));
    EXPECT_EQ(caixa->text(), nome + nome);
    ProcessaLiberacoes();

    EXPECT_FALSE(ficha.isNull());
    EXPECT_EQ(*gravacoes, 0);
    EXPECT_EQ(Fichas(), 1);
    // Still the same edit. An Insert that reached the list would have tried to add a record.
    EXPECT_EQ(lista->ZQMestre->State(), dsEdit);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    // The name is now changed, so "Cancelar" will ask, and FechaTudo has the yes ready for it.
    FechaTudo();
}

// The grid has the focus on its current row when the list opens and again when the record window
// it opened closes, however that window was opened and closed: the arrow keys move the row and
// the list's keys act at once. Ctrl+C there copies the selected rows as "Copiar" does.
TEST_F(KeysTest, TheGridHasTheFocusWhenTheListOpensAndWhenItsRecordWindowClosesCtrlCCopiesRows) {
    TlstBase* lista = Abre<TlstPessoas>();
    ASSERT_NE(lista, nullptr);
    TDBGridEx* grade = lista->DBGridEx;
    TDataSet& pessoas = *lista->ZQMestre;
    // Two people are enough for the arrow keys to have one row to move to, and the moves below
    // count on exactly two.
    ASSERT_EQ(pessoas.RecordCount(), 2);
    // Nothing has set the focus here: the list must do so itself when it opens.
    EXPECT_EQ(QApplication::focusWidget(), grade);
    pessoas.First();
    ASSERT_TRUE(Tecla(Qt::Key_Down));
    EXPECT_EQ(pessoas.RecNo(), 2);
    // The query counts records from 1 and the grid counts rows from 0, so record 2 is row 1.
    EXPECT_EQ(grade->currentIndex().row(), 1);

    QClipboard* clipe = QGuiApplication::clipboard();
    clipe->setText("antes");
    ASSERT_TRUE(Tecla(Qt::Key_C, Qt::ControlModifier));
    const QString copiado = clipe->text();
    EXPECT_TRUE(copiado.contains("BETA COMERCIO LTDA")) << copiado.toStdString();
    // The columns of a copied row are separated by tabs, so a text without one would be a single
    // cell.
    EXPECT_TRUE(copiado.contains(QLatin1Char('\t'))) << "the row, not one cell";
    // Cleared again, so that the comparison cannot pass with what Ctrl+C left there.
    clipe->setText("antes");
    lista->actCopiar->trigger();
    EXPECT_EQ(clipe->text(), copiado);

    // Two ways there and back: an edit opened and left by keys, and an insert opened and left by
    // mouse, where the buttons clicked could have kept the focus.
    const struct {
        const char* nome;
        std::function<void()> abre;
        std::function<void(TfchBase*)> fecha;
    } casos[] = {
        {"F2, then Esc", [] { Tecla(Qt::Key_F2); }, [](TfchBase*) { Tecla(Qt::Key_Escape); }},
        {"Adicionar clicked, then Cancelar clicked", [&] { ClicaBotao(BotaoDe(lista->actAdicionar)); },
         [&](TfchBase* ficha) { ClicaBotao(BotaoDe(ficha->actCancelar)); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The record to come back to. After a cancelled insert the list must return to it as well.
        const int linha = pessoas.RecNo();
        c.abre();
        Ativa();
        QPointer<TfchBase> ficha = Pai()->findChild<TfchBase*>();
        ASSERT_NE(ficha, nullptr);
        c.fecha(ficha);
        ProcessaLiberacoes();
        // Lets the window system finish moving the focus before it is looked at.
        QApplication::processEvents();
        ASSERT_TRUE(ficha.isNull());

        EXPECT_EQ(QApplication::focusWidget(), grade);
        EXPECT_EQ(pessoas.RecNo(), linha);
        EXPECT_EQ(grade->currentIndex().row(), linha - 1);
        // Goes to the other of the two rows. The first case starts on record 2, so Up leads to 1;
        // the second starts there, so Down leads to 2.
        ASSERT_TRUE(Tecla(linha == 1 ? Qt::Key_Down : Qt::Key_Up));
        EXPECT_EQ(pessoas.RecNo(), linha == 1 ? 2 : 1);
    }
    // After the moves the list's own keys must work too, with no click in between.
    ASSERT_TRUE(Tecla(Qt::Key_Insert));
    EXPECT_EQ(Fichas(), 1);
    EXPECT_EQ(pessoas.State(), dsInsert);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    FechaTudo();
}

// Only the three registers with a lookup take part, so there are 27 rounds. Each opens the pick
// list from the record window, so a key can go wrong in two places: in the list itself or in the
// window behind it.
TEST_F(KeysTest, PickListsEnterChoosesEscCancelsOnceTheOtherKeysDoNothing) {
    for (const Cadastro& c : Cadastros()) {
        if (!c.pesquisa)
            continue;
        for (const auto& t : Teclas) {
            SCOPED_TRACE(std::string(c.nome) + ", " + t.nome);
            TlstBase* lista = c.abre();
            ASSERT_NE(lista, nullptr);
            QPointer<TfchBase> ficha = Edita(lista);
            ASSERT_NE(ficha, nullptr);
            TField& campo = ficha->ZQMestre->FieldByName(QString::fromUtf8(c.campo));
            // Emptied, so that a value found later can only come from the pick list, and a
            // cancelled one leaves it empty.
            campo.SetValue(QVariant());
            bool aberta = false;
            QString escolhido;
            // Given before the click, which does not return until the pick list has closed. What
            // is needed afterwards is carried out in aberta and escolhido.
            NoAuxiliar([&](TlstAuxiliar* aux) {
                ASSERT_EQ(QApplication::focusWidget(), aux->DBGrid1);
                // Read before the key, because Enter closes the window and its current row would
                // then be out of reach.
                escolhido = aux->zrqAuxiliar->FieldByName(QString::fromUtf8(c.coluna)).AsString();
                Tecla(t.tecla, t.modificadores);
                QApplication::processEvents();
                aberta = aux->isVisible();
                EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
                // None of the keys may end up as text in the search box.
                EXPECT_EQ(aux->edtConsulta->text(), "");
                // The keys that do nothing leave the pick list open; without this Esc the click
                // below would never come back.
                if (aberta)
                    Tecla(Qt::Key_Escape);
            });
            ClicaBotao(c.pesquisa(ficha));
            ProcessaLiberacoes();

            const bool escolhe = t.E(Qt::Key_Return);
            EXPECT_EQ(aberta, !escolhe && !t.E(Qt::Key_Escape));
            // With Enter the field has the value of the current row, with any other key it is
            // still empty. A null QString compares equal to an empty one.
            EXPECT_EQ(campo.AsString(), escolhe ? escolhido : QString());
            // Enter and Esc mean something to the record window too. It must survive both, since
            // the pick list has used the key.
            ASSERT_FALSE(ficha.isNull()) << "the record window got no key";
            EXPECT_EQ(Fichas(), 1);
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
            FechaTudo();
        }
    }
}

// Ctrl+C in any grid of the program copies its selected rows, here the pick list's current one,
// and types nothing into the search.
TEST_F(KeysTest, CtrlCInThePickListsGridCopiesItsRow) {
    TlstBase* lista = Abre<TlstPessoas>();
    ASSERT_NE(lista, nullptr);
    QPointer<TfchBase> ficha = Edita(lista);
    ASSERT_NE(ficha, nullptr);
    QString copiado, linha;
    NoAuxiliar([&](TlstAuxiliar* aux) {
        ASSERT_EQ(QApplication::focusWidget(), aux->DBGrid1);
        QGuiApplication::clipboard()->setText("antes");
        Tecla(Qt::Key_C, Qt::ControlModifier);
        copiado = QGuiApplication::clipboard()->text();
        // The text the copy should have, taken while the grid still exists and compared after the
        // window has closed.
        linha = TextoSelecionado(*aux->DBGrid1);
        EXPECT_TRUE(aux->isVisible());
        // The pick list searches as one types, so a "c" let through would show up here.
        EXPECT_EQ(aux->edtConsulta->text(), "");
        Tecla(Qt::Key_Escape);
    });
    ClicaBotao(static_cast<TfchPessoas*>(ficha.data())->BitBtn1);
    ProcessaLiberacoes();
    EXPECT_EQ(copiado, linha);
    EXPECT_TRUE(copiado.contains("SAO PAULO")) << copiado.toStdString();
    EXPECT_TRUE(copiado.contains(QLatin1Char('\t'))) << "the row, not one cell";
    FechaTudo();
}

// Here Enter and Esc do the same, unlike in the lists, where Esc does nothing, and in the record
// windows, where only Enter saves.
TEST_F(KeysTest, RenewalsWindowEnterAndEscCloseItOnce) {
    for (const auto& t : Teclas) {
        SCOPED_TRACE(t.nome);
        QPointer<TfrmRenovacoes> janela = Abre<TfrmRenovacoes>();
        ASSERT_NE(janela, nullptr);
        int fechamentos = 0;
        // Counts each destruction. In the rounds where the key does nothing, FechaTudo destroys
        // the window at the end, while the counter is still in scope.
        QObject::connect(janela, &QObject::destroyed, [&] { ++fechamentos; });
        ASSERT_TRUE(janela->isAncestorOf(QApplication::focusWidget()));

        ASSERT_TRUE(Tecla(t.tecla, t.modificadores));
        ProcessaLiberacoes();

        const bool fecha = t.E(Qt::Key_Return) || t.E(Qt::Key_Escape);
        EXPECT_EQ(fechamentos, fecha ? 1 : 0);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        // The main window agrees: the window is gone from its children, or is still the only one.
        EXPECT_EQ(Pai()->MDIChildren().size(), fecha ? 0 : 1);
        FechaTudo();
    }
}

TEST_F(KeysTest, LoginEnterTriesOnceTheOtherKeysDoNothing) {
    for (const auto& t : Teclas) {
        SCOPED_TRACE(t.nome);
        QPointer<TfrmLogin> login = Abre<TfrmLogin>();
        ASSERT_NE(login, nullptr);
        // The window opens with the focus on the user's name, where a person would start typing.
        ASSERT_EQ(QApplication::focusWidget(), login->edtUsuario);

        ASSERT_TRUE(Tecla(t.tecla, t.modificadores));
        ProcessaLiberacoes();

        if (t.E(Qt::Key_Return)) {
            // Enter tries to log in without anything typed by the test, so it must fail, and one
            // box means one try.
            ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
            EXPECT_EQ(caixas.boxes[0].text, "Usuário e/ou senha incorreto(a).");
        } else {
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        }
        // A failed try keeps the window open for another one, and here Esc does not close it
        // either.
        EXPECT_FALSE(login.isNull());
        FechaTudo();
    }
}

// With no list open there is nothing to add, edit, search or delete, and neither Enter nor Esc may
// close the program.
TEST_F(KeysTest, TheMainWindowAloneHasNoneOfTheseKeys) {
    // Active first, since a key sent to an inactive window would show nothing.
    ASSERT_TRUE(AtivaJanela(principal.get()));
    for (const auto& t : Teclas) {
        SCOPED_TRACE(t.nome);
        ASSERT_TRUE(Tecla(t.tecla, t.modificadores));
        ProcessaLiberacoes();
        EXPECT_TRUE(Pai()->MDIChildren().isEmpty());
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        EXPECT_TRUE(principal->isVisible());
    }
}

// Needs no database and no main window, so it does without the fixture and has its own scripted
// boxes and a folder of its own for the settings file.
TEST(ConnectionWindowKeysTest, EnterTriesOnceEscCancelsTheOtherKeysDoNothing) {
    ScriptedMessageBox caixas;
    QTemporaryDir pasta;
    for (const auto& t : Teclas) {
        SCOPED_TRACE(t.nome);
        caixas.boxes.clear();
        // A new window for each key, all with the same file path. The file must never appear, so
        // one round cannot affect the next.
        TfrmConexao janela(pasta.filePath("vantoro.ini"));
        // A port nobody listens on: the test fails at once.
        janela.edtHost->setText("127.0.0.1");
        janela.edtPorta->setText("1");
        bool aberta = false;
        // Must be set before exec(), which blocks; the zero timer then fires as soon as the
        // window's own event loop runs.
        QTimer::singleShot(0, &janela, [&] {
            EXPECT_TRUE(AtivaJanela(&janela));
            janela.edtUsuario->setFocus();
            Tecla(t.tecla, t.modificadores);
            QApplication::processEvents();
            // Tells Esc from the rest: only Esc should have closed the window by now.
            aberta = janela.isVisible();
            if (aberta)
                janela.reject();
        });
        const int resultado = janela.exec();
        // The same in each round: either Esc cancelled the window or the test did. Enter must not
        // accept it, as the connection failed.
        EXPECT_EQ(resultado, QDialog::Rejected);
        EXPECT_EQ(aberta, !t.E(Qt::Key_Escape));
        // One box from Enter, for the one failed try.
        EXPECT_EQ(caixas.boxes.size(), t.E(Qt::Key_Return) ? 1 : 0);
        // Settings that did not connect are not written.
        EXPECT_FALSE(QFile::exists(pasta.filePath("vantoro.ini")));
    }
}

} // namespace
