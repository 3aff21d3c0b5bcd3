/*
 * Builds captions for the controls of a record window and ties each one to its control as buddy.
 * NovoCampoFicha creates the data-bound edit as well, while RotuloAcima works on a control that
 * already exists.
 */
#include "registers/UCamposFicha.h"

#include <QLabel>
#include <algorithm>

TDBEditEx* NovoCampoFicha(QWidget* ficha, const char* nome, const QString& rotulo, TDataSource* fonte,
                          const QString& campo, const QRect& area) {
    auto* edit = new TDBEditEx(ficha);
    edit->setObjectName(QString::fromLatin1(nome));
    edit->setGeometry(area);
    edit->SetDataSource(fonte);
    edit->SetDataField(campo);
    auto* legenda = new QLabel(rotulo, ficha);
    legenda->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(nome));
    // The caption takes the 15 pixels above the box, so area must leave that room free. A box 60
    // wide gets a caption of 120, one 200 wide gets 230.
    legenda->move(area.x(), area.y() - 15);
    // The window's font is applied after this, so a width measured now would cut the caption.
    legenda->resize(std::max(area.width() + 30, 120), 15);
    legenda->setBuddy(edit);
    return edit;
}

QLabel* RotuloAcima(const QString& texto, QWidget* controle, QPoint onde) {
    auto* rotulo = new QLabel(texto, controle->parentWidget());
    // The height runs from onde down to the control's top, so the control needs its parent and
    // final geometry before this call.
    rotulo->setGeometry(onde.x(), onde.y(), controle->width(), controle->y() - onde.y());
    rotulo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    rotulo->setBuddy(controle);
    return rotulo;
}
