/*
 * Turns the choice of a field for each column of a file into the tables of positions the checks
 * and the writer use for every record. CamposImportaveis gives the ordered field list,
 * MapeamentoInicial proposes a mapping from the header, and MontaMapeamento refuses an unusable
 * mapping before deriving anything from it. Fields are known by their place in that list, so a
 * value can be reached by index instead of by name, with -1 for no field. Nothing is kept between
 * calls except constant tables.
 */
#include "data/UImportaMapeamento.h"

#include "platform/db/DataSet.h"
#include "util/UErro.h"
#include "util/UString.h"

#include <QHash>

namespace {

// City name and state serve only to look up a city; codCidade is the column that gets written,
// which is why these names are treated apart below.
const QString kCidade = QStringLiteral("cidade");
const QString kUf = QStringLiteral("uf");
const QString kCodCidade = QStringLiteral("codCidade");
const QString kGrupo = QStringLiteral("grupo");

// The record window's captions and the usual spreadsheet headings, besides the field names and
// the list's titles.
const QHash<QString, QStringList>& OutrosNomes() {
    // Spelling here is free: MapeamentoInicial folds these names with NomeComparavel just as it
    // folds the header, so accents, case and punctuation need not match the file's.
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

// Keeping idOperador out of the fields matters later: ColunasGravadas appends it itself, and its
// missing position becomes the -1 that marks the operator's column.
bool NaoImportavel(const QString& nome) {
    return nome == QLatin1String("idPessoa") || nome == QLatin1String("idOperador") ||
           nome == QLatin1String("chk");
}

// The refusals of a mapping, before any line is looked at.
void ConfereEscolhas(const QList<TCampoImportavel>& campos, const QStringList& mapeamento,
                     bool grupoDoPadrao) {
    for (const QString& obrigatorio : {QStringLiteral("razaoSocial"), kGrupo})
        if (!mapeamento.contains(obrigatorio) && !(obrigatorio == kGrupo && grupoDoPadrao)) {
            // The message shows the field's title, or its bare name when the fields hold no such
            // entry.
            QString rotulo = obrigatorio;
            for (const TCampoImportavel& c : campos)
                if (c.nome == obrigatorio)
                    rotulo = c.rotulo;
            throw Exception(QStringLiteral("Escolha a coluna do arquivo que traz o campo %1.").arg(rotulo));
        }
    // Ignored columns are all empty strings, so they may repeat; only a named field must be
    // unique.
    for (const QString& campo : mapeamento)
        if (!campo.isEmpty() && mapeamento.count(campo) > 1)
            throw Exception(QStringLiteral("O campo %1 foi escolhido para mais de uma coluna.").arg(campo));
    const bool cidade = mapeamento.contains(kCidade);
    if (mapeamento.contains(kUf) && !cidade)
        throw Exception(
            QStringLiteral("A UF só serve para achar a cidade: escolha também a coluna da cidade."));
    // Both would fill codCidade, and the code found by name would replace the one in the file.
    if (cidade && mapeamento.contains(kCodCidade))
        throw Exception(QStringLiteral("Escolha a cidade pelo nome ou pelo código, não pelos dois."));
}

QStringList ColunasGravadas(const QList<TCampoImportavel>& campos, const QStringList& mapeamento,
                            bool grupoDoPadrao) {
    QStringList colunas;
    for (const TCampoImportavel& c : campos) {
        // ConfereDocumento fills an empty type from the document's digits, so the type needs a
        // column even when the file has none.
        const bool tipoDoDocumento =
            c.nome == QLatin1String("tipo") && mapeamento.contains(QStringLiteral("cpfCnpj"));
        // The city's place in the order is taken by codCidade. For fields razaoSocial, cidade, uf
        // with all three mapped, the result is razaoSocial, codCidade, idOperador.
        if (c.nome == kCidade && mapeamento.contains(kCidade))
            colunas << kCodCidade;
        else if (c.nome != kUf && c.nome != kCidade &&
                 (mapeamento.contains(c.nome) || tipoDoDocumento || (grupoDoPadrao && c.nome == kGrupo)))
            colunas << c.nome;
    }
    colunas.removeDuplicates();
    colunas << QStringLiteral("idOperador");
    return colunas;
}

// Codes, documents, phones and the CEP are checked by their contents, and stored in the record
// window's form, which fits; every other value the file fills by its length.
QList<int> ConferidosPeloTamanho(const QList<TCampoImportavel>& campos, const QStringList& mapeamento) {
    static const QStringList normalizados{kGrupo,
                                          QStringLiteral("tipo"),
                                          QStringLiteral("cpfCnpj"),
                                          QStringLiteral("tel"),
                                          QStringLiteral("cel"),
                                          QStringLiteral("cep")};
    QList<int> conferir;
    // A size of zero or less means no limit to check. The places kept are indices into `campos`.
    for (int k = 0; k < campos.size(); ++k)
        if (campos[k].tamanho > 0 && mapeamento.contains(campos[k].nome) &&
            !normalizados.contains(campos[k].nome))
            conferir << k;
    return conferir;
}

} // namespace

QString NomeComparavel(const QString& nome) {
    const QString semAcentos = RemoveAcentos(nome).toLower();
    QString s;
    // "Cod. Cidade" becomes "codcidade", the same as the field name codCidade; a title of
    // punctuation alone becomes empty.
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
        // A later insert replaces an earlier one, so a name shared by two fields goes to the later
        // field.
        for (const QString& n : nomes)
            porNome.insert(NomeComparavel(n), c.nome);
    }
    QStringList mapeamento;
    for (const QString& titulo : cabecalho) {
        const QString campo = porNome.value(NomeComparavel(titulo));
        // With the headers "CPF" and "CNPJ", the first takes cpfCnpj and the second is left
        // ignored, so the proposal never trips the repeated field check of ConfereEscolhas.
        mapeamento << (mapeamento.contains(campo) ? QString() : campo);
    }
    return mapeamento;
}

TMapeamento MontaMapeamento(const QList<TCampoImportavel>& campos, const QStringList& mapeamento,
                            const QByteArray& grupoPadrao) {
    TMapeamento m;
    // A group column in the file wins over the default. This is settled first because both the
    // refusals and the written columns depend on it.
    m.grupoDoPadrao = !mapeamento.contains(kGrupo) && !grupoPadrao.isEmpty();
    ConfereEscolhas(campos, mapeamento, m.grupoDoPadrao);
    m.campos = campos;
    m.colunasDoArquivo = static_cast<int>(mapeamento.size());
    m.grupoPadrao = grupoPadrao;
    m.colunas = ColunasGravadas(campos, mapeamento, m.grupoDoPadrao);
    QHash<QString, int> posicao;
    for (int k = 0; k < campos.size(); ++k)
        posicao.insert(campos[k].nome, k);
    // A name that is not among the fields also gives -1, so its column is ignored like an empty
    // one.
    for (const QString& c : mapeamento)
        m.campoDaColuna << (c.isEmpty() ? -1 : posicao.value(c, -1));
    for (const QString& c : m.colunas)
        m.campoDaGravada << posicao.value(c, -1);
    m.conferirTamanho = ConferidosPeloTamanho(campos, mapeamento);
    const auto indice = [&posicao](const QString& nome) { return posicao.value(nome, -1); };
    // Filled by position: the order must follow the members of TIndicesCampos, and since all are
    // int, a swap would compile and send a check to the wrong field. Unmapped fields get their
    // place too, as the checks may fill them (type, group, codCidade).
    m.indices = {indice(QStringLiteral("razaoSocial")),
                 indice(kGrupo),
                 indice(QStringLiteral("tipo")),
                 indice(QStringLiteral("cpfCnpj")),
                 indice(QStringLiteral("tel")),
                 indice(QStringLiteral("cel")),
                 indice(QStringLiteral("cep")),
                 indice(QStringLiteral("ufVeiculo")),
                 indice(kCidade),
                 indice(kUf),
                 indice(kCodCidade)};
    return m;
}
