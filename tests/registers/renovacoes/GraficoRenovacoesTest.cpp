// The renewals ahead: the sums the chart draws (month buckets, the expired bar, by module), the
// licences they count (renewed in place, superseded), the drawing on screen and on paper, and the
// window's print.
#include "BancoRenovacoes.h"
#include "Pintura.h"
#include "registers/UGraficoRenovacoes.h"
#include "registers/URenovacoesAFrente.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testsupport;

namespace licencas {
namespace {

using Meses = std::array<qint64, TRenovacoesAFrente::Meses>;
using PorModulo = QList<QPair<QString, qint64>>;

// The bucket a licence end falls in: -1 the expired bar, 0 to 11 a month, 12 none.
TEST(RenewalsAhead, EachEndFallsInItsMonthFromTodayToTheEleventhAcrossYearEnd) {
    const struct {
        QDate hoje, fim;
        int barra;
    } casos[] = {
        {{2031, 3, 14}, {2031, 3, 13}, -1},   {{2031, 3, 14}, {2019, 7, 1}, -1},
        {{2031, 3, 14}, {2031, 3, 14}, 0},    {{2031, 3, 14}, {2031, 3, 31}, 0},
        {{2031, 3, 14}, {2031, 4, 1}, 1},     {{2031, 3, 14}, {2031, 12, 31}, 9},
        {{2031, 3, 14}, {2032, 1, 1}, 10},    {{2031, 3, 14}, {2032, 2, 29}, 11},
        {{2031, 3, 14}, {2032, 3, 1}, 12},    {{2031, 12, 20}, {2031, 12, 19}, -1},
        {{2031, 12, 20}, {2031, 12, 31}, 0},  {{2031, 12, 20}, {2032, 1, 1}, 1},
        {{2031, 12, 20}, {2032, 11, 30}, 11}, {{2031, 12, 20}, {2032, 12, 1}, 12},
        {{2031, 1, 1}, {2031, 12, 31}, 11},   {{2031, 1, 1}, {2032, 1, 1}, 12},
        {{2031, 11, 30}, {2032, 10, 31}, 11}, {{2031, 11, 30}, {2031, 12, 1}, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(qPrintable(c.hoje.toString(Qt::ISODate) + " " + c.fim.toString(Qt::ISODate)));
        const TRenovacoesAFrente r = SomaRenovacoes({{c.fim, "EST", 900}}, c.hoje);
        Meses meses{};
        if (c.barra >= 0 && c.barra < 12)
            meses[c.barra] = 900;
        const bool conta = c.barra < 12;
        EXPECT_EQ(r.vencidas, c.barra < 0 ? 900 : 0);
        EXPECT_EQ(r.porMes, meses);
        EXPECT_EQ(r.total, conta ? 900 : 0);
        EXPECT_EQ(r.porModulo, conta ? PorModulo({{"EST", 900}}) : PorModulo());
    }
}

TEST(RenewalsAhead, MonthsAreLabelledInPortugueseAndModulesSumLargestFirst) {
    const TRenovacoesAFrente r = SomaRenovacoes({{{2031, 12, 31}, "PDV", 650},
                                                 {{2032, 1, 5}, "EST", 900},
                                                 {{2030, 1, 5}, "PDV", 650},
                                                 {{2031, 12, 20}, "CTB", 1300},
                                                 {{2032, 1, 5}, "NFE", 1500},
                                                 {{2033, 1, 5}, "FIN", 99999}},
                                                {2031, 12, 20});
    QStringList rotulos;
    for (int i = 0; i < TRenovacoesAFrente::Meses; ++i)
        rotulos << MesAbreviado(r.Mes(i));
    EXPECT_EQ(rotulos, QStringList({"dez/2031", "jan/2032", "fev/2032", "mar/2032", "abr/2032", "mai/2032",
                                    "jun/2032", "jul/2032", "ago/2032", "set/2032", "out/2032", "nov/2032"}));
    EXPECT_EQ(TRenovacoesAFrente::Limite(r.hoje), QDate(2032, 11, 30));
    EXPECT_EQ(r.vencidas, 650);
    EXPECT_EQ(r.porMes, (Meses{1950, 2400}));
    // Equal sums in the order of their codes; the end past the chart counts in no module.
    EXPECT_EQ(r.porModulo, (PorModulo{{"NFE", 1500}, {"CTB", 1300}, {"PDV", 1300}, {"EST", 900}}));
    EXPECT_EQ(r.total, 5000);

    const struct {
        qint64 valor;
        const char* texto;
    } reais[] = {{0, "R$ 0,00"}, {650, "R$ 650,00"}, {1234, "R$ 1.234,00"}, {1234567, "R$ 1.234.567,00"}};
    for (const auto& c : reais)
        EXPECT_EQ(Reais(c.valor), c.texto);
}

// The chart's figures as the open window holds them.
struct Figuras {
    qint64 vencidas;
    Meses meses;
    PorModulo modulos;
    qint64 total;
};

void ConfereGrafico(TfrmRenovacoes* janela, const Figuras& f) {
    const TRenovacoesAFrente& r = janela->Grafico->Dados();
    EXPECT_EQ(r.vencidas, f.vencidas);
    EXPECT_EQ(r.porMes, f.meses);
    EXPECT_EQ(r.porModulo, f.modulos);
    EXPECT_EQ(r.total, f.total);
}

// Today is 14/03/2031: the chart runs from March 2031 to February 2032, whatever the days asked.
TEST_F(RenovacoesTest, ChartSumsTheYearAheadWhateverTheDaysAsked) {
    Grava({{ClienteA, "PDV", {2029, 1, 10}, 12},  // expired long ago
           {ClienteA, "EST", {2031, 2, 13}, 1},   // yesterday
           {ClienteB, "FIN", {2031, 2, 14}, 1},   // today
           {ClienteB, "CTB", {2030, 12, 31}, 12}, // 31/12/2031
           {ClienteA, "NFE", {2031, 1, 1}, 12},   // 01/01/2032
           {ClienteB, "NFE", {2031, 2, 28}, 12},  // 28/02/2032, the last month
           {ClienteB, "EST", {2031, 3, 1}, 12}}); // 01/03/2032, past the chart
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    const Figuras esperadas{650 + 900,
                            {1200, 0, 0, 0, 0, 0, 0, 0, 0, 2400, 1500, 1500},
                            {{"NFE", 3000}, {"CTB", 2400}, {"FIN", 1200}, {"EST", 900}, {"PDV", 650}},
                            8150};
    ConfereGrafico(janela, esperadas);
    EXPECT_EQ(janela->zqRenovacoes->RecordCount(), 3);
    for (int dias : {0, 400}) {
        SCOPED_TRACE(dias);
        Dias(janela, dias);
        ConfereGrafico(janela, esperadas);
    }
    EXPECT_EQ(janela->lblTotal->text(), "Total anual: R$ 9.050,00");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// A licence of customer A, expired on 01/02/2031 after 6 months, opened and saved in the licence
// window starts again today and ends on 14/09/2031: out of the expired bar, into September's.
TEST_F(RenovacoesTest, LicenceRenewedInPlaceLeavesTheExpiredBar) {
    Grava({{ClienteA, "EST", {2030, 8, 1}, 6}, {ClienteB, "NFE", {2030, 1, 10}, 12}});
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    ConfereGrafico(janela, {2400, {}, {{"NFE", 1500}, {"EST", 900}}, 2400});

    TlstLicencas* lista = Abre<TlstLicencas>();
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(DM1->zqLicencas->FieldByName("codModulo").AsString(), "EST");
    auto* ficha = Ficha<TfchLicencas>(lista, false);
    ASSERT_NE(ficha, nullptr);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(Janela<TfchLicencas>(), nullptr) << Caixas();
    EXPECT_EQ(Valor("SELECT dtInicio FROM licencas WHERE codModulo = 'EST'"), "2031-03-14");

    principal->AreaMDI()->setActiveSubWindow(janela->SubJanela());
    Ativa();
    Dias(janela, 30);
    Meses setembro{};
    setembro[6] = 900;
    ConfereGrafico(janela, {1500, setembro, {{"NFE", 1500}, {"EST", 900}}, 2400});
    EXPECT_EQ(Coluna(*janela->zqRenovacoes, "codModulo"), QStringList({"NFE"}));
    EXPECT_EQ(janela->lblTotal->text(), "Total anual: R$ 1.500,00");
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

// A licence followed by a later one of the same customer and module is neither listed nor
// counted; the later one is, whenever it ends. Later is a later start, or the larger key among
// equal starts; another customer's licence or another module supersedes nothing.
TEST_F(RenovacoesTest, SupersededLicenceIsNeitherListedNorCounted) {
    const struct {
        const char* caso;
        std::vector<Licenca> licencas;
        QStringList listadas; // "customer module start"
        const char* total;
        Figuras grafico;
    } casos[] = {
        {"renewed by a new licence that starts when the old one ends",
         {{ClienteA, "EST", {2030, 1, 10}, 12}, {ClienteA, "EST", {2031, 1, 10}, 12}},
         {"ALFA EST 10/01/2031"},
         "Total anual: R$ 900,00",
         {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 900}, {{"EST", 900}}, 900}},
        {"the later start ends first",
         {{ClienteA, "EST", {2030, 6, 1}, 12}, {ClienteA, "EST", {2030, 9, 1}, 3}},
         {"ALFA EST 01/09/2030"},
         "Total anual: R$ 900,00",
         {900, {}, {{"EST", 900}}, 900}},
        {"equal starts: the one written last",
         {{ClienteA, "CTB", {2030, 2, 1}, 12}, {ClienteA, "CTB", {2030, 2, 1}, 12}},
         {"ALFA CTB 01/02/2030"},
         "Total anual: R$ 2.400,00",
         {2400, {}, {{"CTB", 2400}}, 2400}},
        {"written before the one it supersedes",
         {{ClienteB, "FIN", {2031, 1, 1}, 6}, {ClienteB, "FIN", {2029, 1, 1}, 12}},
         {"BETA FIN 01/01/2031"},
         "Total anual: R$ 1.200,00",
         {0, {0, 0, 0, 0, 1200}, {{"FIN", 1200}}, 1200}},
        {"other customers and other modules stay",
         {{ClienteA, "NFE", {2030, 1, 1}, 12},
          {ClienteB, "NFE", {2030, 3, 1}, 12},
          {ClienteA, "PDV", {2030, 2, 1}, 12}},
         {"ALFA NFE 01/01/2030", "ALFA PDV 01/02/2030", "BETA NFE 01/03/2030"},
         "Total anual: R$ 3.650,00",
         {3650, {}, {{"NFE", 3000}, {"PDV", 650}}, 3650}},
    };
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        exec(raw(), "DELETE FROM licencas");
        Grava(c.licencas);
        Dias(janela, 1000);
        QStringList listadas;
        TDataSet& q = *janela->zqRenovacoes;
        for (q.First(); !q.Eof(); q.Next())
            listadas << q.FieldByName("razaoSocial").AsString().section(' ', 0, 0) + ' ' +
                            q.FieldByName("codModulo").AsString() + ' ' +
                            q.FieldByName("dtInicio").AsString();
        listadas.sort();
        EXPECT_EQ(listadas, c.listadas);
        EXPECT_EQ(janela->lblTotal->text(), c.total);
        ConfereGrafico(janela, c.grafico);
    }
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

} // namespace
} // namespace licencas
