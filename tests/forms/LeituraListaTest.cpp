// A list still being read: shown at once, used meanwhile, stopped by Esc, a title click or Sair.
#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

constexpr int Itens = 3004; // the fixture's four and three thousand more

class ListaLendoTest : public BancoJanelas {
protected:
    void Semeia() override {
        BancoJanelas::Semeia();
        // Rows of some size: the server sends a result a buffer at a time (16 KB), and these come
        // two in a buffer, so that a statement slowed on the server shows its first rows soon.
        exec(raw(),
             "INSERT INTO itens (idItem, nome, obs) SELECT seq, CONCAT('item ', seq), REPEAT('x', 8000) "
             "FROM seq_100_to_3099");
    }
    void TearDown() override {
        TDataSet::SetReadDelayForTests(0);
        BancoJanelas::TearDown();
    }
    // The list's statements still running on the server whose text holds `marca`.
    int NoServidor(const QString& marca) {
        // Split, so that this statement's own text does not hold it.
        return Valor(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                    "INFO LIKE CONCAT('%%', '%1', '%2', '%%')")
                         .arg(marca.left(marca.size() / 2), marca.mid(marca.size() / 2)))
            .toInt();
    }
    static void ClicaTitulo(TDBGrid* grade, const QString& campo) {
        for (int c = 1; c < grade->model()->columnCount(); ++c)
            if (TField* f = grade->ColumnField(c); f && f->FieldName() == campo) {
                QHeaderView* titulos = grade->horizontalHeader();
                Clica(titulos->viewport(),
                      QPoint(titulos->sectionViewportPosition(c) + 4, titulos->height() / 2));
                return;
            }
        ADD_FAILURE() << "no column " << campo.toStdString();
    }
};

TEST_F(ListaLendoTest, ShownAtOnceAndUsedWhileTheRestArrives) {
    TDataSet::SetReadDelayForTests(1000); // three seconds for the whole list
    TlstItens* lista = Abre<TlstItens>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(zqItens->Loading());
    const int primeiras = lista->DBGridEx->model()->rowCount();
    EXPECT_GE(primeiras, 50);
    EXPECT_LT(primeiras, Itens);
    EXPECT_TRUE(lista->lblRegistros->text().endsWith(QStringLiteral(" registros…")))
        << lista->lblRegistros->text().toStdString();

    // Another program adds an item meanwhile: nothing holds it up.
    exec(raw(), "INSERT INTO itens (idItem, nome) VALUES (5000, 'DE OUTRO PROGRAMA')");

    // The first record edited and saved while the rest is still on its way.
    lista->DBGridEx->setFocus();
    Tecla(Qt::Key_F2);
    auto* ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Escreve(ficha->edtNome, QStringLiteral("Alfa editado"));
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchItens>(), nullptr) << Caixas();
    EXPECT_EQ(Valor("SELECT nome FROM itens WHERE idItem = 1"), "ALFA EDITADO");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();

    QTRY_VERIFY_WITH_TIMEOUT(!zqItens->Loading(), 30000);
    EXPECT_EQ(lista->DBGridEx->model()->rowCount(), Itens);
    EXPECT_EQ(lista->lblRegistros->text(), QStringLiteral("3.004 registros"));
    EXPECT_EQ(zqItens->ValueAt(0, zqItens->FieldByName("nome")).toString(), "ALFA EDITADO");
    EXPECT_EQ(zqItens->ValueAt(Itens - 1, zqItens->FieldByName("idItem")).toInt(), 3099);

    // The list is what the server held when its read began; read again, it has the other
    // program's item too, and the edited one as saved.
    TDataSet::SetReadDelayForTests(0);
    ClicaTitulo(lista->DBGridEx, "idItem");
    ASSERT_TRUE(zqItens->WaitLoaded());
    EXPECT_EQ(zqItens->RecordCount(), Itens + 1);
    EXPECT_EQ(zqItens->ValueAt(0, zqItens->FieldByName("nome")).toString(), "ALFA EDITADO");
    EXPECT_EQ(zqItens->ValueAt(Itens, zqItens->FieldByName("nome")).toString(), "DE OUTRO PROGRAMA");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Esc stops the read and keeps the rows read; Sair closes the window. Either way the statement is
// gone from the server within a second.
TEST_F(ListaLendoTest, EscAndSairStopTheReadOnTheServer) {
    for (const Qt::Key tecla : {Qt::Key_Escape, Qt::Key_Return}) {
        SCOPED_TRACE(tecla == Qt::Key_Escape ? "Esc" : "Enter (Sair)");
        // Slow on the server: two milliseconds a row.
        SQLAddWhere(*zqItens, QStringLiteral("SLEEP(0.002) = 0"), false);
        TlstItens* lista = Abre<TlstItens>();
        ASSERT_NE(lista, nullptr);
        ASSERT_TRUE(zqItens->Loading());
        ASSERT_EQ(NoServidor(QStringLiteral("SLEEP(0.002)")), 1);
        lista->DBGridEx->setFocus();
        Tecla(tecla);
        ProcessaLiberacoes();
        EXPECT_FALSE(zqItens->Loading());
        QTRY_COMPARE_WITH_TIMEOUT(NoServidor(QStringLiteral("SLEEP(0.002)")), 0, 1000);
        if (tecla == Qt::Key_Escape) {
            ASSERT_EQ(Janela<TlstItens>(), lista);
            EXPECT_TRUE(zqItens->Active());
            EXPECT_EQ(lista->DBGridEx->model()->rowCount(), zqItens->RecordCount());
            EXPECT_TRUE(
                lista->lblRegistros->text().endsWith(QStringLiteral("registros (leitura interrompida)")))
                << lista->lblRegistros->text().toStdString();
            Clica(BotaoDe(lista->actSair));
            ProcessaLiberacoes();
        }
        EXPECT_EQ(Janela<TlstItens>(), nullptr);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    }
}

// A title click whose rows are long to come shows the wait window; "Parar" (Esc) there leaves
// the list in its order, read again, and kills the sorted statement.
TEST_F(ListaLendoTest, ATitleClickStoppedBeforeItsRowsGoesBackToTheListAsItWas) {
    // Twenty milliseconds a row on the server: the list's own order shows its first rows within
    // a second; sorted by name, the server reads every row first (a minute).
    SQLAddWhere(*zqItens, QStringLiteral("SLEEP(0.02) = 0"), false);
    TlstItens* lista = Abre<TlstItens>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(zqItens->Loading());

    bool parou = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* espera = qobject_cast<QProgressDialog*>(QApplication::activeWindow());
        if (!parou && espera && espera->objectName() == QLatin1String("EsperaLeitura") &&
            zqItens->SQL()[7] == QLatin1String("ORDER BY nome")) {
            parou = true;
            Tecla(Qt::Key_Escape);
        }
    });
    vigia.start(50);
    ClicaTitulo(lista->DBGridEx, "nome");
    vigia.stop();
    EXPECT_TRUE(parou) << "the wait window never showed";
    EXPECT_EQ(zqItens->SQL()[7], "");
    EXPECT_EQ(lista->CampoLocalizar, "");
    ASSERT_TRUE(zqItens->Active());
    EXPECT_EQ(zqItens->FieldByName("idItem").AsInteger(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(NoServidor(QStringLiteral("ORDER BY nome")), 0, 1000);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    Clica(BotaoDe(lista->actSair));
    ProcessaLiberacoes();
    QTRY_COMPARE_WITH_TIMEOUT(NoServidor(QStringLiteral("SLEEP(0.02)")), 0, 1000);
}

} // namespace
