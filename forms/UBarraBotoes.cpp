#include "forms/UBarraBotoes.h"

#include "platform/ui/UImageList.h"

#include <QPushButton>
#include <QResizeEvent>

QColor CorBGR(quint32 valor) {
    return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

TBarraBotoes::TBarraBotoes(QWidget* pai, int altura) : QFrame(pai) {
    setObjectName(QStringLiteral("Panel1"));
    setFixedHeight(altura);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

QPushButton* TBarraBotoes::Botao(const char* nome, const QString& texto, const QString& dica, int figura,
                                 QRect area, int larguraDesenho) {
    auto* botao = new QPushButton(ImageList().Picture(figura), texto, this);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setToolTip(dica);
    // The picture stands to the right of the caption.
    botao->setLayoutDirection(Qt::RightToLeft);
    botao->setGeometry(area);
    Ancora(botao, larguraDesenho);
    return botao;
}

void TBarraBotoes::Ancora(QWidget* botao, int larguraDesenho) {
    for (Ancorado& a : ancorados_)
        if (a.botao == botao) {
            a.direita = larguraDesenho - botao->geometry().right() - 1;
            return;
        }
    ancorados_.append({botao, larguraDesenho - botao->geometry().right() - 1});
    if (width() > 0)
        botao->move(width() - ancorados_.last().direita - botao->width(), botao->y());
}

void TBarraBotoes::resizeEvent(QResizeEvent* evento) {
    QFrame::resizeEvent(evento);
    for (const Ancorado& a : ancorados_)
        a.botao->move(evento->size().width() - a.direita - a.botao->width(), a.botao->y());
}
