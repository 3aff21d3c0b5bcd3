#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

const QString Titulo = QStringLiteral("Lista auxiliar de Ítens");
const QStringList Sql = {
    QStringLiteral("SELECT nome AS Nome, valor AS Valor, idItem AS Codigo"),
    QStringLiteral("FROM itens WHERE nome LIKE \"%%\""),
    QStringLiteral("ORDER BY idItem"),
};

class AuxiliarTest : public BancoJanelas {
protected:
    void SetUp() override {
        BancoJanelas::SetUp();
        IdOperadorLogado = QStringLiteral("7");
        // The calling window: a record window, as for every lookup of the program.
        Abre<TlstItens>()->BtnEdit->click();
        ficha = Janela<TfchItens>();
        ASSERT_NE(ficha, nullptr);
    }
    void TearDown() override {
        aux.reset();
        IdOperadorLogado.clear();
        BancoJanelas::TearDown();
    }

    // Creates the lookup as the record windows do and shows it modally while the script runs
    // inside it; returns the modal result. The lookup stays for the caller to read and free.
    int Mostra(const std::function<void(TlstAuxiliar*)>& roteiro) {
        aux.reset(TForm::Create<TlstAuxiliar>(ficha));
        aux->setWindowTitle(Titulo);
        aux->zrqAuxiliar->SQL() = Sql;
        aux->zrqAuxiliar->Open();
        aberturas = 0;
        const auto depois = aux->zrqAuxiliar->AfterOpen;
        aux->zrqAuxiliar->AfterOpen = [this, depois](TDataSet& d) {
            ++aberturas;
            depois(d);
        };
        TlstAuxiliar* janela = aux.get();
        QTimer::singleShot(0, janela, [janela, roteiro] {
            EXPECT_TRUE(AtivaJanela(janela));
            roteiro(janela);
        });
        // Never left hanging by a script that failed half-way.
        QTimer::singleShot(20000, janela, [janela] { janela->hide(); });
        return janela->ShowModal();
    }
    QStringList Nomes() const {
        QStringList nomes;
        TDataSet& q = *aux->zrqAuxiliar;
        const TBookmark onde = q.GetBookmark();
        for (q.First(); !q.Eof(); q.Next())
            nomes << q.FieldByName("Nome").AsString();
        q.GotoBookmark(onde);
        return nomes;
    }
    void ClicaTitulo(TlstAuxiliar* a, int coluna) {
        QHeaderView* titulos = a->DBGrid1->horizontalHeader();
        Clica(titulos->viewport(),
              QPoint(titulos->sectionViewportPosition(coluna) + 4, titulos->height() / 2));
    }

    TfchItens* ficha = nullptr;
    std::unique_ptr<TlstAuxiliar> aux;
    int aberturas = 0;
};

TEST_F(AuxiliarTest, TypingRunsOneSearchAfterPauseBackspaceRestarts) {
    const int resultado = Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(QApplication::focusWidget(), a->DBGrid1);
        EXPECT_EQ(Nomes().size(), 4);
        aberturas = 0;
        Digita("ga");
        EXPECT_EQ(a->edtConsulta->text(), "ga");
        EXPECT_TRUE(a->Timer1->isActive());
        EXPECT_EQ(aberturas, 0);
        QSignalSpy disparos(a->Timer1, &QTimer::timeout);
        EXPECT_TRUE(disparos.wait(5000));
        EXPECT_EQ(aberturas, 1);
        EXPECT_FALSE(a->Timer1->isActive());
        EXPECT_EQ(a->UltimaConsulta, "ga");
        EXPECT_EQ(Nomes(), QStringList{"GAMA"});

        Digita("x");
        QTest::qWait(200);
        Tecla(Qt::Key_Backspace);
        EXPECT_EQ(a->edtConsulta->text(), "ga");
        EXPECT_GT(a->Timer1->remainingTime(), 1400);
        EXPECT_EQ(aberturas, 1);
        // Closing waits for the search.
        Tecla(Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(disparos.wait(5000));
        Tecla(Qt::Key_Escape);
    });
    EXPECT_EQ(resultado, mrCancel);
}

TEST_F(AuxiliarTest, EnterRunsAPendingSearchAtOnceAndClosesOnlyOnRows) {
    int resultado = Mostra([](TlstAuxiliar* a) {
        Digita("alfab");
        Tecla(Qt::Key_Return);
    });
    EXPECT_EQ(resultado, mrOk);
    EXPECT_EQ(aux->zrqAuxiliar->FieldByName("Nome").AsString(), "Alfabeto");
    EXPECT_EQ(aberturas, 2); // the opening and the one search

    resultado = Mostra([this](TlstAuxiliar* a) {
        Digita("zz");
        Tecla(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible()) << "no rows: OK refused";
        EXPECT_EQ(aberturas, 2);
        EXPECT_EQ(a->zrqAuxiliar->RecordCount(), 0);
        Clica(a->BtnOk);
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible());
        Clica(a->BtnCancel);
    });
    EXPECT_EQ(resultado, mrCancel);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(AuxiliarTest, WordsFoundInOrderHostileTextChangesNoStatement) {
    exec(raw(), "INSERT INTO itens (nome) VALUES ('Cabo de rede azul'), ('Rede para cabo'), ('O''Brien'), "
                "('a\\\\b'), ('50% off'), ('x\"y')");
    const struct {
        const char* digitado;
        QStringList achados;
        const char* padrao; // as it stands in the statement
    } casos[] = {
        {"cabo rede", {"Cabo de rede azul"}, "%cabo%rede%"},
        {"  rede   cabo ", {"Rede para cabo"}, "%rede%%%cabo%"},
        {"O'Brien", {"O'Brien"}, "%O\\'Brien%"},
        // The backslash is the pattern's own escape: an "a" right before a "b".
        {"a\\b", {"Alfabeto", "Cabo de rede azul", "Rede para cabo"}, "%a\\\\b%"},
        {"x\"y", {"x\"y"}, "%x\\\"y%"},
        {"50%", {"50% off"}, "%50%%"},
        {"",
         {"Alfa", "beta", "GAMA", "Alfabeto", "Cabo de rede azul", "Rede para cabo", "O'Brien", "a\\b",
          "50% off", "x\"y"},
         "%%"},
    };
    Mostra([&](TlstAuxiliar* a) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.digitado);
            a->edtConsulta->setText(QString::fromUtf8(c.digitado));
            a->Consultar();
            EXPECT_EQ(a->zrqAuxiliar->SQL()[1],
                      QStringLiteral("FROM itens WHERE nome LIKE \"%1\"").arg(c.padrao));
            EXPECT_EQ(Nomes(), c.achados);
        }
        Tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(aux->SQLModelo, Sql);
}

TEST_F(AuxiliarTest, TitleClicksSortInMemoryFlippingTheDirection) {
    Mostra([this](TlstAuxiliar* a) {
        ClicaTitulo(a, 1);
        EXPECT_EQ(a->zrqAuxiliar->SortedFields(), "'Nome'");
        EXPECT_EQ(a->zrqAuxiliar->SortType(), stDescending);
        EXPECT_EQ(Nomes(), QStringList({"GAMA", "beta", "Alfabeto", "Alfa"}));
        ClicaTitulo(a, 1);
        EXPECT_EQ(Nomes(), QStringList({"Alfa", "Alfabeto", "beta", "GAMA"}));
        ClicaTitulo(a, 2);
        EXPECT_EQ(a->zrqAuxiliar->SortedFields(), "'Valor'");
        EXPECT_EQ(Nomes(), QStringList({"beta", "Alfa", "Alfabeto", "GAMA"}));
        EXPECT_EQ(ConsultaAtual->CampoOrdem, "'Valor'");
        EXPECT_EQ(ConsultaAtual->TipoOrdem, stDescending);
        EXPECT_EQ(aberturas, 1) << "only the opening's search: a sort runs no statement";
        // Left and right scroll sideways; the row stays.
        const int linha = a->zrqAuxiliar->RecNo();
        const int coluna = a->DBGrid1->currentIndex().column();
        Tecla(Qt::Key_Right);
        EXPECT_EQ(a->DBGrid1->currentIndex().column(), coluna + 1);
        Tecla(Qt::Key_Left);
        EXPECT_EQ(a->DBGrid1->currentIndex().column(), coluna);
        EXPECT_EQ(a->zrqAuxiliar->RecNo(), linha);
        EXPECT_TRUE(a->edtConsulta->text().isEmpty());
        Tecla(Qt::Key_Escape);
    });
}

TEST_F(AuxiliarTest, ATickedSearchComesBackForTheSameCallerOnly) {
    const QString chave = QStringLiteral("7_LISTA_AUXILIAR_DE_ITENS");
    // Searched, sorted, on the second row, box ticked: all of it is kept.
    Mostra([this](TlstAuxiliar* a) {
        Digita("alf");
        EXPECT_TRUE(QSignalSpy(a->Timer1, &QTimer::timeout).wait(5000));
        ClicaTitulo(a, 1);
        Tecla(Qt::Key_Down);
        Clica(a->cbConsulta);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_EQ(Linhas("SELECT valor FROM configuracoes WHERE grupo = 'CONCULTAS' AND chave = '" + chave + "'"),
              QStringList{"True"});
    ASSERT_NE(ficha->findChild<TConsulta*>("TfchItens_Lista_auxiliar_de_Itens"), nullptr);

    Mostra([this](TlstAuxiliar* a) {
        EXPECT_FALSE(a->cbConsulta->isChecked());
        EXPECT_EQ(a->edtConsulta->text(), "alf");
        EXPECT_EQ(Nomes(), QStringList({"Alfabeto", "Alfa"}));
        EXPECT_EQ(a->zrqAuxiliar->FieldByName("Nome").AsString(), "Alfa");
        Tecla(Qt::Key_Escape); // not ticked this time: the search is dropped
    });
    EXPECT_EQ(ficha->findChild<TConsulta*>(), nullptr);
    EXPECT_EQ(ConsultaAtual, nullptr);

    Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(a->edtConsulta->text(), "");
        EXPECT_EQ(Nomes().size(), 4);
        Digita("be");
        EXPECT_TRUE(QSignalSpy(a->Timer1, &QTimer::timeout).wait(5000));
        Clica(a->cbConsulta);
        Clica(a->cbConsulta);
        Clica(a->cbConsulta);
        Tecla(Qt::Key_Escape);
    });
    // A stored flag that says no: the kept search is not used.
    SetConfig("Concultas", chave, false, true, *dm->ZConnection);
    Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(a->edtConsulta->text(), "");
        EXPECT_EQ(Nomes().size(), 4);
        Clica(a->cbConsulta);
        Tecla(Qt::Key_Escape);
    });
    // Closing the calling window loses it.
    ASSERT_NE(ficha->findChild<TConsulta*>(), nullptr);
    ASSERT_NE(ConsultaAtual, nullptr);
    caixas.answer(mb::IDYES);
    ficha->BtnCancel->click();
    aux.reset();
    ProcessaLiberacoes();
    EXPECT_EQ(Janela<TfchItens>(), nullptr);
    EXPECT_EQ(ConsultaAtual, nullptr);
}

} // namespace
