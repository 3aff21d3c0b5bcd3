#pragma once

// A paint device that keeps what was painted on it instead of pixels: each text with the box it
// covers, each filled rectangle with its colour, each page turned. The drawing's layout can then
// be checked as a reader sees it (is every text there, does any cover another, is a bar as long
// as its value says) on a screen's or a printer's resolution alike.

#include <QColor>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace licencas {

class TPintura : public QPaintDevice {
public:
    struct Texto {
        QString texto;
        QRectF caixa;
        int pagina;
    };
    struct Retangulo {
        QRectF caixa;
        QColor cor;
        int pagina;
    };

    // A device of this size in pixels at this resolution (dots per inch).
    TPintura(QSize tamanho, int dpi);
    ~TPintura() override;

    QPaintEngine* paintEngine() const override;
    // What follows is painted on the next page.
    void NovaPagina() { ++pagina_; }

    QList<Texto> textos;
    QList<Retangulo> retangulos;

    // The texts of a page, in the order painted.
    QStringList Textos(int pagina) const;
    // Pairs of texts of one page whose boxes overlap, as "a / b".
    QStringList Sobrepostos() const;
    // Texts that reach outside the area.
    QStringList Fora(const QRectF& area) const;

protected:
    int metric(PaintDeviceMetric metrica) const override;

private:
    class Motor;
    friend class Motor;
    QSize tamanho_;
    int dpi_;
    int pagina_ = 1;
    Motor* motor_;
};

} // namespace licencas
