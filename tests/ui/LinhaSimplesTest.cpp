#include "platform/ui/ULinhaSimples.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// A cell as the grid paints it: filled, the text 2 pixels in from its top left and clipped there.
QImage celula(const QString& texto, int largura, TLinhaSimples* linha, bool* rapida) {
    QImage imagem(largura + 20, 24, QImage::Format_ARGB32_Premultiplied);
    imagem.fill(Qt::white);
    QPainter p(&imagem);
    p.setFont(QApplication::font());
    p.setPen(Qt::black);
    const QRect caixa(5, 1, largura, 22);
    p.fillRect(caixa, QColor(255, 255, 225));
    const QRect onde = caixa.adjusted(2, 2, 0, 0);
    p.setClipRect(onde);
    *rapida = linha && linha->Escreve(&p, onde, texto);
    if (!*rapida)
        p.drawText(onde, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, texto);
    return imagem;
}

} // namespace

// Whatever way a cell's text takes, it looks as the text engine draws it: the same pixels, cut at
// the cell's edge the same way; what needs shaping is left to the engine.
TEST(LinhaSimples, WritesTheSamePixelsAsTheTextEngineOrLeavesItTheText) {
    struct Caso {
        const char* texto;
        int largura;
        bool rapida;
    } casos[] = {
        {"JOSÉ DA SILVA AVAÇÃO", 300, true},
        {"São João d'Aliança - GO", 300, true},
        {"123.456.789-09", 300, true},
        {"(61) 3333-4444", 300, true},
        {"AVE Wave To Yo", 300, true},            // kerned pairs
        {"MARIA APARECIDA DE SOUZA", 60, true},   // cut by the cell's edge, a glyph across it
        {"JOSÉ DA SILVA AVAÇÃO", 100, true},      // cut, an accent and a J at the text's edges
        {"Unificado", 300, false},                // fi: a ligature
        {"Jose\u0301 Acento", 300, false},        // a combining accent
        {"linha\tcom tabulação", 300, false},     // a control character
        {"\u05E9\u05DC\u05D5\u05DD", 300, false}, // right to left
        {"", 300, true},
    };
    TLinhaSimples linha;
    for (const Caso& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        bool rapida = false, nenhuma = false;
        const QImage escrita = celula(texto, c.largura, &linha, &rapida);
        const QImage doMotor = celula(texto, c.largura, nullptr, &nenhuma);
        EXPECT_EQ(rapida, c.rapida) << c.texto;
        EXPECT_TRUE(escrita == doMotor) << c.texto;
    }
}
