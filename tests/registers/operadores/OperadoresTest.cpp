/*
 * Drives the operators list and record window as a user would, from the main window's action
 * through clicks and keys, then reads the result back from the database by SQL or by logging in. A
 * test inserts its rows, opens the record with AbreFicha, types and presses Enter, lets pending
 * deletions run with ProcessaLiberacoes and checks what is left. The windows work on the shared
 * dataset dm->zqOperadores, and the messages shown collect in caixas.boxes. Rows must therefore
 * exist before the list opens, and FechaTudo must end one round before the next begins.
 */
#include "BancoOperadores.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMessageBoxQt.h"
#include "registers/UfchOperadores.h"
#include "registers/UlstOperadores.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

// Serves twice: as the record window's title and as the caption expected on its refusal messages.
const QString Titulo = QStringLiteral("Ficha de Operadores do Sistema");
const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");
// These are UTF-8 char pointers, so a case table can hold nullptr in their place to mean "saved".
// They carry accents and must pass through QString::fromUtf8 before a comparison.
const char* const NaoConfere = "A senha atual não confere.";
const char* const NaoAlterada = "A senha não pode ser alterada.";
const char* const LoginFixo = "A identificação do usuario não pode ser alterada.";
const char* const Diferentes = "A nova senha e a confirmação da senha não conferem.";
const char* const SemSenhaNova = "Informe a nova senha do operador.";
const char* const NuncaSemSenha = "Um operador não pode ser cadastrado sem senha.";
const QString Todas = QStringLiteral("-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1");

class OperadoresTest : public BancoOperadores {
protected:
    void SetUp() override {
        BancoOperadores::SetUp();
        InsereGrupo(1, "Todos", Todas);
        InsereGrupo(2, "Caixa", Todas);
        InsereGrupo(3, "Gerência", Todas);
    }

    // The list from the main window's action, then the record window for a new operator or
    // for the one with the login name.
    TfchOperadores* AbreFicha(const QString& login = {}) {
        // Gives nullptr when the list does not open, the login is not found or no record window
        // appears, so callers assert on the result before using it.
        principal->actCADAOperadores->trigger();
        lista = Janela<TlstOperadores>();
        if (!lista)
            return nullptr;
        Ativa();
        // Locate moves the current row of the dataset the list shows, and that row is the one the
        // edit action opens. An empty login skips this, since a new record needs no row.
        if (!login.isEmpty() && !dm->zqOperadores->Locate("log", login))
            return nullptr;
        Clica(login.isEmpty() ? BotaoDe(lista->actAdicionar) : BotaoDe(lista->actEditar));
        auto* ficha = Janela<TfchOperadores>();
        if (ficha)
            Ativa();
        return ficha;
    }
    // Picks a group for the record in the group lookup by keys: `abaixo` rows below the first.
    void EscolheGrupo(TfchOperadores* ficha, int abaixo) {
        // Queued before the click because the lookup is modal: the timer fires once events run
        // again, with the lookup already on screen. An ASSERT in here leaves only the lambda, not
        // the test that called.
        QTimer::singleShot(0, ficha, [abaixo] {
            auto* aux = qobject_cast<TlstAuxiliar*>(QApplication::activeModalWidget());
            ASSERT_NE(aux, nullptr);
            EXPECT_TRUE(AtivaJanela(aux));
            for (int i = 0; i < abaixo; ++i)
                Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Return);
        });
        Clica(ficha->btnGrupos);
        ProcessaLiberacoes();
        Ativa();
    }
    // Closes whatever is still open of the two windows, dropping a record left typed.
    void FechaTudo() {
        // Each window is looked up afresh, so calling this with one or both already closed does
        // nothing harmful. The record goes before its list, and a pending edit or insert is
        // cancelled first so that the shared dataset does not carry it into the next AbreFicha.
        if (auto* ficha = Janela<TfchOperadores>()) {
            if (dm->zqOperadores->State() == dsEdit || dm->zqOperadores->State() == dsInsert)
                dm->zqOperadores->Cancel();
            ficha->Close();
        }
        if (auto* l = Janela<TlstOperadores>())
            l->Close();
        ProcessaLiberacoes();
        // The list has just been closed, so the pointer must not outlive it; AbreFicha sets it
        // again.
        lista = nullptr;
    }
    QStringList Operadores() {
        // One string per row, with the columns joined by '|' and a missing value as "NULL". Both
        // password columns are included and the order is fixed, so comparing two snapshots reveals
        // a change to either.
        return Linhas("SELECT idOperador, idGrupo, log, pas, senhaHash FROM operadores ORDER BY idOperador");
    }

    TlstOperadores* lista = nullptr;
};

TEST_F(OperadoresTest, TheActionOpensTheListAndItsRecordWindow) {
    InsereOperador(5, "ana", {}, GeraHashSenha("x"), 3);
    // Opened without AbreFicha so that the list can be checked before a record window exists. The
    // member lista stays null here, which FechaTudo allows because it searches for the windows
    // itself.
    principal->actCADAOperadores->trigger();
    auto* l = Janela<TlstOperadores>();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->windowTitle(), "Lista de Operadores do Sisema");
    EXPECT_EQ(l->ZQMestre, dm->zqOperadores);
    EXPECT_TRUE(dm->zqOperadores->Active());
    FechaTudo();

    TfchOperadores* ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), Titulo);
    EXPECT_EQ(ficha->State, dsEdit);
    EXPECT_EQ(QApplication::focusWidget(), ficha->btnGrupos);
    EXPECT_EQ(ficha->DBENumReg->text(), "5");
    // The box shows the group in capitals, while the field and the table keep "Gerência".
    EXPECT_EQ(ficha->DBEditEx3->text(), "GERÊNCIA");
    EXPECT_TRUE(ficha->DBEditEx3->ReadOnlyEx());
    // Every box is known by its label; the login name starts as stored, the passwords empty.
    const struct {
        const char* rotulo;
        QWidget* caixa;
        const char* texto;
        QLineEdit::EchoMode eco;
    } caixasDaFicha[] = {
        {"Grupo de Acesso", ficha->DBEditEx3, "GERÊNCIA", QLineEdit::Normal},
        {"Usuario", ficha->Edit4, "ana", QLineEdit::Normal},
        {"Senha Atual", ficha->Edit1, "", QLineEdit::Password},
        {"Nova Senha", ficha->Edit2, "", QLineEdit::Password},
        {"Confirmar Senha", ficha->Edit3, "", QLineEdit::Password},
    };
    // Goes from the label's text to its buddy, the box the label belongs to. If no label has that
    // text, achada stays nullptr and the comparison fails.
    for (const auto& c : caixasDaFicha) {
        SCOPED_TRACE(c.rotulo);
        QWidget* achada = nullptr;
        for (QLabel* rotulo : ficha->findChildren<QLabel*>())
            if (rotulo->text() == QString::fromUtf8(c.rotulo))
                achada = rotulo->buddy();
        EXPECT_EQ(achada, c.caixa);
        auto* caixa = qobject_cast<QLineEdit*>(c.caixa);
        ASSERT_NE(caixa, nullptr);
        EXPECT_EQ(caixa->text(), QString::fromUtf8(c.texto));
        EXPECT_EQ(caixa->echoMode(), c.eco);
    }
    EXPECT_EQ(ficha->Edit4->maxLength(), 15);
    FechaTudo();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Each row starts from one operator "ana" and types into the four boxes (nullptr leaves the
// login name as it is), then presses Enter. A refusal shows its message and keeps everything;
// a save leaves a row whose password is only a hash the login accepts ("" meaning none).
TEST_F(OperadoresTest, PasswordRulesRefuseOrSaveAHashTheLoginTakes) {
    // What is stored beforehand: ComHash has only the hash of "velha", Plana has "velha" in the
    // plain column, and SemSenha has neither. Novo also stores "ana" with a hash, but opens an
    // empty record, so the stored row serves as the login already taken.
    enum Inicio { Novo, ComHash, Plana, SemSenha };
    struct Caso {
        const char* nome;
        Inicio inicio;
        const char* usuario;
        const char* atual;
        const char* nova;
        const char* confirma;
        const char* motivo; // first line of the message; nullptr when saved
        // Second line of the message, joined to motivo by a carriage return.
        const char* consequencia;
        const char* senha;    // after a save: the password the login takes
        const char* recusada; // after a save: one it refuses
    };
    // Several rows fix the order of the checks. "login changed first" has a wrong current password
    // and two new ones that differ, yet expects the login message, so the login is checked before
    // the confirmation. For a new operator, a missing new password is reported before a wrong
    // current one: "x" with no new password gives SemSenhaNova, and "x" with a new one gives
    // NaoConfere.
    const Caso casos[] = {
        {"new, passwords alike", Novo, "bia", "", "Segredo1", "Segredo1", nullptr, nullptr, "Segredo1",
         "segredo1"},
        {"new, current typed", Novo, "bia", "x", "Segredo1", "Segredo1", NaoConfere, NaoAlterada, nullptr,
         nullptr},
        {"new, no password", Novo, "bia", "", "", "", SemSenhaNova, NuncaSemSenha, nullptr, nullptr},
        {"new, only current typed", Novo, "bia", "x", "", "", SemSenhaNova, NuncaSemSenha, nullptr, nullptr},
        {"new, a login already used", Novo, "ana", "", "Segredo1", "Segredo1",
         "Já existe um operador com o usuário \"ana\".", "Escolha outro nome de usuário.", nullptr, nullptr},

        {"login changed, wrong current", ComHash, "beto", "errada", "", "", NaoConfere, LoginFixo, nullptr,
         nullptr},
        {"login changed, empty current", ComHash, "beto", "", "", "", NaoConfere, LoginFixo, nullptr,
         nullptr},
        {"login changed first", ComHash, "beto", "errada", "nova1", "nova2", NaoConfere, LoginFixo, nullptr,
         nullptr},
        {"login changed, right current", ComHash, "beto", "  velha ", "", "", nullptr, nullptr, "velha", ""},
        {"plain, login changed, wrong", Plana, "beto", "velho", "", "", NaoConfere, LoginFixo, nullptr,
         nullptr},
        {"plain, login changed, right", Plana, "beto", "velha", "", "", nullptr, nullptr, "velha", ""},
        {"none, login changed, blank", SemSenha, "beto", " ", "", "", nullptr, nullptr, "", "velha"},
        {"none, login changed, typed", SemSenha, "beto", "velha", "", "", NaoConfere, LoginFixo, nullptr,
         nullptr},
        {"wrong current", ComHash, nullptr, "errada", "nova1", "nova1", NaoConfere, NaoAlterada, nullptr,
         nullptr},
        {"empty current", ComHash, nullptr, "", "nova1", "nova1", NaoConfere, NaoAlterada, nullptr, nullptr},
        {"plain, new password", Plana, nullptr, "velha", "nova1", "nova1", nullptr, nullptr, "nova1",
         "velha"},
        {"none, new password", SemSenha, nullptr, "", "nova1", "nova1", nullptr, nullptr, "nova1", ""},
        {"confirmation differs", ComHash, nullptr, "velha", "nova1", "nova2", Diferentes, NaoAlterada,
         nullptr, nullptr},
        {"outer blanks", ComHash, nullptr, "velha", " nova1  ", "nova1", nullptr, nullptr, " nova1  ",
         "nova1"},
        {"20 characters", ComHash, nullptr, "velha", "abcdefghij0123456789", "abcdefghij0123456789", nullptr,
         nullptr, "abcdefghij0123456789", "abcdefghij01234"},
        {"nothing typed", ComHash, nullptr, "", "", "", nullptr, nullptr, "velha", ""},
        {"plain, nothing typed", Plana, nullptr, "", "", "", nullptr, nullptr, "velha", ""},
        {"none, nothing typed", SemSenha, nullptr, "", "", "", nullptr, nullptr, "", "velha"},
    };
    const QString hashVelha = GeraHashSenha("velha");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case reuses id 5 and the login "ana", so the previous row has to go first.
        exec(raw(), "DELETE FROM operadores");
        // The third argument fills the plain column and the fourth the hash. The group is 2 in
        // every case, which the check after a save relies on.
        InsereOperador(5, "ana", c.inicio == Plana ? QStringLiteral("velha") : QString(),
                       c.inicio == ComHash || c.inicio == Novo ? hashVelha : QString(), 2);
        const QStringList antes = Operadores();
        caixas.boxes.clear();

        TfchOperadores* ficha = AbreFicha(c.inicio == Novo ? QString() : QStringLiteral("ana"));
        ASSERT_NE(ficha, nullptr);
        // A new record gets its group here. One row below the first is group 2, the same as the
        // stored row, so one expectation serves new and edited operators.
        if (c.inicio == Novo)
            EscolheGrupo(ficha, 1);
        // dsInsert for a new operator and dsEdit otherwise; a refusal must leave the dataset in
        // that same state.
        const TDataSetState estado = dm->zqOperadores->State();
        const struct {
            QLineEdit* caixa;
            const char* texto;
        } digitar[] = {{ficha->Edit4, c.usuario},
                       {ficha->Edit1, c.atual},
                       {ficha->Edit2, c.nova},
                       {ficha->Edit3, c.confirma}};
        // Both nullptr and "" leave a box untouched, so "" does not clear it. That is enough here,
        // because the password boxes start empty.
        for (const auto& d : digitar)
            if (d.texto && *d.texto)
                Escreve(d.caixa, QString::fromUtf8(d.texto));
        // Puts the focus in the same box for each case, so that Enter acts from there even when
        // nothing was typed.
        Clica(ficha->Edit3);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();

        const QString login = QString::fromUtf8(c.usuario ? c.usuario : "ana");
        if (c.motivo) {
            // Must stop the test on failure, as boxes[0] is read next. It also proves that a
            // refusal is reported once and not followed by a second message.
            ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
            EXPECT_EQ(caixas.boxes[0].text,
                      QString::fromUtf8(c.motivo) + QChar(13) + QString::fromUtf8(c.consequencia));
            EXPECT_EQ(caixas.boxes[0].caption, Titulo);
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONINFORMATION);
            ASSERT_EQ(Janela<TfchOperadores>(), ficha);
            EXPECT_EQ(dm->zqOperadores->State(), estado);
            EXPECT_EQ(ficha->Edit1->text(), QString::fromUtf8(c.atual));
            EXPECT_EQ(ficha->Edit2->text(), QString::fromUtf8(c.nova));
            // Closed before the rows are compared, so the check also covers dropping the typed
            // record: neither the refusal nor the cancel may write.
            FechaTudo();
            EXPECT_EQ(Operadores(), antes);
            continue;
        }
        EXPECT_EQ(Janela<TfchOperadores>(), nullptr);
        // Saving a new operator shows one box, while saving an edit shows none.
        EXPECT_EQ(caixas.boxes.size(), c.inicio == Novo ? 1 : 0) << Caixas();
        FechaTudo();
        // Read before the login is tried, because a login turns a plain password into a hash by
        // itself. Read now, a NULL in pas proves that the save did it: in "plain, nothing typed"
        // the stored "velha" leaves pas and comes back only as a hash.
        const QStringList linha = Linhas(
            QStringLiteral("SELECT idGrupo, pas, senhaHash FROM operadores WHERE log = '%1'").arg(login));
        ASSERT_EQ(linha.size(), 1) << Operadores().join(" / ").toStdString();
        const QStringList colunas = linha[0].split('|');
        EXPECT_EQ(colunas[0], "2");
        EXPECT_EQ(colunas[1], "NULL") << "no plain password is kept";
        const QString senha = QString::fromUtf8(c.senha);
        if (senha.isEmpty()) {
            EXPECT_EQ(colunas[2], "NULL");
        } else {
            // Checked against the password exactly as the login must take it. In "outer blanks"
            // the confirmation "nova1" is accepted for " nova1  ", but the hash is of the text
            // with its blanks. In "login changed, right current" the blanks around "  velha " do
            // not matter, and the stored password stays "velha".
            EXPECT_TRUE(ConfereHashSenha(colunas[2], senha)) << colunas[2].toStdString();
        }
        // Catches a password that was cut or trimmed on its way to the hash. In "20 characters"
        // the refused one is the first 15 characters, which would pass if the new password were
        // cut to the length of the login box.
        if (*c.recusada) {
            EXPECT_FALSE(Entra(login, QString::fromUtf8(c.recusada)));
        }
        EXPECT_TRUE(Entra(login, senha));
    }
}

// An operator who may edit the operators replaces a forgotten password with his own password in
// "Senha Atual"; he cannot delete himself, the one logged in.
TEST_F(OperadoresTest, AnothersPasswordIsSetWithOnesOwnAndTheLoggedInCannotBeDeleted) {
    InsereOperador(5, "ana", {}, GeraHashSenha("esquecida"), 2);
    InsereOperador(9, "chefe", {}, GeraHashSenha("minha"), 1);
    // Set directly instead of logging in; from here on "chefe" is the operator whose own password
    // counts in "Senha Atual".
    IdOperadorLogado = "9";
    const struct {
        const char* nome;
        const char* atual;
        bool salva;
    } casos[] = {{"someone else's password", "outra", false},
                 {"the logged-in operator's own", "minha", true}};
    // The refused case must come first: it leaves the forgotten password's hash in place, so the
    // second starts from the same row. In the other order "nova1" would already be stored when the
    // refusal is checked.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        caixas.boxes.clear();
        TfchOperadores* ficha = AbreFicha("ana");
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->Edit1, c.atual);
        Escreve(ficha->Edit2, "nova1");
        Escreve(ficha->Edit3, "nova1");
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        // The same flag settles both checks: the window is gone and the hash matches "nova1" only
        // when the change is saved. value(0) gives an empty string if no row came back, so the
        // comparison fails instead of reading past the list.
        EXPECT_EQ(Janela<TfchOperadores>() == nullptr, c.salva) << Caixas();
        EXPECT_EQ(ConfereHashSenha(Linhas("SELECT senhaHash FROM operadores WHERE idOperador = 5").value(0),
                                   "nova1"),
                  c.salva);
        FechaTudo();
    }

    principal->actCADAOperadores->trigger();
    lista = Janela<TlstOperadores>();
    ASSERT_NE(lista, nullptr);
    Ativa();
    ASSERT_TRUE(dm->zqOperadores->Locate("log", "chefe"));
    caixas.boxes.clear();
    // The yes is set before the click and lets the deletion go on from its first box; the second
    // box then refuses it, and both rows remain.
    caixas.answer(mb::IDYES);
    Clica(BotaoDe(lista->actApagar));
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_EQ(caixas.boxes[1].text, "O operador conectado não pode ser apagado.");
    EXPECT_EQ(Linhas("SELECT log FROM operadores ORDER BY idOperador"), QStringList({"ana", "chefe"}));
    FechaTudo();
    // Undoes the login set by hand above.
    IdOperadorLogado = "0";
}

TEST_F(OperadoresTest, GroupLookupFillsGroupCancelChangesNothing) {
    InsereOperador(5, "ana", {}, GeraHashSenha("x"), 1);
    TfchOperadores* ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->DBEditEx3->text(), "TODOS");

    // Runs a script of keys inside the modal lookup and comes back once it has closed. The script
    // must therefore end by closing it, with Enter or Escape. It is captured by copy because it
    // runs later, from the queued timer.
    const auto escolhe = [&](const std::function<void(TlstAuxiliar*)>& roteiro) {
        QTimer::singleShot(0, ficha, [roteiro] {
            auto* aux = qobject_cast<TlstAuxiliar*>(QApplication::activeModalWidget());
            ASSERT_NE(aux, nullptr);
            EXPECT_TRUE(AtivaJanela(aux));
            roteiro(aux);
        });
        Clica(ficha->btnGrupos);
        ProcessaLiberacoes();
    };
    escolhe([](TlstAuxiliar* aux) {
        EXPECT_EQ(aux->windowTitle(), "Lista Auxiliar de Grupos de Acesso");
        // With nothing typed the filter is LIKE '%%', which matches every description, so the
        // three groups from SetUp are listed.
        EXPECT_EQ(aux->SQLModelo,
                  QStringList({"SELECT", "  idGrupo AS \"Id. Grupo\",", "  descricao AS \"Descrição\"",
                               "FROM grupos", "WHERE descricao LIKE '%%'", "ORDER BY", "  idGrupo"}));
        EXPECT_EQ(aux->zrqAuxiliar->RecordCount(), 3);
        EXPECT_EQ(QApplication::focusWidget(), aux->DBGrid1);
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Down);
        EXPECT_EQ(aux->zrqAuxiliar->FieldByName("Descrição").AsString(), "Gerência");
        Tecla(Qt::Key_Return);
    });
    EXPECT_EQ(ficha->DBEditEx3->text(), "GERÊNCIA");
    EXPECT_EQ(dm->zqOperadores->FieldByName("idGrupo").AsLargeInt(), 3);
    EXPECT_EQ(dm->zqOperadores->FieldByName("descricao").AsString(), "Gerência");
    EXPECT_TRUE(ficha->findChildren<TlstAuxiliar*>().isEmpty()) << "the lookup is freed";

    // Presses a movement key before Escape: browsing and leaving must not touch the record, which
    // keeps group 3 from the first round.
    escolhe([](TlstAuxiliar*) {
        Tecla(Qt::Key_Up);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_EQ(ficha->DBEditEx3->text(), "GERÊNCIA");
    EXPECT_EQ(dm->zqOperadores->FieldByName("idGrupo").AsLargeInt(), 3);
    EXPECT_TRUE(ficha->findChildren<TlstAuxiliar*>().isEmpty());

    Ativa();
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchOperadores>(), nullptr);
    EXPECT_EQ(Linhas("SELECT idGrupo, log FROM operadores"), QStringList{"3|ana"});
    // The joined name is shown, never written: the group keeps its own.
    EXPECT_EQ(Linhas("SELECT descricao FROM grupos WHERE idGrupo = 3"), QStringList{"Gerência"});
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// What is typed searches the groups' names, accents and case aside, and Enter takes the row
// the search shows.
TEST_F(OperadoresTest, TheGroupLookupSearchesTheNameAsTyped) {
    InsereOperador(5, "ana", {}, GeraHashSenha("x"), 1);
    TfchOperadores* ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    const struct {
        const char* digitado;
        QStringList mostrados;
        int abaixo; // rows down before Enter
        qint64 idGrupo;
    } casos[] = {
        {"GERENCIA", {"Gerência"}, 0, 3},
        {"a", {"Caixa", "Gerência"}, 0, 2},
        {"a", {"Caixa", "Gerência"}, 1, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        QTimer::singleShot(0, ficha, [&c] {
            auto* aux = qobject_cast<TlstAuxiliar*>(QApplication::activeModalWidget());
            ASSERT_NE(aux, nullptr);
            EXPECT_TRUE(AtivaJanela(aux));
            // The search starts from this timer after the typing, so the spy must exist before the
            // first key. The wait gives up after 5 seconds and then returns false.
            QSignalSpy disparo(aux->Timer1, &QTimer::timeout);
            Digita(QString::fromUtf8(c.digitado));
            EXPECT_TRUE(disparo.wait(5000));
            QStringList mostrados;
            TDataSet& q = *aux->zrqAuxiliar;
            // Walks the very dataset the lookup shows, which leaves it past the last row. Without
            // the First() afterwards, the Downs would not count from the first row and Enter would
            // not take the row meant.
            for (q.First(); !q.Eof(); q.Next())
                mostrados << q.FieldByName("Descrição").AsString();
            q.First();
            EXPECT_EQ(mostrados, c.mostrados);
            for (int i = 0; i < c.abaixo; ++i)
                Tecla(Qt::Key_Down);
            Tecla(Qt::Key_Return);
        });
        Clica(ficha->btnGrupos);
        ProcessaLiberacoes();
        Ativa();
        EXPECT_EQ(dm->zqOperadores->FieldByName("idGrupo").AsLargeInt(), c.idGrupo);
    }
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchOperadores>(), nullptr);
    EXPECT_EQ(Linhas("SELECT idGrupo, log FROM operadores"), QStringList{"3|ana"});
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Reads the four boxes as the record window is about to be freed: what they hold then is what
// goes with it.
class VigiaLiberacao : public QObject {
public:
    // Watches the record window and the subwindow around it, because either may receive the
    // deferred delete. If the subwindow is deleted first, it destroys its child directly and the
    // child gets no such event.
    explicit VigiaLiberacao(TfchOperadores* ficha)
        : caixas_{ficha->Edit4, ficha->Edit1, ficha->Edit2, ficha->Edit3} {
        ficha->installEventFilter(this);
        ficha->SubJanela()->installEventFilter(this);
    }
    QStringList textos; // empty until the window is freed

protected:
    // A filter sees the event before its receiver does, so the boxes still exist here. Only the
    // first reading counts, since they may be gone by a second event. "+undo" marks a box that
    // looks empty but could still bring its text back. Returning false lets the deletion go ahead.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::DeferredDelete && textos.isEmpty())
            for (const QLineEdit* caixa : std::as_const(caixas_))
                textos << caixa->text() + (caixa->isUndoAvailable() ? "+undo" : "");
        return false;
    }

private:
    QList<QLineEdit*> caixas_;
};

// Closing the window by any way empties the four boxes before it goes.
TEST_F(OperadoresTest, TheBoxesAreEmptiedWhenTheWindowCloses) {
    InsereOperador(5, "ana", {}, GeraHashSenha("velha"), 1);
    const struct {
        const char* nome;
        std::function<void(TfchOperadores*)> fecha;
    } modos[] = {
        {"saved", [](TfchOperadores*) { Tecla(Qt::Key_Return); }},
        {"Cancelar", [](TfchOperadores* f) { Clica(BotaoDe(f->actCancelar)); }},
        {"the frame", [](TfchOperadores* f) { f->SubJanela()->close(); }},
    };
    for (const auto& m : modos) {
        SCOPED_TRACE(m.nome);
        // The QPointer turns null when the window is really destroyed, which tells a freed window
        // from one that is merely hidden.
        QPointer<TfchOperadores> ficha = AbreFicha("ana");
        ASSERT_NE(ficha, nullptr);
        VigiaLiberacao vigia(ficha);
        Escreve(ficha->Edit1, "velha");
        Escreve(ficha->Edit2, "Nova-Senha");
        Escreve(ficha->Edit3, "Nova-Senha");
        m.fecha(ficha);
        ProcessaLiberacoes();
        EXPECT_TRUE(ficha.isNull());
        // Four empty strings, not an empty list: if the deletion was never seen, textos has no
        // entries and this fails.
        EXPECT_EQ(vigia.textos, QStringList({"", "", "", ""}));
        FechaTudo();
        caixas.boxes.clear();
    }
    EXPECT_TRUE(Entra("ana", "Nova-Senha")) << "the first way saved";
}

// The server refuses the first save; the retry checks the same current password again, and a
// new password taken back before it leaves the stored one.
TEST_F(OperadoresTest, AFailedSaveKeepsTheStoredPasswordForTheRetry) {
    // Works as a switch: while the table holds a row, the trigger makes the server refuse each
    // UPDATE of operadores. Inserts and deletes still pass, so the cases can set up their rows
    // freely.
    exec(raw(), "CREATE TABLE recusas (n INT)");
    exec(raw(), "CREATE TRIGGER recusa BEFORE UPDATE ON operadores FOR EACH ROW BEGIN "
                "IF EXISTS (SELECT 1 FROM recusas) THEN "
                "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado pelo servidor'; END IF; END");
    const struct {
        const char* nome;
        bool desiste; // empties "Nova Senha" and "Confirmar Senha" before the retry
        const char* senha;
    } casos[] = {{"retried", false, "Nova-1"}, {"new password taken back", true, "velha"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM operadores");
        InsereOperador(5, "ana", {}, GeraHashSenha("velha"), 1);
        exec(raw(), "INSERT INTO recusas VALUES (1)");
        caixas.boxes.clear();
        TfchOperadores* ficha = AbreFicha("ana");
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->Edit1, "velha");
        Escreve(ficha->Edit2, "Nova-1");
        Escreve(ficha->Edit3, "Nova-1");
        Tecla(Qt::Key_Return);
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.contains("recusado pelo servidor")) << Caixas();
        EXPECT_FALSE(caixas.boxes[0].text.contains("Nova-1"));
        ASSERT_EQ(Janela<TfchOperadores>(), ficha);
        EXPECT_EQ(dm->zqOperadores->State(), dsEdit);

        exec(raw(), "DELETE FROM recusas");
        caixas.boxes.clear();
        // "Senha Atual" is not typed again in either case, so the retry depends on the window
        // having kept it. With the new password emptied, the login must still take "velha", which
        // shows that the failed attempt left no hash of "Nova-1" behind in the record.
        if (c.desiste) {
            Escreve(ficha->Edit2, "");
            Escreve(ficha->Edit3, "");
        }
        Clica(ficha->Edit1);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        EXPECT_EQ(Janela<TfchOperadores>(), nullptr);
        FechaTudo();
        EXPECT_TRUE(Entra("ana", QString::fromUtf8(c.senha)));
    }
}

// Everything a password could have leaked into: every text column of every table, every file
// under the program's folder (its Log/ included) and every box shown.
TEST_F(OperadoresTest, NoTypedPasswordReachesATableTheLogOrABox) {
    // By index: 0 is the new operator's, 1 the wrong current one, 2 and 3 ana's new and stored
    // ones, and 4 caio's plain one. The odd prefix keeps a match from being mere chance.
    const QStringList senhas = {"Kx9-Nova-Bia", "Kx9-Atual-Errada", "Kx9-Troca-Ana", "Kx9-Velha-Ana",
                                "Kx9-Plana-Caio"};
    InsereOperador(5, "ana", {}, GeraHashSenha(senhas[3]), 1);
    InsereOperador(6, "caio", senhas[4], {}, 1);

    // A new operator with a password.
    TfchOperadores* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    EscolheGrupo(ficha, 0);
    Escreve(ficha->Edit4, "bia");
    Escreve(ficha->Edit2, senhas[0]);
    Escreve(ficha->Edit3, senhas[0]);
    Tecla(Qt::Key_Return);
    FechaTudo();
    // A refused change, then the change.
    ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->Edit1, senhas[1]);
    Escreve(ficha->Edit2, senhas[2]);
    Escreve(ficha->Edit3, senhas[2]);
    Tecla(Qt::Key_Return);
    // Only the current password is typed again; the refused window still holds the new one in both
    // boxes.
    Escreve(ficha->Edit1, senhas[3]);
    Tecla(Qt::Key_Return);
    FechaTudo();
    // An operator with an old plain password, saved as it is.
    ficha = AbreFicha("caio");
    ASSERT_NE(ficha, nullptr);
    Tecla(Qt::Key_Return);
    FechaTudo();
    QStringList textos;
    const QStringList colunas =
        Linhas(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE "
                              "table_schema = '%1' AND data_type IN ('char', 'varchar', 'tinytext', 'text', "
                              "'mediumtext', 'longtext', 'blob', 'longblob')")
                   .arg(Banco()));
    // Guards against a search that passes because it looked at nothing, for example with a wrong
    // schema name.
    ASSERT_GE(colunas.size(), 10);
    for (const QString& c : colunas) {
        const QStringList partes = c.split('|');
        textos += Linhas(QStringLiteral("SELECT `%2` FROM `%1`").arg(partes[0], partes[1]));
    }
    for (QDirIterator it(PastaExe(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile arquivo(it.next());
        // A file that cannot be opened ends the test, so none is skipped unnoticed.
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        textos << QString::fromUtf8(arquivo.readAll());
    }
    // The boxes were never cleared in this test, so those of the three saves and of the refusal
    // are all searched.
    for (const auto& caixa : std::as_const(caixas.boxes))
        textos << caixa.text << caixa.caption;
    ASSERT_TRUE(textos.join('\n').contains("bia")) << "the search sees the saved rows";
    for (const QString& senha : senhas)
        for (const QString& texto : std::as_const(textos))
            EXPECT_FALSE(texto.contains(senha)) << senha.toStdString() << " in " << texto.toStdString();
    // Searched before any login, which would move an old plain password to a hash by itself.
    EXPECT_TRUE(Entra("bia", senhas[0]));
    EXPECT_TRUE(Entra("ana", senhas[2]));
    EXPECT_TRUE(Entra("caio", senhas[4]));
}

// A real modal box, closed by a timer: the Enter that saves acts once, so one refusal is shown.
TEST_F(OperadoresTest, EnterShowsOneRealRefusalBox) {
    InsereOperador(5, "ana", {}, GeraHashSenha("velha"), 1);
    TfchOperadores* ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->Edit2, "nova1");
    Escreve(ficha->Edit3, "nova2");

    TQtMessageBoxService caixaReal;
    // Replaces the recording service with one that opens real boxes and keeps the earlier one to
    // put back. caixaReal is local, so it must not stay installed after the test.
    IMessageBoxService* anterior = SetMessageBoxService(&caixaReal);
    QStringList vistas;
    QTimer fecha;
    // The timer repeats, so a second box would also be noted and closed, and vistas would then
    // hold two entries.
    QObject::connect(&fecha, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas << caixa->windowTitle() + '|' + caixa->text();
            caixa->accept();
        }
    });
    fecha.start(50);
    Tecla(Qt::Key_Return);
    // Leaves several 50 ms ticks for a late second box to appear before the timer stops.
    QTest::qWait(300);
    fecha.stop();
    SetMessageBoxService(anterior);
    ProcessaLiberacoes();
    // The current password is empty and the new ones differ, yet only the first fault is named.
    // The real box has a line feed where the recorded text had a carriage return.
    EXPECT_EQ(vistas, QStringList{Titulo + "|" + NaoConfere + "\n" + NaoAlterada});
    EXPECT_EQ(Janela<TfchOperadores>(), ficha);
    FechaTudo();
}

// The documentation's picture: VANTORO_SCREENSHOTS names the folder it is written to.
TEST_F(OperadoresTest, ScreenshotOfTheRecordWindow) {
    InsereOperador(5, "ana", {}, GeraHashSenha("velha"), 3);
    // A fixed size keeps the picture's dimensions the same from run to run.
    principal->resize(620, 360);
    TfchOperadores* ficha = AbreFicha("ana");
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->Edit1, "velha");
    Escreve(ficha->Edit2, "Nova-Senha");
    // Lets pending layout and painting finish before the window is grabbed.
    QApplication::processEvents();
    const QPixmap figura = principal->grab();
    ASSERT_FALSE(figura.isNull());
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    // Without the variable nothing is written, but the test still proves that the window can be
    // drawn.
    if (!pasta.isEmpty()) {
        EXPECT_TRUE(figura.save(pasta + "/screenshot-operadores.png", "PNG"));
    }
    FechaTudo();
}

} // namespace
