/*
 * Records the texts and filled rectangles that a QPainter sends to the device, so that a test can
 * inspect a drawing without pixels. QPainter takes the engine from paintEngine() and sends it
 * state changes and drawing calls; the engine maps each shape by the current transform and appends
 * it to the device's public lists under the current page. The query methods only read those lists.
 */
#include "Pintura.h"

#include <QTextItem>

namespace licencas {

class TPintura::Motor : public QPaintEngine {
public:
    explicit Motor(TPintura* d) : QPaintEngine(QPaintEngine::AllFeatures), dono_(d) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // The drawing calls carry neither brush nor transform, so the last ones flagged as changed are
    // kept.
    void updateState(const QPaintEngineState& estado) override {
        if (estado.state() & DirtyBrush)
            pincel_ = estado.brush();
        if (estado.state() & DirtyTransform)
            transformacao_ = estado.transform();
    }
    void drawRects(const QRectF* r, int n) override {
        for (int i = 0; i < n; ++i)
            if (pincel_.style() != Qt::NoBrush)
                dono_->retangulos.append({transformacao_.mapRect(r[i]), pincel_.color(), dono_->pagina_});
    }
    // Integer rectangles go through the QRectF overload one by one, so a rectangle without a brush
    // is left out here too.
    void drawRects(const QRect* r, int n) override {
        for (int i = 0; i < n; ++i) {
            const QRectF f(r[i]);
            drawRects(&f, 1);
        }
    }
    void drawTextItem(const QPointF& p, const QTextItem& t) override {
        // The point lies on the baseline: at y 20, with ascent 12 and descent 3, the box runs from
        // 8 to 23.
        const QRectF caixa(p.x(), p.y() - t.ascent(), t.width(), t.ascent() + t.descent());
        dono_->textos.append({t.text(), transformacao_.mapRect(caixa), dono_->pagina_});
    }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawLines(const QLineF*, int) override {}

private:
    TPintura* dono_;
    QBrush pincel_;
    QTransform transformacao_;
};

TPintura::TPintura(QSize tamanho, int dpi) : tamanho_(tamanho), dpi_(dpi), motor_(new Motor(this)) {}

TPintura::~TPintura() {
    delete motor_;
}

QPaintEngine* TPintura::paintEngine() const {
    return motor_;
}

int TPintura::metric(PaintDeviceMetric metrica) const {
    switch (metrica) {
    case PdmWidth:
        return tamanho_.width();
    case PdmHeight:
        return tamanho_.height();
    case PdmWidthMM:
        // Integer millimetres at 25.4 per inch: 960 pixels at 96 dpi give 243840 / 960 = 254. The
        // resolution must not be zero.
        return tamanho_.width() * 254 / (10 * dpi_);
    case PdmHeightMM:
        return tamanho_.height() * 254 / (10 * dpi_);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return dpi_;
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

QStringList TPintura::Textos(int pagina) const {
    QStringList t;
    for (const Texto& x : textos)
        if (x.pagina == pagina)
            t << x.texto;
    return t;
}

QStringList TPintura::Sobrepostos() const {
    QStringList pares;
    // Starting j after i lists a pair once; boxes that merely share an edge do not intersect.
    for (qsizetype i = 0; i < textos.size(); ++i)
        for (qsizetype j = i + 1; j < textos.size(); ++j)
            if (textos[i].pagina == textos[j].pagina && textos[i].caixa.intersects(textos[j].caixa))
                pares << textos[i].texto + QStringLiteral(" / ") + textos[j].texto;
    return pares;
}

QStringList TPintura::Fora(const QRectF& area) const {
    QStringList fora;
    for (const Texto& t : textos)
        if (!area.contains(t.caixa))
            fora << t.texto;
    return fora;
}

} // namespace licencas
