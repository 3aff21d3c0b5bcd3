#pragma once

#include "forms/DBEditEx.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;
class TDataSource;

// A record window's edit with its caption above it: the label is the edit's buddy, so screen
// readers and Alt+letter find the box by what the user reads.
TDBEditEx* NovoCampoFicha(QWidget* ficha, const char* nome, const QString& rotulo, TDataSource* fonte,
                          const QString& campo, const QRect& area);

// A label above its control at `onde`, as wide as the control and its buddy. Sized by the
// control, not by its text: a text measured at construction was cut once the window's own font
// arrived.
QLabel* RotuloAcima(const QString& texto, QWidget* controle, QPoint onde);
