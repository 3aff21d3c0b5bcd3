// The bracketed-code items of combo boxes: in a list whose codes hold no bracket, a code comes
// back out of its item, and IndiceCodigo finds the first item of that code.
#include "FuzzComum.h"
#include "util/UString.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList partes = fuzz::Texto(data, size).split(u'\x1f');
    (void)ExtraiCodigo(partes.value(0));
    QList<ItemCodigo> itens;
    bool codigosSimples = true; // a "]" inside a code makes any list of such items ambiguous
    for (qsizetype i = 0; i + 1 < partes.size(); i += 2) {
        itens.append({partes[i], partes[i + 1]});
        codigosSimples = codigosSimples && !partes[i].contains(u'[') && !partes[i].contains(u']');
    }
    for (const bool descricaoPrimeiro : {false, true}) {
        const QStringList linhas = MontaListaCodigos(itens, descricaoPrimeiro, QString(), true);
        FUZZ_CHECK(linhas.size() == itens.size(), QString());
        for (qsizetype i = 0; i < itens.size(); ++i) {
            const QString& codigo = itens[i].codigo;
            if (!codigosSimples || itens[i].descricao.contains(u'[') || itens[i].descricao.contains(u']'))
                continue;
            FUZZ_CHECK(ExtraiCodigo(linhas[i]) == codigo, linhas[i]);
            const int achado = IndiceCodigo(linhas, codigo, -1, descricaoPrimeiro);
            FUZZ_CHECK(achado >= 0 && achado <= i, linhas[i]);
            // An earlier item found instead has the same code; its text gives the code back when
            // its description holds no bracket (a "]" in a description written first makes
            // ExtraiCodigo stop there, as it is meant to).
            const ItemCodigo& outro = itens[achado];
            FUZZ_CHECK(outro.codigo == codigo, linhas[achado]);
            if (!outro.descricao.contains(u'[') && !outro.descricao.contains(u']'))
                FUZZ_CHECK(ExtraiCodigo(linhas[achado]) == codigo, linhas[achado]);
        }
    }
    return 0;
}
