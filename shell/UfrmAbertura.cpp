/*
 * Paints the product logo in code and builds the start-up splash window around it. The constructor
 * asks LogoVantoro for a picture of fixed size, stacks it over the contact lines and a status
 * label in a white sunken panel, then centres the finished window on its screen. After that the
 * window does nothing by itself: the status text changes only when a caller writes to the label
 * that lblStatus() hands out.
 */
#include "shell/UfrmAbertura.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

QPixmap LogoVantoro(const QSize& size) {
    // A new QPixmap holds undefined pixels, so the gradient has to cover the whole rectangle
    // before anything else is drawn.
    QPixmap pix(size);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x0b, 0x3d, 0x91));
    g.setColorAt(1, QColor(0x1f, 0x8a, 0xc0));
    p.fillRect(pix.rect(), g);

    // A stylised "V" made of two key-like strokes: licences unlock modules.
    const int h = size.height();
    // All measures hang on the height, with only the centre taken from the width. At 718 x 366 the
    // strokes meet at x 359, y 205 and reach about 102 pixels to each side, so a narrow, tall size
    // would cut them off.
    const int cx = size.width() / 2;
    QPen pen(QColor(255, 255, 255, 230), h / 14.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.drawLine(QPointF(cx - h * 0.28, h * 0.14), QPointF(cx, h * 0.56));
    p.drawLine(QPointF(cx, h * 0.56), QPointF(cx + h * 0.28, h * 0.14));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(cx, h * 0.56), h * 0.045, h * 0.045);

    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(h / 6);
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, 115);
    p.setFont(f);
    p.setPen(Qt::white);
    // The two text bands must not overlap: at height 366 the name takes y 234 to 307 and the line
    // under it starts at 307.
    p.drawText(QRect(0, int(h * 0.64), size.width(), h / 5), Qt::AlignCenter, QStringLiteral("VANTORO"));
    f.setPixelSize(h / 18);
    f.setBold(false);
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    p.setFont(f);
    p.drawText(QRect(0, int(h * 0.84), size.width(), h / 10), Qt::AlignCenter,
               QStringLiteral("Licenciamento de módulos"));
    return pix;
}

TfrmAbertura::TfrmAbertura(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmAbertura"));
    setBackgroundRole(QPalette::Button);

    // As large as the picture and the lines under it, in whatever font they come.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The layout owns the window's size, so a longer status text widens the window, but nothing
    // centres it again.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    painel->setLineWidth(3);
    // Set explicitly: a child without its own role inherits the window's button-face role.
    painel->setBackgroundRole(QPalette::Window);
    painel->setAutoFillBackground(true);
    QPalette pal = painel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    painel->setPalette(pal);
    outer->addWidget(painel);

    auto* lay = new QVBoxLayout(painel);
    lay->setContentsMargins(12, 6, 12, 6);
    lay->setSpacing(2);

    auto* logo = new QLabel(painel);
    logo->setObjectName(QStringLiteral("Image1"));
    logo->setPixmap(LogoVantoro(QSize(718, 366)));
    lay->addWidget(logo, 0, Qt::AlignHCenter | Qt::AlignTop);

    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(21);
    mono.setBold(true);
    const QStringList contatos = {
        QStringLiteral("Av. das Licenças, 100 - Centro - (11) 4000-1000"),
        QStringLiteral("www.vantoro.com.br - contato@vantoro.com.br"),
    };
    for (const QString& linha : contatos) {
        auto* l = new QLabel(linha, painel);
        l->setFont(mono);
        l->setAlignment(Qt::AlignCenter);
        lay->addWidget(l);
    }
    lay->addSpacing(24);

    lblStatus_ = new QLabel(painel);
    lblStatus_->setObjectName(QStringLiteral("lblStatus"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(16);
    lblStatus_->setFont(tahoma);
    lblStatus_->setText(QStringLiteral("Iniciando..."));
    lay->addWidget(lblStatus_, 0, Qt::AlignBottom);

    // The size must be settled before the move, because rect().center() is half of the final size.
    adjustSize();
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

TfrmAbertura::~TfrmAbertura() = default;
