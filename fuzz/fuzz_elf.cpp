// The ELF section reader on any bytes: a damaged or hostile file never makes it read out of
// bounds or fail, and a section it returns lies inside the file.
#include "FuzzComum.h"
#include "util/USecaoElf.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes = fuzz::Bytes(data, size);
    QBuffer dispositivo(&bytes);
    dispositivo.open(QIODevice::ReadOnly);
    const QByteArray secao = LeSecaoElf(dispositivo, QByteArrayLiteral("vantoro_version"));
    FUZZ_CHECK(secao.size() <= bytes.size(), QString::number(secao.size()));
    if (!secao.isEmpty())
        FUZZ_CHECK(bytes.contains(secao), QString());
    // A name taken from the input itself, so that any section can be the one asked for.
    const QByteArray nome = bytes.left(bytes.indexOf('\0') < 0 ? 0 : bytes.indexOf('\0'));
    dispositivo.seek(0);
    (void)LeSecaoElf(dispositivo, nome);
    return 0;
}
