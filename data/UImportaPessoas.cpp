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
#include <QStringDecoder>
#include <mysql.h>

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

// The text of the file and the name of its encoding. A spreadsheet saving "CSV" on Windows writes
// the ANSI code page, which no BOM marks; bytes that are not valid UTF-8 can only be that.
QString Decodifica(const QByteArray& bytes, QString& codificacao) {
    QByteArray corpo = bytes;
    if (corpo.startsWith("\xEF\xBB\xBF"))
        corpo.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(corpo);
    if (!utf8.hasError()) {
        codificacao = QStringLiteral("UTF-8");
        return texto;
    }
    codificacao = QStringLiteral("Windows-1252");
    return DeWindows1252(bytes);
}

// The separator that occurs more often in the first record, outside quotes: ";" where the
// decimal comma is the custom, "," elsewhere.
QChar Separador(const QString& texto) {
    int pontoEVirgula = 0, virgula = 0;
    bool aspas = false;
    for (const QChar c : texto) {
        if (c == u'"')
            aspas = !aspas;
        else if (!aspas && (c == u'\n' || c == u'\r'))
            break;
        else if (!aspas && c == u';')
            ++pontoEVirgula;
        else if (!aspas && c == u',')
            ++virgula;
    }
    return virgula > pontoEVirgula ? QChar(u',') : QChar(u';');
}

bool Vazia(const QStringList& valores) {
    for (const QString& v : valores)
        if (!AparaEspacos(v).isEmpty())
            return false;
    return true;
}

// The records of the text: a quoted value keeps separators, line breaks and doubled quotes; a
// quote inside an unquoted value is an ordinary character. Values are taken as whole spans of
// the text, not character by character: a file may hold hundreds of thousands of lines.
QList<TLinhaCSV> Registros(const QString& texto, QChar separador) {
    QList<TLinhaCSV> registros;
    TLinhaCSV atual{1, {}};
    QString valor;
    bool entreAspas = false;
    int linha = 1;
    const qsizetype n = texto.size();
    const QChar* s = texto.constData();
    const auto fim = [&](qsizetype i) { return s[i] == separador || s[i] == u'\n' || s[i] == u'\r'; };
    qsizetype i = 0;
    while (i < n) {
        if (s[i] == u'"' && valor.isEmpty() && !entreAspas) {
            entreAspas = true;
            for (++i; i < n;) {
                qsizetype j = i;
                while (j < n && s[j] != u'"')
                    ++j;
                const QStringView trecho(s + i, j - i);
                linha += static_cast<int>(trecho.count(u'\n'));
                valor += trecho;
                if (j + 1 < n && s[j + 1] == u'"') {
                    valor += u'"';
                    i = j + 2;
                } else {
                    i = j + 1;
                    break;
                }
            }
            continue;
        }
        qsizetype j = i;
        while (j < n && !fim(j))
            ++j;
        valor += QStringView(s + i, j - i);
        i = j;
        if (i >= n)
            break;
        atual.valores << valor;
        valor.clear();
        entreAspas = false;
        if (s[i] == separador) {
            ++i;
            continue;
        }
        i += (s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n') ? 2 : 1;
        ++linha;
        registros << atual;
        atual = TLinhaCSV{linha, {}};
        atual.valores.reserve(registros.front().valores.size());
    }
    if (!valor.isEmpty() || entreAspas || !atual.valores.isEmpty()) {
        atual.valores << valor;
        registros << atual;
    }
    return registros;
}

} // namespace

TArquivoCSV LeCSV(const QByteArray& bytes) {
    TArquivoCSV arquivo;
    const QString texto = Decodifica(bytes, arquivo.codificacao);
    arquivo.separador = Separador(texto);
    QList<TLinhaCSV> registros = Registros(texto, arquivo.separador);
    while (!registros.isEmpty() && Vazia(registros.front().valores))
        registros.removeFirst();
    if (registros.isEmpty())
        throw Exception(
            QStringLiteral("O arquivo está vazio: a primeira linha deve trazer os nomes das colunas."));
    for (const QString& titulo : registros.takeFirst().valores)
        arquivo.cabecalho << AparaEspacos(titulo);
    for (TLinhaCSV& r : registros)
        if (!Vazia(r.valores))
            arquivo.linhas << std::move(r);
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

// The export puts an apostrophe before a text a spreadsheet would run as a formula; it goes again.
QString Limpo(const QString& valor) {
    QString v = AparaEspacos(valor);
    if (v.size() > 1 && v[0] == u'\'' && QStringLiteral("=+-@\t\r").contains(v[1]))
        v.remove(0, 1);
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

// The masks of the record window: "(99)90000-0000" for phones, "00.000-999" for the CEP.
QString Telefone(const QString& digitos) {
    const qsizetype n = digitos.size();
    return QLatin1Char('(') + digitos.left(2) + QLatin1Char(')') + digitos.mid(2, n - 6) + QLatin1Char('-') +
           digitos.right(4);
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
    for (const QString& obrigatorio : {QStringLiteral("razaoSocial"), QStringLiteral("grupo")})
        if (!mapeamento.contains(obrigatorio)) {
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
        else if (c.nome != kUf && c.nome != kCidade && (mapeamento.contains(c.nome) || tipoDoDocumento))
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
    aceitas_.clear();
    aceitas_.reserve(arquivo.linhas.size());
    recusas_.clear();
    for (const TLinhaCSV& linha : arquivo.linhas) {
        TAceita aceita;
        QString motivo;
        if (ConfereLinha(linha, aceita, motivo))
            aceitas_ << std::move(aceita);
        else
            recusas_.append({linha.numero, motivo});
    }
}

bool TImportacaoPessoas::ConfereLinha(const TLinhaCSV& linha, TAceita& aceita, QString& motivo) const {
    if (linha.valores.size() > mapeamento_.size()) {
        motivo = QStringLiteral("A linha tem %1 colunas; o cabeçalho tem %2.")
                     .arg(linha.valores.size())
                     .arg(mapeamento_.size());
        return false;
    }
    // One slot per field (campos_), filled from the file's columns.
    QList<QString> valores(campos_.size());
    for (qsizetype i = 0; i < linha.valores.size(); ++i)
        if (const int k = campoDaColuna_[i]; k >= 0)
            valores[k] = Limpo(linha.valores[i]);
    const auto campo = [this, &valores](const QString& nome) -> QString& {
        return valores[posicao_.value(nome)];
    };

    const auto recusa = [&motivo](const QString& texto) {
        motivo = texto;
        return false;
    };
    for (const int k : conferirTamanho_) {
        const TCampoImportavel& c = campos_[k];
        if (valores[k].size() > c.tamanho)
            return recusa(QStringLiteral("%1 com %2 caracteres; o máximo é %3.")
                              .arg(c.rotulo)
                              .arg(valores[k].size())
                              .arg(c.tamanho));
    }
    if (campo(QStringLiteral("razaoSocial")).isEmpty())
        return recusa(QStringLiteral("Razão Social não informada."));

    const QString grupoLido = campo(QStringLiteral("grupo"));
    if (grupoLido.isEmpty())
        return recusa(QStringLiteral("Grupo não informado."));
    const QString grupo = Grupos()(grupoLido);
    if (grupo.isEmpty())
        return recusa(QStringLiteral("Grupo inválido: \"%1\" (use C, F ou T).").arg(grupoLido));
    campo(QStringLiteral("grupo")) = grupo;

    const QString tipoLido = campo(QStringLiteral("tipo"));
    QString tipo = Tipos()(tipoLido);
    if (!tipoLido.isEmpty() && tipo.isEmpty())
        return recusa(QStringLiteral("Tipo inválido: \"%1\" (use F ou J).").arg(tipoLido));

    const QString documentoLido = campo(QStringLiteral("cpfCnpj"));
    if (!documentoLido.isEmpty()) {
        // A spreadsheet without the type column still tells a CPF from a CNPJ by its digits.
        if (tipo.isEmpty())
            tipo = Digitos(documentoLido).size() == 11 ? QStringLiteral("F") : QStringLiteral("J");
        if (!ValidaDocumento(tipo, documentoLido))
            return recusa((tipo == QLatin1String("F") ? QStringLiteral("CPF inválido: \"%1\".")
                                                      : QStringLiteral("CNPJ inválido: \"%1\"."))
                              .arg(documentoLido));
        // Stored as the record window's mask stores it: the digits alone.
        aceita.documento = Digitos(documentoLido);
        campo(QStringLiteral("cpfCnpj")) = aceita.documento;
    }
    campo(QStringLiteral("tipo")) = tipo;

    for (const QString& telefone : {QStringLiteral("tel"), QStringLiteral("cel")}) {
        const QString lido = campo(telefone);
        if (lido.isEmpty())
            continue;
        const QString d = Digitos(lido);
        if (d.size() != 10 && d.size() != 11)
            return recusa(
                QStringLiteral("Telefone inválido: \"%1\" (DDD e número, 10 ou 11 dígitos).").arg(lido));
        campo(telefone) = Telefone(d);
    }
    if (const QString cep = campo(QStringLiteral("cep")); !cep.isEmpty()) {
        const QString d = Digitos(cep);
        if (d.size() != 8)
            return recusa(QStringLiteral("CEP inválido: \"%1\" (8 dígitos).").arg(cep));
        campo(QStringLiteral("cep")) =
            d.left(2) + QLatin1Char('.') + d.mid(2, 3) + QLatin1Char('-') + d.right(3);
    }
    if (const QString uf = campo(QStringLiteral("ufVeiculo")).toUpper(); !uf.isEmpty()) {
        if (!estados_.contains(uf))
            return recusa(QStringLiteral("UF do veículo inválida: \"%1\".").arg(uf));
        campo(QStringLiteral("ufVeiculo")) = uf;
    }

    if (const QString nome = campo(kCidade); !nome.isEmpty()) {
        const QString uf = campo(kUf).toUpper();
        // Folded once per name: a file repeats its cities many times.
        auto dobrada = cidadesDobradas_.constFind(nome);
        if (dobrada == cidadesDobradas_.cend())
            dobrada = cidadesDobradas_.insert(nome, Cidade(nome));
        const QString& chave = *dobrada;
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
        campo(kCodCidade) = codigo;
    } else if (const QString codigo = campo(kCodCidade);
               !codigo.isEmpty() && !codigosCidade_.contains(codigo)) {
        return recusa(QStringLiteral("Código de cidade não encontrado: %1.").arg(codigo));
    }

    aceita.linha = linha.numero;
    aceita.valores.reserve(colunas_.size());
    for (const int k : campoDaGravada_) {
        // An empty cell is no value, as an empty box in the record window.
        const QString valor = k >= 0 ? valores[k] : QString();
        aceita.valores << (valor.isEmpty() ? QString() : valor);
    }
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

TResultadoImportacao TImportacaoPessoas::Importa(TRepetidos politica,
                                                 const std::function<bool(int, int)>& progresso) {
    TResultadoImportacao resultado;
    const int total = Aceitas();
    const qsizetype operador = colunas_.indexOf(QStringLiteral("idOperador"));
    const auto valor = [&](const TAceita& a, qsizetype c) {
        if (c == operador)
            return conexao_.QuotedString(IdOperadorLogado.isEmpty() ? QStringLiteral("0") : IdOperadorLogado);
        const QString& v = a.valores.value(c);
        return v.isNull() ? QStringLiteral("NULL") : conexao_.QuotedString(v);
    };
    QStringList nomes;
    for (const QString& c : colunas_)
        nomes << TZConnection::QuotedIdentifier(c);
    const QString inicio =
        QStringLiteral("INSERT INTO pessoas (") + nomes.join(QLatin1Char(',')) + QStringLiteral(") VALUES ");

    // Each person written leaves her history in the same transaction: her inclusion by the import
    // (with the file's line), and for an update the old values it replaced, column by column.
    const auto texto = [&](const TAceita& a, qsizetype c) {
        return c == operador ? (IdOperadorLogado.isEmpty() ? QString() : IdOperadorLogado)
                             : a.valores.value(c);
    };
    std::vector<TEventoHistorico> historia;
    const auto gravaHistoria = [&] {
        GravaHistorico(conexao_, historia, IdOperadorLogado);
        historia.clear();
    };
    try {
        const QHash<QString, qint64> existentes = PessoasPorDocumento();
        int feitas = 0;
        QString insert;
        std::vector<const TAceita*> novas; // the rows of `insert`, in its order
        const auto avanca = [&]() {
            if (progresso && !progresso(feitas, total))
                throw EAbort();
        };
        const auto grava = [&]() {
            if (insert.isEmpty())
                return;
            // The keys the server gave, in the order of the rows (MariaDB's RETURNING).
            conexao_.RealQuery((insert + QStringLiteral(" RETURNING idPessoa")).toUtf8());
            const ResultPtr chaves = StoreResult(conexao_.Handle());
            if (!chaves)
                conexao_.RaiseError();
            for (const TAceita* a : novas) {
                const MYSQL_ROW linha = mysql_fetch_row(chaves.get());
                if (!linha)
                    throw Exception(
                        QStringLiteral("O servidor não devolveu a chave de cada pessoa gravada."));
                // One row an imported person, naming the file's line: her values are the record's
                // own, and each later change keeps the value it replaces. A row for each column
                // would write fifteen times the people themselves.
                historia.push_back({QStringLiteral("pessoas"),
                                    QString::fromLatin1(linha[0]),
                                    HistoricoInclusao,
                                    {{QStringLiteral("(importação)"), QVariant(),
                                      QStringLiteral("linha %1").arg(a->linha)}}});
            }
            gravaHistoria();
            insert.clear();
            novas.clear();
            avanca();
        };
        for (const TAceita& a : aceitas_) {
            ++feitas;
            const qint64 id = a.documento.isEmpty() ? 0 : existentes.value(a.documento);
            if (id && politica == TRepetidos::Ignorar) {
                ++resultado.ignoradas;
                continue;
            }
            if (id) {
                // What she held before, locked until the commit, for the history's old values.
                conexao_.RealQuery((QStringLiteral("SELECT ") + nomes.join(QLatin1Char(',')) +
                                    QStringLiteral(" FROM pessoas WHERE idPessoa = ") + QString::number(id) +
                                    QStringLiteral(" FOR UPDATE"))
                                       .toUtf8());
                const ResultPtr antes = StoreResult(conexao_.Handle());
                const MYSQL_ROW velha = antes ? mysql_fetch_row(antes.get()) : nullptr;
                TEventoHistorico e{QStringLiteral("pessoas"), QString::number(id), HistoricoAlteracao, {}};
                QStringList sets;
                for (qsizetype c = 0; c < colunas_.size(); ++c) {
                    sets << nomes[c] + QLatin1Char('=') + valor(a, c);
                    const QString novo = texto(a, c);
                    const QString antigo = velha && velha[c] ? QString::fromUtf8(velha[c]) : QString();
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
                    avanca();
                }
                continue;
            }
            insert += insert.isEmpty() ? inicio : QStringLiteral(",");
            insert += QLatin1Char('(');
            for (qsizetype c = 0; c < colunas_.size(); ++c) {
                if (c)
                    insert += QLatin1Char(',');
                insert += valor(a, c);
            }
            insert += QLatin1Char(')');
            novas.push_back(&a);
            ++resultado.inseridas;
            // Statements of about a quarter of a megabyte: their history, several rows a person,
            // stays well under the server's packet limit, and the round trips do not count.
            if (insert.size() > (1 << 18))
                grava();
        }
        gravaHistoria();
        grava();
        conexao_.Commit();
    } catch (const EAbort&) {
        conexao_.Rollback();
        return {0, 0, 0, true};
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
