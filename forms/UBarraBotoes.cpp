#include "forms/UBarraBotoes.h"

#include "platform/ui/UAction.h"

#include <QHBoxLayout>

namespace {

// The buttons' width in the windows' design: a caption such as "Adicionar" with its picture.
constexpr int LarguraBotao = 87;

} // namespace

QColor CorBGR(quint32 valor) {
    return QColor(int(valor & 0xFF), int((valor >> 8) & 0xFF), int((valor >> 16) & 0xFF));
}

TBarraBotoes::TBarraBotoes(QWidget* pai) : QFrame(pai) {
    setObjectName(QStringLiteral("Panel1"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    linha_ = new QHBoxLayout(this);
    linha_->setContentsMargins(10, 8, 10, 8);
    linha_->setSpacing(5);
    linha_->addStretch(1);
}

TBotaoComando* TBarraBotoes::Botao(const char* nome, QAction* comando) {
    auto* botao = new TBotaoComando(comando, this);
    botao->setObjectName(QString::fromLatin1(nome));
    // The picture stands to the right of the caption.
    botao->setLayoutDirection(Qt::RightToLeft);
    botao->setMinimumWidth(LarguraBotao);
    linha_->addWidget(botao);
    return botao;
}

void TBarraBotoes::AdicionaEsquerda(QWidget* controle) {
    controle->setParent(this);
    linha_->insertWidget(esquerda_++, controle);
}
