/*
 * Drives the window of licences about to end as a user would and checks its rows, total, colours
 * and ways of closing. The tests write licences with Grava, open the window, change the number of
 * days with Dias where they need another range, and then read the window's own data set and its
 * total label. Rows are compared as text in the form start|end|days left|module|price. Days are
 * counted from a set today, DiaFixo, which one test moves on through Dia to see the same licences
 * age.
 */
#include "BancoRenovacoes.h"
#include "platform/db/DataSet.h"
#include "platform/ui/UMDI.h"
#include "registers/UHoje.h"
#include "registers/UfrmRenovacoes.h"
#include "registers/UlstPessoas.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSpinBox>
#include <algorithm>

using namespace testsupport;

namespace licencas {
namespace {

TEST_F(RenovacoesTest, EndIsStartPlusMonthsClampedToMonthEnd) {
    // Each case a customer and module of its own, so that none supersedes another; the equal
    // ends belong to one customer, so that they keep the order they were written in.
    const struct {
        int cliente;
        const char* modulo;
        // The price is not written with the licence, which takes only customer, module, start and
        // months; it is what the window must show for that module, so equal modules carry equal
        // prices here.
        const char* valor;
        QDate inicio;
        int meses;
        // The end is written out by hand, not computed, so that the test does not repeat the rule
        // it checks. Thirteen months from 30/01/2031 reach February 2032, which has no day 30,
        // hence 29/02/2032; twelve months from 29/02/2032 give 28/02/2033.
        QDate fim;
    } casos[] = {
        {ClienteA, "FIN", "1200", {2031, 1, 31}, 1, {2031, 2, 28}},
        {ClienteB, "FIN", "1200", {2032, 1, 31}, 1, {2032, 2, 29}},
        {ClienteB, "EST", "900", {2031, 1, 31}, 12, {2032, 1, 31}},
        {ClienteB, "NFE", "1500", {2032, 2, 29}, 12, {2033, 2, 28}},
        {ClienteB, "CTB", "2400", {2031, 3, 31}, 1, {2031, 4, 30}},
        {ClienteA, "EST", "900", {2030, 8, 31}, 6, {2031, 2, 28}},
        {ClienteB, "PDV", "650", {2031, 1, 30}, 13, {2032, 2, 29}},
        {ClienteA, "NFE", "1500", {2030, 12, 31}, 2, {2031, 2, 28}},
    };
    std::vector<Licenca> licencas;
    std::vector<std::pair<QDate, QString>> esperadas;
    for (const auto& c : casos) {
        licencas.push_back({c.cliente, c.modulo, c.inicio, c.meses});
        // Days left are negative once the end has passed: from 14/03/2031, an end on 28/02/2031
        // gives -14 and one on 30/04/2031 gives 47.
        esperadas.push_back(
            {c.fim, QStringList({c.inicio.toString("dd/MM/yyyy"), c.fim.toString("dd/MM/yyyy"),
                                 QString::number(DiaFixo.daysTo(c.fim)), c.modulo, c.valor})
                        .join('|')});
    }
    Grava(licencas);
    // Only the end date is compared, so the sort must be stable: FIN, EST and NFE all end on
    // 28/02/2031 and have to stay in that order, as do FIN and PDV on 29/02/2032.
    std::stable_sort(esperadas.begin(), esperadas.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList esperado;
    for (const auto& e : esperadas)
        esperado << e.second;

    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    // The latest end, 28/02/2033, is 717 days away, so a range of 1000 lets all eight licences in.
    Dias(janela, 1000);
    EXPECT_EQ(Linhas(*janela->zqRenovacoes), esperado);
    EXPECT_EQ(janela->lblTotal->text(), "Total anual: R$ 10.250,00");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(RenovacoesTest, DaysFilterKeepsExpiredAndEndsUpToTodayPlusN) {
    // Today is 14/03/2031: the ends below are long expired, yesterday, today, today + 30, + 31.
    Grava({{ClienteB, "PDV", {2029, 1, 10}, 12},
           {ClienteA, "EST", {2031, 2, 13}, 1},
           {ClienteB, "FIN", {2031, 2, 14}, 1},
           {ClienteA, "CTB", {2031, 3, 13}, 1},
           {ClienteA, "NFE", {2031, 3, 14}, 1}});
    const QString antiga = "10/01/2029|10/01/2030|-428|PDV|650";
    const QString ontem = "13/02/2031|13/03/2031|-1|EST|900";
    const QString hoje = "14/02/2031|14/03/2031|0|FIN|1200";
    const QString em30 = "13/03/2031|13/04/2031|30|CTB|2400";
    const QString em31 = "14/03/2031|14/04/2031|31|NFE|1500";
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->windowTitle(), "Licenças a vencer");
    EXPECT_EQ(janela->edDias->value(), 30);
    // The window opens with 30 days already applied: the licence ending in exactly 30 days is
    // listed, the one in 31 is not. The total covers the listed rows alone, 650 + 900 + 1200 +
    // 2400 = 5150.
    EXPECT_EQ(Linhas(*janela->zqRenovacoes), QStringList({antiga, ontem, hoje, em30}));
    EXPECT_EQ(janela->lblTotal->text(), "Total anual: R$ 5.150,00");
    // The grid writes the price and the CNPJ as people do, the price right-aligned.
    {
        const QAbstractItemModel& modelo = *janela->DBGridEx->model();
        // Columns are found by title, so the checks do not depend on their order. QMap::value
        // gives 0 for a title it does not hold, and column 0 is kept out of the map.
        QMap<QString, int> coluna;
        for (int c = 1; c < modelo.columnCount(); ++c)
            coluna[modelo.headerData(c, Qt::Horizontal).toString()] = c;
        // Row 0 is the licence that ended first, the PDV one of ClienteB, since the rows come in
        // order of end date.
        EXPECT_EQ(modelo.data(modelo.index(0, coluna.value("Valor Anual"))).toString(), "R$ 650,00");
        EXPECT_TRUE(modelo.data(modelo.index(0, coluna.value("Valor Anual")), Qt::TextAlignmentRole)
                        .value<Qt::Alignment>()
                        .testFlag(Qt::AlignRight));
        EXPECT_EQ(modelo.data(modelo.index(0, coluna.value("CNPJ/CPF"))).toString(), "11.222.333/0001-02");
    }
    const struct {
        int dias;
        QStringList linhas;
        QString total;
    } casos[] = {
        {29, {antiga, ontem, hoje}, "Total anual: R$ 2.750,00"},
        {31, {antiga, ontem, hoje, em30, em31}, "Total anual: R$ 6.650,00"},
        {0, {antiga, ontem, hoje}, "Total anual: R$ 2.750,00"},
        {30, {antiga, ontem, hoje, em30}, "Total anual: R$ 5.150,00"},
    };
    // The range is narrowed, widened and narrowed again in one open window, so each step must
    // replace the rows of the step before. Zero days gives the same rows as 29, because no licence
    // ends 1 to 29 days ahead and the expired ones stay whatever the range.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.dias);
        Dias(janela, c.dias);
        EXPECT_EQ(Linhas(*janela->zqRenovacoes), c.linhas);
        EXPECT_EQ(janela->lblTotal->text(), c.total);
    }
    // A day later the licence ending today is expired and the one in 31 days comes within 30.
    Dia = DiaFixo.addDays(1);
    // The range is 30 as in the last case, so the different rows come from the change of day
    // alone.
    Dias(janela, 30);
    EXPECT_EQ(Linhas(*janela->zqRenovacoes),
              QStringList({"10/01/2029|10/01/2030|-429|PDV|650", "13/02/2031|13/03/2031|-2|EST|900",
                           "14/02/2031|14/03/2031|-1|FIN|1200", "13/03/2031|13/04/2031|29|CTB|2400",
                           "14/03/2031|14/04/2031|30|NFE|1500"}));
    // By 2040 all five licences have expired, and all five still count in the total.
    Dia = {2040, 1, 1};
    Dias(janela, 5);
    EXPECT_EQ(janela->lblTotal->text(), "Total anual: R$ 6.650,00");
    // This one ends on 01/02/2045, far beyond six days from 01/01/2040, so the count stays at
    // five. ClienteA had no PDV licence before, so it supersedes none.
    Grava({{ClienteA, "PDV", {2045, 1, 1}, 1}});
    Dias(janela, 6);
    EXPECT_EQ(janela->zqRenovacoes->RecordCount(), 5);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(RenovacoesTest, ExpiredAndEndingRowsPaintTwoGreyDistinctColours) {
    Grava({{ClienteB, "PDV", {2029, 1, 10}, 12},
           {ClienteA, "EST", {2031, 2, 13}, 1},
           {ClienteB, "FIN", {2031, 2, 14}, 1},
           {ClienteA, "CTB", {2031, 3, 13}, 1},
           {ClienteA, "NFE", {2030, 4, 1}, 12},
           {ClienteB, "CTB", {2030, 3, 31}, 12},
           {ClienteB, "NFE", {2030, 10, 5}, 6}});
    // The laptop screen of the layout test: the chart over the grid leaves it room for every row.
    principal->resize(1280, 800);
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    TDataSet& q = *janela->zqRenovacoes;
    q.First(); // the current row is painted as selected; the others carry their colour
    QApplication::processEvents();
    // The grab is an image in device pixels while visualRect gives logical ones, so the positions
    // below are multiplied by the device pixel ratio before a pixel is read.
    const QImage grade = janela->DBGridEx->viewport()->grab().toImage();
    int colunaRazao = -1;
    for (int c = 0; c < janela->DBGridEx->Model()->columnCount(); ++c)
        if (TField* f = janela->DBGridEx->ColumnField(c); f && f->FieldName() == "razaoSocial")
            colunaRazao = c;
    ASSERT_GE(colunaRazao, 0);
    // Samples the background one pixel in from the cell's left edge at half its height, a spot
    // meant to lie before the text.
    const auto fundo = [&](int linha) {
        const QRect celula =
            janela->DBGridEx->visualRect(janela->DBGridEx->Model()->index(linha, colunaRazao));
        return grade.pixelColor(grade.devicePixelRatio() *
                                (celula.topLeft() + QPoint(1, celula.height() / 2)));
    };
    // Gives the strongest grey difference from the background within the first 30 pixels of the
    // cell. The maximum is taken because smoothed letter edges have in-between shades; a cell
    // without visible text would give 0.
    const auto texto = [&](int linha) {
        const QRect celula =
            janela->DBGridEx->visualRect(janela->DBGridEx->Model()->index(linha, colunaRazao));
        int distancia = 0;
        for (int x = celula.left(); x < celula.left() + 30; ++x)
            for (int y = celula.top(); y < celula.bottom(); ++y) {
                const QColor cor = grade.pixelColor(QPoint(x, y) * grade.devicePixelRatio());
                const int d = std::abs(qGray(cor.rgb()) - qGray(fundo(linha).rgb()));
                distancia = std::max(distancia, d);
            }
        return distancia;
    };
    const QStringList dias = Coluna(q, "diasRestantes");
    // The colour checks below go by row number, so the order is settled first: row 1 expired
    // yesterday, row 2 ends today and already has the colour of those still to end, row 6 is at
    // the limit of 30 days.
    ASSERT_EQ(dias, QStringList({"-428", "-1", "0", "17", "18", "22", "30"}));
    EXPECT_EQ(fundo(1), TGradeRenovacoes::CorVencida());
    EXPECT_EQ(fundo(2), TGradeRenovacoes::CorAVencer());
    EXPECT_EQ(fundo(6), TGradeRenovacoes::CorAVencer());
    // Apart in grey, apart from the white page, and the text stands out on each.
    const int vencida = qGray(TGradeRenovacoes::CorVencida().rgb());
    // Together the two limits below hold this grey to 234 at most and the expired one to 133 at
    // most.
    const int aVencer = qGray(TGradeRenovacoes::CorAVencer().rgb());
    EXPECT_GT(aVencer - vencida, 100);
    EXPECT_GT(255 - aVencer, 20);
    EXPECT_GT(texto(1), 120);
    EXPECT_GT(texto(2), 120);

    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    // Without the variable no picture is written. The folder must already exist, as saving does
    // not create it and the test would then fail.
    if (!pasta.isEmpty()) {
        Dias(janela, 400);
        q.First();
        QApplication::processEvents();
        EXPECT_TRUE(principal->grab().save(pasta + "/screenshot-renovacoes.png"));
    }
}

TEST_F(RenovacoesTest, OpensFromPeopleMenuForAnyoneAndClosesOnEachKey) {
    Grava({{ClienteA, "EST", {2031, 2, 13}, 1}});
    MDI->CriarLst<TlstPessoas>();
    Ativa();
    auto* pessoas = Janela<TlstPessoas>();
    ASSERT_NE(pessoas, nullptr);
    // Qt::Key_unknown stands for a click on "Sair".
    for (Qt::Key tecla : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_unknown}) {
        // Four ways of closing for two people make eight rounds, each opening the window anew from
        // the menu.
        for (int quem : {int(ClienteA), int(Fornecedor)}) {
            SCOPED_TRACE(quem);
            Seleciona(quem);
            principal->AreaMDI()->setActiveSubWindow(pessoas->SubJanela());
            QMenuBar* barra = principal->MainMenu();
            Clica(barra, barra->actionGeometry(pessoas->Opcoes1->menuAction()).center());
            QApplication::processEvents();
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The popup has to be the expected menu before the click, since the click position is
            // computed from that menu's geometry.
            ASSERT_EQ(menu, pessoas->Opcoes1);
            ASSERT_EQ(pessoas->Renovacoes1->text(), "Licenças a vencer");
            Clica(menu, menu->actionGeometry(pessoas->Renovacoes1).center());
            QApplication::processEvents();
            // QPointer becomes null when the window is destroyed, not when it is merely hidden, so
            // the check after closing proves that it is gone.
            QPointer<TfrmRenovacoes> janela = Janela<TfrmRenovacoes>();
            ASSERT_FALSE(janela.isNull());
            EXPECT_EQ(principal->AreaMDI()->activeSubWindow(), janela->SubJanela());
            EXPECT_TRUE(janela->SubJanela()->isMaximized());
            // The single licence belongs to ClienteA, yet it is listed with Fornecedor selected
            // too: the window does not follow the person chosen in the list.
            EXPECT_EQ(janela->zqRenovacoes->RecordCount(), 1);
            EXPECT_NE(static_cast<TDataSet*>(janela->zqRenovacoes), static_cast<TDataSet*>(DM1->zqLicencas));
            Ativa();
            if (tecla == Qt::Key_unknown)
                Clica(BotaoDe(janela->actSair));
            else
                Tecla(tecla);
            ProcessaLiberacoes();
            EXPECT_TRUE(janela.isNull());
            // The key closed the renewals only: the people list stays, on the same person.
            EXPECT_EQ(Janela<TlstPessoas>(), pessoas);
            EXPECT_EQ(DM1->zqPessoas->FieldByName("idPessoa").AsInteger(), quem);
        }
    }
    EXPECT_EQ(principal->MainMenu()->ToString().size(), 7);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

} // namespace
} // namespace licencas
