#pragma once

// Readable failures: gtest prints a QString as its text rather than as bytes. Found by argument-
// dependent lookup, so it lives in Qt's namespace beside QString.

#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE
