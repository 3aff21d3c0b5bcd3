#include "platform/ui/UMascara.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace {

struct Posicao {
    bool entrada; // a position the user types into; otherwise a literal
    QChar c;      // the mask character, or the literal itself
};

struct Mascara {
    QList<Posicao> posicoes;
    QString qt; // the positions and case switches in Qt's notation
    bool guardaLiterais = true;
    QChar branco = QLatin1Char('_');
};

// The parts are separated by ';' that are not escaped: "mask;keep;blank".
QStringList partes(const QString& mascara) {
    QStringList r{QString()};
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar c = mascara.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mascara.size()) {
            r.last() += c;
            r.last() += mascara.at(++i);
        } else if (c == QLatin1Char(';')) {
            r.append(QString());
        } else {
            r.last() += c;
        }
    }
    return r;
}

// Delphi-style mask characters and their Qt meaning: required and optional swap for digits,
// and the letter classes have other names in Qt.
QChar paraQt(QChar c) {
    switch (c.unicode()) {
    case '0':
        return QLatin1Char('9');
    case '9':
        return QLatin1Char('0');
    case 'L':
        return QLatin1Char('A');
    case 'l':
        return QLatin1Char('a');
    case 'A':
        return QLatin1Char('N');
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X');
    case 'c':
        return QLatin1Char('x');
    case '#':
        return QLatin1Char('#');
    default:
        return QChar();
    }
}

bool metaQt(QChar c) {
    static const QString meta = QStringLiteral("AaNnXx90Dd#HhBb><!{}[]\\");
    return meta.contains(c);
}

Mascara analisa(const QString& texto) {
    Mascara m;
    const QStringList p = partes(texto);
    const QString& corpo = p.at(0);
    if (p.size() > 1 && p.at(1).trimmed() == QLatin1String("0"))
        m.guardaLiterais = false;
    if (p.size() > 2 && !p.at(2).isEmpty())
        m.branco = p.at(2).at(0);
    for (qsizetype i = 0; i < corpo.size(); ++i) {
        const QChar c = corpo.at(i);
        if (c == QLatin1Char('\\')) {
            if (++i >= corpo.size())
                break;
            const QChar literal = corpo.at(i);
            m.posicoes.append({false, literal});
            if (metaQt(literal))
                m.qt += QLatin1Char('\\');
            m.qt += literal;
        } else if (c == QLatin1Char('!')) {
            // Only says where blanks go in the stored value; blanks are dropped here anyway.
        } else if (c == QLatin1Char('<') && i + 1 < corpo.size() && corpo.at(i + 1) == QLatin1Char('>')) {
            m.qt += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            m.qt += c;
        } else if (const QChar q = paraQt(c); !q.isNull()) {
            m.posicoes.append({true, c});
            m.qt += q;
        } else {
            m.posicoes.append({false, c});
            if (metaQt(c))
                m.qt += QLatin1Char('\\');
            m.qt += c;
        }
    }
    return m;
}

} // namespace

QString MascaraQt(const QString& mascara) {
    if (mascara.isEmpty())
        return {};
    const Mascara m = analisa(mascara);
    if (m.posicoes.isEmpty())
        return {};
    return m.qt + QLatin1Char(';') + m.branco;
}

bool MascaraGuardaLiterais(const QString& mascara) {
    return mascara.isEmpty() || analisa(mascara).guardaLiterais;
}

namespace {

bool Opcional(QChar c) {
    return c == QLatin1Char('9') || c == QLatin1Char('l') || c == QLatin1Char('a') || c == QLatin1Char('c');
}

// Qt fills a mask's positions from the left as they are typed. A shorter value typed in one go
// into a group that begins with an optional position ("(11)3804-9979" into "(99)90000-0000")
// therefore takes that position and leaves the last required one blank ("(11)38049-979_"). The
// characters typed are laid out again, leaving such optional positions empty while the required
// ones that follow still need every character left.
QString Realinha(const Mascara& m, const QString& texto) {
    const qsizetype n = std::min(m.posicoes.size(), texto.size());
    QString digitados;
    bool faltaObrigatoria = false;
    for (qsizetype i = 0; i < n; ++i) {
        if (!m.posicoes.at(i).entrada)
            continue;
        const QChar c = texto.at(i);
        if (c != m.branco && !c.isSpace())
            digitados += c;
        else if (!Opcional(m.posicoes.at(i).c))
            faltaObrigatoria = true;
    }
    if (!faltaObrigatoria)
        return texto;
    // An optional position that a required one of its own group follows may be left empty.
    QList<bool> podeFicarVazia(m.posicoes.size(), false);
    for (qsizetype i = 0; i < m.posicoes.size(); ++i) {
        const Posicao& p = m.posicoes.at(i);
        if (!p.entrada || !Opcional(p.c))
            continue;
        for (qsizetype j = i + 1; j < m.posicoes.size() && m.posicoes.at(j).entrada; ++j)
            if (!Opcional(m.posicoes.at(j).c)) {
                podeFicarVazia[i] = true;
                break;
            }
    }
    QString r;
    qsizetype usado = 0;
    for (qsizetype i = 0; i < m.posicoes.size(); ++i) {
        const Posicao& p = m.posicoes.at(i);
        if (!p.entrada) {
            r += p.c;
            continue;
        }
        qsizetype obrigatoriasDepois = 0;
        for (qsizetype j = i + 1; j < m.posicoes.size(); ++j)
            obrigatoriasDepois += m.posicoes.at(j).entrada && !Opcional(m.posicoes.at(j).c);
        const qsizetype restantes = digitados.size() - usado;
        if (restantes <= 0 || (podeFicarVazia[i] && restantes <= obrigatoriasDepois))
            r += m.branco;
        else
            r += digitados.at(usado++);
    }
    return r;
}

} // namespace

QString TextoParaGravar(const QString& mascara, const QString& textoDaCaixa) {
    if (mascara.isEmpty())
        return textoDaCaixa;
    const Mascara m = analisa(mascara);
    if (m.posicoes.isEmpty())
        return textoDaCaixa;
    const QString texto = Realinha(m, textoDaCaixa);
    QString r;
    bool digitou = false;
    for (qsizetype i = 0; i < m.posicoes.size() && i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (m.posicoes.at(i).entrada) {
            if (c != m.branco && !c.isSpace()) {
                r += c;
                digitou = true;
            }
        } else if (m.guardaLiterais) {
            r += c;
        }
    }
    return digitou ? r : QString();
}

QString TextoParaMostrar(const QString& mascara, const QString& valorGravado) {
    if (mascara.isEmpty() || valorGravado.isEmpty())
        return valorGravado;
    const Mascara m = analisa(mascara);
    if (m.guardaLiterais || m.posicoes.isEmpty())
        return valorGravado;
    QString r;
    qsizetype usado = 0, fim = 0;
    for (const Posicao& p : m.posicoes) {
        if (usado >= valorGravado.size())
            break;
        if (p.entrada) {
            r += valorGravado.at(usado++);
            fim = r.size();
        } else {
            r += p.c;
        }
    }
    r.truncate(fim);
    // More characters than the mask has places: shown as they are rather than lost.
    return usado < valorGravado.size() ? valorGravado : r;
}

TLeituraReais LeReais(const QString& texto, qint64& reais) {
    // The sign and the currency in front, blanks between them and the number.
    QString t = texto.simplified();
    QString sinal;
    if (t.startsWith(QLatin1Char('-'))) {
        sinal = QStringLiteral("-");
        t = t.mid(1).trimmed();
    }
    if (t.startsWith(QLatin1String("R$"), Qt::CaseInsensitive))
        t = t.mid(2).trimmed();
    if (t.isEmpty() && sinal.isEmpty())
        return TLeituraReais::Vazio;
    t = sinal + t;
    // Whole part in one run or in groups of three after the first; then ",d" or ",dd".
    static const QRegularExpression forma(
        QStringLiteral("^(-?)(\\d{1,18}|\\d{1,3}(?:\\.\\d{3}){1,5})(?:,(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = forma.match(t);
    if (!m.hasMatch())
        return TLeituraReais::Invalido;
    QString inteiro = m.captured(2);
    inteiro.remove(QLatin1Char('.'));
    bool ok = false;
    const qint64 valor = inteiro.toLongLong(&ok);
    if (!ok)
        return TLeituraReais::Invalido;
    if (m.captured(3).toInt() != 0)
        return TLeituraReais::Centavos;
    reais = m.captured(1).isEmpty() ? valor : -valor;
    return TLeituraReais::Valor;
}

QString MostraReais(qint64 reais) {
    QString digitos = QString::number(reais < 0 ? -reais : reais);
    for (qsizetype i = digitos.size() - 3; i > 0; i -= 3)
        digitos.insert(i, QLatin1Char('.'));
    return (reais < 0 ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + digitos + QStringLiteral(",00");
}
