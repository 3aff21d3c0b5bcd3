#include "platform/db/Params.h"

#include "util/UErro.h"

TParam* TParams::FindParam(const QString& name) {
    for (TParam& p : items_)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) {
    if (TParam* p = FindParam(name))
        return *p;
    throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TParams::Rebuild(const QStringList& names) {
    std::vector<TParam> next;
    next.reserve(static_cast<size_t>(names.size()));
    for (const QString& n : names) {
        next.emplace_back(n);
        if (const TParam* old = FindParam(n))
            next.back().SetValue(old->Value());
    }
    items_ = std::move(next);
}

namespace {

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just past a quoted text that starts at i (the opening quote). Backslash escapes apply
// to ' and " quotes, as on a server in its default mode; a doubled quote stays inside.
qsizetype skipQuoted(const QString& s, qsizetype i) {
    const QChar q = s[i];
    const bool backslash = q != QLatin1Char('`');
    for (++i; i < s.size(); ++i) {
        if (backslash && s[i] == QLatin1Char('\\')) {
            ++i;
        } else if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q)
                ++i;
            else
                return i + 1;
        }
    }
    return i;
}

// What may follow "--" for the server to read a comment: an ASCII blank or control character.
// Any other space (a no-break space, say) leaves "--" two minus signs, and a parameter after it
// must still be bound.
bool dashCommentEnd(QChar c) {
    return c.unicode() <= 0x20 || c.unicode() == 0x7f;
}

qsizetype skipToLineEnd(const QString& s, qsizetype i) {
    const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
    return e < 0 ? s.size() : e;
}

} // namespace

TParsedSQL TParsedSQL::Parse(const QString& sql) {
    TParsedSQL out;
    QString piece;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    auto copyTo = [&](qsizetype end) {
        piece += QStringView(sql).mid(i, end - i);
        i = end;
    };
    while (i < n) {
        const QChar c = sql[i];
        const QChar next = i + 1 < n ? sql[i + 1] : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            copyTo(skipQuoted(sql, i));
        } else if (c == QLatin1Char('#') || (c == QLatin1Char('-') && next == QLatin1Char('-') &&
                                             (i + 2 >= n || dashCommentEnd(sql[i + 2])))) {
            copyTo(skipToLineEnd(sql, i));
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            copyTo(e < 0 ? n : e + 2);
        } else if (c == QLatin1Char(':') && next == QLatin1Char(':')) {
            piece += QLatin1Char(':');
            i += 2;
        } else if (c == QLatin1Char(':') && !next.isNull() && isNameChar(next)) {
            qsizetype e = i + 1;
            while (e < n && isNameChar(sql[e]))
                ++e;
            out.texts.append(piece);
            piece.clear();
            out.names.append(sql.mid(i + 1, e - i - 1));
            i = e;
        } else {
            piece += c;
            ++i;
        }
    }
    out.texts.append(piece);
    return out;
}

QStringList TParsedSQL::DistinctNames() const {
    QStringList out;
    for (const QString& n : names)
        if (!out.contains(n, Qt::CaseInsensitive))
            out.append(n);
    return out;
}
