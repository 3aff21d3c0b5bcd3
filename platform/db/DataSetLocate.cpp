// Locate: row tests built once per search, the common cases reading the stored bytes directly.
#include "platform/db/DataSetImpl.h"

using namespace dataset;

namespace {

// ASCII case folding for the fast prefix search; -1 for a byte outside ASCII.
inline int foldAscii(unsigned char b) {
    if (b >= 0x80)
        return -1;
    return (b >= 'A' && b <= 'Z') ? b + 32 : b;
}

// A text without its accents and cedillas, in lower case: "Gestão" and "GESTAO" meet.
QString foldAccents(const QString& text) {
    // NFD splits "ã" into "a" plus a combining tilde and "ç" into "c" plus a combining cedilla;
    // the loop then drops the marks, so only base letters reach the case folding.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    return folded.toCaseFolded();
}

} // namespace

namespace dataset {

// The order of the returns matters: each shortcut takes only the searches its conditions allow,
// and the last return handles the rest through text. The tests keep references to the store, and
// the last one to the field too, so they must not outlive them.
RowTest matcher(const Store& store, const TField& f, const QVariant& value, TLocateOptions options,
                CellReader cellOf) {
    const bool partial = options & loPartialKey;
    const bool accents = options & loAccentInsensitive;
    // Ignoring accents implies ignoring case, so testing cs alone is enough to keep such searches
    // out of the exact byte comparison.
    const Qt::CaseSensitivity cs =
        (options & (loCaseInsensitive | loAccentInsensitive)) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // A null value looks for NULL cells, whatever the partial and case options say.
    if (value.isNull())
        return [&store, col = f.ColumnBinding().column](int r) { return !store.raw(store.row(r), col); };
    const int col = f.ColumnBinding().column;
    // A date is searched as text in a date field: 5 March 2024 becomes "05/03/2024".
    QString text = value.typeId() == QMetaType::QDate && f.DataType() == ftDate
                       ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                       : value.toString();
    if (accents)
        text = foldAccents(text);
    // A cell compared with the text as the options ask.
    const auto same = [text, partial, cs, accents](const QString& cell) {
        const QString t = accents ? foldAccents(cell) : cell;
        return partial ? t.startsWith(text, cs) : t.compare(text, cs) == 0;
    };
    if (col >= 0 && isText(f) && !partial && cs == Qt::CaseSensitive) {
        const QByteArray key = text.toUtf8();
        return [&store, col, key](int r) {
            const char* d;
            qsizetype len;
            return store.cell(r, col, &d, &len) && QByteArrayView(d, len) == QByteArrayView(key);
        };
    }
    // The key must be pure ASCII here, because it is compared byte by byte with UTF-8 cells; any
    // other key goes on to the general test at the end.
    if (col >= 0 && isText(f) && partial && cs == Qt::CaseInsensitive) {
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QByteArray key = text.toLatin1();
            for (char& c : key)
                c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
            return [&store, col, key, same](int r) {
                const char* d;
                qsizetype len;
                // A NULL cell counts as empty text, and only an empty key is a prefix of that.
                if (!store.cell(r, col, &d, &len))
                    return key.isEmpty();
                if (len < key.size())
                    return false;
                // With key "gestao" and cell "Gestão", the first four bytes match after folding,
                // then the first byte of "ã" gives -1 and the whole cell is decoded for same. A
                // plain ASCII mismatch before that point settles the row without decoding.
                for (qsizetype i = 0; i < key.size(); ++i) {
                    const int b = foldAscii(static_cast<unsigned char>(d[i]));
                    if (b < 0) // a character beyond ASCII may still fold onto the key
                        return same(QString::fromUtf8(d, len));
                    if (b != key[i])
                        return false;
                }
                return true;
            };
        }
    }
    if (col >= 0 && isNumeric(f) && !partial) {
        bool ok = false;
        const double want = value.toDouble(&ok);
        if (ok)
            return [&store, col, want](int r) {
                const RawValue v = store.raw(store.row(r), col);
                bool good = false;
                return v && v->toDouble(&good) == want && good;
            };
    }
    return [&f, same, cellOf = std::move(cellOf)](int r) {
        const char* d;
        qsizetype len;
        return same(cellOf(f, r, &d, &len) ? f.RawToText(d, len) : QString());
    };
}

} // namespace dataset

// ---- TDataSet ----------------------------------------------------------------------------------

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options) {
    Impl& d = *d_;
    d.checkBrowseMode();
    const QStringList names = keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList values;
    // With a single field name even a list is kept as one value; it is spread only over several
    // names.
    if (names.size() > 1 && keyValues.typeId() == QMetaType::QVariantList)
        values = keyValues.toList();
    else
        values << keyValues;
    if (names.isEmpty() || names.size() != values.size())
        d.fail(QStringLiteral("Locate needs one value per field"));
    const CellReader cellOf = [&d](const TField& f, int r, const char** data, qsizetype* len) {
        return d.fieldCell(f, r, data, len);
    };
    std::vector<RowTest> tests;
    for (qsizetype i = 0; i < names.size(); ++i)
        tests.push_back(matcher(d.store, FieldByName(names[i].trimmed()), values[i], options, cellOf));
    // The row must pass the test of every field, and the first failure ends its evaluation. The
    // cursor moves only on a hit, so a failed search leaves the current record where it was.
    const int r = d.findRow([&tests](int row) {
        for (const auto& t : tests)
            if (!t(row))
                return false;
        return true;
    });
    if (r < 0)
        return false;
    d.moveTo(r);
    return true;
}
