/*
 * Builds and takes apart short texts, keeping no state between calls. LinhaCodigo writes the
 * bracketed form that IndiceCodigo and ExtraiCodigo read back, so a change to its brackets or
 * spacing must be matched in those two. AparaEspacos also serves the search in IndiceCodigo.
 */
#include "util/UString.h"

#include <iterator>

QString PreencheEsquerda(const QString& texto, const QString& preenchimento, int largura) {
    QString resultado;
    // For "42", a pad of "0" and width 5, falta runs 3, 2, 1 and the result is "00042". A zero or
    // negative falta skips the loop.
    for (qsizetype falta = largura - texto.size(); falta > 0; --falta)
        resultado.prepend(preenchimento);
    return resultado + texto;
}

QString EntreCrases(const QString& texto) {
    return QLatin1Char('`') + texto + QLatin1Char('`');
}

QString LinhaCodigo(const QString& codigo, const QString& descricao, bool descricaoPrimeiro,
                    bool comDescricao) {
    const QString linha = QLatin1Char('[') + codigo + QStringLiteral("] ");
    if (!comDescricao)
        return linha;
    return descricaoPrimeiro ? descricao + QLatin1Char(' ') + linha : linha + QLatin1Char(' ') + descricao;
}

QStringList MontaListaCodigos(const QList<ItemCodigo>& itens, bool descricaoPrimeiro,
                              const QString& primeiraLinha, bool comDescricao) {
    QStringList lista;
    lista.reserve(itens.size() + 1);
    if (!primeiraLinha.isEmpty())
        lista.append(QStringLiteral("- ") + primeiraLinha);
    for (const ItemCodigo& item : itens)
        lista.append(LinhaCodigo(item.codigo, item.descricao, descricaoPrimeiro, comDescricao));
    return lista;
}

namespace {

// The bracketed part of a code-list line, where the description is not.
QString ParteCodigo(const QString& linha, bool descricaoPrimeiro) {
    if (descricaoPrimeiro) {
        // A line without "[" comes back whole, which cannot match in IndiceCodigo because the text
        // sought there starts with "[".
        const qsizetype abre = linha.indexOf(QLatin1Char('['));
        return abre < 0 ? linha : linha.mid(abre);
    }
    const qsizetype fecha = linha.indexOf(QLatin1Char(']'));
    return fecha < 0 ? QString() : linha.left(fecha + 1);
}

} // namespace

int IndiceCodigo(const QStringList& linhas, const QString& codigo, int padrao, bool descricaoPrimeiro) {
    const QString alvo = QLatin1Char('[') + codigo + QLatin1Char(']');
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        // Trimming drops the space LinhaCodigo leaves after "]": "Tinta [7] " is cut to "[7] " and
        // then equals "[7]".
        if (AparaEspacos(ParteCodigo(linhas[i], descricaoPrimeiro)) == alvo)
            return static_cast<int>(i);
    }
    return padrao;
}

QString ExtraiCodigo(const QString& texto) {
    const qsizetype fecha = texto.indexOf(QLatin1Char(']'));
    if (fecha < 0)
        return {};
    const qsizetype abre = texto.indexOf(QLatin1Char('['));
    // A missing "[" gives abre = -1 and passes this test; mid then starts at 0, so "7]" yields
    // "7".
    if (abre > fecha)
        return {};
    return texto.mid(abre + 1, fecha - abre - 1);
}

namespace {
// Position for position: accented vowels and cedillas to plain letters, the symbols to spaces.
constexpr char16_t kAcentos[] = u"ÁÉÍÓÚáéíóúÀÈÌÒÙàèìòùÂÊÎÔÛâêîôûÃÕãõÜüÇç&ºª§¹²³£¢¬";
constexpr char16_t kSemAcentos[] = u"AEIOUaeiouAEIOUaeiouAEIOUaeiouAOaoUuCc          ";
// The tables are matched by index, so both must have the same length: 48 characters and the
// closing NUL, which the loop in RemoveAcentos leaves out.
static_assert(std::size(kAcentos) == 48 + 1 && std::size(kSemAcentos) == std::size(kAcentos));
} // namespace

QString RemoveAcentos(const QString& texto) {
    QString resultado = texto;
    for (std::size_t i = 0; i + 1 < std::size(kAcentos); ++i)
        resultado.replace(QChar(kAcentos[i]), QChar(kSemAcentos[i]));
    return resultado;
}

QString Esquerda(const QString& texto, int n) {
    // QString::left returns the whole text for a negative count, hence the test; Direita needs it
    // for the same reason.
    return n < 1 ? QString() : texto.left(n);
}

QString Direita(const QString& texto, int n) {
    return n < 1 ? QString() : texto.right(n);
}

QString AparaEspacos(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto[inicio].unicode() <= u' ')
        ++inicio;
    // In a text of blanks only, inicio has already reached fim, so this loop does not run and the
    // result is empty.
    while (fim > inicio && texto[fim - 1].unicode() <= u' ')
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QStringList LinhasPermissao(const QString& texto) {
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c != QChar(13) && c != QChar(10))
            continue;
        linhas.append(texto.mid(inicio, i - inicio));
        // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line. Blank
        // lines in the middle stay: "a", LF, LF, "b" gives three lines.
        if (c == QChar(13) && i + 1 < texto.size() && texto[i + 1] == QChar(10))
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas.append(texto.mid(inicio));
    return linhas;
}
