#include "platform/ui/DBCtrls.h"
#include "platform/ui/UFileDialog.h"
#include "support/CasaTemporaria.h"
#include "support/Pessoa.h"
#include "ui/RegistroTeste.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::AtivaJanela;
using testsupport::Digita;
using testsupport::Tecla;

namespace {

QWidget* focado() {
    return QApplication::focusWidget();
}

// A radio button takes clicks on its circle and caption only, at its left.
void marca(TDBRadioGroup* grupo, int item) {
    QAbstractButton* b = grupo->Button(item);
    testsupport::Clica(b, QPoint(6, b->height() / 2));
}

} // namespace

// A record window of the test register: one labelled control per field, and a button to leave
// the last edit by.
class DBCtrlsTest : public RegistroTest {
protected:
    void SetUp() override {
        RegistroTest::SetUp();
        janela = std::make_unique<QWidget>();
        auto* form = new QFormLayout(janela.get());
        const auto edit = [&](const char* campo, const char* rotulo) {
            auto* e = linha(form, QString::fromUtf8(rotulo), new TDBEdit);
            e->setObjectName(QStringLiteral("DBE") + QLatin1String(campo));
            e->SetDataSource(&ds);
            e->SetDataField(QLatin1String(campo));
            return e;
        };
        nome = edit("nome", "Nome");
        valor = edit("valor", "Valor");
        data = edit("data", "Data");
        cpf = edit("cpf", "CPF");
        cidade = edit("cidade", "Cidade");
        obs = linha(form, QStringLiteral("Observação"), new TDBMemo);
        obs->SetDataSource(&ds);
        obs->SetDataField(QStringLiteral("obs"));
        tipo = linha(form, QStringLiteral("Tipo"), new TDBRadioGroup);
        tipo->setObjectName(QStringLiteral("rgTipo"));
        tipo->SetItems({QStringLiteral("Física"), QStringLiteral("Jurídica")});
        tipo->SetValues({QStringLiteral("F"), QStringLiteral("J")});
        tipo->SetDataSource(&ds);
        tipo->SetDataField(QStringLiteral("tipo"));
        sair = new QPushButton(QStringLiteral("Sair"));
        form->addRow(sair);
    }

    void TearDown() override { janela.reset(); }

    // Focus on the control as a person gives it: a click into it.
    void entra(QWidget* w) {
        ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(4, w->height() / 2));
        ASSERT_EQ(focado(), w);
    }
    // Types over the whole text of the focused edit.
    void digitaSobre(const QString& texto) {
        Tecla(Qt::Key_A, Qt::ControlModifier);
        Digita(texto);
    }

    std::unique_ptr<QWidget> janela;
    TDBEdit *nome, *valor, *data, *cpf, *cidade;
    TDBMemo* obs;
    TDBRadioGroup* tipo;
    QPushButton* sair;
};

TEST_F(DBCtrlsTest, ShowTheCurrentRecordAndFollowItsMovesAndState) {
    // Closed: nothing shown, nothing writable.
    EXPECT_EQ(nome->text(), QString());
    EXPECT_TRUE(nome->isReadOnly());
    EXPECT_EQ(tipo->ItemIndex(), -1);

    zq->Open();
    EXPECT_EQ(nome->text(), QStringLiteral("ana"));
    EXPECT_EQ(valor->text(), QStringLiteral("10"));
    EXPECT_EQ(data->displayText(), QStringLiteral("31/01/2024"));
    EXPECT_EQ(cpf->displayText(), QStringLiteral("123.456.789-01"));
    EXPECT_EQ(cidade->text(), QStringLiteral("Curitiba"));
    EXPECT_EQ(obs->toPlainText(), QStringLiteral("primeira\nlinha"));
    EXPECT_EQ(tipo->ItemIndex(), 0);
    EXPECT_FALSE(nome->isReadOnly());
    // A lookup field is shown but never typed into.
    EXPECT_TRUE(cidade->isReadOnly());

    zq->Next();
    EXPECT_EQ(nome->text(), QStringLiteral("bruno"));
    EXPECT_EQ(valor->text(), QString());
    EXPECT_EQ(data->displayText(), QStringLiteral("__/__/____"));
    EXPECT_EQ(cpf->displayText(), QStringLiteral("___.___.___-__"));
    EXPECT_EQ(cidade->text(), QStringLiteral("Londrina"));
    EXPECT_EQ(obs->toPlainText(), QString());
    EXPECT_EQ(tipo->ItemIndex(), 1);

    zq->Next();
    EXPECT_EQ(tipo->ItemIndex(), -1) << "a value that is no item picks none";

    // A field set by the program shows at once, and the lookup follows its key.
    zq->Edit();
    zq->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("outro"));
    zq->FieldByName(QStringLiteral("idCidade")).SetAsLargeInt(1);
    EXPECT_EQ(nome->text(), QStringLiteral("outro"));
    EXPECT_EQ(cidade->text(), QStringLiteral("Curitiba"));
    zq->Cancel();
    EXPECT_EQ(nome->text(), QStringLiteral("carla"));
    EXPECT_EQ(cidade->text(), QString());

    // Read-only by the dataset, by the field, by choice.
    zq->SetReadOnly(true);
    zq->First();
    EXPECT_TRUE(nome->isReadOnly());
    EXPECT_TRUE(obs->isReadOnly());
    zq->SetReadOnly(false);
    zq->Next();
    EXPECT_FALSE(nome->isReadOnly());
    nome->SetReadOnly(true);
    EXPECT_TRUE(nome->isReadOnly());
    nome->SetReadOnly(false);
    EXPECT_FALSE(nome->isReadOnly());

    zq->Close();
    EXPECT_EQ(nome->text(), QString());
    EXPECT_EQ(obs->toPlainText(), QString());
    EXPECT_TRUE(nome->isReadOnly());
}

TEST_F(DBCtrlsTest, ReadOnlyQueryAndMissingFieldShowButRefuseTyping) {
    auto ro = query<TZReadOnlyQuery>({QStringLiteral("SELECT * FROM registros ORDER BY id")});
    TDataSource dsr;
    dsr.SetDataSet(ro.get());
    TDBEdit e(janela.get());
    e.SetDataSource(&dsr);
    e.SetDataField(QStringLiteral("nome"));
    TDBMemo semCampo(janela.get());
    semCampo.SetDataSource(&dsr);
    ro->Open();
    EXPECT_EQ(e.text(), QStringLiteral("ana"));
    EXPECT_TRUE(e.isReadOnly());
    EXPECT_EQ(semCampo.toPlainText(), QString());
    EXPECT_TRUE(semCampo.isReadOnly());
    EXPECT_STREQ(semCampo.metaObject()->className(), "TDBMemo");
}

TEST_F(DBCtrlsTest, TypedTextReachesTheFieldOnFocusLossAndBeforeAPost) {
    zq->Open();
    nome->SetCharCaseUpper(true);
    EXPECT_EQ(nome->text(), QStringLiteral("ANA")) << "shown in upper case, as the platform's edit shows it";
    EXPECT_EQ(zq->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("ana")) << "but not written";
    entra(nome);
    digitaSobre(QStringLiteral("maria"));
    EXPECT_EQ(nome->text(), QStringLiteral("MARIA")) << "letters appear in upper case as typed";
    EXPECT_EQ(zq->State(), dsEdit) << "typing into a browsed record edits it";
    EXPECT_TRUE(nome->Modified());
    EXPECT_EQ(zq->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("ana"))
        << "not before leaving";

    Tecla(Qt::Key_Tab);
    EXPECT_EQ(focado(), valor);
    EXPECT_EQ(zq->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("MARIA"));
    EXPECT_FALSE(nome->Modified());

    // Still in the edit when the record is posted: the post asks for the text first.
    digitaSobre(QStringLiteral("42"));
    Tecla(Qt::Key_Tab);
    Digita(QStringLiteral("01022024"));
    zq->Post();
    conn.Commit();
    EXPECT_EQ(gravado(QStringLiteral("nome"), 1), QStringLiteral("MARIA"));
    EXPECT_EQ(gravado(QStringLiteral("valor"), 1), QStringLiteral("42"));
    EXPECT_EQ(gravado(QStringLiteral("data"), 1), QStringLiteral("2024-02-01"));
    EXPECT_EQ(data->displayText(), QStringLiteral("01/02/2024"));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(DBCtrlsTest, MaskStoresValueWithoutLiteralsRefusesLetters) {
    zq->Open();
    zq->Next(); // no CPF yet
    entra(cpf);
    Digita(QStringLiteral("987x654a32100"));
    EXPECT_EQ(cpf->displayText(), QStringLiteral("987.654.321-00"));
    sair->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(zq->FieldByName(QStringLiteral("cpf")).AsString(), QStringLiteral("98765432100"));

    // Emptied: the field becomes empty, not a row of blanks and dots.
    entra(cpf);
    Tecla(Qt::Key_A, Qt::ControlModifier);
    Tecla(Qt::Key_Delete);
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(zq->FieldByName(QStringLiteral("cpf")).AsString(), QString());
}

TEST_F(DBCtrlsTest, UnfitTextsRefusedWithoutHalfWritingTheRecord) {
    zq->Open();
    const QString rotulo = zq->FieldByName(data->DataField()).DisplayLabel();
    struct Caso {
        TDBEdit* edit;
        QString digitado;
        QString erro;
    } const casos[] = {
        {data, QStringLiteral("31022024"),
         QStringLiteral("'31/02/2024' não é uma data válida para o campo %1.").arg(rotulo)},
        {data, QStringLiteral("1205"),
         QStringLiteral("'12/05/' não é uma data válida para o campo %1.").arg(rotulo)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        caixas.boxes.clear();
        const QString campo = c.edit->DataField();
        const QString antes = zq->FieldByName(campo).Text();

        // Leaving the edit: the field's message, the field unchanged, the text kept to correct.
        entra(nome);
        digitaSobre(QStringLiteral("novo"));
        entra(c.edit);
        digitaSobre(c.digitado);
        sair->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, c.erro);
        EXPECT_EQ(zq->FieldByName(campo).Text(), antes);
        EXPECT_TRUE(c.edit->Modified());

        // Posting: the same error stops the post before anything reaches the server; the
        // record stays in edit with what was typed.
        EXPECT_EQ(errorOf([&] { zq->Post(); }), c.erro);
        EXPECT_EQ(zq->State(), dsEdit);
        EXPECT_EQ(zq->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("novo"));
        EXPECT_EQ(gravado(QStringLiteral("nome"), 1), QStringLiteral("ana"));
        zq->Cancel();
        EXPECT_FALSE(c.edit->Modified()) << "a cancel shows the record again";
        EXPECT_EQ(zq->FieldByName(QStringLiteral("nome")).AsString(), QStringLiteral("ana"));
    }
}

// A whole-number box takes what its field can hold: other characters do not get in as typed.
TEST_F(DBCtrlsTest, AWholeNumberBoxTakesDigitsOnly) {
    zq->Open();
    entra(valor);
    digitaSobre(QStringLiteral("-850,50a"));
    EXPECT_EQ(valor->text(), QStringLiteral("-85050"));
    sair->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(caixas.boxes.isEmpty());
    EXPECT_EQ(zq->FieldByName(valor->DataField()).AsLargeInt(), -85050);
    zq->Cancel();
}

TEST_F(DBCtrlsTest, LongAndMultiLineTextsAreCutNeverRefusedByTheServer) {
    zq->Open();
    entra(nome);
    digitaSobre(QStringLiteral("abcdefghijklmno"));
    EXPECT_EQ(nome->text(), QStringLiteral("abcdefghij")) << "the field's size limits typing";

    struct Caso {
        QString antes;
        int cursor;
        QString colado;
        QString depois;
    } const casos[] = {
        {QString(), 0, QStringLiteral("rua\r\nnúmero 5"), QStringLiteral("rua")},
        {QStringLiteral("xy"), 1, QStringLiteral("1\n2\n3"), QStringLiteral("x1y")},
        {QStringLiteral("ab"), 2, QStringLiteral("\nc"), QStringLiteral("ab")},
        {QString(), 0, QStringLiteral("0123456789abc\nz"), QStringLiteral("0123456789")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colado.toStdString());
        Tecla(Qt::Key_A, Qt::ControlModifier);
        Digita(c.antes);
        if (c.antes.isEmpty())
            Tecla(Qt::Key_Delete);
        nome->setCursorPosition(c.cursor);
        QGuiApplication::clipboard()->setText(c.colado);
        Tecla(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(nome->text(), c.depois);
    }
    Tecla(Qt::Key_Tab);
    zq->Post();
    conn.Commit();
    EXPECT_EQ(gravado(QStringLiteral("nome"), 1), QStringLiteral("0123456789"));
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

TEST_F(DBCtrlsTest, MemoKeepsLinesAndWritesOnLeaving) {
    zq->Open();
    entra(obs);
    Tecla(Qt::Key_End, Qt::ControlModifier);
    Tecla(Qt::Key_Return);
    Digita(QStringLiteral("fim"));
    EXPECT_EQ(zq->State(), dsEdit);
    Tecla(Qt::Key_Tab);
    EXPECT_NE(focado(), obs) << "Tab leaves the memo";
    EXPECT_EQ(zq->FieldByName(QStringLiteral("obs")).AsString(), QStringLiteral("primeira\nlinha\nfim"));
    zq->Post();
    conn.Commit();
    EXPECT_EQ(gravado(QStringLiteral("obs"), 1), QStringLiteral("primeira\nlinha\nfim"));
}

TEST_F(DBCtrlsTest, RadioGroupWritesTheValueOfThePickedItem) {
    zq->Open();
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    QSignalSpy mudou(tipo, &TDBRadioGroup::changed);
    marca(tipo, 1);
    EXPECT_EQ(tipo->ItemIndex(), 1);
    EXPECT_EQ(zq->State(), dsEdit);
    EXPECT_EQ(zq->FieldByName(QStringLiteral("tipo")).AsString(), QStringLiteral("J"));
    EXPECT_EQ(mudou.count(), 1);
    // Clicking the picked item again changes nothing.
    marca(tipo, 1);
    EXPECT_EQ(mudou.count(), 1);
    zq->Post();
    conn.Commit();
    EXPECT_EQ(gravado(QStringLiteral("tipo"), 1), QStringLiteral("J"));

    // The record shown decides too, so a window can follow the kind of each record.
    zq->Next(); // 'J' again: no change
    EXPECT_EQ(mudou.count(), 1);
    zq->Next(); // 'X': none picked
    EXPECT_EQ(tipo->ItemIndex(), -1);
    EXPECT_EQ(mudou.count(), 2);

    // Without values the caption is the value.
    tipo->SetValues({});
    marca(tipo, 0);
    EXPECT_EQ(zq->FieldByName(QStringLiteral("tipo")).AsString(), QStringLiteral("F"))
        << "cut to the field's size";
    zq->Cancel();
    tipo->SetValues({QStringLiteral("F"), QStringLiteral("J")});

    // A click on a group that cannot write is undone.
    zq->SetReadOnly(true);
    zq->First();
    marca(tipo, 0);
    EXPECT_EQ(tipo->ItemIndex(), 1);
    EXPECT_TRUE(tipo->Button(1)->isChecked());
    EXPECT_FALSE(tipo->Button(0)->isChecked());
    EXPECT_EQ(zq->State(), dsBrowse);
}

TEST_F(DBCtrlsTest, TypingInEmptyListStartsARecordKeepingTheText) {
    exec(QStringLiteral("DELETE FROM registros"));
    zq->Open();
    ASSERT_TRUE(zq->IsEmpty());
    entra(nome);
    Digita(QStringLiteral("zeca"));
    EXPECT_EQ(zq->State(), dsInsert);
    EXPECT_EQ(nome->text(), QStringLiteral("zeca"));
    Tecla(Qt::Key_Tab);
    zq->Post();
    conn.Commit();
    EXPECT_EQ(scalar(QStringLiteral("SELECT nome FROM registros")), QStringLiteral("zeca"));
}

// The file dialogs (export, import, refused lines) open in the user's documents folder, never in
// the program's, and then where the last file was chosen, while that folder is there.
TEST(FileDialogTest, StartsInTheDocumentsFolderThenInTheLastOneChosen) {
    const testsupport::CasaTemporaria casa;
    ASSERT_TRUE(casa.Valida());
    const QString documentos = casa.Documentos(), planilhas = casa.Caminho() + "/Planilhas";
    ASSERT_TRUE(QDir().mkpath(planilhas));

    // Each dialog: the folder it opened in, then the file typed (Enter) or Esc when none.
    QString aberta;
    const auto responde = [&aberta](const QString& arquivo) {
        QTimer::singleShot(0, [&aberta, arquivo] {
            auto* dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialogo)
                return;
            aberta = dialogo->directory().absolutePath();
            AtivaJanela(dialogo);
            if (arquivo.isEmpty()) {
                Tecla(Qt::Key_Escape);
                return;
            }
            Digita(arquivo);
            Tecla(Qt::Key_Return);
        });
    };
    responde(planilhas + "/Clientes.csv");
    EXPECT_EQ(ArquivoParaSalvar("Exportar CSV", "Clientes.csv", "CSV (*.csv)"), planilhas + "/Clientes.csv");
    EXPECT_EQ(aberta, documentos);
    EXPECT_NE(aberta, QDir::currentPath());

    responde({});
    EXPECT_EQ(ArquivoParaAbrir("Importar pessoas", "CSV (*.csv)"), "");
    EXPECT_EQ(aberta, planilhas);
    // A cancelled dialog leaves the folder as it was.
    responde({});
    EXPECT_EQ(ArquivoParaSalvar("Exportar linhas recusadas", "Recusadas.csv", "CSV (*.csv)"), "");
    EXPECT_EQ(aberta, planilhas);

    // The folder gone (a pen drive taken out): back to the documents.
    ASSERT_TRUE(QDir(planilhas).removeRecursively());
    responde({});
    EXPECT_EQ(ArquivoParaAbrir("Importar pessoas", "CSV (*.csv)"), "");
    EXPECT_EQ(aberta, documentos);
}
