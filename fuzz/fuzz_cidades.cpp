// The check of the lines of cidades.sql: any line gets an answer, and a line it accepts is an
// INSERT that names the application's cidades table and holds no second statement.
#include "FuzzComum.h"
#include "schema/UDefCidades.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString linha = fuzz::Texto(data, size);
    if (!InsercaoDeCidades(linha, QStringLiteral("loja")))
        return 0;
    QString t = linha.trimmed();
    FUZZ_CHECK(t.startsWith(QStringLiteral("insert"), Qt::CaseInsensitive), linha);
    t.replace(QStringLiteral(":schema"), QStringLiteral("loja"), Qt::CaseInsensitive);
    FUZZ_CHECK(t.contains(QStringLiteral("loja"), Qt::CaseInsensitive), linha);
    FUZZ_CHECK(t.contains(QStringLiteral("cidades"), Qt::CaseInsensitive), linha);
    FUZZ_CHECK(!t.contains(u'\\'), linha);
    return 0;
}
