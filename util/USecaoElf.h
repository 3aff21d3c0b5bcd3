#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The contents of the named section of a little-endian ELF file (32 or 64 bits). Empty when the
// file cannot be read, is not such an ELF file, has no section of that name, or when any offset or
// size in it points outside the file: a damaged or hostile file never makes this read out of
// bounds or fail.
QByteArray LeSecaoElf(const QString& arquivo, const QByteArray& secao);

// The same on an open, random-access device.
QByteArray LeSecaoElf(QIODevice& dispositivo, const QByteArray& secao);
