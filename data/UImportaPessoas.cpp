#include "data/UImportaPessoas.h"

#include "data/UHistorico.h"
#include "data/USenha.h"
#include "platform/db/DataSet.h"
#include "platform/db/MysqlHandle.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UString.h"
#include "util/UValidadores.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QStringEncoder>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <exception>
#include <mysql.h>
#include <thread>

// ---- The file -------------------------------------------------------------------------------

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

// The records of the text (from `inicio`): a quoted value keeps separators, line breaks and
// doubled quotes; a quote inside an unquoted value is an ordinary character. Values stay where
// they are in the text, except the quoted ones with doubled quotes, undone into `extra`.
void Registros(TArquivoCSV& a, qsizetype inicio) {
    const char* s = a.texto.constData();
    const qsizetype n = a.texto.size();
    const char separador = static_cast<char>(a.separador.unicode());
    const auto terminal = [&](qsizetype i) { return s[i] == separador || s[i] == '\n' || s[i] == '\r'; };
    const auto noExtra = [&a](const char* p, qsizetype tamanho) { a.extra.append(p, tamanho); };
    const auto trechoExtra = [&a](qsizetype desde) {
        return TTrechoCSV{static_cast<quint32>(desde) | TTrechoCSV::kExtra,
                          static_cast<quint32>(a.extra.size() - desde)};
    };
    int linha = 1;
    TLinhaCSV atual{1, 0, 0};
    qsizetype i = inicio;
    while (true) {
        TTrechoCSV t;
        bool aspas = false;
        if (i < n && s[i] == '"') {
            aspas = true;
            qsizetype desde = -1; // in `extra`, once a doubled quote was found
            qsizetype j = ++i;
            while (true) {
                const char* aspa = static_cast<const char*>(memchr(s + j, '"', static_cast<size_t>(n - j)));
                const qsizetype fim = aspa ? aspa - s : n;
                linha += static_cast<int>(std::count(s + j, s + fim, '\n'));
                if (fim + 1 < n && s[fim + 1] == '"') {
                    if (desde < 0) {
                        desde = a.extra.size();
                        noExtra(s + i, fim + 1 - i);
                    } else {
                        noExtra(s + j, fim + 1 - j);
                    }
                    j = fim + 2;
                    continue;
                }
                if (desde >= 0)
                    noExtra(s + j, fim - j);
                t = desde >= 0 ? trechoExtra(desde)
                               : TTrechoCSV{static_cast<quint32>(i), static_cast<quint32>(fim - i)};
                i = std::min(fim + 1, n);
                break;
            }
            // Text after the closing quote belongs to the same value.
            if (i < n && !terminal(i)) {
                qsizetype comeco = a.extra.size();
                if (t.inicio & TTrechoCSV::kExtra)
                    comeco = t.inicio & ~TTrechoCSV::kExtra; // the last thing in `extra` already
                else
                    noExtra(s + t.inicio, t.tamanho);
                const qsizetype resto = i;
                while (i < n && !terminal(i))
                    ++i;
                noExtra(s + resto, i - resto);
                t = trechoExtra(comeco);
            }
        } else {
            const qsizetype j = i;
            while (i < n && !terminal(i))
                ++i;
            t = TTrechoCSV{static_cast<quint32>(j), static_cast<quint32>(i - j)};
        }
        a.trechos.push_back(t);
        ++atual.quantos;
        if (i >= n) {
            // The last record, unless the text ended with its line break.
            if (atual.quantos > 1 || t.tamanho > 0 || aspas)
                a.linhas << atual;
            break;
        }
        if (s[i] == separador) {
            ++i;
            continue;
        }
        i += (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        ++linha;
        a.linhas << atual;
        atual = TLinhaCSV{linha, 0, static_cast<qsizetype>(a.trechos.size())};
        if (i >= n)
            break;
    }
}

} // namespace

QByteArrayView TArquivoCSV::Valor(const TLinhaCSV& linha, qsizetype c) const {
    if (c >= linha.quantos)
        return {};
    const TTrechoCSV& t = trechos[static_cast<std::size_t>(linha.primeiro + c)];
    const char* base = t.inicio & TTrechoCSV::kExtra ? extra.constData() : texto.constData();
    return {base + (t.inicio & ~TTrechoCSV::kExtra), t.tamanho};
}

QStringList TArquivoCSV::Valores(const TLinhaCSV& linha) const {
    QStringList valores;
    for (int c = 0; c < linha.quantos; ++c)
        valores << QString::fromUtf8(Valor(linha, c));
    return valores;
}

TArquivoCSV LeCSV(const QByteArray& bytes) {
    TArquivoCSV arquivo;
    // A spreadsheet saving "CSV" on Windows writes the ANSI code page, which no BOM marks; bytes
    // that are not valid UTF-8 can only be that.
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
    arquivo.separador = QChar::fromLatin1(Separador(QByteArrayView(arquivo.texto).sliced(inicio)));
    // About one value for every eight bytes of a file of people; room reserved and not used costs
    // nothing, and the spans are never copied while the file is read.
    arquivo.trechos.reserve(static_cast<std::size_t>(arquivo.texto.size() / 8));
    Registros(arquivo, inicio);
    qsizetype primeira = 0;
    while (primeira < arquivo.linhas.size() && Vazia(arquivo, arquivo.linhas[primeira]))
        ++primeira;
    if (primeira == arquivo.linhas.size())
        throw Exception(
            QStringLiteral("O arquivo está vazio: a primeira linha deve trazer os nomes das colunas."));
    for (const QString& titulo : arquivo.Valores(arquivo.linhas[primeira]))
        arquivo.cabecalho << AparaEspacos(titulo);
    // The blank records go (in place: the list may hold hundreds of thousands).
    qsizetype fica = 0;
    for (qsizetype r = primeira + 1; r < arquivo.linhas.size(); ++r)
        if (!Vazia(arquivo, arquivo.linhas[r]))
            arquivo.linhas[fica++] = arquivo.linhas[r];
    arquivo.linhas.resize(fica);
    return arquivo;
}

TArquivoCSV LeArquivoCSV(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(
            QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(caminho, f.errorString()));
    return LeCSV(f.readAll());
}

// ---- The fields -----------------------------------------------------------------------------

namespace {

// The record window's captions and the usual spreadsheet headings, besides the field names and
// the list's titles.
const QHash<QString, QStringList>& OutrosNomes() {
    static const QHash<QString, QStringList> nomes{
        {QStringLiteral("tipo"), {QStringLiteral("Tipo do Cliente"), QStringLiteral("Pessoa")}},
        {QStringLiteral("razaoSocial"), {QStringLiteral("Nome"), QStringLiteral("Razão Social/Nome")}},
        {QStringLiteral("nomeFantasia"), {QStringLiteral("Nome Fantasia"), QStringLiteral("Fantasia")}},
        {QStringLiteral("cpfCnpj"),
         {QStringLiteral("CPF/CNPJ"), QStringLiteral("CPF"), QStringLiteral("CNPJ")}},
        {QStringLiteral("tel"), {QStringLiteral("Fone"), QStringLiteral("Telefone")}},
        {QStringLiteral("cel"), {QStringLiteral("Celular")}},
        {QStringLiteral("email"), {QStringLiteral("e-mail")}},
        {QStringLiteral("numero"), {QStringLiteral("Número")}},
        {QStringLiteral("logradouro"), {QStringLiteral("Endereço"), QStringLiteral("Rua")}},
        {QStringLiteral("im"), {QStringLiteral("Inscrição Municipal")}},
        {QStringLiteral("uf"), {QStringLiteral("Estado")}},
        {QStringLiteral("cidade"), {QStringLiteral("Município")}},
        {QStringLiteral("codCidade"), {QStringLiteral("Cod. Cidade"), QStringLiteral("Código IBGE")}},
        {QStringLiteral("placaVeiculo"), {QStringLiteral("Placa")}},
        {QStringLiteral("ufVeiculo"), {QStringLiteral("UF do veículo")}},
        {QStringLiteral("rntc"), {QStringLiteral("RNTC (ANTT)")}},
    };
    return nomes;
}

bool NaoImportavel(const QString& nome) {
    return nome == QLatin1String("idPessoa") || nome == QLatin1String("idOperador") ||
           nome == QLatin1String("chk");
}

} // namespace

QString NomeComparavel(const QString& nome) {
    const QString semAcentos = RemoveAcentos(nome).toLower();
    QString s;
    for (const QChar c : semAcentos)
        if (c.isLetterOrNumber())
            s += c;
    return s;
}

QList<TCampoImportavel> CamposImportaveis(const TDataSet& pessoas) {
    QList<TCampoImportavel> campos;
    for (int i = 0; i < pessoas.FieldCount(); ++i) {
        const TField* f = pessoas.Fields(i);
        if (!NaoImportavel(f->FieldName()))
            campos.append({f->FieldName(), f->DisplayLabel(), f->Size()});
    }
    return campos;
}

QStringList MapeamentoInicial(const QStringList& cabecalho, const QList<TCampoImportavel>& campos) {
    QHash<QString, QString> porNome;
    for (const TCampoImportavel& c : campos) {
        QStringList nomes{c.nome, c.rotulo};
        nomes += OutrosNomes().value(c.nome);
        for (const QString& n : nomes)
            porNome.insert(NomeComparavel(n), c.nome);
    }
    QStringList mapeamento;
    for (const QString& titulo : cabecalho) {
        const QString campo = porNome.value(NomeComparavel(titulo));
        mapeamento << (mapeamento.contains(campo) ? QString() : campo);
    }
    return mapeamento;
}

// ---- Checks ---------------------------------------------------------------------------------

namespace {

const QString kCidade = QStringLiteral("cidade");
const QString kUf = QStringLiteral("uf");
const QString kCodCidade = QStringLiteral("codCidade");

QString Digitos(const QString& texto) {
    QString d;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            d += c;
    return d;
}

// The decimal digits of a UTF-8 value: how many, and the first 32 of them (no phone, CEP or
// document has more; a value with more is refused by its count).
struct TDigitos {
    explicit TDigitos(QByteArrayView texto) {
        for (const char c : texto)
            if (c >= '0' && c <= '9') {
                if (quantos < static_cast<int>(sizeof digitos))
                    digitos[quantos] = c;
                ++quantos;
            }
    }
    QByteArrayView Texto() const { return {digitos, std::min<int>(quantos, sizeof digitos)}; }
    char digitos[32];
    int quantos = 0;
};

// The export puts an apostrophe before a text a spreadsheet would run as a formula; it goes again.
QByteArrayView Limpo(QByteArrayView v) {
    while (!v.isEmpty() && static_cast<unsigned char>(v.front()) <= ' ')
        v = v.sliced(1);
    while (!v.isEmpty() && static_cast<unsigned char>(v.back()) <= ' ')
        v.chop(1);
    if (v.size() > 1 && v[0] == '\'' && QByteArrayView("=+-@\t\r").contains(v[1]))
        v = v.sliced(1);
    return v;
}

// The codes of a pick list and the names a spreadsheet may write instead ("C", "cliente",
// "Cliente" ...), compared as the headers are.
class TCodigos {
public:
    TCodigos(std::initializer_list<QStringList> opcoes) {
        for (const QStringList& nomes : opcoes)
            for (const QString& n : nomes)
                codigos_.insert(NomeComparavel(n), nomes.front());
    }
    // The code, or empty for a value that is none of them.
    QString operator()(const QString& valor) const {
        // Most files hold the codes themselves, which need no folding.
        if (valor.size() == 1 && valor[0].unicode() < 0x80)
            return codigos_.value(valor.toLower());
        return codigos_.value(NomeComparavel(valor));
    }

private:
    QHash<QString, QString> codigos_;
};

const TCodigos& Grupos() {
    static const TCodigos codigos{
        {QStringLiteral("C"), QStringLiteral("Cliente")},
        {QStringLiteral("F"), QStringLiteral("Fornecedor")},
        {QStringLiteral("T"), QStringLiteral("Transportador"), QStringLiteral("Transportadora")}};
    return codigos;
}

const TCodigos& Tipos() {
    static const TCodigos codigos{
        {QStringLiteral("F"), QStringLiteral("Física"), QStringLiteral("Pessoa Física")},
        {QStringLiteral("J"), QStringLiteral("Jurídica"), QStringLiteral("Pessoa Jurídica")}};
    return codigos;
}

QString Cidade(const QString& nome) {
    return RemoveAcentos(nome).toUpper().simplified();
}

} // namespace

TImportacaoPessoas::TImportacaoPessoas(TZConnection& conexao, const TDataSet& pessoas)
    : conexao_(conexao), campos_(CamposImportaveis(pessoas)) {}

void TImportacaoPessoas::CarregaCidades() {
    cidades_.clear();
    nomes_.clear();
    codigosCidade_.clear();
    estados_.clear();
    TZReadOnlyQuery q;
    q.SetConnection(&conexao_);
    q.SQL() = QStringList{QStringLiteral("SELECT codCidade, uf, cidade FROM cidades")};
    q.Open();
    const auto fechar = qScopeGuard([&] {
        q.Close();
        conexao_.EndReadTransaction();
    });
    const TField& cod = *q.Fields(0);
    const TField& uf = *q.Fields(1);
    const TField& nome = *q.Fields(2);
    for (int i = 0; i < q.ViewRowCount(); ++i) {
        const QString c = q.TextAt(i, cod), u = q.TextAt(i, uf).toUpper(), n = Cidade(q.TextAt(i, nome));
        cidades_.insert(u + QLatin1Char('|') + n, c);
        nomes_[n] << c;
        codigosCidade_.insert(c, true);
        estados_.insert(u, true);
    }
}

void TImportacaoPessoas::Confere(const TArquivoCSV& arquivo, const QStringList& mapeamento) {
    grupoDoPadrao_ = !mapeamento.contains(QStringLiteral("grupo")) && !grupoPadrao_.isEmpty();
    for (const QString& obrigatorio : {QStringLiteral("razaoSocial"), QStringLiteral("grupo")})
        if (!mapeamento.contains(obrigatorio) && !(obrigatorio == QLatin1String("grupo") && grupoDoPadrao_)) {
            QString rotulo = obrigatorio;
            for (const TCampoImportavel& c : campos_)
                if (c.nome == obrigatorio)
                    rotulo = c.rotulo;
            throw Exception(QStringLiteral("Escolha a coluna do arquivo que traz o campo %1.").arg(rotulo));
        }
    for (const QString& campo : mapeamento)
        if (!campo.isEmpty() && mapeamento.count(campo) > 1)
            throw Exception(QStringLiteral("O campo %1 foi escolhido para mais de uma coluna.").arg(campo));
    const bool cidade = mapeamento.contains(kCidade);
    if (mapeamento.contains(kUf) && !cidade)
        throw Exception(
            QStringLiteral("A UF só serve para achar a cidade: escolha também a coluna da cidade."));
    if (cidade && mapeamento.contains(kCodCidade))
        throw Exception(QStringLiteral("Escolha a cidade pelo nome ou pelo código, não pelos dois."));

    mapeamento_ = mapeamento;
    colunas_.clear();
    for (const TCampoImportavel& c : campos_) {
        const bool tipoDoDocumento =
            c.nome == QLatin1String("tipo") && mapeamento.contains(QStringLiteral("cpfCnpj"));
        if (c.nome == kCidade && cidade)
            colunas_ << kCodCidade;
        else if (c.nome != kUf && c.nome != kCidade &&
                 (mapeamento.contains(c.nome) || tipoDoDocumento ||
                  (grupoDoPadrao_ && c.nome == QLatin1String("grupo"))))
            colunas_ << c.nome;
    }
    colunas_.removeDuplicates();
    colunas_ << QStringLiteral("idOperador");
    posicao_.clear();
    for (int k = 0; k < campos_.size(); ++k)
        posicao_.insert(campos_[k].nome, k);
    campoDaColuna_.clear();
    for (const QString& c : mapeamento)
        campoDaColuna_ << (c.isEmpty() ? -1 : posicao_.value(c, -1));
    campoDaGravada_.clear();
    for (const QString& c : colunas_)
        campoDaGravada_ << posicao_.value(c, -1);
    // Codes, documents, phones and the CEP are checked by their contents, and stored in the
    // record window's form, which fits; every other value the file fills by its length.
    static const QStringList normalizados{QStringLiteral("grupo"),   QStringLiteral("tipo"),
                                          QStringLiteral("cpfCnpj"), QStringLiteral("tel"),
                                          QStringLiteral("cel"),     QStringLiteral("cep")};
    conferirTamanho_.clear();
    for (int k = 0; k < campos_.size(); ++k)
        if (campos_[k].tamanho > 0 && mapeamento.contains(campos_[k].nome) &&
            !normalizados.contains(campos_[k].nome))
            conferirTamanho_ << k;
    CarregaCidades();
    const auto indice = [this](const QString& nome) { return posicao_.value(nome, -1); };
    indices_ = {indice(QStringLiteral("razaoSocial")),
                indice(QStringLiteral("grupo")),
                indice(QStringLiteral("tipo")),
                indice(QStringLiteral("cpfCnpj")),
                indice(QStringLiteral("tel")),
                indice(QStringLiteral("cel")),
                indice(QStringLiteral("cep")),
                indice(QStringLiteral("ufVeiculo")),
                indice(kCidade),
                indice(kUf),
                indice(kCodCidade)};

    // A large file is checked in runs of lines side by side, one a processor: the lines do not
    // depend on each other, and the server has nothing to do meanwhile.
    const qsizetype total = arquivo.linhas.size();
    const int partes = static_cast<int>(
        std::clamp<qsizetype>(std::min<qsizetype>(std::thread::hardware_concurrency(), total / 5000), 1, 4));
    std::vector<TConferidas> conferidas(static_cast<std::size_t>(partes));
    const auto confere = [&](int parte) {
        TConferidas& saida = conferidas[static_cast<std::size_t>(parte)];
        const qsizetype de = total * parte / partes, ate = total * (parte + 1) / partes;
        saida.aceitas.reserve(static_cast<std::size_t>(ate - de));
        saida.valores.reserve(static_cast<std::size_t>((ate - de) * colunas_.size()));
        for (qsizetype r = de; r < ate; ++r)
            ConfereLinha(arquivo, arquivo.linhas[r], saida);
    };
    std::vector<std::exception_ptr> falhas(static_cast<std::size_t>(partes));
    const auto protegida = [&](int parte) {
        try {
            confere(parte);
        } catch (...) {
            falhas[static_cast<std::size_t>(parte)] = std::current_exception();
        }
    };
    std::vector<std::thread> linhas;
    for (int parte = 1; parte < partes; ++parte)
        linhas.emplace_back(protegida, parte);
    protegida(0);
    for (std::thread& t : linhas)
        t.join();
    for (const std::exception_ptr& falha : falhas)
        if (falha)
            std::rethrow_exception(falha);

    aceitas_.clear();
    valoresAceitos_.clear();
    guarda_.Limpa();
    recusas_.clear();
    textoDoArquivo_ = arquivo.texto;
    extraDoArquivo_ = arquivo.extra;
    for (TConferidas& c : conferidas) {
        aceitas_.insert(aceitas_.end(), c.aceitas.begin(), c.aceitas.end());
        recusas_ += c.recusas;
        guarda_.Junta(std::move(c.guarda));
        // The accepted lines point into these values: moved, they stay where they are.
        valoresAceitos_.push_back(std::move(c.valores));
    }
}

QByteArrayView TImportacaoPessoas::TGuarda::Guarda(QByteArrayView texto) {
    char* inicio = arena_.Reserva(static_cast<std::size_t>(texto.size()), 1);
    std::memcpy(inicio, texto.data(), static_cast<std::size_t>(texto.size()));
    return {inicio, texto.size()};
}

QByteArrayView TImportacaoPessoas::TGuarda::Guarda(QStringView texto) {
    QVarLengthArray<char, 256> utf8(texto.size() * 3);
    return Guarda(QByteArrayView(utf8.data(), utf8_.appendToBuffer(utf8.data(), texto) - utf8.data()));
}

namespace {

// The length of a UTF-8 value as the fields count it (UTF-16 code units).
qsizetype Tamanho(QByteArrayView utf8) {
    qsizetype n = 0;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        n += (b & 0xC0) != 0x80;
        n += b >= 0xF0;
    }
    return n;
}

// Whether the UTF-8 value holds a character of four bytes (beyond the Basic Multilingual Plane).
bool QuatroBytes(QByteArrayView utf8) {
    for (const char c : utf8)
        if (static_cast<unsigned char>(c) >= 0xF0)
            return true;
    return false;
}

} // namespace

bool TImportacaoPessoas::ConfereLinha(const TArquivoCSV& arquivo, const TLinhaCSV& linha,
                                      TConferidas& saida) const {
    const auto recusa = [&](const QString& motivo) {
        saida.recusas.append({linha.numero, motivo});
        return false;
    };
    if (linha.quantos > mapeamento_.size())
        return recusa(QStringLiteral("A linha tem %1 colunas; o cabeçalho tem %2.")
                          .arg(linha.quantos)
                          .arg(mapeamento_.size()));
    // One slot per field (campos_), filled from the file's columns. A value is made a string only
    // when a check reads it as one; what a check rewrites goes to the guarda, and the rest is
    // stored as the file's own bytes.
    const qsizetype n = campos_.size();
    QVarLengthArray<QByteArrayView, 32> valor(n, QByteArrayView());
    for (int i = 0; i < linha.quantos; ++i)
        if (const int k = campoDaColuna_[i]; k >= 0) {
            valor[k] = Limpo(arquivo.Valor(linha, i));
            // The tables hold the characters of up to three UTF-8 bytes: a 4-byte one (an emoji)
            // would fail the whole statement, and with it the file, in the server's English.
            if (QuatroBytes(valor[k]))
                return recusa(QStringLiteral("O campo %1 tem caracteres que o banco de dados não aceita "
                                             "(como emojis).")
                                  .arg(campos_[k].rotulo));
        }
    const auto bytes = [&](int k) { return k < 0 ? QByteArrayView() : valor[k]; };
    const auto campo = [&](int k) { return QString::fromUtf8(bytes(k)); };
    const auto muda = [&](int k, QByteArrayView novo) {
        if (k >= 0)
            valor[k] = novo;
    };
    const auto mudaTexto = [&](int k, const QString& novo) {
        if (k >= 0)
            valor[k] = novo.isEmpty() ? QByteArrayView() : saida.guarda.Guarda(novo);
    };
    const TIndices& f = indices_;
    QByteArrayView documento; // digits only

    for (const int k : conferirTamanho_) {
        const TCampoImportavel& c = campos_[k];
        if (const qsizetype tamanho = Tamanho(valor[k]); tamanho > c.tamanho)
            return recusa(QStringLiteral("%1 com %2 caracteres; o máximo é %3.")
                              .arg(c.rotulo)
                              .arg(tamanho)
                              .arg(c.tamanho));
    }
    if (bytes(f.razaoSocial).isEmpty())
        return recusa(QStringLiteral("Razão Social não informada."));

    if (grupoDoPadrao_)
        muda(f.grupo, grupoPadrao_);
    if (bytes(f.grupo).isEmpty())
        return recusa(QStringLiteral("Grupo não informado."));
    const QString grupo = Grupos()(campo(f.grupo));
    if (grupo.isEmpty())
        return recusa(QStringLiteral("Grupo inválido: \"%1\" (use C, F ou T).").arg(campo(f.grupo)));
    mudaTexto(f.grupo, grupo);

    const QString tipoLido = campo(f.tipo);
    QString tipo = Tipos()(tipoLido);
    if (!tipoLido.isEmpty() && tipo.isEmpty())
        return recusa(QStringLiteral("Tipo inválido: \"%1\" (use F ou J).").arg(tipoLido));

    if (const QByteArrayView lido = bytes(f.cpfCnpj); !lido.isEmpty()) {
        const TDigitos d(lido);
        // A spreadsheet without the type column still tells a CPF from a CNPJ by its digits.
        if (tipo.isEmpty())
            tipo = d.quantos == 11 ? QStringLiteral("F") : QStringLiteral("J");
        if (!ValidaDocumento(tipo, campo(f.cpfCnpj)))
            return recusa((tipo == QLatin1String("F") ? QStringLiteral("CPF inválido: \"%1\".")
                                                      : QStringLiteral("CNPJ inválido: \"%1\"."))
                              .arg(campo(f.cpfCnpj)));
        // Stored as the record window's mask stores it: the digits alone.
        documento = saida.guarda.Guarda(d.Texto());
        muda(f.cpfCnpj, documento);
    }
    mudaTexto(f.tipo, tipo);

    for (const int telefone : {f.tel, f.cel}) {
        const QByteArrayView lido = bytes(telefone);
        if (lido.isEmpty())
            continue;
        const TDigitos d(lido);
        if (d.quantos != 10 && d.quantos != 11)
            return recusa(QStringLiteral("Telefone inválido: \"%1\" (DDD e número, 10 ou 11 dígitos).")
                              .arg(campo(telefone)));
        // The record window's mask: "(99)90000-0000".
        const QByteArrayView t = d.Texto();
        char mascara[16];
        char* p = mascara;
        *p++ = '(';
        p = std::copy_n(t.data(), 2, p);
        *p++ = ')';
        p = std::copy(t.data() + 2, t.data() + t.size() - 4, p);
        *p++ = '-';
        p = std::copy_n(t.data() + t.size() - 4, 4, p);
        muda(telefone, saida.guarda.Guarda(QByteArrayView(mascara, p - mascara)));
    }
    if (const QByteArrayView lido = bytes(f.cep); !lido.isEmpty()) {
        const TDigitos d(lido);
        if (d.quantos != 8)
            return recusa(QStringLiteral("CEP inválido: \"%1\" (8 dígitos).").arg(campo(f.cep)));
        // The record window's mask: "00.000-999".
        const char* t = d.Texto().data();
        const char mascara[10] = {t[0], t[1], '.', t[2], t[3], t[4], '-', t[5], t[6], t[7]};
        muda(f.cep, saida.guarda.Guarda(QByteArrayView(mascara, 10)));
    }
    if (const QString uf = campo(f.ufVeiculo).toUpper(); !uf.isEmpty()) {
        if (!estados_.contains(uf))
            return recusa(QStringLiteral("UF do veículo inválida: \"%1\".").arg(uf));
        mudaTexto(f.ufVeiculo, uf);
    }

    if (const QByteArrayView cidade = bytes(f.cidade); !cidade.isEmpty()) {
        // A file repeats its cities many times: each name and state as written is looked up once.
        const std::pair<std::string_view, std::string_view> escrita{
            {cidade.data(), static_cast<std::size_t>(cidade.size())},
            {bytes(f.uf).data(), static_cast<std::size_t>(bytes(f.uf).size())}};
        auto achada = saida.cidades.find(escrita);
        if (achada == saida.cidades.end()) {
            const QString nome = campo(f.cidade);
            const QString uf = campo(f.uf).toUpper();
            const QString chave = Cidade(nome);
            QString codigo;
            if (!uf.isEmpty())
                codigo = cidades_.value(uf + QLatin1Char('|') + chave);
            else if (nomes_.value(chave).size() > 1)
                return recusa(QStringLiteral("Há mais de uma cidade %1: informe a UF.").arg(nome));
            else
                codigo = nomes_.value(chave).value(0);
            if (codigo.isEmpty())
                return recusa(uf.isEmpty() ? QStringLiteral("Cidade não encontrada: %1.").arg(nome)
                                           : QStringLiteral("Cidade não encontrada: %1/%2.").arg(nome, uf));
            achada = saida.cidades.emplace(escrita, saida.guarda.Guarda(codigo)).first;
        }
        muda(f.codCidade, achada->second);
    } else if (const QString codigo = campo(f.codCidade);
               !codigo.isEmpty() && !codigosCidade_.contains(codigo)) {
        return recusa(QStringLiteral("Código de cidade não encontrado: %1.").arg(codigo));
    }

    const qsizetype primeiro = static_cast<qsizetype>(saida.valores.size());
    for (const int k : campoDaGravada_)
        saida.valores.push_back(bytes(k)); // an empty cell is no value, as an empty box in the record window
    // The values' vector was sized for every line beforehand: it does not move.
    saida.aceitas.push_back({linha.numero, documento, saida.valores.data() + primeiro});
    return true;
}

// ---- Import ---------------------------------------------------------------------------------

QHash<QString, qint64> TImportacaoPessoas::PessoasPorDocumento() {
    QHash<QString, qint64> pessoas;
    TZReadOnlyQuery q;
    q.SetConnection(&conexao_);
    q.SQL() = QStringList{QStringLiteral("SELECT idPessoa, cpfCnpj FROM pessoas"),
                          QStringLiteral("WHERE cpfCnpj IS NOT NULL AND cpfCnpj <> '' ORDER BY idPessoa")};
    q.Open();
    const TField& id = *q.Fields(0);
    const TField& documento = *q.Fields(1);
    for (int i = 0; i < q.ViewRowCount(); ++i) {
        const QString d = Digitos(q.TextAt(i, documento));
        if (!d.isEmpty() && !pessoas.contains(d))
            pessoas.insert(d, q.TextAt(i, id).toLongLong());
    }
    q.Close();
    return pessoas;
}

namespace {

// Statements made one after another while the server runs the one before: on a machine of few
// processors the client's work of making the next statement and the server's of running this one
// overlap instead of taking turns. `monta` makes the next statement (false: none left);
// `recebe` takes the outcome of the one that ran, its result ready for StoreResult.
template <class Lote>
void EmSequencia(TZConnection& conexao, const std::function<bool(Lote&)>& monta,
                 const std::function<void(Lote&)>& recebe) {
    Lote lotes[2];
    int k = 0;
    bool ha = monta(lotes[0]);
    while (ha) {
        conexao.SendQuery(lotes[k].sql);
        try {
            ha = monta(lotes[1 - k]);
        } catch (...) {
            // The session answers nothing else until the statement under way has answered.
            if (mysql_read_query_result(conexao.Handle()) == 0)
                StoreResult(conexao.Handle());
            throw;
        }
        conexao.ReadQueryResult();
        recebe(lotes[k]);
        k = 1 - k;
    }
}

struct TLoteSql {
    QByteArray sql;
};

// A statement of new people and the lines it holds, in its order.
struct TLoteInclusao {
    QByteArray sql;
    std::vector<std::pair<int, int>> linhas; // place in the accepted lines, the file's line
};

// Statements of about a quarter of a megabyte: the round trips do not count, and the history of
// each stays well under the server's packet limit.
constexpr qsizetype kTamanhoLote = 1 << 18;
constexpr std::size_t kEventosLote = 2000;

} // namespace

TResultadoImportacao TImportacaoPessoas::Importa(TRepetidos politica,
                                                 const std::function<bool(int, int)>& progresso) {
    TResultadoImportacao resultado;
    const int total = Aceitas();
    const qsizetype operador = colunas_.indexOf(QStringLiteral("idOperador"));
    const QString idOperador = IdOperadorLogado.isEmpty() ? QStringLiteral("0") : IdOperadorLogado;
    const auto texto = [&](int i, qsizetype c) {
        const QByteArrayView v = aceitas_[static_cast<std::size_t>(i)].valores[c];
        return c == operador ? (IdOperadorLogado.isEmpty() ? QString() : IdOperadorLogado)
                             : (v.isEmpty() ? QString() : QString::fromUtf8(v));
    };
    const auto valor = [&](int i, qsizetype c) {
        if (c == operador)
            return conexao_.QuotedString(idOperador);
        const QString v = texto(i, c);
        return v.isNull() ? QStringLiteral("NULL") : conexao_.QuotedString(v);
    };
    QStringList nomes;
    for (const QString& c : colunas_)
        nomes << TZConnection::QuotedIdentifier(c);

    // Each person written leaves her history in the same transaction: her inclusion by the import
    // (with the file's line), and for an update the old values it replaced, column by column.
    std::vector<TEventoHistorico> historia;
    const auto gravaHistoria = [&] {
        GravaHistorico(conexao_, historia, IdOperadorLogado);
        historia.clear();
    };
    try {
        const QHash<QString, qint64> existentes = PessoasPorDocumento();
        int feitas = 0;
        const auto avanca = [&]() {
            if (progresso && !progresso(feitas, total))
                throw EAbort();
        };
        std::vector<int> novas;   // places in aceitas_
        QSet<qint64> comHistoria; // the people of `historia`
        for (int i = 0; i < total; ++i) {
            const TAceita& a = aceitas_[i];
            const qint64 id = a.documento.isEmpty() ? 0 : existentes.value(QString::fromLatin1(a.documento));
            if (!id) {
                novas.push_back(i);
                continue;
            }
            ++feitas;
            if (politica == TRepetidos::Ignorar) {
                ++resultado.ignoradas;
                continue;
            }
            // A person the file names twice gets two events: the first is written before the
            // second is stamped, as two saves of the record window would be.
            if (comHistoria.contains(id)) {
                gravaHistoria();
                comHistoria.clear();
            }
            comHistoria.insert(id);
            // What she held before, locked until the commit, for the history's old values.
            conexao_.RealQuery((QStringLiteral("SELECT ") + nomes.join(QLatin1Char(',')) +
                                QStringLiteral(" FROM pessoas WHERE idPessoa = ") + QString::number(id) +
                                QStringLiteral(" FOR UPDATE"))
                                   .toUtf8());
            const ResultPtr antes = StoreResult(conexao_.Handle());
            if (!antes)
                conexao_.RaiseError();
            const MYSQL_ROW velha = mysql_fetch_row(antes.get());
            // Deleted by someone else since the people were read: there is no one left to update,
            // and bringing her back as new would undo that deletion.
            if (!velha) {
                comHistoria.remove(id);
                resultado.recusadas.append(
                    {a.linha, QStringLiteral("A pessoa foi apagada durante a importação.")});
                continue;
            }
            TEventoHistorico e{QStringLiteral("pessoas"), QString::number(id), HistoricoAlteracao, {}};
            QStringList sets;
            for (qsizetype c = 0; c < colunas_.size(); ++c) {
                // An empty cell is no value given: the person keeps what she has there; so does a
                // group the window chose for a file that names none.
                if (c != operador &&
                    (a.valores[c].isEmpty() || (grupoDoPadrao_ && colunas_[c] == QLatin1String("grupo"))))
                    continue;
                sets << nomes[c] + QLatin1Char('=') + valor(i, c);
                const QString novo = texto(i, c);
                const QString antigo = velha[c] ? QString::fromUtf8(velha[c]) : QString();
                if (novo != antigo || novo.isNull() != antigo.isNull())
                    e.colunas.push_back({colunas_[c], antigo.isNull() ? QVariant() : QVariant(antigo),
                                         novo.isNull() ? QVariant() : QVariant(novo)});
            }
            conexao_.ExecuteDirect(QStringLiteral("UPDATE pessoas SET ") + sets.join(QLatin1Char(',')) +
                                   QStringLiteral(" WHERE idPessoa = ") + QString::number(id));
            historia.push_back(std::move(e));
            ++resultado.atualizadas;
            if (resultado.atualizadas % 500 == 0) {
                gravaHistoria();
                comHistoria.clear();
                avanca();
            }
        }
        gravaHistoria();
        if (feitas)
            avanca();

        // The new people, their keys chosen by the server and given back in the order of the rows
        // (MariaDB's RETURNING).
        MYSQL* m = conexao_.Handle();
        const QByteArray operadorUtf8 = idOperador.toUtf8();
        // Each value escaped by the client library for the session's character set straight into
        // the statement: an import writes millions of them.
        const auto literal = [m](QByteArray& sql, QByteArrayView v) {
            const qsizetype antes = sql.size();
            sql.resize(antes + 2 * v.size() + 2);
            char* p = sql.data() + antes;
            *p++ = '\'';
            p += mysql_real_escape_string(m, p, v.data(), static_cast<unsigned long>(v.size()));
            *p++ = '\'';
            sql.resize(p - sql.constData());
        };
        const QByteArray inicio = (QStringLiteral("INSERT INTO pessoas (") + nomes.join(QLatin1Char(',')) +
                                   QStringLiteral(") VALUES "))
                                      .toUtf8();
        std::size_t proxima = 0;
        std::vector<std::pair<qint64, int>> incluidas; // key, the file's line
        incluidas.reserve(novas.size());
        EmSequencia<TLoteInclusao>(
            conexao_,
            [&](TLoteInclusao& lote) {
                lote.linhas.clear();
                if (proxima >= novas.size())
                    return false;
                lote.sql.reserve(kTamanhoLote + (kTamanhoLote >> 2));
                lote.sql = inicio;
                while (proxima < novas.size() && lote.sql.size() < kTamanhoLote) {
                    const int i = novas[proxima++];
                    lote.linhas.emplace_back(i, aceitas_[i].linha);
                    lote.sql += lote.linhas.size() > 1 ? ",(" : "(";
                    for (qsizetype c = 0; c < colunas_.size(); ++c) {
                        if (c)
                            lote.sql += ',';
                        const QByteArrayView v = c == operador
                                                     ? QByteArrayView(operadorUtf8)
                                                     : aceitas_[static_cast<std::size_t>(i)].valores[c];
                        if (v.isEmpty())
                            lote.sql += "NULL";
                        else
                            literal(lote.sql, v);
                    }
                    lote.sql += ')';
                }
                lote.sql += " RETURNING idPessoa";
                return true;
            },
            [&](TLoteInclusao& lote) {
                const ResultPtr chaves = StoreResult(m);
                if (!chaves)
                    conexao_.RaiseError();
                for (const auto& [_, linha] : lote.linhas) {
                    const MYSQL_ROW chave = mysql_fetch_row(chaves.get());
                    if (!chave)
                        throw Exception(
                            QStringLiteral("O servidor não devolveu a chave de cada pessoa gravada."));
                    incluidas.emplace_back(std::strtoll(chave[0], nullptr, 10), linha);
                }
                resultado.inseridas += static_cast<int>(lote.linhas.size());
                feitas += static_cast<int>(lote.linhas.size());
                avanca();
            });

        // One history row an imported person, naming the file's line: her values are the record's
        // own, and each later change keeps the value it replaces. A row for each column would write
        // fifteen times the people themselves. Every inclusion of the import is stamped with the
        // instant its history is written (each person once).
        const TInstanteHistorico instante = InstanteHistorico(conexao_);
        std::size_t evento = 0;
        // The length of the run of inclusions from `de` whose keys and lines both go up evenly.
        const auto serie = [&](std::size_t de) {
            std::size_t ate = de + 1;
            if (ate < incluidas.size()) {
                const qint64 passo = incluidas[ate].first - incluidas[de].first;
                while (ate < incluidas.size() && passo > 0 &&
                       incluidas[ate].first - incluidas[ate - 1].first == passo &&
                       incluidas[ate].second - incluidas[ate - 1].second == 1)
                    ++ate;
            }
            return ate - de;
        };
        // A long run the server writes from the people themselves; the rest as rows of values.
        constexpr std::size_t kSerieMinima = 16;
        EmSequencia<TLoteSql>(
            conexao_,
            [&](TLoteSql& lote) {
                historia.clear();
                while (evento < incluidas.size() && historia.size() < kEventosLote) {
                    const std::size_t n = serie(evento);
                    if (n >= kSerieMinima) {
                        if (!historia.empty())
                            break;
                        const qint64 passo =
                            n > 1 ? incluidas[evento + 1].first - incluidas[evento].first : 1;
                        lote.sql = SqlInclusoesImportadas(
                            conexao_, QStringLiteral("pessoas"), QStringLiteral("idPessoa"),
                            incluidas[evento].first, passo, static_cast<qint64>(n), incluidas[evento].second,
                            IdOperadorLogado, instante);
                        evento += n;
                        return true;
                    }
                    for (const std::size_t fim = evento + n; evento < fim; ++evento)
                        historia.push_back({QStringLiteral("pessoas"),
                                            QString::number(incluidas[evento].first),
                                            HistoricoInclusao,
                                            {{QStringLiteral("(importação)"), QVariant(),
                                              QStringLiteral("linha %1").arg(incluidas[evento].second)}}});
                }
                lote.sql = SqlHistorico(conexao_, historia, IdOperadorLogado, &instante);
                return !lote.sql.isEmpty();
            },
            [&](TLoteSql&) { StoreResult(m); });
        conexao_.Commit();
    } catch (const EAbort&) {
        conexao_.Rollback();
        return {0, 0, 0, true, {}};
    } catch (const std::exception& e) {
        try {
            conexao_.Rollback();
        } catch (const std::exception&) {
        }
        Encadeia(QStringLiteral("A importação foi desfeita: nenhuma pessoa do arquivo foi gravada."), e);
    }
    return resultado;
}

QByteArray TImportacaoPessoas::RecusasCSV() const {
    const auto campo = [](const QString& v) {
        if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('"')) && !v.contains(QLatin1Char('\n')))
            return v.toUtf8();
        QString q = v;
        q.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QByteArray("\"") + q.toUtf8() + '"';
    };
    QByteArray csv("\xEF\xBB\xBFLinha;Motivo\r\n");
    for (const TRecusa& r : recusas_)
        csv += QByteArray::number(r.linha) + ';' + campo(r.motivo) + "\r\n";
    return csv;
}
