#include "data/UImportaVerificacoes.h"

#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UString.h"
#include "util/UValidadores.h"

#include <QScopeGuard>
#include <algorithm>
#include <cstring>

// ---- Pieces -----------------------------------------------------------------------------------

QByteArrayView TGuarda::Guarda(QByteArrayView texto) {
    char* inicio = arena_.Reserva(static_cast<std::size_t>(texto.size()), 1);
    std::memcpy(inicio, texto.data(), static_cast<std::size_t>(texto.size()));
    return {inicio, texto.size()};
}

QByteArrayView TGuarda::Guarda(QStringView texto) {
    QVarLengthArray<char, 256> utf8(texto.size() * 3);
    return Guarda(QByteArrayView(utf8.data(), utf8_.appendToBuffer(utf8.data(), texto) - utf8.data()));
}

TCidades TCidades::DoBanco(TZConnection& conexao) {
    TCidades cidades;
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() = QStringList{QStringLiteral("SELECT codCidade, uf, cidade FROM cidades")};
    q.Open();
    const auto fechar = qScopeGuard([&] {
        q.Close();
        conexao.EndReadTransaction();
    });
    const TField& cod = *q.Fields(0);
    const TField& uf = *q.Fields(1);
    const TField& nome = *q.Fields(2);
    for (int i = 0; i < q.ViewRowCount(); ++i)
        cidades.Acrescenta(q.TextAt(i, cod), q.TextAt(i, uf), q.TextAt(i, nome));
    return cidades;
}

void TCidades::Acrescenta(const QString& codigo, const QString& uf, const QString& nome) {
    const QString u = uf.toUpper(), n = Dobrado(nome);
    porEstado_.insert(u + QLatin1Char('|') + n, codigo);
    porNome_[n] << codigo;
    codigos_.insert(codigo, true);
    estados_.insert(u, true);
}

QString TCidades::Dobrado(const QString& nome) {
    return RemoveAcentos(nome).toUpper().simplified();
}

namespace {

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

// The record window's phone mask, "(99)90000-0000", on 10 or 11 digits.
QByteArrayView MascaraTelefone(QByteArrayView t, char (&mascara)[16]) {
    char* p = mascara;
    *p++ = '(';
    p = std::copy_n(t.data(), 2, p);
    *p++ = ')';
    p = std::copy(t.data() + 2, t.data() + t.size() - 4, p);
    *p++ = '-';
    p = std::copy_n(t.data() + t.size() - 4, 4, p);
    return {mascara, p - mascara};
}

} // namespace

// ---- The rules --------------------------------------------------------------------------------

TMotivo ConfereColunas(int colunas, int doCabecalho) {
    if (colunas > doCabecalho)
        return QStringLiteral("A linha tem %1 colunas; o cabeçalho tem %2.").arg(colunas).arg(doCabecalho);
    return {};
}

TMotivo ConfereCaracteres(QByteArrayView valor, const TCampoImportavel& campo) {
    for (const char c : valor)
        if (static_cast<unsigned char>(c) >= 0xF0)
            return QStringLiteral("O campo %1 tem caracteres que o banco de dados não aceita (como emojis).")
                .arg(campo.rotulo);
    return {};
}

TMotivo ConfereTamanhos(TLinhaEmConferencia& l) {
    for (const int k : l.mapeamento.conferirTamanho) {
        const TCampoImportavel& c = l.mapeamento.campos[k];
        if (const qsizetype tamanho = Tamanho(l.valor[k]); tamanho > c.tamanho)
            return QStringLiteral("%1 com %2 caracteres; o máximo é %3.")
                .arg(c.rotulo)
                .arg(tamanho)
                .arg(c.tamanho);
    }
    return {};
}

TMotivo ConfereRazaoSocial(TLinhaEmConferencia& l) {
    if (l.Bytes(l.mapeamento.indices.razaoSocial).isEmpty())
        return QStringLiteral("Razão Social não informada.");
    return {};
}

namespace {

// A pick list's value, its code or a name of it, replaced by the code; `invalido` is the refusal
// of any other, quoting it.
TMotivo PeloCodigo(TLinhaEmConferencia& l, int k, const TCodigos& codigos, const QString& invalido) {
    const QString codigo = codigos(l.Texto(k));
    if (codigo.isEmpty())
        return invalido.arg(l.Texto(k));
    l.MudaTexto(k, codigo);
    return {};
}

} // namespace

TMotivo ConfereGrupo(TLinhaEmConferencia& l) {
    const int k = l.mapeamento.indices.grupo;
    if (l.mapeamento.grupoDoPadrao)
        l.Muda(k, l.mapeamento.grupoPadrao);
    if (l.Bytes(k).isEmpty())
        return QStringLiteral("Grupo não informado.");
    return PeloCodigo(l, k, Grupos(), QStringLiteral("Grupo inválido: \"%1\" (use C, F ou T)."));
}

TMotivo ConfereTipo(TLinhaEmConferencia& l) {
    const int k = l.mapeamento.indices.tipo;
    if (l.Bytes(k).isEmpty())
        return {};
    return PeloCodigo(l, k, Tipos(), QStringLiteral("Tipo inválido: \"%1\" (use F ou J)."));
}

TMotivo ConfereDocumento(TLinhaEmConferencia& l) {
    const int k = l.mapeamento.indices.cpfCnpj;
    const QByteArrayView lido = l.Bytes(k);
    if (lido.isEmpty())
        return {};
    const TDigitos d(lido);
    QString tipo = l.Texto(l.mapeamento.indices.tipo);
    // A spreadsheet without the type column still tells a CPF from a CNPJ by its digits.
    if (tipo.isEmpty()) {
        tipo = d.quantos == 11 ? QStringLiteral("F") : QStringLiteral("J");
        l.MudaTexto(l.mapeamento.indices.tipo, tipo);
    }
    if (!ValidaDocumento(tipo, l.Texto(k)))
        return (tipo == QLatin1String("F") ? QStringLiteral("CPF inválido: \"%1\".")
                                           : QStringLiteral("CNPJ inválido: \"%1\"."))
            .arg(l.Texto(k));
    // Stored as the record window's mask stores it: the digits alone.
    l.documento = l.guarda.Guarda(d.Texto());
    l.Muda(k, l.documento);
    return {};
}

TMotivo ConfereTelefones(TLinhaEmConferencia& l) {
    for (const int k : {l.mapeamento.indices.tel, l.mapeamento.indices.cel}) {
        const QByteArrayView lido = l.Bytes(k);
        if (lido.isEmpty())
            continue;
        const TDigitos d(lido);
        if (d.quantos != 10 && d.quantos != 11)
            return QStringLiteral("Telefone inválido: \"%1\" (DDD e número, 10 ou 11 dígitos).")
                .arg(l.Texto(k));
        char mascara[16];
        l.Muda(k, l.guarda.Guarda(MascaraTelefone(d.Texto(), mascara)));
    }
    return {};
}

TMotivo ConfereCep(TLinhaEmConferencia& l) {
    const int k = l.mapeamento.indices.cep;
    const QByteArrayView lido = l.Bytes(k);
    if (lido.isEmpty())
        return {};
    const TDigitos d(lido);
    if (d.quantos != 8)
        return QStringLiteral("CEP inválido: \"%1\" (8 dígitos).").arg(l.Texto(k));
    // The record window's mask: "00.000-999".
    const char* t = d.Texto().data();
    const char mascara[10] = {t[0], t[1], '.', t[2], t[3], t[4], '-', t[5], t[6], t[7]};
    l.Muda(k, l.guarda.Guarda(QByteArrayView(mascara, 10)));
    return {};
}

TMotivo ConfereUfVeiculo(TLinhaEmConferencia& l) {
    const int k = l.mapeamento.indices.ufVeiculo;
    const QString uf = l.Texto(k).toUpper();
    if (uf.isEmpty())
        return {};
    if (!l.cidades.ExisteEstado(uf))
        return QStringLiteral("UF do veículo inválida: \"%1\".").arg(uf);
    l.MudaTexto(k, uf);
    return {};
}

namespace {

// The city of a name and state as written, or the reason it is none.
TMotivo AchaCidade(const TLinhaEmConferencia& l, QString& codigo) {
    const TIndicesCampos& f = l.mapeamento.indices;
    const QString nome = l.Texto(f.cidade);
    const QString uf = l.Texto(f.uf).toUpper();
    const QString chave = TCidades::Dobrado(nome);
    // A name in two states without the state is refused, not guessed.
    if (uf.isEmpty() && l.cidades.Codigos(chave).size() > 1)
        return QStringLiteral("Há mais de uma cidade %1: informe a UF.").arg(nome);
    codigo = uf.isEmpty() ? l.cidades.Codigos(chave).value(0) : l.cidades.Codigo(uf, chave);
    if (codigo.isEmpty())
        return uf.isEmpty() ? QStringLiteral("Cidade não encontrada: %1.").arg(nome)
                            : QStringLiteral("Cidade não encontrada: %1/%2.").arg(nome, uf);
    return {};
}

std::string_view Vista(QByteArrayView v) {
    return {v.data(), static_cast<std::size_t>(v.size())};
}

} // namespace

TMotivo ConfereCidade(TLinhaEmConferencia& l) {
    const TIndicesCampos& f = l.mapeamento.indices;
    const QByteArrayView cidade = l.Bytes(f.cidade);
    if (cidade.isEmpty()) {
        const QString codigo = l.Texto(f.codCidade);
        if (!codigo.isEmpty() && !l.cidades.ExisteCodigo(codigo))
            return QStringLiteral("Código de cidade não encontrado: %1.").arg(codigo);
        return {};
    }
    const std::pair escrita{Vista(cidade), Vista(l.Bytes(f.uf))};
    auto achada = l.escritas.find(escrita);
    if (achada == l.escritas.end()) {
        QString codigo;
        if (TMotivo motivo = AchaCidade(l, codigo))
            return motivo;
        achada = l.escritas.emplace(escrita, l.guarda.Guarda(codigo)).first;
    }
    l.Muda(f.codCidade, achada->second);
    return {};
}

// ---- A record ---------------------------------------------------------------------------------

namespace {

using TRegra = TMotivo (*)(TLinhaEmConferencia&);
constexpr TRegra kRegras[] = {ConfereTamanhos, ConfereRazaoSocial, ConfereGrupo,
                              ConfereTipo,     ConfereDocumento,   ConfereTelefones,
                              ConfereCep,      ConfereUfVeiculo,   ConfereCidade};

// The record's cells into the line's fields, cleaned. A value is made a string only when a rule
// reads it as one; what a rule rewrites goes to the guarda, and the rest is stored as the file's
// own bytes.
TMotivo LeCelulas(const TArquivoCSV& arquivo, const TLinhaCSV& registro, TLinhaEmConferencia& l) {
    const TMapeamento& m = l.mapeamento;
    if (TMotivo motivo = ConfereColunas(registro.quantos, m.colunasDoArquivo))
        return motivo;
    for (int i = 0; i < registro.quantos; ++i)
        if (const int k = m.campoDaColuna[i]; k >= 0) {
            l.valor[k] = Limpo(arquivo.Valor(registro, i));
            if (TMotivo motivo = ConfereCaracteres(l.valor[k], m.campos[k]))
                return motivo;
        }
    return {};
}

} // namespace

void ConfereRegistro(const TArquivoCSV& arquivo, qsizetype r, const TMapeamento& mapeamento,
                     const TCidades& cidades, std::vector<QByteArrayView>& valores, TConferidas& saida) {
    const TLinhaCSV& registro = arquivo.linhas[r];
    TLinhaEmConferencia l(mapeamento, cidades, saida.guarda, saida.cidades);
    TMotivo motivo = LeCelulas(arquivo, registro, l);
    for (const TRegra regra : kRegras)
        if (!motivo)
            motivo = regra(l);
    if (motivo) {
        saida.recusas.append({registro.numero, *motivo});
        return;
    }
    // An empty cell is no value, as an empty box in the record window.
    const qsizetype primeiro = r * mapeamento.colunas.size();
    for (qsizetype c = 0; c < mapeamento.colunas.size(); ++c)
        valores[static_cast<std::size_t>(primeiro + c)] = l.Bytes(mapeamento.campoDaGravada[c]);
    saida.aceitas.push_back({registro.numero, l.documento, primeiro});
}
