// The eight-line SQL template edits on a query with no connection (so every open fails and is
// caught): whatever the lines hold and whatever order the edits come in, the text keeps its
// eight lines, lines 0 to 4 never change, and SQLRemoveAll puts lines 5 and 7 back to empty.
#include "FuzzComum.h"
#include "data/UQuery.h"
#include "platform/db/DataSet.h"
#include "util/UErro.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first bytes choose the edits; the rest is split into the eight lines and the texts.
    const size_t nOps = std::min<size_t>(data[0] % 16, size - 1);
    const uint8_t* ops = data + 1;
    QStringList partes = fuzz::Texto(data + 1 + nOps, size - 1 - nOps).split(u'\n');
    while (partes.size() < 10)
        partes << QString();
    const QStringList linhas = partes.mid(0, 8);
    TZQuery q;
    q.SQL() = linhas;
    const QString tabela = GetNomeTabela(q);
    (void)tabela;
    for (size_t i = 0; i < nOps; ++i) {
        try {
            switch (ops[i] % 6) {
            case 0:
                SQLAddWhere(q, partes[8], false);
                break;
            case 1:
                SQLRemoveWhere(q, false);
                break;
            case 2:
                SQLAddOrder(q, partes[9]);
                break;
            case 3:
                SQLRemoveOrder(q);
                break;
            case 4:
                SQLRemoveAll(q);
                FUZZ_CHECK(q.SQL()[5].isEmpty() && q.SQL()[7].isEmpty(), q.SQL().Text());
                break;
            case 5:
                (void)GetNomeTabela(q);
                break;
            }
        } catch (const Exception&) {
            // An open without a connection, as expected.
        }
        FUZZ_CHECK(q.SQL().Count() == 8, q.SQL().Text());
        for (int l = 0; l < 5; ++l)
            FUZZ_CHECK(q.SQL()[l] == linhas[l], q.SQL().Text());
    }
    return 0;
}
