/*
 * Drives the people record window by mouse, keyboard and accessibility action, then checks the
 * window, the stored row and the message boxes. A test takes a window from AbreFicha, fills it and
 * saves through Salva or Enter; Ficha() then tells whether it closed, and Coluna reads what was
 * stored. Answers are queued in caixas before the key or click that raises the question, and
 * caixas.boxes keeps the boxes shown. The last test swaps this script for the real Qt message box.
 * Saved rows add to the six seeded people, so new ids are found with UltimoId.
 */
#include "BancoPessoas.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/DBCtrls.h"
#include "platform/ui/UMascara.h"
#include "platform/ui/UMessageBoxQt.h"
#include "support/Pessoa.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTimer>

using namespace testsupport;

namespace pessoas {
namespace {

const QString Invalido = QStringLiteral("CPF/CNPJ inválido");
const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");

// RotuloDe looks inside the record window now open and needs one, while Coluna and UltimoId ask
// the database and also work after the window has closed.
class TfchPessoasTest : public BancoPessoas {
protected:
    // The label whose buddy the control is.
    QString RotuloDe(QWidget* controle) const {
        for (QLabel* l : Ficha()->findChildren<QLabel*>())
            if (l->buddy() == controle)
                return l->text();
        // A marker instead of an empty text makes a control without a label stand out in the
        // failed comparison.
        return QStringLiteral("<none>");
    }
    // The row of a person as a second connection sees it.
    QString Coluna(int idPessoa, const char* coluna) {
        // IFNULL turns a null into the text NULL, which lets a test tell a column never filled
        // from one saved as empty text. The column name goes straight into the SQL, so pass a
        // literal. Within this class the name hides the Coluna that reads a dataset.
        return Valor(QStringLiteral("SELECT IFNULL(%1, 'NULL') FROM pessoas WHERE idPessoa = %2")
                         .arg(QLatin1String(coluna))
                         .arg(idPessoa));
    }
    // Tests use the highest id to find the row just inserted, and compare it before and after a
    // refused save to show that nothing was inserted.
    int UltimoId() { return Valor(QStringLiteral("SELECT MAX(idPessoa) FROM pessoas")).toInt(); }
    // Saves with the button; a question after an insert gets the answer given.
    void Salva(TfchPessoas* ficha, int resposta = mb::IDNO) {
        // The answer has to be queued before the click, because the question comes up while the
        // click is being handled. An edit asks nothing. A save that succeeds can close and destroy
        // the window, so look at Ficha() before using the old pointer again.
        caixas.answer(resposta);
        Clica(BotaoDe(ficha->actSalvar));
        ProcessaLiberacoes();
    }
};

// A carrier is opened because its tab must be showing for the vehicle boxes to count as visible in
// the tab order. SUFRAMA, on a tab a carrier does not show, is in the table of labels but not in
// that order.
TEST_F(TfchPessoasTest, EveryControlHasItsLabelFieldAndTabPlace) {
    TfchPessoas* ficha = AbreFicha(TransportadorJ);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->windowTitle(), "Ficha de ...");
    // The underscore keeps this table apart from caixas, the fixture's scripted message boxes.
    const struct {
        TDBEditEx* caixa;
        const char* rotulo;
        const char* campo;
    } caixas_[] = {
        {ficha->DBENumReg, "Registro Nº", "idPessoa"},
        {ficha->DBEditEx1, "Razão Social", "razaoSocial"},
        {ficha->DBEditEx2, "Nome Fantasia", "nomeFantasia"},
        {ficha->DBEditEx3, "CPF/CNPJ", "cpfCnpj"},
        {ficha->DBEditEx4, "RG/IE", "rgIe"},
        {ficha->DBEditEx11, "Fone", "tel"},
        {ficha->DBEditEx12, "Celular", "cel"},
        {ficha->DBEditEx13, "e-mail", "email"},
        {ficha->DBEditEx14, "UF", "uf"},
        {ficha->DBEditEx5, "Cidade", "cidade"},
        {ficha->DBEditEx6, "Bairro", "bairro"},
        {ficha->DBEditEx7, "Logradouro", "logradouro"},
        {ficha->DBEditEx8, "Numero", "numero"},
        {ficha->DBEditEx9, "Complemento", "complemento"},
        {ficha->DBEditEx10, "CEP", "cep"},
        {ficha->DBEditEx15, "Placa", "placaVeiculo"},
        {ficha->DBEditEx16, "RNTC (ANTT)", "rntc"},
        {ficha->DBEditEx17, "SUFRAMA", "suframa"},
    };
    for (const auto& c : caixas_) {
        EXPECT_EQ(RotuloDe(c.caixa), QString::fromUtf8(c.rotulo));
        EXPECT_EQ(c.caixa->DataField(), c.campo);
        EXPECT_EQ(c.caixa->DataSource(), DM1->dsPessoas);
        // This is why other tests type lower case and expect upper case in the box and in the
        // column.
        EXPECT_TRUE(c.caixa->CharCaseUpper()) << c.campo;
    }
    EXPECT_EQ(RotuloDe(ficha->cbGrupo), "Grupo");
    EXPECT_EQ(RotuloDe(ficha->cbVeicEstado), "Estado");
    EXPECT_EQ(ficha->dbrgTipo->title(), "Tipo do Cliente");
    EXPECT_EQ(ficha->dbrgTipo->Items(), QStringList({"Física", "Jurídica"}));
    EXPECT_EQ(ficha->dbrgTipo->Values(), QStringList({"F", "J"}));
    EXPECT_EQ(ficha->dbrgTipo->DataField(), "tipo");
    EXPECT_EQ(ficha->BitBtn1->text(), ". . .");
    EXPECT_EQ(ficha->GroupBox1->title(), "Veículo");
    EXPECT_EQ(ficha->PageControl->tabText(ficha->PageControl->indexOf(ficha->tsTransportador)),
              "Transportador");
    EXPECT_EQ(ficha->PageControl->tabText(ficha->PageControl->indexOf(ficha->tsCliente)), "Cliente");
    for (TDBEditEx* lida : {ficha->DBENumReg, ficha->DBEditEx14, ficha->DBEditEx5}) {
        EXPECT_TRUE(lida->ReadOnlyEx()) << lida->objectName().toStdString();
        EXPECT_EQ(lida->Cor(), lida->ColorReadOnly());
    }

    // The tab order: what Tab reaches, from the group on (the read-only boxes are skipped).
    const QList<QWidget*> esperada = {ficha->cbGrupo,
                                      ficha->dbrgTipo->Button(0),
                                      ficha->dbrgTipo->Button(1),
                                      ficha->DBEditEx1,
                                      ficha->DBEditEx2,
                                      ficha->DBEditEx3,
                                      ficha->DBEditEx4,
                                      ficha->DBEditEx11,
                                      ficha->DBEditEx12,
                                      ficha->DBEditEx13,
                                      ficha->BitBtn1,
                                      ficha->DBEditEx6,
                                      ficha->DBEditEx7,
                                      ficha->DBEditEx8,
                                      ficha->DBEditEx9,
                                      ficha->DBEditEx10,
                                      ficha->PageControl,
                                      ficha->DBEditEx15,
                                      ficha->cbVeicEstado,
                                      ficha->DBEditEx16};
    QList<QWidget*> ordem;
    // Walks the focus chain from the group on and keeps the controls Tab can land on. The chain is
    // a ring, so the walk stops once enough controls are found or at the save button; a missing
    // control then gives a shorter list, not an endless loop.
    for (QWidget* w = ficha->cbGrupo; ordem.size() < esperada.size(); w = w->nextInFocusChain()) {
        const bool tab = (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
        // isVisibleTo leaves out the boxes of a hidden tab. The tab bar is skipped because the
        // expected list names PageControl in its place.
        if (ficha->isAncestorOf(w) && tab && w->isVisibleTo(ficha) && !qobject_cast<QTabBar*>(w))
            ordem << w;
        if (w == BotaoDe(ficha->actSalvar))
            break;
    }
    EXPECT_EQ(ordem, esperada);
    // The walk starts at the group and would not meet a box that comes before it, so the focus
    // policy of the read-only boxes is checked directly.
    for (QWidget* semTab : {static_cast<QWidget*>(ficha->DBENumReg), static_cast<QWidget*>(ficha->DBEditEx14),
                            static_cast<QWidget*>(ficha->DBEditEx5)})
        EXPECT_FALSE(semTab->focusPolicy() & Qt::TabFocus) << semTab->objectName().toStdString();
}

TEST_F(TfchPessoasTest, TheTabsFollowTheGroupPicked) {
    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    // The window is captured by reference because ficha is pointed at other windows further down.
    // A hidden PageControl gives an empty list, the same as one with no visible tab.
    const auto Abas = [&ficha] {
        QStringList abas;
        if (!ficha->PageControl->isVisibleTo(ficha))
            return abas;
        for (int i = 0; i < ficha->PageControl->count(); ++i)
            if (ficha->PageControl->isTabVisible(i))
                abas << ficha->PageControl->tabText(i);
        return abas;
    };
    EXPECT_EQ(ficha->cbGrupo->currentIndex(), -1);
    EXPECT_EQ(Abas(), QStringList()) << "a new person has no group";
    // Index 2 comes twice to show that the carrier's tab also returns after index 1 has left no
    // tab at all.
    const struct {
        int indice;
        QStringList abas;
    } casos[] = {{2, {"Transportador"}}, {0, {"Cliente"}}, {1, {}}, {2, {"Transportador"}}};
    for (const auto& c : casos) {
        Escolhe(ficha->cbGrupo, c.indice);
        EXPECT_EQ(Abas(), c.abas) << ficha->cbGrupo->currentText().toStdString();
    }
    Clica(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();

    // A stored person opens with the tab of its group.
    ficha = AbreFicha(TransportadorJ);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->cbGrupo->currentText(), "[T] transportador");
    EXPECT_EQ(Abas(), QStringList({"Transportador"}));
    Clica(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();
    ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(Abas(), QStringList({"Cliente"}));
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TfchPessoasTest, TheDocumentMaskFollowsTheTypeFromTheStart) {
    // The column holds digits only and the mask adds the separators: 52998224725 is shown as
    // 529.982.247-25.
    const struct {
        int id;
        QString mascara, mostrado;
    } guardadas[] = {
        {ClienteF, TfchPessoas::MascaraCPF, "529.982.247-25"},
        {ClienteJ, TfchPessoas::MascaraCNPJ, "11.222.333/0001-81"},
    };
    for (const auto& g : guardadas) {
        TfchPessoas* ficha = AbreFicha(g.id);
        ASSERT_NE(ficha, nullptr);
        EXPECT_EQ(ficha->DBEditEx3->MascaraAtual(), g.mascara);
        EXPECT_EQ(ficha->DBEditEx3->displayText(), g.mostrado);
        // Setting the mask must not count as an edit, or Cancelar would have a change to ask about
        // and the window would not simply close.
        EXPECT_FALSE(ficha->HouveAlteracao());
        Clica(BotaoDe(ficha->actCancelar));
        ProcessaLiberacoes();
        EXPECT_EQ(Ficha(), nullptr) << "cancelled without a question";
    }

    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    TField& tipo = DM1->zqPessoas->FieldByName("tipo");
    // The type of a new record is null, neither F nor J, so no mask applies until a radio button
    // is clicked, even though the last person opened had the CNPJ one.
    EXPECT_TRUE(tipo.IsNull());
    EXPECT_EQ(ficha->DBEditEx3->MascaraAtual(), "") << "no mask left from the last person";
    Clica(ficha->dbrgTipo->Button(0));
    EXPECT_EQ(tipo.AsString(), "F");
    EXPECT_EQ(ficha->DBEditEx3->MascaraAtual(), TfchPessoas::MascaraCPF);
    Clica(ficha->dbrgTipo->Button(1));
    EXPECT_EQ(tipo.AsString(), "J");
    EXPECT_EQ(ficha->DBEditEx3->MascaraAtual(), TfchPessoas::MascaraCNPJ);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TfchPessoasTest, TheDocumentIsCheckedOnSaveByTheTypeItHas) {
    // The type that counts is the one held when saving, not when typing. The valid CPF 52998224725
    // is refused after a switch to J, and also with no type, because it has 11 digits and a CNPJ
    // has 14.
    const struct {
        const char* caso;
        int tipo; // radio item picked before typing; -1 none
        QString digitado;
        int tipoDepois;  // radio item picked after typing; -1 none
        QString gravado; // "" refused
    } casos[] = {
        {"eleven ones", 0, "11111111111", -1, ""},
        // Documents no one in the fixture has: a repeated one asks first.
        {"valid CPF", 0, ComDigitos("111444777"), -1, ComDigitos("111444777")},
        {"valid CNPJ", 1, ComDigitos("123456780001"), -1, ComDigitos("123456780001")},
        {"empty document", 0, "", -1, "NULL"},
        {"CPF typed, then type J", 0, CpfValido, 1, ""},
        {"no type: checked as a CNPJ", -1, CpfValido, -1, ""},
        {"CNPJ with a wrong digit", 1, "11222333000182", -1, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Boxes pile up from case to case; clearing them makes the counts below speak of this save
        // alone.
        caixas.boxes.clear();
        // Accepted cases leave their rows behind, so the id is read afresh: after the six seeded
        // people the first accepted case gets 7 and the next one 8.
        const int antes = UltimoId();
        TfchPessoas* ficha = AbreFicha();
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->DBEditEx1, QString::fromLatin1(c.caso));
        if (c.tipo >= 0)
            Clica(ficha->dbrgTipo->Button(c.tipo));
        if (!c.digitado.isEmpty())
            Escreve(ficha->DBEditEx3, c.digitado);
        if (c.tipoDepois >= 0)
            Clica(ficha->dbrgTipo->Button(c.tipoDepois));
        // Enter in the box saves, without leaving it first.
        if (!c.digitado.isEmpty())
            Clica(ficha->DBEditEx3);
        // An accepted document leads to the question about another record, and No lets the window
        // close.
        caixas.answer(mb::IDNO);
        Tecla(Qt::Key_Return);
        ProcessaLiberacoes();
        if (c.gravado.isEmpty()) {
            // This has to be an ASSERT, since boxes[0] is read right after it.
            ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
            EXPECT_EQ(caixas.boxes[0].text, Invalido);
            EXPECT_EQ(caixas.boxes[0].caption, "Ficha de ...");
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
            ASSERT_EQ(Ficha(), ficha) << "the window stays open";
            // The record is still in insertion, so the user can correct the document in the same
            // window and save again.
            EXPECT_EQ(DM1->zqPessoas->State(), dsInsert);
            EXPECT_EQ(UltimoId(), antes) << "nothing posted";
            Clica(BotaoDe(ficha->actCancelar));
            ProcessaLiberacoes();
            caixas.answer(mb::IDNO);
        } else {
            EXPECT_EQ(Vezes(Invalido), 0) << Caixas();
            EXPECT_EQ(Vezes(OutroRegistro), 1) << Caixas();
            EXPECT_EQ(Ficha(), nullptr);
            ASSERT_EQ(UltimoId(), antes + 1);
            // A box nobody typed into leaves the column null, so the empty case expects the word
            // NULL that Coluna gives for it.
            EXPECT_EQ(Coluna(antes + 1, "cpfCnpj"), c.gravado);
        }
        EXPECT_EQ(Ficha(), nullptr);
    }
}

// The window opens on what a person fills first: a new person's type (the document's form depends
// on it), then the name; a person already saved opens on the name. "Inserir outro" starts over.
TEST_F(TfchPessoasTest, TheFocusStartsOnTheFirstThingToFill) {
    // The focused widget is asked for at each call, as it changes with every window and save.
    const auto foco = [] { return QApplication::focusWidget(); };
    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    ASSERT_NE(foco(), nullptr);
    EXPECT_TRUE(ficha->dbrgTipo->isAncestorOf(foco())) << foco()->objectName().toStdString();
    Clica(ficha->dbrgTipo->Button(1));
    Escreve(ficha->DBEditEx1, QStringLiteral("Primeira"));
    Salva(ficha, mb::IDYES);
    // Yes keeps the same window and starts another insert, with the type cleared and the focus
    // back on it.
    ASSERT_EQ(Ficha(), ficha);
    EXPECT_EQ(DM1->zqPessoas->State(), dsInsert);
    EXPECT_EQ(ficha->dbrgTipo->ItemIndex(), -1);
    ASSERT_NE(foco(), nullptr);
    EXPECT_TRUE(ficha->dbrgTipo->isAncestorOf(foco())) << foco()->objectName().toStdString();
    // A refusal leaves the focus where the check put it.
    Clica(ficha->dbrgTipo->Button(0));
    Escreve(ficha->DBEditEx1, QStringLiteral("Segunda"));
    Escreve(ficha->DBEditEx3, QStringLiteral("11111111111"));
    Salva(ficha, mb::IDYES);
    EXPECT_EQ(foco(), ficha->DBEditEx3);
    Clica(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();
    ASSERT_EQ(Ficha(), nullptr);

    // The refused second person was never posted, so the highest id is still that of the first one
    // saved here.
    ficha = AbreFicha(UltimoId());
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(foco(), ficha->DBEditEx1);
    Clica(BotaoDe(ficha->actCancelar));
    ProcessaLiberacoes();
}

// A screen reader picks the type through the radio button's accessibility action, which
// checks the button without a click: the type is written all the same, and the document is
// checked by it.
TEST_F(TfchPessoasTest, ATypePickedByAScreenReaderCounts) {
    // The first case is a new person, marked by id 0, and the second turns a stored CPF customer
    // into type J, so the action is tried on an insert and on an edit.
    const struct {
        int idPessoa;
        int item; // 0 Física, 1 Jurídica
        QString documento;
        const char* tipo;
    } casos[] = {
        // Documents no one else has: a repeated one would ask first.
        {0, 0, ComDigitos("111444777"), "F"},
        {ClienteF, 1, ComDigitos("123456780001"), "J"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tipo);
        caixas.boxes.clear();
        TfchPessoas* ficha = AbreFicha(c.idPessoa);
        ASSERT_NE(ficha, nullptr);
        if (!c.idPessoa)
            Escreve(ficha->DBEditEx1, "PELO LEITOR DE TELA");
        QAbstractButton* botao = ficha->dbrgTipo->Button(c.item);
        QAccessibleInterface* acessivel = QAccessible::queryAccessibleInterface(botao);
        ASSERT_NE(acessivel, nullptr);
        ASSERT_NE(acessivel->actionInterface(), nullptr);
        const QString alterna = QAccessibleActionInterface::toggleAction();
        // Checking the offered actions first makes a button that lacks this one fail here, not in
        // a later check of the type.
        ASSERT_TRUE(acessivel->actionInterface()->actionNames().contains(alterna));
        acessivel->actionInterface()->doAction(alterna);
        EXPECT_TRUE(botao->isChecked());
        // The field has to change at once, before any save, because the mask checked next and the
        // document check on saving both go by the type.
        EXPECT_EQ(DM1->zqPessoas->FieldByName("tipo").AsString(), c.tipo);
        EXPECT_EQ(ficha->DBEditEx3->MascaraAtual(),
                  c.item ? TfchPessoas::MascaraCNPJ : TfchPessoas::MascaraCPF);
        Escreve(ficha->DBEditEx3, c.documento);
        Salva(ficha);
        EXPECT_EQ(Vezes(Invalido), 0) << Caixas();
        EXPECT_EQ(Ficha(), nullptr) << Caixas();
        // An edited person keeps the id given; a new one is found as the highest.
        const int id = c.idPessoa ? c.idPessoa : UltimoId();
        EXPECT_EQ(Coluna(id, "tipo"), c.tipo);
        EXPECT_EQ(Coluna(id, "cpfCnpj"), c.documento);
        // The list comes back to the front before the next window is asked for, as it does
        // between a person's clicks.
        QApplication::processEvents();
    }
}

// The CPF/CNPJ box takes digits and separators only; the RG/IE box keeps letters, as an RG
// ending in X and an exempt IE are written, and stores them as typed.
TEST_F(TfchPessoasTest, DocumentBoxTakesOnlyDigitsAndSeparatorsAndRgIeKeepsLetters) {
    for (const char* rgIe : {"28.456.123-x", "isento"}) {
        SCOPED_TRACE(rgIe);
        TfchPessoas* ficha = AbreFicha(ClienteF);
        ASSERT_NE(ficha, nullptr);
        Escreve(ficha->DBEditEx4, QString::fromLatin1(rgIe));
        EXPECT_EQ(ficha->DBEditEx4->text(), QString::fromLatin1(rgIe).toUpper());
        Salva(ficha);
        EXPECT_EQ(Ficha(), nullptr) << Caixas();
        EXPECT_EQ(Coluna(ClienteF, "rgIe"), QString::fromLatin1(rgIe).toUpper());
        QApplication::processEvents();
    }

    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    // This person is new and has no type, so no mask plays a part and the box filters by itself.
    // Letters, the space and the comma are dropped: 12a.B/c-3 x,Z9 leaves 12./-39.
    Escreve(ficha->DBEditEx3, "12a.B/c-3 x,Z9");
    EXPECT_EQ(ficha->DBEditEx3->text(), "12./-39");
    // Backspace is neither digit nor separator, yet it must get past the filter.
    Tecla(Qt::Key_Backspace);
    EXPECT_EQ(ficha->DBEditEx3->text(), "12./-3");
    // Other boxes take letters.
    Escreve(ficha->DBEditEx2, "abc");
    EXPECT_EQ(ficha->DBEditEx2->text(), "ABC");
}

TEST_F(TfchPessoasTest, CityLookupShowsCityAndStoresOnlyTheCode) {
    // The whole table is kept to show later that picking a city changes the person's row and
    // nothing in cidades, although the window displays fields that come from there.
    const QStringList cidadesAntes = Linhas("SELECT * FROM cidades ORDER BY codCidade");
    TfchPessoas* ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->DBEditEx5->text(), "");

    // Closed without OK: nothing changes.
    NoAuxiliar([](TlstAuxiliar* aux) {
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Escape);
    });
    // The click comes back only after the lookup has closed, so its keys have to be handed to
    // NoAuxiliar beforehand.
    Clica(ficha->BitBtn1);
    EXPECT_EQ(ficha->DBEditEx5->text(), "");
    EXPECT_TRUE(DM1->zqPessoas->FieldByName("codCidade").IsNull());

    QStringList sql, linhas;
    QString titulo;
    NoAuxiliar([&](TlstAuxiliar* aux) {
        titulo = aux->windowTitle();
        sql = aux->zrqAuxiliar->SQL().Lines();
        TDataSet& q = *aux->zrqAuxiliar;
        for (q.First(); !q.Eof(); q.Next())
            linhas << q.Fields(0)->AsString() + "|" + q.Fields(1)->AsString() + "|" + q.Fields(2)->AsString();
        // The loop leaves the query at its end. From the first row again, two Downs go from MG
        // past PR to RJ, whose code 3304557 is the one stored below.
        q.First();
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    Clica(ficha->BitBtn1);
    EXPECT_EQ(titulo, "Lista auxiliar de Cidades");
    // With nothing typed the filter is '%%', which lets every city name through.
    EXPECT_EQ(sql, QStringList({"SELECT", "  UF,", " Cidade,", "  codCidade AS \"Cod. Cidade\"",
                                "FROM cidades", "WHERE Cidade LIKE '%%'", "ORDER BY", "  UF,", " Cidade"}));
    EXPECT_EQ(linhas,
              QStringList({"MG|BELO HORIZONTE|3106200", "PR|CURITIBA|4106902", "RJ|RIO DE JANEIRO|3304557",
                           "SP|CAMPINAS|3509502", "SP|SAO PAULO|3550308"}));
    // Both shown at once, before anything is saved.
    EXPECT_EQ(ficha->DBEditEx14->text(), "RJ");
    // Name and state change in the window as soon as the lookup closes, while the save below
    // stores only the code.
    EXPECT_EQ(ficha->DBEditEx5->text(), "RIO DE JANEIRO");
    Salva(ficha);
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    EXPECT_EQ(Coluna(ClienteF, "codCidade"), "3304557");
    EXPECT_EQ(Linhas("SELECT * FROM cidades ORDER BY codCidade"), cidadesAntes);
    // The list shows the city through its join, as read.
    EXPECT_EQ(DM1->zqPessoas->FieldByName("cidade").AsString(), "RIO DE JANEIRO");
    EXPECT_TRUE(caixas.boxes.size() == 0) << Caixas();
}

TEST_F(TfchPessoasTest, VehicleStateComesFromTheCities) {
    TfchPessoas* ficha = AbreFicha(TransportadorJ);
    ASSERT_NE(ficha, nullptr);
    QStringList estados;
    for (int i = 0; i < ficha->cbVeicEstado->count(); ++i)
        estados << ficha->cbVeicEstado->itemText(i);
    // SAO PAULO and CAMPINAS are both in SP, yet the state is listed once. The states come sorted,
    // so index 2 picks RJ and index 0 picks MG.
    EXPECT_EQ(estados, QStringList({"[MG] ", "[PR] ", "[RJ] ", "[SP] "}));
    EXPECT_EQ(ficha->cbVeicEstado->currentText(), "[SP] ");
    Escolhe(ficha->cbVeicEstado, 2);
    Salva(ficha);
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    EXPECT_EQ(Coluna(TransportadorJ, "ufVeiculo"), "RJ");
    EXPECT_EQ(Coluna(TransportadorJ, "idOperador"), "7");

    // A state no city has any more: nothing picked, and saved empty.
    ficha = AbreFicha(TransportadorF);
    ASSERT_NE(ficha, nullptr);
    EXPECT_EQ(ficha->cbVeicEstado->currentIndex(), -1);
    Salva(ficha);
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    // The stored GB becomes an empty text, not a null, for which Coluna would give NULL.
    EXPECT_EQ(Coluna(TransportadorF, "ufVeiculo"), "");
    EXPECT_EQ(Coluna(TransportadorF, "grupo"), "T");

    // A supplier's hidden tab still hands its state over.
    ficha = AbreFicha(FornecedorF);
    ASSERT_NE(ficha, nullptr);
    Escolhe(ficha->cbVeicEstado, 0);
    Salva(ficha);
    EXPECT_EQ(Coluna(FornecedorF, "ufVeiculo"), "MG");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TfchPessoasTest, APersonWithoutGroupIsSavedWithEmptyGroup) {
    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->DBEditEx1, "sem grupo");
    Salva(ficha, mb::IDYES);
    ASSERT_EQ(Ficha(), ficha) << "Yes goes on with a new record";
    // Kept as the lower bound of the query further down, which then returns just the two customers
    // saved after this person.
    const int primeiro = UltimoId();
    // Without a group the column gets an empty text, not a null.
    EXPECT_EQ(Coluna(primeiro, "grupo"), "");
    EXPECT_EQ(Coluna(primeiro, "idOperador"), "7");
    EXPECT_EQ(Coluna(primeiro, "razaoSocial"), "SEM GRUPO");

    // The lists keep their choice for the next record, which the next save writes.
    Escolhe(ficha->cbGrupo, 0);
    Escreve(ficha->DBEditEx1, "cliente um");
    Salva(ficha, mb::IDYES);
    // The group is not picked again. The list still shows [C] Cliente from the record before, and
    // this row must get its C from there.
    Escreve(ficha->DBEditEx1, "cliente dois");
    EXPECT_EQ(ficha->cbGrupo->currentText(), "[C] Cliente");
    // Changing the operator while the window is open shows that the id is read at each save: the
    // two customers end up with 7 and 9.
    IdOperadorLogado = QStringLiteral("9");
    Salva(ficha, mb::IDNO);
    EXPECT_EQ(Ficha(), nullptr);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT razaoSocial, grupo, idOperador FROM pessoas WHERE idPessoa > %1 "
                                    "ORDER BY idPessoa")
                         .arg(primeiro)),
              QStringList({"CLIENTE UM|C|7", "CLIENTE DOIS|C|9"}));
    // Three inserts bring the question three times, answered Yes, Yes and No.
    EXPECT_EQ(Vezes(OutroRegistro), 3) << Caixas();
}

TEST_F(TfchPessoasTest, HostileTextIsStoredCutOrRefused) {
    const QStringList antes = Linhas("SELECT * FROM pessoas ORDER BY idPessoa");
    TfchPessoas* ficha = AbreFicha();
    ASSERT_NE(ficha, nullptr);
    Escolhe(ficha->cbGrupo, 2); // the carrier's boxes shown
    // The 300 z's make the text longer than the widest column below, which takes 100 characters,
    // so every box has to cut it. In numero, 5 wide, O'X"; is what remains after the change to
    // upper case.
    const QString hostil = QStringLiteral("o'x\"; DROP TABLE pessoas; -- \\' 100% _a_ ") + QString(300, 'z');
    const struct {
        TDBEditEx* caixa;
        const char* coluna;
        int tamanho;
    } livres[] = {
        {ficha->DBEditEx1, "razaoSocial", 45}, {ficha->DBEditEx2, "nomeFantasia", 45},
        {ficha->DBEditEx13, "email", 100},     {ficha->DBEditEx6, "bairro", 30},
        {ficha->DBEditEx7, "logradouro", 40},  {ficha->DBEditEx8, "numero", 5},
        {ficha->DBEditEx9, "complemento", 15}, {ficha->DBEditEx15, "placaVeiculo", 9},
        {ficha->DBEditEx16, "rntc", 20},
    };
    // Pasted with a line break: the box keeps the first line, as a one-line box does.
    for (const auto& l : livres) {
        QApplication::clipboard()->setText(hostil + "\nsegunda linha");
        Clica(l.caixa);
        Tecla(Qt::Key_V, Qt::ControlModifier);
    }
    // The masked boxes refuse letters and symbols outright.
    for (TDBEditEx* mascarada : {ficha->DBEditEx11, ficha->DBEditEx12, ficha->DBEditEx10}) {
        Escreve(mascarada, "a'\\%_");
        // displayText includes the mask's own separators, so the comparison is made on what
        // TextoParaGravar leaves to be stored, which must be nothing.
        EXPECT_EQ(TextoParaGravar(mascarada->MascaraAtual(), mascarada->displayText()), "")
            << mascarada->objectName().toStdString();
    }
    // The document box takes a pasted text, which its check then refuses.
    QApplication::clipboard()->setText(QStringLiteral("12'; --"));
    Clica(ficha->DBEditEx3);
    Tecla(Qt::Key_V, Qt::ControlModifier);
    Salva(ficha);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, Invalido);
    // The whole table is compared, because a refused save must neither add the new person nor
    // alter a stored one.
    EXPECT_EQ(Linhas("SELECT * FROM pessoas ORDER BY idPessoa"), antes) << "nothing half-saved";

    Escreve(ficha->DBEditEx3, "");
    Tecla(Qt::Key_Backspace);
    // The refusal's box is dropped here so that a later failure message lists only the boxes of
    // the second save.
    caixas.boxes.clear();
    Salva(ficha);
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    const int id = UltimoId();
    // The refused save used up no id, so the new person comes right after the six seeded ones.
    ASSERT_EQ(id, 7);
    for (const auto& l : livres)
        EXPECT_EQ(Coluna(id, l.coluna), hostil.left(l.tamanho).toUpper()) << l.coluna;
    // Typed into and emptied again: empty texts.
    for (const char* vazia : {"tel", "cel", "cep", "cpfCnpj"})
        EXPECT_EQ(Coluna(id, vazia), "") << vazia;
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), "7");
}

TEST_F(TfchPessoasTest, TheRefusalIsARealModalBox) {
    TQtMessageBoxService qt;
    // The call hands back the service it replaces. The guard reinstalls that one even when an
    // ASSERT returns early, and being declared after qt it runs before qt is destroyed, so no
    // pointer to a dead service stays behind.
    IMessageBoxService* roteiro = SetMessageBoxService(&qt);
    const auto volta = qScopeGuard([roteiro] { SetMessageBoxService(roteiro); });
    TfchPessoas* ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->DBEditEx3, "11111111111");
    QString texto, titulo;
    // A real modal box runs its own event loop inside the click, and nothing after the click runs
    // until it closes. The timer ticks within that loop every 20 ms and deals with the box once it
    // is visible.
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible())
            return;
        // Stopped before the key is sent, so that no later tick handles the box a second time.
        espera.stop();
        texto = caixa->text();
        titulo = caixa->windowTitle();
        // The box has to be the active window for Enter to reach it and not the record window
        // below.
        EXPECT_TRUE(AtivaJanela(caixa));
        Tecla(Qt::Key_Return);
    });
    espera.start();
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(texto, Invalido);
    EXPECT_EQ(titulo, "Ficha de ...");
    ASSERT_EQ(Ficha(), ficha);
    EXPECT_EQ(Coluna(ClienteF, "cpfCnpj"), CpfValido);
    // The box's Enter saved nothing; the user corrects the document and saves.
    Ativa();
    // This is the CPF for base 111444777, which nobody in the fixture has. A repeated one would
    // raise a real question here, and the timer that could answer it has already stopped.
    Escreve(ficha->DBEditEx3, "11144477735");
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Ficha(), nullptr);
    EXPECT_EQ(Coluna(ClienteF, "cpfCnpj"), "11144477735");
}

} // namespace
} // namespace pessoas
