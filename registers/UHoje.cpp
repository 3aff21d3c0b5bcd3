/*
 * Gives today's date through a replaceable function pointer, with the system date when it is null.
 */
#include "registers/UHoje.h"

TFuncaoHoje FuncaoHoje = &QDate::currentDate;

QDate Hoje() {
    return FuncaoHoje ? FuncaoHoje() : QDate::currentDate();
}
