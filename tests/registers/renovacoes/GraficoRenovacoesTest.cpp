// The renewals ahead: the sums the chart draws (month buckets, the expired bar, by module), the
// licences they count (renewed in place, superseded), the drawing on screen and on paper, and the
// window's print.
#include "BancoRenovacoes.h"
#include "Pintura.h"
#include "registers/UGraficoRenovacoes.h"
#include "registers/URenovacoesAFrente.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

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
    // The chart is read once the window has shown its list.
    QCoreApplication::processEvents();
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

// Every bar in use, more modules than the chart lists, values of every length.
TRenovacoesAFrente Cheio() {
    QList<TVencimento> v{{DiaFixo.addDays(-400), "M00", 1234567}};
    for (int i = 0; i < TRenovacoesAFrente::Meses; ++i)
        v.append({DiaFixo.addMonths(i), QStringLiteral("M%1").arg(i % 16, 2, 10, QLatin1Char('0')),
                  650 + 7919 * i});
    for (int m = 12; m < 16; ++m)
        v.append({DiaFixo, QStringLiteral("M%1").arg(m), 10 * m});
    return SomaRenovacoes(v, DiaFixo);
}

// The bars of one colour, top to bottom.
QList<QRectF> Barras(const TPintura& d, const QColor& cor) {
    QList<QRectF> barras;
    for (const auto& r : d.retangulos)
        if (r.cor == cor)
            barras << r.caixa;
    return barras;
}

// On a screen (a wide and a narrow window, the default and a 14-point font) and on an A4 page at
// 600 dpi: every label and value is there, whole within the chart, over no other, at least
// 7 points high; each bar is as long as its value says.
TEST(RenewalsChart, EveryBarHasItsLabelAndValueApartOnScreenAndOnPaper) {
    const TRenovacoesAFrente dados = Cheio();
    QFont grande = QApplication::font();
    grande.setPointSize(14);
    QFont papel = QApplication::font();
    papel.setPointSize(8);
    const struct {
        const char* caso;
        int largura;
        int dpi;
        QFont fonte;
    } casos[] = {
        {"wide window", 1280, 96, QApplication::font()},
        {"narrow window", 760, 96, QApplication::font()},
        {"14-point font", 1280, 96, grande},
        {"A4 page at 600 dpi", 4800, 600, papel},
    };
    QStringList esperados{"Vencidas", "Outros", "Total: " + Reais(dados.total), Reais(1234567)};
    for (int i = 0; i < TRenovacoesAFrente::Meses; ++i)
        esperados << MesAbreviado(dados.Mes(i)) << Reais(dados.porMes[i]);
    for (int i = 0; i < TGraficoRenovacoes::MaximoModulos; ++i)
        esperados << dados.porModulo[i].first;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        TPintura d(QSize(c.largura, 4000), c.dpi);
        const QRectF area(0, 0, c.largura, AlturaRenovacoes(c.fonte, &d));
        QPainter p(&d);
        p.setFont(c.fonte);
        PintaRenovacoes(p, area, dados);
        p.end();
        const QStringList textos = d.Textos(1);
        for (const QString& t : esperados)
            EXPECT_TRUE(textos.contains(t)) << t.toStdString();
        EXPECT_EQ(d.Sobrepostos(), QStringList());
        EXPECT_EQ(d.Fora(area), QStringList());
        for (const auto& t : d.textos)
            EXPECT_GE(t.caixa.height(), c.dpi * 7.0 / 72) << t.texto.toStdString();

        const QList<QRectF> vencidas = Barras(d, TGradeRenovacoes::CorVencida());
        const QList<QRectF> meses = Barras(d, TGraficoRenovacoes::CorMes());
        const QList<QRectF> modulos = Barras(d, TGraficoRenovacoes::CorModulo());
        ASSERT_EQ(vencidas.size(), 1);
        ASSERT_EQ(meses.size(), TRenovacoesAFrente::Meses);
        ASSERT_EQ(modulos.size(), TGraficoRenovacoes::MaximoModulos + 1);
        // The expired bar is the largest of the months' side; the others follow their values.
        const qreal inteira = vencidas[0].width();
        for (int i = 0; i < TRenovacoesAFrente::Meses; ++i) {
            EXPECT_NEAR(meses[i].width() / inteira, qreal(dados.porMes[i]) / qreal(dados.vencidas), 0.01)
                << i;
            EXPECT_DOUBLE_EQ(meses[i].left(), vencidas[0].left());
            EXPECT_GT(meses[i].top(), i ? meses[i - 1].bottom() : vencidas[0].bottom());
        }
        // "Outros", the modules past the twelfth, is the last; a value too small for a pixel
        // still shows.
        EXPECT_EQ(textos.mid(textos.indexOf("Outros"), 2), QStringList({"Outros", Reais(540)}));
        EXPECT_LE(modulos.last().width(), modulos[TGraficoRenovacoes::MaximoModulos - 1].width());
        EXPECT_GT(modulos.last().width(), 0);
    }
}

// Forty customers with three licences each, ending over the year behind and the year ahead.
class RenovacoesImpressas : public RenovacoesTest {
protected:
    void SetUp() override {
        RenovacoesTest::SetUp();
        if (HasFatalFailure())
            return;
        QStringList pessoas;
        std::vector<Licenca> licencas;
        const char* modulos[] = {"CTB", "FIN", "PDV"};
        for (int i = 0; i < 40; ++i) {
            pessoas << QStringLiteral("(%1, 'C', 'J', 'CLIENTE %2 LTDA', '11.222.333/0%2-00')")
                           .arg(100 + i)
                           .arg(i, 3, 10, QLatin1Char('0'));
            for (int m = 0; m < 3; ++m)
                licencas.push_back({100 + i, modulos[m], DiaFixo.addDays(-5 * i - 97 * m).addMonths(-6), 12});
        }
        exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj) VALUES " +
                        pessoas.join(", "));
        Grava(licencas);
    }
};

// The print: the caption and the date on every page, the chart on the first, every row once in
// the grid's order, the total at the end; nothing over anything else, nothing off the page. The
// same pages through a PDF printer; "Imprimir" asks for the printer, and Cancel prints nothing.
TEST_F(RenovacoesImpressas, PrintShowsTheChartThenEveryRowAndTheTotal) {
    principal->resize(1280, 800);
    TfrmRenovacoes* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    Dias(janela, 400);
    const QStringList razoes = Coluna(*janela->zqRenovacoes, "razaoSocial");
    ASSERT_EQ(razoes.size(), 120);

    QTemporaryDir pasta;
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    impressora.setOutputFileName(pasta.filePath("renovacoes.pdf"));
    TPintura d(QSize(impressora.width(), impressora.height()), impressora.resolution());
    QPainter p(&d);
    janela->PintaPaginas(p, QRect(0, 0, impressora.width(), impressora.height()), [&d] { d.NovaPagina(); });
    p.end();

    int paginas = 0;
    QStringList impressas;
    for (const auto& t : d.textos) {
        paginas = std::max(paginas, t.pagina);
        if (t.texto.startsWith("CLIENTE"))
            impressas << t.texto;
    }
    ASSERT_GE(paginas, 2);
    EXPECT_EQ(impressas, razoes);
    for (int pagina = 1; pagina <= paginas; ++pagina) {
        SCOPED_TRACE(pagina);
        const QStringList textos = d.Textos(pagina);
        EXPECT_EQ(textos.mid(0, 2),
                  QStringList({"Licenças a vencer", QStringLiteral("14/03/2031   Página %1").arg(pagina)}));
        EXPECT_TRUE(textos.contains("Razão Social"));
        EXPECT_EQ(textos.contains("Vencidas"), pagina == 1);
        EXPECT_EQ(textos.contains("Por módulo"), pagina == 1);
    }
    EXPECT_EQ(d.textos.last().texto, janela->lblTotal->text());
    EXPECT_EQ(d.textos.last().pagina, paginas);
    EXPECT_EQ(d.Sobrepostos(), QStringList());
    EXPECT_EQ(d.Fora(QRectF(0, 0, impressora.width(), impressora.height())), QStringList());
    // The names, CNPJs and dates of the fixture fit their columns whole.
    for (const auto& t : d.textos)
        EXPECT_FALSE(t.texto.contains(QChar(0x2026))) << t.texto.toStdString();

    janela->Imprime(impressora);
    QFile pdf(impressora.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(pdf.readAll()).count(QRegularExpression("/Type\\s*/Page\\b(?!s)")),
              paginas);

    bool perguntou = false;
    QTimer::singleShot(0, [&perguntou] {
        if (auto* dialogo = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            perguntou = true;
            dialogo->reject();
        }
    });
    Clica(BotaoDe(janela->actImprimir));
    QApplication::processEvents();
    EXPECT_TRUE(perguntou);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();

    const QString fotos = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (!fotos.isEmpty()) {
        for (int escala : {1, 2}) {
            QImage figura(janela->Grafico->size() * escala, QImage::Format_RGB32);
            figura.setDevicePixelRatio(escala);
            janela->Grafico->render(&figura);
            EXPECT_TRUE(
                figura.save(QStringLiteral("%1/grafico-renovacoes-escala-%2.png").arg(fotos).arg(escala)));
        }
        // The first printed page at 100 dpi, with a margin; the pages after it go to a scrap sheet.
        QImage folha(827, 1169, QImage::Format_RGB32);
        folha.setDotsPerMeterX(3937);
        folha.setDotsPerMeterY(3937);
        folha.fill(Qt::white);
        QImage resto = folha;
        QPainter pintor(&folha);
        pintor.translate(40, 40);
        janela->PintaPaginas(pintor, QRect(0, 0, 747, 1089), [&pintor, &resto] {
            pintor.end();
            pintor.begin(&resto);
        });
        pintor.end();
        EXPECT_TRUE(folha.save(fotos + "/impressao-renovacoes.png"));
    }
}

} // namespace
} // namespace licencas
