/*
 * Draws the renewal sums as two groups of horizontal bars, by month and by module, on whatever
 * device the painter targets. BarrasDosMeses and BarrasDosModulos turn the figures into TBarra
 * lists, and PintaBarras lays each list out under a title. TMedidas derives line and margin from
 * the font, and AlturaRenovacoes uses the same measures, so the height requested and the drawing
 * agree. The widget only keeps a copy of the data and calls PintaRenovacoes when painted.
 */
#include "registers/UGraficoRenovacoes.h"

#include "registers/UfrmRenovacoes.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {

// One bar: what it is, its value, its colour.
struct TBarra {
    QString rotulo;
    qint64 valor;
    QColor cor;
};

constexpr int Linhas = TRenovacoesAFrente::Meses + 1; // the expired bar and the months

// Measures of the drawing, in the device's pixels, from the font's height on that device.
struct TMedidas {
    // The initialisers of linha and margem read fm, so fm must stay declared before them.
    explicit TMedidas(const QFont& fonte, const QPaintDevice* dispositivo)
        : fm(fonte, dispositivo), linha(fm.height() * 1.3), margem(fm.height() * 0.5) {}
    QFontMetricsF fm;
    qreal linha;
    qreal margem;
};

QList<TBarra> BarrasDosMeses(const TRenovacoesAFrente& dados) {
    QList<TBarra> barras{{QStringLiteral("Vencidas"), dados.vencidas, TGradeRenovacoes::CorVencida()}};
    for (int i = 0; i < TRenovacoesAFrente::Meses; ++i)
        barras.append({MesAbreviado(dados.Mes(i)), dados.porMes[i], TGraficoRenovacoes::CorMes()});
    return barras;
}

// Yields at most 13 bars, the number of lines the height allows for. Exactly 13 modules are all
// shown, since "Outros" would take the place of a single one; with 14, the first 12 stay and the
// last 2 are summed. This counts on porModulo being sorted largest first.
QList<TBarra> BarrasDosModulos(const TRenovacoesAFrente& dados) {
    QList<TBarra> barras;
    qint64 outros = 0;
    const bool corta = dados.porModulo.size() > TGraficoRenovacoes::MaximoModulos + 1;
    for (qsizetype i = 0; i < dados.porModulo.size(); ++i) {
        if (corta && i >= TGraficoRenovacoes::MaximoModulos)
            outros += dados.porModulo[i].second;
        else
            barras.append(
                {dados.porModulo[i].first, dados.porModulo[i].second, TGraficoRenovacoes::CorModulo()});
    }
    if (corta)
        barras.append({QStringLiteral("Outros"), outros, TGraficoRenovacoes::CorModulo()});
    return barras;
}

// A title over bars, each bar a line: its label, the bar in proportion to the largest, its value.
void PintaBarras(QPainter& p, const QRectF& area, const TMedidas& m, const QString& titulo,
                 const QString& nota, const QList<TBarra>& barras) {
    QFont negrito = p.font();
    negrito.setBold(true);
    const QFontMetricsF fmNegrito(negrito, p.device());
    qreal larguraRotulo = 0, larguraValor = 0;
    qint64 maior = 0;
    // The widest label and the widest value fix the columns for the whole group, so they must be
    // known before the first bar is drawn.
    for (const TBarra& b : barras) {
        larguraRotulo = std::max(larguraRotulo, m.fm.horizontalAdvance(b.rotulo));
        larguraValor = std::max(larguraValor, m.fm.horizontalAdvance(Reais(b.valor)));
        maior = std::max(maior, b.valor);
    }
    const QFont fonte = p.font();
    p.setPen(Qt::black);
    p.setFont(negrito);
    // The note is drawn in bold too, so it is measured with the bold metrics; the title is then
    // elided to the space left beside it.
    const qreal larguraNota = nota.isEmpty() ? 0 : fmNegrito.horizontalAdvance(nota);
    const QRectF cabeca(area.left(), area.top(), area.width(), m.linha);
    p.drawText(cabeca.adjusted(0, 0, -larguraNota - m.margem, 0), Qt::AlignLeft | Qt::AlignVCenter,
               fmNegrito.elidedText(titulo, Qt::ElideRight, cabeca.width() - larguraNota - m.margem));
    if (!nota.isEmpty())
        p.drawText(cabeca, Qt::AlignRight | Qt::AlignVCenter, nota);
    p.setFont(fonte);

    const qreal xBarra = area.left() + larguraRotulo + m.margem;
    const qreal xValor = area.right() - larguraValor;
    // In an area too narrow for labels and values the width stops at zero instead of turning
    // negative. Otherwise bars scale to the largest value: with 200 pixels and a largest value of
    // 1000, a value of 250 gets 50 pixels.
    const qreal larguraBarra = std::max<qreal>(0, xValor - m.margem - xBarra);
    const qreal alturaBarra = m.fm.height() * 0.8;
    for (qsizetype i = 0; i < barras.size(); ++i) {
        const QRectF linha(area.left(), area.top() + m.linha * qreal(i + 1), area.width(), m.linha);
        p.drawText(QRectF(linha.left(), linha.top(), larguraRotulo, linha.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, barras[i].rotulo);
        p.drawText(QRectF(xValor, linha.top(), larguraValor, linha.height()),
                   Qt::AlignRight | Qt::AlignVCenter, Reais(barras[i].valor));
        // A value too small for a pixel still shows as a sliver, so that "some" never reads as "none".
        qreal comprimento = maior > 0 ? larguraBarra * qreal(barras[i].valor) / qreal(maior) : 0;
        if (barras[i].valor > 0)
            comprimento = std::max(comprimento, m.fm.height() * 0.15);
        if (comprimento > 0)
            p.fillRect(QRectF(xBarra, linha.center().y() - alturaBarra / 2, comprimento, alturaBarra),
                       barras[i].cor);
    }
    // The axis every bar starts from.
    p.setPen(QPen(Qt::gray, 0));
    p.drawLine(QPointF(xBarra, area.top() + m.linha),
               QPointF(xBarra, area.top() + m.linha * (barras.size() + 1)));
}

} // namespace

qreal AlturaRenovacoes(const QFont& fonte, const QPaintDevice* dispositivo) {
    const TMedidas m(fonte, dispositivo);
    // Title plus 13 bars make 14 lines, with a margin above and below. Adding a line to either
    // group means changing this sum as well.
    return 2 * m.margem + m.linha * (Linhas + 1);
}

void PintaRenovacoes(QPainter& p, const QRectF& area, const TRenovacoesAFrente& dados) {
    p.save();
    const TMedidas m(p.font(), p.device());
    const QRectF dentro = area.adjusted(m.margem, m.margem, -m.margem, -m.margem);
    // The months need the wider half: thirteen values besides their labels, and the total.
    const qreal larguraMeses = (dentro.width() - 2 * m.margem) * 0.58;
    // With 1000 pixels inside the margins and a margin of 10, the months get (1000 - 20) * 0.58 =
    // 568.4, the gap is 20 and the modules get the remaining 411.6.
    const QRectF meses(dentro.left(), dentro.top(), larguraMeses, dentro.height());
    const QRectF modulos(meses.right() + 2 * m.margem, dentro.top(),
                         dentro.right() - meses.right() - 2 * m.margem, dentro.height());
    PintaBarras(p, meses, m, QStringLiteral("Valor anual a renovar por mês"),
                QStringLiteral("Total: ") + Reais(dados.total), BarrasDosMeses(dados));
    PintaBarras(p, modulos, m, QStringLiteral("Por módulo"), QString(), BarrasDosModulos(dados));
    p.restore();
}

TGraficoRenovacoes::TGraficoRenovacoes(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Gráfico das renovações"));
}

void TGraficoRenovacoes::SetDados(const TRenovacoesAFrente& dados) {
    dados_ = dados;
    update();
}

QSize TGraficoRenovacoes::sizeHint() const {
    // The height is rounded up so that the last line is not cut by a fraction of a pixel. The
    // vertical policy is Fixed, so layouts keep to this height and stretch only the width.
    return {fontMetrics().averageCharWidth() * 100, qCeil(AlturaRenovacoes(font(), this))};
}

QSize TGraficoRenovacoes::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 70, sizeHint().height()};
}

void TGraficoRenovacoes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // PintaRenovacoes measures with the painter's font, which must be the one sizeHint measured
    // with.
    p.setFont(font());
    PintaRenovacoes(p, rect(), dados_);
}
