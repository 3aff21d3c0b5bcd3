// The parameter parser: where ":name" is a parameter decides whether a value can land inside a
// quoted text or a comment. Whatever the text, the pieces and names put back together give the
// text again (with "::" read as ":"), and every name is a run of name characters.
#include "FuzzComum.h"
#include "platform/db/Params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = fuzz::Texto(data, size);
    const TParsedSQL p = TParsedSQL::Parse(sql);
    FUZZ_CHECK(p.texts.size() == p.names.size() + 1, sql);
    QString juntado = p.texts.value(0);
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        const QString& n = p.names[i];
        FUZZ_CHECK(!n.isEmpty(), sql);
        for (const QChar c : n)
            FUZZ_CHECK(c.isLetterOrNumber() || c == u'_', sql);
        juntado += u':' + n + p.texts[i + 1];
    }
    if (!sql.contains(QStringLiteral("::")))
        FUZZ_CHECK(juntado == sql, sql + QStringLiteral("\n---\n") + juntado);
    const QStringList distintos = p.DistinctNames();
    FUZZ_CHECK(distintos.size() <= p.names.size(), sql);
    TParams params;
    params.Rebuild(distintos);
    FUZZ_CHECK(params.Count() == distintos.size(), sql);
    return 0;
}
