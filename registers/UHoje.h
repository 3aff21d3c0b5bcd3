#pragma once

#include <QDate>

// Today's date as the register windows see it. The licence windows stamp their dates with it;
// a test points FuncaoHoje at a fixed day so that nothing depends on the day it runs.
using TFuncaoHoje = QDate (*)();
extern TFuncaoHoje FuncaoHoje; // QDate::currentDate unless replaced

QDate Hoje();
