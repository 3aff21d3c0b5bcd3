// The CSV reader of the import: any bytes are read or refused as a file without a header, never
// read outside the text. Every value it gives lies in the file's text or its side buffer, records
// start on lines that go up, and the records written back as CSV (every value quoted, its quotes
// doubled) read again as the same header and values.
#include "FuzzComum.h"
#include "data/UImportaCsv.h"
#include "util/UErro.h"

namespace {

bool Dentro(const QByteArrayView valor, const QByteArray& buffer) {
    return valor.isEmpty() || (valor.data() >= buffer.constData() &&
                               valor.data() + valor.size() <= buffer.constData() + buffer.size());
}

QByteArray Citado(QByteArrayView valor) {
    return '"' + valor.toByteArray().replace('"', "\"\"") + '"';
}

// The file again: a first line of the separator alone (blank, so skipped, and it settles the
// separator whatever the header holds), the header, then each record.
QByteArray Reescrito(const TArquivoCSV& a) {
    const char separador = static_cast<char>(a.separador.unicode());
    QByteArray csv = QByteArray(1, separador) + "\r\n";
    for (qsizetype c = 0; c < a.cabecalho.size(); ++c)
        csv += (c ? QByteArray(1, separador) : QByteArray()) + Citado(a.cabecalho[c].toUtf8());
    csv += "\r\n";
    for (const TLinhaCSV& l : a.linhas) {
        for (int c = 0; c < l.quantos; ++c)
            csv += (c ? QByteArray(1, separador) : QByteArray()) + Citado(a.Valor(l, c));
        csv += "\r\n";
    }
    return csv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TArquivoCSV a;
    try {
        a = LeCSV(bytes);
    } catch (const Exception&) {
        return 0; // no line with a value: nothing to compare
    }
    FUZZ_CHECK(a.separador == u';' || a.separador == u',', QString(a.separador));
    int anterior = 0;
    for (const TLinhaCSV& l : a.linhas) {
        FUZZ_CHECK(l.numero > anterior, QString::number(l.numero));
        anterior = l.numero;
        FUZZ_CHECK(l.quantos > 0 && l.primeiro + l.quantos <= static_cast<qsizetype>(a.trechos.size()),
                   QString::number(l.numero));
        for (int c = 0; c < l.quantos; ++c) {
            const QByteArrayView v = a.Valor(l, c);
            FUZZ_CHECK(Dentro(v, a.texto) || Dentro(v, a.extra), QString::number(l.numero));
        }
        FUZZ_CHECK(a.Valor(l, l.quantos).isEmpty(), QString::number(l.numero));
    }
    const QByteArray csv = Reescrito(a);
    const TArquivoCSV b = LeCSV(csv);
    FUZZ_CHECK(b.cabecalho == a.cabecalho,
               a.cabecalho.join(u'|') + QStringLiteral("\n---\n") + b.cabecalho.join(u'|'));
    FUZZ_CHECK(b.linhas.size() == a.linhas.size(), QString::fromUtf8(csv));
    for (qsizetype r = 0; r < a.linhas.size(); ++r)
        FUZZ_CHECK(b.Valores(b.linhas[r]) == a.Valores(a.linhas[r]), QString::fromUtf8(csv));
    return 0;
}
