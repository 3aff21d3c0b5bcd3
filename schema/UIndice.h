#pragma once

#include <QString>
#include <QStringList>

// An index definition. Tables keep a list of them, but nothing creates one and the dialect writes
// no index DDL, so the members are only what an index would need at the least.
class TIndice {
public:
    QString Nome;
    QStringList Campos;
    bool Unico = false;
};
