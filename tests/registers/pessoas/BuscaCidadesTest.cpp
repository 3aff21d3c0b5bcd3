#include "BancoPessoas.h"
#include "Semeadura.h"
#include "forms/UlstAuxiliar.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

using namespace testsupport;

namespace pessoas {
namespace {

// The city pick list of the people record window over the program's whole city list, where
// Campinas/SP is row 4,895 of 5,570: far from the first row that Enter used to store whatever
// was typed.
class CitySearchTest : public BancoPessoas {
protected:
    void SetUp() override {
        BancoPessoas::SetUp();
        CarregaCidades(raw(), Banco());
    }
    // The rows the pick list shows, as "UF|Cidade".
    static QStringList Mostradas(TlstAuxiliar* aux) {
        QStringList linhas;
        TDataSet& q = *aux->zrqAuxiliar;
        const TBookmark onde = q.GetBookmark();
        for (q.First(); !q.Eof(); q.Next())
            linhas << q.Fields(0)->AsString() + "|" + q.Fields(1)->AsString();
        q.GotoBookmark(onde);
        return linhas;
    }
    // Types into the pick list and waits for its own timer to run the search.
    static void DigitaEEspera(TlstAuxiliar* aux, const QString& texto) {
        QSignalSpy disparo(aux->Timer1, &QTimer::timeout);
        Digita(texto);
        EXPECT_EQ(aux->edtConsulta->text(), texto);
        EXPECT_TRUE(disparo.wait(5000)) << "the search never ran";
        EXPECT_EQ(disparo.size(), 1);
    }
    QString CidadeGravada(int idPessoa) {
        return Valor(QStringLiteral("SELECT CONCAT(c.uf, '|', c.codCidade) FROM pessoas p "
                                    "JOIN cidades c ON c.codCidade = p.codCidade WHERE p.idPessoa = %1")
                         .arg(idPessoa));
    }
};

// The exact name comes first, then the names that start with what was typed, then the rest in
// the list's order: "campinas" and Enter is Campinas/SP, not Campinas do Piauí. The list opens
// at the size of its rows within the screen, not over the whole screen.
TEST_F(CitySearchTest, TheTypedNameFiltersTheListAndEnterPicksTheBestMatch) {
    TfchPessoas* ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    NoAuxiliar([this](TlstAuxiliar* aux) {
        EXPECT_FALSE(aux->isMaximized());
        const QRect tela = aux->screen()->availableGeometry();
        EXPECT_TRUE(tela.contains(aux->frameGeometry()))
            << "the whole list within the screen: " << aux->frameGeometry().x() << ","
            << aux->frameGeometry().y() << " " << aux->frameGeometry().width() << "x"
            << aux->frameGeometry().height() << " in " << tela.x() << "," << tela.y() << " " << tela.width()
            << "x" << tela.height();
        // The columns fit the window side by side.
        EXPECT_LE(aux->DBGrid1->horizontalHeader()->length(), aux->DBGrid1->viewport()->width());
        // The first rows show at once; the rest arrive meanwhile.
        ASSERT_TRUE(aux->zrqAuxiliar->WaitLoaded());
        EXPECT_EQ(aux->zrqAuxiliar->RecordCount(), 5570);
        DigitaEEspera(aux, "campinas");
        EXPECT_EQ(Mostradas(aux), QStringList({"SP|Campinas", "PI|Campinas do Piauí", "RS|Campinas do Sul"}));
        Tecla(Qt::Key_Return);
    });
    Clica(ficha->BitBtn1);
    Ativa();
    EXPECT_EQ(ficha->DBEditEx5->text().toUpper(), "CAMPINAS");
    EXPECT_EQ(ficha->DBEditEx14->text(), "SP");
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    EXPECT_EQ(CidadeGravada(ClienteF), "SP|3509502");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// Enter right after the last key runs the waiting search at once and picks its first row; the
// server's collation ignores accents and case, and blanks stand for anything between words.
TEST_F(CitySearchTest, EnterWithASearchWaitingPicksItsFirstRow) {
    const struct {
        const char* digitado;
        const char* cidade; // as the record window shows it
        const char* gravada;
    } casos[] = {
        {"ribeirao preto", "Ribeirão Preto", "SP|3543402"},
        {"SÃO JOÃO DEL", "São João del Rei", "MG|3162500"},
        {"mogi  cruzes ", "Mogi das Cruzes", "SP|3530607"},
        // Other states' cities start with it; the one of exactly that name comes first.
        {"campinas", "Campinas", "SP|3509502"},
    };
    TfchPessoas* ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        int buscas = 0;
        NoAuxiliar([&](TlstAuxiliar* aux) {
            const auto depois = aux->zrqAuxiliar->AfterOpen;
            aux->zrqAuxiliar->AfterOpen = [&buscas, depois](TDataSet& d) {
                ++buscas;
                depois(d);
            };
            Digita(QString::fromUtf8(c.digitado));
            EXPECT_TRUE(aux->Timer1->isActive());
            Tecla(Qt::Key_Return);
        });
        Clica(ficha->BitBtn1);
        Ativa();
        EXPECT_EQ(buscas, 1);
        EXPECT_EQ(ficha->DBEditEx5->text().toUpper(), QString::fromUtf8(c.cidade).toUpper());
    }
    caixas.answer(mb::IDNO);
    Clica(BotaoDe(ficha->actSalvar));
    ProcessaLiberacoes();
    EXPECT_EQ(Ficha(), nullptr) << Caixas();
    EXPECT_EQ(CidadeGravada(ClienteF), QString::fromUtf8(std::end(casos)[-1].gravada));
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// The documentation's picture of a pick list in the middle of a search: VANTORO_SCREENSHOTS
// names the folder it is written to.
TEST_F(CitySearchTest, ScreenshotOfASearch) {
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    TfchPessoas* ficha = AbreFicha(ClienteF);
    ASSERT_NE(ficha, nullptr);
    NoAuxiliar([&](TlstAuxiliar* aux) {
        DigitaEEspera(aux, "sao jose");
        // A window of a desktop's size rather than the whole offscreen screen.
        aux->showNormal();
        aux->resize(640, 400);
        QApplication::processEvents();
        const QPixmap figura = aux->grab();
        EXPECT_FALSE(figura.isNull());
        if (!pasta.isEmpty())
            figura.save(pasta + "/screenshot-auxiliar-busca.png");
        Tecla(Qt::Key_Escape);
    });
    Clica(ficha->BitBtn1);
}

} // namespace
} // namespace pessoas
