#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QPointer>

// Faults survived by the windows: the server restarted under an open list, the connection lost
// while a record is saved or between its post and its commit, and two programs on one record.
// Each shows one clear message, reports nothing as saved that was not committed, loses nothing
// committed, and the program goes on working.

using namespace testsupport;

namespace {

const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");

void DigitaEm(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    Tecla(Qt::Key_Delete);
    Digita(texto);
}

class FalhasServidorTest : public BancoJanelas {
protected:
    bool ServidorProprio() const override { return true; }
};

TEST_F(FalhasServidorTest, ServerRestartedUnderTheWindows) {
    TlstItens* lista = AbreLista<TlstItens>();
    zqItens->Locate("nome", "beta");
    Clica(lista->BtnEdit);
    QPointer<TfchItens> ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    DigitaEm(ficha->edtValor, "33");
    proprio_->restart();

    // The save meets the restarted server: one clear error, the record still being edited.
    Clica(ficha->BtnOk);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(zqItens->State(), dsEdit);
    EXPECT_EQ(Linhas("SELECT valor FROM itens WHERE nome = 'beta'"), QStringList{"20"});

    // The next save connects again and saves.
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    EXPECT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(ficha, nullptr);
    EXPECT_EQ(Linhas("SELECT valor FROM itens WHERE nome = 'beta'"), QStringList{"33"});

    // A new record posted, then the server restarts before the commit: not saved, and shown so.
    Ativa();
    Clica(lista->BtnAdd);
    ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    DigitaEm(ficha->edtNome, "depois");
    zqItens->AfterPost = [this](TDataSet&) { proprio_->restart(); };
    Clica(ficha->BtnOk);
    zqItens->AfterPost = nullptr;
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_NE(caixas.boxes[1].text, OutroRegistro);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens WHERE nome = 'DEPOIS'"), QStringList{"0"});
    EXPECT_EQ(zqItens->State(), dsInsert);
    caixas.answer(mb::IDNO);
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    EXPECT_EQ(caixas.boxes.value(2).text, OutroRegistro);
    EXPECT_EQ(Linhas("SELECT nome FROM itens WHERE nome = 'DEPOIS'"), QStringList{"DEPOIS"});

    // The list goes on: ordered by a title, read again from the server.
    Ativa();
    lista->DBGridExTitleClick(zqItens->FindField("nome"));
    EXPECT_EQ(zqItens->RecordCount(), 5);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"5"});
}

class DoisProgramasTest : public BancoJanelas {
protected:
    // The id of the data module's connection, which a second program's session can kill.
    QString ConexaoDoPrograma() {
        TZReadOnlyQuery id;
        id.SetConnection(dm->ZConnection);
        id.SQL() = QStringList{"SELECT CONNECTION_ID()"};
        id.Open();
        return id.Fields(0)->AsString();
    }
};

TEST_F(DoisProgramasTest, ConnectionLostWhileSavingThenSavedOnce) {
    TlstItens* lista = AbreLista<TlstItens>();
    Clica(lista->BtnAdd);
    TfchItens* ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    DigitaEm(ficha->edtNome, "novo");
    const QString conexao = ConexaoDoPrograma();
    zqItens->BeforePost = [&](TDataSet& d) {
        PreencheAutoInc(d);
        exec(raw(), "KILL " + conexao);
    };
    Clica(ficha->BtnOk);
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_EQ(ficha->edtNome->text(), "NOVO");

    caixas.answer(mb::IDNO);
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    EXPECT_EQ(Linhas("SELECT idItem, nome FROM itens WHERE nome = 'NOVO'"), QStringList{"5|NOVO"});
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
}

TEST_F(DoisProgramasTest, AKeyTakenByAnotherProgramFailsOnceThenAFreshOne) {
    TlstItens* lista = AbreLista<TlstItens>();
    Clica(lista->BtnAdd);
    TfchItens* ficha = Janela<TfchItens>();
    Ativa();
    DigitaEm(ficha->edtNome, "meu");
    // The other program inserts between the key being chosen and the row being written.
    zqItens->BeforePost = [&](TDataSet& d) {
        PreencheAutoInc(d);
        MysqlPtr outro = connectRaw(Servidor(), Banco());
        exec(outro.get(), "INSERT INTO itens (idItem, nome) VALUES (" + d.FieldByName("idItem").AsString() +
                              ", 'DO OUTRO')");
    };
    Clica(ficha->BtnOk);
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.contains("Duplicate")) << Caixas();
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_TRUE(zqItens->FieldByName("idItem").IsNull()) << "the next save takes a fresh key";

    caixas.answer(mb::IDNO);
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    EXPECT_EQ(Linhas("SELECT idItem, nome FROM itens WHERE idItem > 4 ORDER BY idItem"),
              QStringList({"5|DO OUTRO", "6|MEU"}));
}

TEST_F(DoisProgramasTest, ARecordEditedHereAndChangedOrDeletedThere) {
    TlstItens* lista = AbreLista<TlstItens>();
    // Changed there and committed, then saved here: the row holds this program's whole record.
    zqItens->Locate("nome", "beta");
    Clica(lista->BtnEdit);
    TfchItens* ficha = Janela<TfchItens>();
    Ativa();
    DigitaEm(ficha->edtValor, "21");
    exec(raw(), "UPDATE itens SET valor = 99, obs = 'la' WHERE nome = 'beta'");
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(Linhas("SELECT nome, valor, data FROM itens WHERE idItem = 2"),
              QStringList{"BETA|21|2024-02-29"});

    // Deleted there: the save here fails with its reason and keeps the record being edited.
    Ativa();
    zqItens->Locate("nome", "GAMA");
    Clica(lista->BtnEdit);
    ficha = Janela<TfchItens>();
    Ativa();
    DigitaEm(ficha->edtValor, "7");
    exec(raw(), "DELETE FROM itens WHERE nome = 'GAMA'");
    Clica(ficha->BtnOk);
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(zqItens->State(), dsEdit);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens WHERE nome = 'GAMA'"), QStringList{"0"});
}

} // namespace
