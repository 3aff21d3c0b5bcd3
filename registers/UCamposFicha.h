#pragma once

#include "forms/DBEditEx.h"

#include <QRect>
#include <QString>

class QWidget;
class TDataSource;

// A record window's edit with its caption above it: the label is the edit's buddy, so screen
// readers and Alt+letter find the box by what the user reads.
TDBEditEx* NovoCampoFicha(QWidget* ficha, const char* nome, const QString& rotulo, TDataSource* fonte,
                          const QString& campo, const QRect& area);
