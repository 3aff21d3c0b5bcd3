#pragma once

#include "registers/URenovacoesAFrente.h"

#include <QColor>
#include <QWidget>

class QPainter;
class QPaintDevice;

// The renewals ahead as a picture: on the left a bar for each month of the chart, the value
// already expired first in the expired rows' colour; on the right the same value by module, the
// largest twelve and the rest as "Outros". Every bar has its label and its value in reais beside
// it, never over another. Sizes come from the painter's font on the painter's device, so the
// same drawing serves the screen at any scale and a printed page.
void PintaRenovacoes(QPainter& p, const QRectF& area, const TRenovacoesAFrente& dados);
// The height PintaRenovacoes needs with this font on this device.
qreal AlturaRenovacoes(const QFont& fonte, const QPaintDevice* dispositivo);

// The chart on screen, over a white page as on paper.
class TGraficoRenovacoes : public QWidget {
    Q_OBJECT
public:
    explicit TGraficoRenovacoes(QWidget* parent = nullptr);

    void SetDados(const TRenovacoesAFrente& dados);
    const TRenovacoesAFrente& Dados() const { return dados_; }

    static QColor CorMes() { return {40, 90, 160}; }
    static QColor CorModulo() { return {50, 125, 75}; }
    // The bars listed by module, at most this many (the rest summed in one more).
    static constexpr int MaximoModulos = 12;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    TRenovacoesAFrente dados_;
};
