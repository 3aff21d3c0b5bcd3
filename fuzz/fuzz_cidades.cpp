// The check of the lines of cidades.sql: any line gets an answer, and a line it accepts is, read
// by a tokenizer of this harness's own, exactly one INSERT into the application's cidades table
// whose values are literals only: no second statement, no comment (a versioned comment would run
// as code), no function call, subquery or expression, no backslash.
#include "FuzzComum.h"
#include "schema/UDefCidades.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace {

enum class Tipo { Palavra, Identificador, Texto, Numero, Simbolo, Comentario, Outro };

struct Token {
    Tipo tipo;
    QString texto;
};

bool LetraDeNome(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$';
}

bool Digito(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads a quoted run starting at i (the quote itself), a doubled quote standing for one; the
// index past the closing quote, or -1 when it never closes.
qsizetype FimDasAspas(const QString& s, qsizetype i) {
    const QChar aspa = s[i];
    for (++i; i < s.size(); ++i) {
        if (s[i] != aspa)
            continue;
        if (i + 1 < s.size() && s[i + 1] == aspa) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

// The line as the server's lexer splits it, as far as the promise needs: whitespace dropped,
// quoted texts and identifiers whole, comment openers and anything unexpected kept as such.
QList<Token> Tokens(const QString& s) {
    QList<Token> r;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'#' || (c == u'/' && i + 1 < s.size() && s[i + 1] == u'*') ||
            (c == u'-' && i + 1 < s.size() && s[i + 1] == u'-')) {
            r.append({Tipo::Comentario, s.mid(i)});
            return r;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            const qsizetype fim = FimDasAspas(s, i);
            if (fim < 0) {
                r.append({Tipo::Outro, s.mid(i)});
                return r;
            }
            r.append({c == u'`' ? Tipo::Identificador : Tipo::Texto, s.mid(i, fim - i)});
            i = fim;
            continue;
        }
        const bool sinal = (c == u'+' || c == u'-') && i + 1 < s.size() && Digito(s[i + 1]);
        if (Digito(c) || sinal) {
            qsizetype fim = i + 1;
            while (fim < s.size() &&
                   (LetraDeNome(s[fim]) || s[fim] == u'.' ||
                    ((s[fim] == u'+' || s[fim] == u'-') && (s[fim - 1] == u'e' || s[fim - 1] == u'E'))))
                ++fim;
            const QString numero = s.mid(i, fim - i);
            // Plain decimal notation only. A run of name characters that is no number (3cidade)
            // is a name to the server, as 0x1F is a hex literal; anything else (1.2.3, +3abc) is
            // something else.
            static const QRegularExpression decimal(
                QStringLiteral("\\A[+-]?[0-9]+(\\.[0-9]+)?([eE][+-]?[0-9]+)?\\z"));
            Tipo tipo = Tipo::Outro;
            if (decimal.match(numero).hasMatch())
                tipo = Tipo::Numero;
            else if (std::all_of(numero.cbegin(), numero.cend(), LetraDeNome))
                tipo = Tipo::Palavra;
            r.append({tipo, numero});
            i = fim;
            continue;
        }
        if (LetraDeNome(c)) {
            qsizetype fim = i;
            while (fim < s.size() && LetraDeNome(s[fim]))
                ++fim;
            r.append({Tipo::Palavra, s.mid(i, fim - i)});
            i = fim;
            continue;
        }
        r.append({QStringLiteral("(),.;").contains(c) ? Tipo::Simbolo : Tipo::Outro, QString(c)});
        ++i;
    }
    return r;
}

bool E(const Token& t, Tipo tipo, const QString& texto = {}) {
    return t.tipo == tipo && (texto.isNull() || t.texto.compare(texto, Qt::CaseInsensitive) == 0);
}

// A name as a word or between backquotes.
bool Nome(const Token& t, const QString& nome) {
    if (t.tipo == Tipo::Palavra)
        return t.texto.compare(nome, Qt::CaseInsensitive) == 0;
    return t.tipo == Tipo::Identificador &&
           t.texto.mid(1, t.texto.size() - 2).compare(nome, Qt::CaseInsensitive) == 0;
}

bool Literal(const Token& t) {
    return t.tipo == Tipo::Texto || t.tipo == Tipo::Numero || E(t, Tipo::Palavra, QStringLiteral("NULL")) ||
           E(t, Tipo::Palavra, QStringLiteral("DEFAULT"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString linha = fuzz::Texto(data, size);
    if (!InsercaoDeCidades(linha, QStringLiteral("loja")))
        return 0;
    FUZZ_CHECK(!linha.contains(u'\\'), linha);
    QString texto = linha;
    texto.replace(QStringLiteral(":schema"), QStringLiteral("loja"), Qt::CaseInsensitive);
    const QList<Token> t = Tokens(texto);
    for (const Token& token : t) {
        FUZZ_CHECK(token.tipo != Tipo::Comentario, linha);
        FUZZ_CHECK(token.tipo != Tipo::Outro, linha);
    }

    // INSERT [INTO] loja.cidades
    qsizetype i = 0;
    const auto ha = [&](qsizetype n) { return i + n <= t.size(); };
    FUZZ_CHECK(ha(1) && E(t[i], Tipo::Palavra, QStringLiteral("INSERT")), linha);
    ++i;
    if (ha(1) && E(t[i], Tipo::Palavra, QStringLiteral("INTO")))
        ++i;
    FUZZ_CHECK(ha(3) && Nome(t[i], QStringLiteral("loja")) &&
                   E(t[i + 1], Tipo::Simbolo, QStringLiteral(".")) &&
                   Nome(t[i + 2], QStringLiteral("cidades")),
               linha);
    i += 3;

    // "(" item, item, ... ")", each item passing `cabe`.
    const auto listaEntreParenteses = [&](const auto& cabe) {
        FUZZ_CHECK(ha(1) && E(t[i], Tipo::Simbolo, QStringLiteral("(")), linha);
        ++i;
        for (;;) {
            FUZZ_CHECK(ha(2) && cabe(t[i]), linha);
            ++i;
            if (E(t[i], Tipo::Simbolo, QStringLiteral(","))) {
                ++i;
                continue;
            }
            FUZZ_CHECK(E(t[i], Tipo::Simbolo, QStringLiteral(")")), linha);
            ++i;
            return;
        }
    };

    // An optional list of plain column names. A run of name characters that is all digits (`4`)
    // reads as a number to the server, which then refuses the statement: nothing runs.
    const auto nomeDeColuna = [](const Token& token) {
        if (token.tipo == Tipo::Numero)
            return std::all_of(token.texto.cbegin(), token.texto.cend(), LetraDeNome);
        return token.tipo == Tipo::Palavra || token.tipo == Tipo::Identificador;
    };
    if (ha(1) && E(t[i], Tipo::Simbolo, QStringLiteral("(")))
        listaEntreParenteses(nomeDeColuna);

    // VALUES (literal, ...), (...) [;] and then nothing: one statement, literals only, so no
    // SELECT, no call and no expression can hide among the values.
    FUZZ_CHECK(ha(1) && (E(t[i], Tipo::Palavra, QStringLiteral("VALUES")) ||
                         E(t[i], Tipo::Palavra, QStringLiteral("VALUE"))),
               linha);
    ++i;
    for (;;) {
        listaEntreParenteses(Literal);
        if (ha(1) && E(t[i], Tipo::Simbolo, QStringLiteral(","))) {
            ++i;
            continue;
        }
        break;
    }
    if (ha(1) && E(t[i], Tipo::Simbolo, QStringLiteral(";")))
        ++i;
    FUZZ_CHECK(i == t.size(), linha);
    return 0;
}
