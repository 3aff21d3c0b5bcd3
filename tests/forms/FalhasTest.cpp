#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <thread>

// Faults survived by the windows: the server restarted under an open list, the connection lost
// while a record is saved or between its post and its commit, and two programs on one record.
// Each shows one clear message, reports nothing as saved that was not committed, loses nothing
// committed, and the program goes on working.

using namespace testsupport;

namespace {

const QString OutroRegistro = QStringLiteral("Deseja inserir outro registro?");

class ServerFailureTest : public BancoJanelas {
protected:
    bool ServidorProprio() const override { return true; }
};

TEST_F(ServerFailureTest, ServerRestartedUnderTheWindows) {
    TlstItens* lista = Abre<TlstItens>();
    zqItens->Locate("nome", "beta");
    Clica(BotaoDe(lista->actEditar));
    QPointer<TfchItens> ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    Escreve(ficha->edtValor, "33");
    proprio_->restart();

    // The save meets the restarted server: one clear error, the record still being edited.
    Clica(BotaoDe(ficha->actSalvar));
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_EQ(Janela<TfchItens>(), ficha);
    EXPECT_EQ(zqItens->State(), dsEdit);
    EXPECT_EQ(Linhas("SELECT valor FROM itens WHERE nome = 'beta'"), QStringList{"20"});

    // The next save connects again and saves.
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(ficha, nullptr);
    EXPECT_EQ(Linhas("SELECT valor FROM itens WHERE nome = 'beta'"), QStringList{"33"});

    // A new record posted, then the server restarts before the commit: not saved, and shown so.
    Ativa();
    Clica(BotaoDe(lista->actAdicionar));
    ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    Escreve(ficha->edtNome, "depois");
    zqItens->AfterPost = [this](TDataSet&) { proprio_->restart(); };
    Clica(BotaoDe(ficha->actSalvar));
    zqItens->AfterPost = nullptr;
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_NE(caixas.boxes[1].text, OutroRegistro);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens WHERE nome = 'DEPOIS'"), QStringList{"0"});
    EXPECT_EQ(zqItens->State(), dsInsert);
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(caixas.boxes.value(2).text, OutroRegistro);
    EXPECT_EQ(Linhas("SELECT nome FROM itens WHERE nome = 'DEPOIS'"), QStringList{"DEPOIS"});

    // The list goes on: ordered by a title, read again from the server.
    Ativa();
    lista->DBGridExTitleClick(zqItens->FindField("nome"));
    EXPECT_EQ(zqItens->RecordCount(), 5);
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"5"});
}

class TwoProgramsAtTheWindowsTest : public BancoJanelas {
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

TEST_F(TwoProgramsAtTheWindowsTest, ConnectionLostWhileSavingThenSavedOnce) {
    TlstItens* lista = Abre<TlstItens>();
    Clica(BotaoDe(lista->actAdicionar));
    TfchItens* ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    Escreve(ficha->edtNome, "novo");
    const QString conexao = ConexaoDoPrograma();
    zqItens->BeforePost = [&](TDataSet& d) {
        PreencheAutoInc(d);
        exec(raw(), "KILL " + conexao);
    };
    Clica(BotaoDe(ficha->actSalvar));
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
    EXPECT_EQ(zqItens->State(), dsInsert);
    EXPECT_EQ(ficha->edtNome->text(), "NOVO");

    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Linhas("SELECT idItem, nome FROM itens WHERE nome = 'NOVO'"), QStringList{"5|NOVO"});
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
}

TEST_F(TwoProgramsAtTheWindowsTest, AnotherProgramsInsertMeanwhileKeepsBothRows) {
    TlstItens* lista = Abre<TlstItens>();
    Clica(BotaoDe(lista->actAdicionar));
    TfchItens* ficha = Janela<TfchItens>();
    Ativa();
    Escreve(ficha->edtNome, "meu");
    // The other program inserts, and commits, while this save is under way: the server gives
    // each row its own key, and the window shows the one this row got.
    zqItens->BeforePost = [&](TDataSet& d) {
        PreencheAutoInc(d);
        EXPECT_TRUE(d.FieldByName("idItem").IsNull()) << "the key is the server's to choose";
        MysqlPtr outro = connectRaw(Servidor(), Banco());
        exec(outro.get(), "INSERT INTO itens (nome) VALUES ('DO OUTRO')");
    };
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    ProcessaLiberacoes();
    EXPECT_EQ(caixas.boxes.size(), 1) << Caixas(); // "Deseja inserir outro registro?" only
    EXPECT_EQ(Linhas("SELECT idItem, nome FROM itens WHERE idItem > 4 ORDER BY idItem"),
              QStringList({"5|DO OUTRO", "6|MEU"}));
    EXPECT_TRUE(zqItens->Locate("nome", QStringLiteral("MEU")));
    EXPECT_EQ(zqItens->FieldByName("idItem").AsLargeInt(), 6);
}

// Another program's transaction and this save's wait for each other's rows; the server undoes
// this one. A new record whose transaction held nothing else is saved once more by itself.
TEST_F(TwoProgramsAtTheWindowsTest, ANewRecordUndoneByADeadlockIsSavedOnceMore) {
    TlstItens* lista = Abre<TlstItens>();
    Clica(BotaoDe(lista->actAdicionar));
    TfchItens* ficha = Janela<TfchItens>();
    Ativa();
    Escreve(ficha->edtNome, "meu");
    MysqlPtr outro = connectRaw(Servidor(), Banco());
    exec(outro.get(), "SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED");
    exec(outro.get(), "SET autocommit = 0");
    int vezes = 0;
    std::thread espera;
    zqItens->BeforePost = [&](TDataSet& d) {
        PreencheAutoInc(d);
        if (++vezes > 1)
            return;
        // This save holds a row lock the other program will wait for, and then waits for one
        // the other holds: the server picks this side, which wrote less, to undo.
        d.Connection()->ExecuteDirect("SELECT * FROM itens WHERE idItem = 1 FOR UPDATE");
        exec(outro.get(), "UPDATE itens SET obs = 'la' WHERE idItem > 1");
        espera = std::thread([&] {
            try {
                exec(outro.get(), "UPDATE itens SET obs = 'la' WHERE idItem = 1");
            } catch (const std::exception&) {
            }
        });
        QThread::msleep(300);
        d.Connection()->ExecuteDirect("UPDATE itens SET obs = 'aqui' WHERE idItem = 2");
    };
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    zqItens->BeforePost = [](TDataSet& d) { PreencheAutoInc(d); };
    if (espera.joinable())
        espera.join();
    exec(outro.get(), "COMMIT");
    ProcessaLiberacoes();
    EXPECT_EQ(vezes, 2) << "saved a second time";
    EXPECT_EQ(caixas.boxes.size(), 1) << Caixas(); // "Deseja inserir outro registro?" only
    EXPECT_EQ(Linhas("SELECT nome FROM itens WHERE nome = 'MEU'"), QStringList{"MEU"});
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
}

TEST_F(TwoProgramsAtTheWindowsTest, ARecordEditedHereAndChangedOrDeletedThere) {
    TlstItens* lista = Abre<TlstItens>();
    const struct {
        const char* nome;
        const char* la; // what the other program does and commits meanwhile
        QStringList depois;
    } casos[] = {
        {"beta", "UPDATE itens SET valor = 99, obs = 'la' WHERE nome = 'beta'", {"beta|99|la"}},
        {"GAMA", "DELETE FROM itens WHERE nome = 'GAMA'", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        caixas.boxes.clear();
        Ativa();
        zqItens->Locate("nome", QString::fromLatin1(c.nome));
        Clica(BotaoDe(lista->actEditar));
        QPointer<TfchItens> ficha = Janela<TfchItens>();
        ASSERT_NE(ficha, nullptr);
        Ativa();
        Escreve(ficha->edtValor, "21");
        exec(raw(), QString::fromLatin1(c.la));
        // The second save is refused with its reason, and the record is still being edited.
        Clica(BotaoDe(ficha->actSalvar));
        ProcessaLiberacoes();
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_TRUE(caixas.boxes[0].text.startsWith("Erro em sttSalvar.\r")) << Caixas();
        EXPECT_EQ(Janela<TfchItens>(), ficha);
        EXPECT_EQ(zqItens->State(), dsEdit);
        EXPECT_EQ(ficha->edtValor->text(), "21");
        EXPECT_EQ(Linhas(QStringLiteral("SELECT nome, valor, obs FROM itens WHERE nome = '%1'").arg(c.nome)),
                  c.depois);
        caixas.answer(mb::IDYES);
        Clica(BotaoDe(ficha->actCancelar));
        ProcessaLiberacoes();
        EXPECT_EQ(ficha, nullptr);
    }
}

} // namespace
