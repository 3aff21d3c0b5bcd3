#include "data/UImportaCsv.h"

#include "util/UErro.h"
#include "util/UString.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>

namespace {

// Windows-1252 where it differs from Latin-1 (0x80..0x9F); the five codes it leaves undefined are
// kept as the C1 controls Latin-1 has there.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DeWindows1252(const QByteArray& bytes) {
    QString texto(bytes.size(), Qt::Uninitialized);
    QChar* p = texto.data();
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        *p++ = QChar(c >= 0x80 && c < 0xA0 ? kCp1252[c - 0x80] : char16_t(c));
    }
    return texto;
}

// The separator that occurs more often in the first record, outside quotes: ";" where the
// decimal comma is the custom, "," elsewhere.
char Separador(QByteArrayView texto) {
    int pontoEVirgula = 0, virgula = 0;
    bool aspas = false;
    for (const char c : texto) {
        if (c == '"')
            aspas = !aspas;
        else if (!aspas && (c == '\n' || c == '\r'))
            break;
        else if (!aspas && c == ';')
            ++pontoEVirgula;
        else if (!aspas && c == ',')
            ++virgula;
    }
    return virgula > pontoEVirgula ? ',' : ';';
}

bool Branco(QByteArrayView valor) {
    for (const char c : valor)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

bool Vazia(const TArquivoCSV& arquivo, const TLinhaCSV& linha) {
    for (int c = 0; c < linha.quantos; ++c)
        if (!Branco(arquivo.Valor(linha, c)))
            return false;
    return true;
}

// The records of the text: a quoted value keeps separators, line breaks and doubled quotes; a
// quote inside an unquoted value is an ordinary character. Values stay where they are in the
// text, except the quoted ones with doubled quotes (or text after the closing quote), undone into
// `extra`.
class TLeitorCSV {
public:
    TLeitorCSV(TArquivoCSV& arquivo, qsizetype inicio)
        : a_(arquivo), s_(arquivo.texto.constData()), n_(arquivo.texto.size()), i_(inicio),
          separador_(static_cast<char>(arquivo.separador.unicode())) {}

    void Le() {
        TLinhaCSV atual{1, 0, 0};
        while (true) {
            const bool aspas = i_ < n_ && s_[i_] == '"';
            const TTrechoCSV t = aspas ? EntreAspas() : Simples();
            a_.trechos.push_back(t);
            ++atual.quantos;
            if (i_ >= n_) {
                // The last record, unless the text ended with its line break.
                if (atual.quantos > 1 || t.tamanho > 0 || aspas)
                    a_.linhas << atual;
                return;
            }
            if (s_[i_] == separador_) {
                ++i_;
                continue;
            }
            i_ += (s_[i_] == '\r' && i_ + 1 < n_ && s_[i_ + 1] == '\n') ? 2 : 1;
            ++linha_;
            a_.linhas << atual;
            atual = TLinhaCSV{linha_, 0, static_cast<qsizetype>(a_.trechos.size())};
            if (i_ >= n_)
                return;
        }
    }

private:
    bool Terminal(qsizetype i) const { return s_[i] == separador_ || s_[i] == '\n' || s_[i] == '\r'; }
    qsizetype AteOTerminal() {
        const qsizetype desde = i_;
        while (i_ < n_ && !Terminal(i_))
            ++i_;
        return desde;
    }
    void NoExtra(qsizetype de, qsizetype ate) { a_.extra.append(s_ + de, ate - de); }
    TTrechoCSV TrechoExtra(qsizetype desde) const {
        return {static_cast<quint32>(desde) | TTrechoCSV::kExtra,
                static_cast<quint32>(a_.extra.size() - desde)};
    }

    TTrechoCSV Simples() {
        const qsizetype desde = AteOTerminal();
        return {static_cast<quint32>(desde), static_cast<quint32>(i_ - desde)};
    }

    // From the opening quote to the closing one, which may be missing (the value then runs to
    // the end of the text), and any text after it up to the separator.
    TTrechoCSV EntreAspas() {
        const qsizetype valor = ++i_;
        qsizetype desde = -1; // in `extra`, once the value had to be copied there
        qsizetype j = valor, fim;
        while (true) {
            const char* aspa = static_cast<const char*>(memchr(s_ + j, '"', static_cast<size_t>(n_ - j)));
            fim = aspa ? aspa - s_ : n_;
            linha_ += static_cast<int>(std::count(s_ + j, s_ + fim, '\n'));
            if (fim + 1 >= n_ || s_[fim + 1] != '"')
                break;
            // A doubled quote: one of them is the value's.
            if (desde < 0)
                desde = a_.extra.size();
            NoExtra(j, fim + 1);
            j = fim + 2;
        }
        if (desde >= 0)
            NoExtra(j, fim);
        i_ = std::min(fim + 1, n_);
        if (i_ < n_ && !Terminal(i_)) {
            // Text after the closing quote belongs to the same value.
            if (desde < 0) {
                desde = a_.extra.size();
                NoExtra(valor, fim);
            }
            const qsizetype resto = AteOTerminal();
            NoExtra(resto, i_);
        }
        return desde >= 0 ? TrechoExtra(desde)
                          : TTrechoCSV{static_cast<quint32>(valor), static_cast<quint32>(fim - valor)};
    }

    TArquivoCSV& a_;
    const char* s_;
    const qsizetype n_;
    qsizetype i_;
    const char separador_;
    int linha_ = 1;
};

} // namespace

QByteArrayView TArquivoCSV::Valor(const TLinhaCSV& linha, qsizetype c) const {
    if (c >= linha.quantos)
        return {};
    const TTrechoCSV& t = trechos[static_cast<std::size_t>(linha.primeiro + c)];
    const char* base = t.inicio & TTrechoCSV::kExtra ? extra.constData() : texto.constData();
    return {base + (t.inicio & ~TTrechoCSV::kExtra), t.tamanho};
}

QStringList TArquivoCSV::Valores(const TLinhaCSV& linha) const {
    // Every character of the value, a leading U+FEFF too (a file pasted after another's byte-order
    // mark): QString::fromUtf8 drops it, and the text would no longer be the bytes that are stored.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QStringList valores;
    for (int c = 0; c < linha.quantos; ++c)
        valores << QString(utf8(Valor(linha, c)));
    return valores;
}

namespace {

// The file's text in UTF-8, and where it begins after a byte-order mark. A spreadsheet saving
// "CSV" on Windows writes the ANSI code page, which no BOM marks; bytes that are not valid UTF-8
// can only be that.
qsizetype Decodifica(TArquivoCSV& arquivo, const QByteArray& bytes) {
    qsizetype inicio = 0;
    if (QByteArrayView(bytes).isValidUtf8()) {
        arquivo.codificacao = QStringLiteral("UTF-8");
        arquivo.texto = bytes;
        if (bytes.startsWith("\xEF\xBB\xBF"))
            inicio = 3;
    } else {
        arquivo.codificacao = QStringLiteral("Windows-1252");
        arquivo.texto = DeWindows1252(bytes).toUtf8();
    }
    // Spans are 31-bit; a spreadsheet's CSV of people never comes near.
    if (arquivo.texto.size() >= qsizetype(TTrechoCSV::kExtra))
        throw Exception(QStringLiteral("O arquivo é grande demais para ser importado."));
    return inicio;
}

// The first record with a value is the header; the blank records go (in place: the list may hold
// hundreds of thousands).
void SeparaCabecalho(TArquivoCSV& arquivo) {
    qsizetype primeira = 0;
    while (primeira < arquivo.linhas.size() && Vazia(arquivo, arquivo.linhas[primeira]))
        ++primeira;
    if (primeira == arquivo.linhas.size())
        throw Exception(
            QStringLiteral("O arquivo está vazio: a primeira linha deve trazer os nomes das colunas."));
    for (const QString& titulo : arquivo.Valores(arquivo.linhas[primeira]))
        arquivo.cabecalho << AparaEspacos(titulo);
    qsizetype fica = 0;
    for (qsizetype r = primeira + 1; r < arquivo.linhas.size(); ++r)
        if (!Vazia(arquivo, arquivo.linhas[r]))
            arquivo.linhas[fica++] = arquivo.linhas[r];
    arquivo.linhas.resize(fica);
}

} // namespace

TArquivoCSV LeCSV(const QByteArray& bytes) {
    TArquivoCSV arquivo;
    const qsizetype inicio = Decodifica(arquivo, bytes);
    arquivo.separador = QChar::fromLatin1(Separador(QByteArrayView(arquivo.texto).sliced(inicio)));
    // About one value for every eight bytes of a file of people; room reserved and not used costs
    // nothing, and the spans are never copied while the file is read.
    arquivo.trechos.reserve(static_cast<std::size_t>(arquivo.texto.size() / 8));
    TLeitorCSV(arquivo, inicio).Le();
    SeparaCabecalho(arquivo);
    return arquivo;
}

TArquivoCSV LeArquivoCSV(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()));
    return LeCSV(f.readAll());
}
