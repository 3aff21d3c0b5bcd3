#include "platform/ui/UImageList.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// A drawing on a 16-unit square, made at two sizes so buttons of either height stay sharp.
QIcon Desenho(const std::function<void(QPainter&)>& desenha) {
    QIcon icone;
    for (const int lado : {16, 24, 32}) {
        QPixmap pix(lado, lado);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(lado / 16.0, lado / 16.0);
        desenha(p);
        p.end();
        icone.addPixmap(pix);
    }
    return icone;
}

QPen Caneta(const QColor& cor, qreal largura = 2.5) {
    return QPen(cor, largura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QIcon Linhas(const QColor& cor, const QList<QPolygonF>& linhas) {
    return Desenho([&](QPainter& p) {
        p.setPen(Caneta(cor));
        for (const QPolygonF& l : linhas)
            p.drawPolyline(l);
    });
}

// The theme's picture when the desktop has one, our drawing otherwise.
QIcon Tema(const char* nome, const QIcon& desenho) {
    return QIcon::fromTheme(QString::fromLatin1(nome), desenho);
}

const QColor verde(0x2e, 0x7d, 0x32);
const QColor vermelho(0xc6, 0x28, 0x28);
const QColor azul(0x15, 0x65, 0xc0);
const QColor cinza(0x45, 0x4f, 0x5a);

} // namespace

TImageList::TImageList() {
    pictures_ = {
        // 0 add
        Tema("list-add", Linhas(verde, {QPolygonF({{8, 3}, {8, 13}}), QPolygonF({{3, 8}, {13, 8}})})),
        // 1 delete
        Tema("list-remove", Linhas(vermelho, {QPolygonF({{3, 8}, {13, 8}})})),
        // 2 edit: a pencil
        Tema("document-edit", Desenho([](QPainter& p) {
                 p.setPen(Caneta(azul, 2));
                 p.drawLine(QPointF(4, 12), QPointF(12, 4));
                 p.setPen(Caneta(cinza, 1.5));
                 p.drawPolyline(QPolygonF({{3, 13}, {3.5, 10.5}, {5.5, 12.5}, {3, 13}}));
             })),
        // 3 exit: a door and an arrow out of it
        Tema("application-exit",
             Linhas(azul, {QPolygonF({{9, 3}, {3, 3}, {3, 13}, {9, 13}}), QPolygonF({{6, 8}, {14, 8}}),
                           QPolygonF({{11, 5}, {14, 8}, {11, 11}})})),
        // 4 first, 5 last
        Tema("go-first",
             Linhas(azul, {QPolygonF({{4, 3}, {4, 13}}), QPolygonF({{12, 3}, {7, 8}, {12, 13}})})),
        Tema("go-last", Linhas(azul, {QPolygonF({{12, 3}, {12, 13}}), QPolygonF({{4, 3}, {9, 8}, {4, 13}})})),
        // 6 save: a diskette
        Tema("document-save", Desenho([](QPainter& p) {
                 p.setPen(Caneta(azul, 1.5));
                 p.drawRect(QRectF(2.5, 2.5, 11, 11));
                 p.drawRect(QRectF(5, 2.5, 6, 4));
                 p.drawRect(QRectF(4.5, 9, 7, 4.5));
             })),
        // 7 OK: a tick
        Tema("dialog-ok", Linhas(verde, {QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}})})),
        // 8 cancel: a cross
        Tema("dialog-cancel",
             Linhas(vermelho, {QPolygonF({{4, 4}, {12, 12}}), QPolygonF({{12, 4}, {4, 12}})})),
        // 9 refresh: a circular arrow
        Tema("view-refresh", Desenho([](QPainter& p) {
                 p.setPen(Caneta(verde, 2));
                 p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
                 p.drawPolyline(QPolygonF({{8, 1}, {10.5, 3}, {8, 5}}));
             })),
        // 10 print: a printer with its sheet
        Tema("document-print", Desenho([](QPainter& p) {
                 p.setPen(Caneta(cinza, 1.5));
                 p.drawRect(QRectF(5, 2, 6, 4));
                 p.drawRoundedRect(QRectF(2, 6, 12, 6), 1.5, 1.5);
                 p.setBrush(Qt::white);
                 p.drawRect(QRectF(5, 10, 6, 4.5));
             })),
        // 11 search: a magnifier
        Tema("edit-find", Desenho([](QPainter& p) {
                 p.setPen(Caneta(cinza, 2));
                 p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
                 p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
             })),
    };
}

QIcon TImageList::Picture(int index) const {
    return index >= 0 && index < pictures_.size() ? pictures_.at(index) : QIcon();
}

const TImageList& ImageList() {
    // Pictures must go before the application object does: freed with it, made again if asked
    // for under a later one.
    static TImageList* lista = nullptr;
    if (!lista) {
        lista = new TImageList;
        QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [] {
            delete lista;
            lista = nullptr;
        });
    }
    return *lista;
}
