#pragma once

// Shared by the harnesses: the input as text and a way to stop on a broken promise that the
// fuzzer records as a finding, with the input that broke it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

inline QString Texto(const uint8_t* data, size_t size) {
    return QString::fromUtf8(Bytes(data, size));
}

[[noreturn]] inline void Falha(const char* promessa, const QString& detalhe = {}) {
    fprintf(stderr, "broken: %s\n%s\n", promessa, detalhe.toUtf8().constData());
    abort();
}

#define FUZZ_CHECK(cond, detalhe)                                                                            \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::fuzz::Falha(#cond, (detalhe));                                                                 \
    } while (0)

} // namespace fuzz
