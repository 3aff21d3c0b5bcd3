/*
 * Drives the lookup window TlstAuxiliar as a user would and checks its searches, row choice,
 * sorting, opening size and the search it keeps between openings. The fixture opens a record
 * window in edit mode, and Mostra then opens the lookup over it with a script that runs while the
 * lookup is on screen. Scripts send keys and clicks and inspect the live window; what the caller
 * receives is checked after it closes. A script has to end by closing the lookup, since the choice
 * is returned only then.
 */
#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace testsupport;

namespace {

// The middle line of the statement holds the search pattern: the typed text goes between the two
// percent signs, and with nothing typed %% matches every name. Nome and Valor are paired with
// fields of the caller's record; Codigo has no pair and is seen only in the returned row.
const TListaAuxiliar Lista = {
    QStringLiteral("Lista auxiliar de Ítens"),
    {
        QStringLiteral("SELECT nome AS Nome, valor AS Valor, idItem AS Codigo"),
        QStringLiteral("FROM itens WHERE nome LIKE \"%%\""),
        QStringLiteral("ORDER BY idItem"),
    },
    {{QStringLiteral("Nome"), QStringLiteral("nome")}, {QStringLiteral("Valor"), QStringLiteral("valor")}},
    {},
};

class TlstAuxiliarTest : public BancoJanelas {
protected:
    // The base goes first because the windows opened here need what it sets up. The operator
    // number 7 becomes the start of the key under which the lookup's tick box is stored.
    void SetUp() override {
        BancoJanelas::SetUp();
        IdOperadorLogado = QStringLiteral("7");
        // The calling window: a record window, as for every lookup of the program.
        BotaoDe(Abre<TlstItens>()->actEditar)->click();
        // A fatal assertion in SetUp makes googletest skip the test body, so no test runs with a
        // null ficha.
        ficha = Janela<TfchItens>();
        ASSERT_NE(ficha, nullptr);
    }
    // The operator is a global, so it is emptied to keep it from reaching the next test.
    void TearDown() override {
        IdOperadorLogado.clear();
        BancoJanelas::TearDown();
    }

    // Runs the lookup over the record window, as a record window does, with the script inside
    // it; returns the row chosen. Searches are counted from the script's start.
    std::optional<QVariantMap> Mostra(const std::function<void(TlstAuxiliar*)>& roteiro,
                                      const TListaAuxiliar& lista = Lista) {
        // The script is handed over before the window exists, because EscolheNaLista does not
        // return until the window closes.
        NoAuxiliar([this, roteiro](TlstAuxiliar* a) {
            aux = a;
            aberturas = 0;
            // The window's own handler is kept and called after counting, so the lookup still
            // behaves as in use. The opening search has already run by now and is not counted.
            const auto depois = a->zrqAuxiliar->AfterOpen;
            a->zrqAuxiliar->AfterOpen = [this, depois](TDataSet& d) {
                ++aberturas;
                depois(d);
            };
            roteiro(a);
        });
        return EscolheNaLista(ficha, lista, consulta);
    }
    // Reads the rows in the order shown; call it only from a script, once Mostra has set aux.
    QStringList Nomes() const { return Coluna(*aux->zrqAuxiliar, "Nome"); }
    // Clicks four pixels inside the title's left edge, at mid height. Columns count from the
    // grid's first section, so Nome is 1 and Valor is 2.
    void ClicaTitulo(TlstAuxiliar* a, int coluna) {
        QHeaderView* titulos = a->DBGrid1->horizontalHeader();
        Clica(titulos->viewport(),
              QPoint(titulos->sectionViewportPosition(coluna) + 4, titulos->height() / 2));
    }

    TfchItens* ficha = nullptr;
    // The record window's saved search of this lookup.
    TConsulta consulta;
    // Not cleared when the window closes, so it must not be used after Mostra returns.
    TlstAuxiliar* aux = nullptr;
    int aberturas = 0;
};

TEST_F(TlstAuxiliarTest, TypingRunsOneSearchAfterPauseBackspaceRestarts) {
    const auto escolhida = Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(QApplication::focusWidget(), a->DBGrid1);
        EXPECT_EQ(Nomes().size(), 4);
        aberturas = 0;
        Digita("ga");
        EXPECT_EQ(a->edtConsulta->text(), "ga");
        EXPECT_TRUE(a->Timer1->isActive());
        EXPECT_EQ(aberturas, 0);
        // The timer fires only while events are processed, so the wait both lets it fire and
        // catches it.
        QSignalSpy disparos(a->Timer1, &QTimer::timeout);
        EXPECT_TRUE(disparos.wait(5000));
        EXPECT_EQ(aberturas, 1);
        EXPECT_FALSE(a->Timer1->isActive());
        EXPECT_EQ(a->UltimaConsulta, "ga");
        EXPECT_EQ(Nomes(), QStringList{"GAMA"});

        Digita("x");
        // The pause uses up part of the time started by "x", so the time left after Backspace
        // tells a restarted timer from one that merely went on.
        QTest::qWait(200);
        Tecla(Qt::Key_Backspace);
        EXPECT_EQ(a->edtConsulta->text(), "ga");
        EXPECT_GT(a->Timer1->remainingTime(), 1400);
        EXPECT_EQ(aberturas, 1);
        // Closing waits for the search.
        Tecla(Qt::Key_Escape);
        // Events are processed first so that a wrongly accepted close would already show.
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible());
        EXPECT_TRUE(disparos.wait(5000));
        Tecla(Qt::Key_Escape);
    });
    EXPECT_FALSE(escolhida);
}

// With "alfab" typed and the pause not over, a single Enter runs the search and takes its first
// row, Alfabeto, code 4.
TEST_F(TlstAuxiliarTest, EnterRunsAPendingSearchAtOnceAndClosesOnlyOnRows) {
    auto escolhida = Mostra([](TlstAuxiliar*) {
        Digita("alfab");
        Tecla(Qt::Key_Return);
    });
    ASSERT_TRUE(escolhida);
    EXPECT_EQ(escolhida->value("Nome").toString(), "Alfabeto");
    EXPECT_EQ(escolhida->value("Codigo").toInt(), 4);
    EXPECT_EQ(aberturas, 1); // the one search

    escolhida = Mostra([this](TlstAuxiliar* a) {
        // No name contains "zz", so neither Enter nor the OK button may close the window, and no
        // message box appears either; Cancel is the way out.
        Digita("zz");
        Tecla(Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible()) << "no rows: OK refused";
        EXPECT_EQ(aberturas, 1);
        EXPECT_EQ(a->zrqAuxiliar->RecordCount(), 0);
        Clica(BotaoDe(a->actOk));
        QApplication::processEvents();
        EXPECT_TRUE(a->isVisible());
        Clica(BotaoDe(a->actCancelar));
    });
    EXPECT_FALSE(escolhida);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TlstAuxiliarTest, TheChosenRowFillsTheCallersFieldsAndCancelLeavesThem) {
    ASSERT_EQ(zqItens->State(), dsEdit);
    const QString antes = zqItens->FieldByName("nome").AsString();
    // PreencheDaLista opens the window itself, so the script is queued directly instead of through
    // Mostra, and aux and aberturas stay untouched.
    NoAuxiliar([](TlstAuxiliar*) { Tecla(Qt::Key_Escape); });
    EXPECT_FALSE(PreencheDaLista(ficha, Lista, consulta, *zqItens));
    EXPECT_EQ(zqItens->FieldByName("nome").AsString(), antes);

    NoAuxiliar([](TlstAuxiliar*) {
        Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    EXPECT_TRUE(PreencheDaLista(ficha, Lista, consulta, *zqItens));
    EXPECT_EQ(zqItens->FieldByName("nome").AsString(), "beta");
    EXPECT_EQ(zqItens->FieldByName("valor").AsString(), "20");
    EXPECT_EQ(ficha->findChildren<TlstAuxiliar*>().size(), 0) << "the list is freed";
}

// Blanks at the ends are dropped and each one between words becomes a percent sign, so three
// blanks give "%rede%%%cabo%". Quotes and backslashes are escaped for the statement, while a typed
// percent sign passes through as a wildcard.
TEST_F(TlstAuxiliarTest, WordsFoundInOrderHostileTextChangesNoStatement) {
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
            // Called directly so that no case waits for the timer. SQLModelo must still equal the
            // list's statement afterwards, or one search's pattern would carry over into the next.
            a->Consultar();
            EXPECT_EQ(a->zrqAuxiliar->SQL()[1],
                      QStringLiteral("FROM itens WHERE nome LIKE \"%1\"").arg(c.padrao));
            EXPECT_EQ(Nomes(), c.achados);
        }
        EXPECT_EQ(a->SQLModelo, Lista.SQL);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// The best match first, so that Enter takes what was meant: the name exactly as typed (case and
// accents aside), then the names that start with it, then the rest in the list's order.
TEST_F(TlstAuxiliarTest, TheExactNameThenThoseStartingWithItThenTheRest) {
    // Insertion order differs from the expected order on purpose: for "rede", Rêde was added last
    // but is the exact name, Rede para cabo starts with the word, and Cabo de rede azul, added
    // first, only contains it.
    exec(raw(), "INSERT INTO itens (nome) VALUES ('Cabo de rede azul'), ('Rede para cabo'), ('Rêde'), "
                "('Meu beta')");
    const struct {
        const char* digitado;
        QStringList achados;
    } casos[] = {
        {"rede", {"Rêde", "Rede para cabo", "Cabo de rede azul"}},
        {"cabo", {"Cabo de rede azul", "Rede para cabo"}},
        {"A", {"Alfa", "Alfabeto", "beta", "GAMA", "Cabo de rede azul", "Rede para cabo", "Meu beta"}},
        {"rede cabo", {"Rede para cabo"}},
        {"o'b", {}},
        {"", {"Alfa", "beta", "GAMA", "Alfabeto", "Cabo de rede azul", "Rede para cabo", "Rêde", "Meu beta"}},
    };
    const auto escolhida = Mostra([&](TlstAuxiliar* a) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.digitado);
            a->edtConsulta->setText(QString::fromUtf8(c.digitado));
            a->Consultar();
            EXPECT_EQ(Nomes(), c.achados);
        }
        EXPECT_EQ(a->SQLModelo, Lista.SQL);
        a->edtConsulta->clear();
        Digita("beta");
        Tecla(Qt::Key_Return);
    });
    ASSERT_TRUE(escolhida);
    EXPECT_EQ(escolhida->value("Nome").toString(), "beta");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// The list opens at the size of its rows and columns, within the screen: every row found shows
// without scrolling, side by side with its columns; it does not cover the whole screen.
TEST_F(TlstAuxiliarTest, OpensAtTheSizeOfItsRowsWithinTheScreen) {
    Mostra([](TlstAuxiliar* a) {
        EXPECT_FALSE(a->isMaximized());
        const QRect tela = a->screen()->availableGeometry();
        EXPECT_TRUE(tela.contains(a->frameGeometry()));
        EXPECT_LT(a->height(), tela.height());
        TDBGridEx* grade = a->DBGrid1;
        // The last row's lower edge has to lie inside the viewport; with four rows its index is 3.
        const int ultima = a->zrqAuxiliar->RecordCount() - 1;
        ASSERT_EQ(ultima, 3);
        EXPECT_LE(grade->rowViewportPosition(ultima) + grade->rowHeight(ultima), grade->viewport()->height());
        EXPECT_LE(grade->horizontalHeader()->length(), grade->viewport()->width());
        // No taller than its rows need: five at least, and a row's room for the scroll bar.
        EXPECT_LE(grade->viewport()->height(),
                  6 * grade->rowHeight(0) + grade->horizontalScrollBar()->height());
        Tecla(Qt::Key_Escape);
    });
}

// The first click on Nome sorts descending and the second ascending, ignoring case, since beta
// comes before GAMA. Under Valor, beta with 20 leads and GAMA, which has no value, is last.
TEST_F(TlstAuxiliarTest, TitleClicksSortInMemoryFlippingTheDirection) {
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
        EXPECT_EQ(aberturas, 0) << "a sort runs no statement";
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

TEST_F(TlstAuxiliarTest, ATickedSearchComesBackForTheSameCallerOnly) {
    // Operator number, then the list's title in capitals, with the accent of "Ítens" removed and
    // blanks turned into underscores.
    const QString chave = QStringLiteral("7_LISTA_AUXILIAR_DE_ITENS");
    // Searched, sorted, on the second row, box ticked: all of it is kept.
    Mostra([this](TlstAuxiliar* a) {
        // Escape chooses no row, yet the ticked box still keeps the search.
        Digita("alf");
        EXPECT_TRUE(QSignalSpy(a->Timer1, &QTimer::timeout).wait(5000));
        ClicaTitulo(a, 1);
        Tecla(Qt::Key_Down);
        Clica(a->cbConsulta);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_EQ(Linhas("SELECT valor FROM configuracoes WHERE grupo = 'CONCULTAS' AND chave = '" + chave + "'"),
              QStringList{"True"});
    EXPECT_TRUE(consulta.Guardada);
    EXPECT_EQ(consulta.Texto, "alf");
    EXPECT_EQ(consulta.CampoOrdem, "'Nome'");
    EXPECT_EQ(consulta.TipoOrdem, stDescending);

    // Another caller's search of the same list is its own.
    TConsulta outra;
    // The stored flag says yes for this operator and list, but the text lives in the caller's
    // TConsulta, and this one is empty.
    NoAuxiliar([](TlstAuxiliar* a) {
        EXPECT_EQ(a->edtConsulta->text(), "");
        Tecla(Qt::Key_Escape);
    });
    EscolheNaLista(ficha, Lista, outra);
    EXPECT_FALSE(outra.Guardada);

    // The text, the descending order and the row all return, Alfa being second; the box itself
    // starts unticked.
    Mostra([this](TlstAuxiliar* a) {
        EXPECT_FALSE(a->cbConsulta->isChecked());
        EXPECT_EQ(a->edtConsulta->text(), "alf");
        EXPECT_EQ(Nomes(), QStringList({"Alfabeto", "Alfa"}));
        EXPECT_EQ(a->zrqAuxiliar->FieldByName("Nome").AsString(), "Alfa");
        Tecla(Qt::Key_Escape); // not ticked this time: the search is dropped
    });
    EXPECT_FALSE(consulta.Guardada);

    Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(a->edtConsulta->text(), "");
        EXPECT_EQ(Nomes().size(), 4);
        Digita("be");
        EXPECT_TRUE(QSignalSpy(a->Timer1, &QTimer::timeout).wait(5000));
        // Three clicks leave the box ticked, so only its final state may decide.
        Clica(a->cbConsulta);
        Clica(a->cbConsulta);
        Clica(a->cbConsulta);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_TRUE(consulta.Guardada);
    // A stored flag that says no: the kept search is not used.
    SetConfig("Concultas", chave, false, true, *dm->ZConnection);
    // The text "be" is still in consulta, but the stored flag wins: the lookup opens empty, and
    // closing it unticked clears Guardada.
    Mostra([this](TlstAuxiliar* a) {
        EXPECT_EQ(a->edtConsulta->text(), "");
        EXPECT_EQ(Nomes().size(), 4);
        Tecla(Qt::Key_Escape);
    });
    EXPECT_FALSE(consulta.Guardada);
}

} // namespace
