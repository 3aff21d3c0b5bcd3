#include "platform/ui/ULinhaSimples.h"

#include <QGlyphRun>
#include <QPainter>
#include <QString>

namespace {

bool semMoldagem(const QString& texto) {
    char16_t antes = 0;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        // Controls, the soft hyphen (shown only where a line breaks) and everything from the
        // combining marks on.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == 0xAD || u >= 0x300)
            return false;
        // The usual fonts join an f and the letter after it (fi, fl, ff …) into one glyph.
        if (antes == u'f' && u >= u'a' && u <= u'z')
            return false;
        antes = u;
    }
    return true;
}

} // namespace

bool TLinhaSimples::Escreve(QPainter* p, const QRect& r, const QString& texto) {
    const int n = static_cast<int>(texto.size());
    if (n == 0)
        return true;
    if (!semMoldagem(texto) || p->layoutDirection() == Qt::RightToLeft)
        return false;
    if (!bruta_.isValid() || p->font() != fonte_) {
        fonte_ = p->font();
        bruta_ = QRawFont::fromFont(fonte_);
        if (!bruta_.isValid())
            return false;
    }
    glifos_.resize(static_cast<size_t>(n));
    posicoes_.resize(static_cast<size_t>(n));
    int quantos = n;
    if (!bruta_.glyphIndexesForChars(texto.constData(), n, glifos_.data(), &quantos) || quantos != n)
        return false;
    // A character the font lacks is drawn from another font by the text engine.
    for (int i = 0; i < n; ++i)
        if (glifos_[static_cast<size_t>(i)] == 0)
            return false;
    if (!bruta_.advancesForGlyphIndexes(glifos_.data(), posicoes_.data(), n, QRawFont::KernedAdvances))
        return false;
    const qreal base = r.top() + bruta_.ascent();
    // A glyph that starts past the edge can still reach back over it (a kerned V, a J's tail): a
    // font's size is more than any such overhang.
    const qreal fim = r.right() + 1 + bruta_.pixelSize();
    qreal x = r.left();
    int mostrados = 0;
    while (mostrados < n && x < fim) {
        QPointF& ponto = posicoes_[static_cast<size_t>(mostrados++)];
        const qreal avanco = ponto.x();
        ponto = QPointF(x, base);
        x += avanco;
    }
    QGlyphRun linha;
    linha.setRawFont(bruta_);
    linha.setRawData(glifos_.data(), posicoes_.data(), mostrados);
    p->drawGlyphRun(QPointF(), linha);
    return true;
}
