// The checks of an imported line, one rule at a time and then a whole record, without a
// database: what each refuses and why, and the stored form of what it accepts.
#include "CamposPessoas.h"
#include "data/UImportaVerificacoes.h"

#include <gtest/gtest.h>

namespace importacao {
namespace {

using Valores = QList<std::pair<QString, QByteArray>>; // field, UTF-8 value

// googletest builds a new fixture object for each TEST_F, so both tests start from the same five
// cities. Within the first test, the one set of members serves every case of its table.
class VerificacoesTest : public ::testing::Test {
protected:
    VerificacoesTest() {
        // Each city is given as code, state and name, and it is the code that an accepted line
        // stores. The mixed-case Campinas has to be found both as "CAMPINAS" and as "campinas".
        cidades.Acrescenta("3550308", "SP", "SAO PAULO");
        cidades.Acrescenta("3509502", "sp", "Campinas");
        // One name in two states: "Bom Jesus" alone must be refused as ambiguous, while the same
        // name with PI must give 2202000.
        cidades.Acrescenta("4302303", "RS", "BOM JESUS");
        cidades.Acrescenta("2202000", "PI", "BOM JESUS");
        // Looked up below as "sao  josé dos campos": the tilde missing, an accent kept, another
        // case and a doubled blank, all of which the search has to even out.
        cidades.Acrescenta("3549904", "SP", "SÃO JOSÉ DOS CAMPOS");
    }
    // Every field a file may fill, in the order of the fields; the city by its name (the rules
    // read the code's field when it has none).
    const QStringList todos{"grupo", "tipo", "razaoSocial", "nomeFantasia", "cpfCnpj", "tel",
                            "cel",   "cep",  "email",       "ufVeiculo",    "uf",      "cidade"};
    TCidades cidades;
    // Only the rule-by-rule test hands these last two to a line; the record test passes
    // ConfereRegistro the cities alone.
    TGuarda guarda;
    TCidadesEscritas escritas;
};

// Finds a field by a linear search on its name. The result is the position in m.campos, which is
// also the index into a line's values, so it holds only for a line built from this same mapping.
int Campo(const TMapeamento& m, const QString& nome) {
    for (int k = 0; k < m.campos.size(); ++k)
        if (m.campos[k].nome == nome)
            return k;
    // ADD_FAILURE rather than FAIL, because FAIL returns without a value and cannot be used in a
    // function that returns an int.
    ADD_FAILURE() << "no field " << nome.toStdString();
    return -1;
}

// Each rule on a line holding only the values given: its refusal, or the values it leaves.
TEST_F(VerificacoesTest, EachRuleRefusesOrStoresAsTheRecordWindow) {
    using TRegra = TMotivo (*)(TLinhaEmConferencia&);
    struct Caso {
        const char* nome;
        // The rules share one signature, so a single loop can run them all.
        TRegra regra;
        Valores valores;
        const char* motivo;  // empty: accepted
        // Just the fields listed here are compared; a change the rule makes to another field goes
        // unnoticed unless the case names it.
        Valores depois = {}; // fields as the rule leaves them
        // When set, the group comes from this value instead of from a column of the file.
        QByteArray grupoPadrao = {};
    };
    // Both names have 45 letters, but Ã takes two bytes in UTF-8, so a45 is 90 bytes long.
    // Accepting it shows that the limit counts characters, not bytes.
    const QByteArray n45(45, 'N'), a45 = QString(45, u'Ã').toUtf8();
    // With no type, the document decides it: 11 digits give F and 14 give J. With a type, the type
    // decides the check, so 11222333000181 under F is refused as a CPF. Refusals quote the value
    // as it was written, except the vehicle's state, where "xx" is reported as "XX".
    const Caso casos[] = {
        {"45 letras", ConfereTamanhos, {{"razaoSocial", n45}}, "", {{"razaoSocial", n45}}},
        {"45 letras de dois bytes", ConfereTamanhos, {{"razaoSocial", a45}}, "", {}},
        {"46 letras",
         ConfereTamanhos,
         {{"razaoSocial", n45 + "x"}},
         "Razão Social com 46 caracteres; o máximo é 45."},
        {"e-mail longo",
         ConfereTamanhos,
         {{"email", QByteArray(101, 'e')}},
         "E-mail com 101 caracteres; o máximo é 100."},
        {"nome", ConfereRazaoSocial, {{"razaoSocial", "X"}}, "", {}},
        {"sem nome", ConfereRazaoSocial, {{"nomeFantasia", "X"}}, "Razão Social não informada."},
        {"grupo minúsculo", ConfereGrupo, {{"grupo", "c"}}, "", {{"grupo", "C"}}},
        {"grupo por extenso", ConfereGrupo, {{"grupo", "Transportadora"}}, "", {{"grupo", "T"}}},
        {"grupo sem acento nem caixa", ConfereGrupo, {{"grupo", "FORNECEDOR"}}, "", {{"grupo", "F"}}},
        {"sem grupo", ConfereGrupo, {}, "Grupo não informado."},
        {"grupo errado", ConfereGrupo, {{"grupo", "X"}}, "Grupo inválido: \"X\" (use C, F ou T)."},
        {"grupo escolhido", ConfereGrupo, {{"grupo", "X"}}, "", {{"grupo", "T"}}, "T"},
        {"sem tipo", ConfereTipo, {}, "", {{"tipo", ""}}},
        {"tipo por extenso", ConfereTipo, {{"tipo", "jurídica"}}, "", {{"tipo", "J"}}},
        {"tipo com pessoa", ConfereTipo, {{"tipo", "Pessoa Física"}}, "", {{"tipo", "F"}}},
        {"tipo errado", ConfereTipo, {{"tipo", "Q"}}, "Tipo inválido: \"Q\" (use F ou J)."},
        {"CPF sem tipo",
         ConfereDocumento,
         {{"cpfCnpj", "529.982.247-25"}},
         "",
         {{"tipo", "F"}, {"cpfCnpj", "52998224725"}}},
        {"CNPJ sem tipo",
         ConfereDocumento,
         {{"cpfCnpj", "11.222.333/0001-81"}},
         "",
         {{"tipo", "J"}, {"cpfCnpj", "11222333000181"}}},
        {"CPF errado",
         ConfereDocumento,
         {{"cpfCnpj", "529.982.247-24"}},
         "CPF inválido: \"529.982.247-24\"."},
        {"CNPJ de pessoa física",
         ConfereDocumento,
         {{"tipo", "F"}, {"cpfCnpj", "11222333000181"}},
         "CPF inválido: \"11222333000181\"."},
        {"CPF de pessoa jurídica",
         ConfereDocumento,
         {{"tipo", "J"}, {"cpfCnpj", "52998224725"}},
         "CNPJ inválido: \"52998224725\"."},
        {"sem documento", ConfereDocumento, {{"tipo", "J"}}, "", {{"tipo", "J"}, {"cpfCnpj", ""}}},
        {"fixo", ConfereTelefones, {{"tel", "(11) 3333-4444"}}, "", {{"tel", "(11)3333-4444"}}},
        {"celular",
         ConfereTelefones,
         {{"tel", "11 98765 4321"}, {"cel", "+ 21987654321"}},
         "",
         {{"tel", "(11)98765-4321"}, {"cel", "(21)98765-4321"}}},
        {"sem DDD",
         ConfereTelefones,
         {{"cel", "3333-4444"}},
         "Telefone inválido: \"3333-4444\" (DDD e número, 10 ou 11 dígitos)."},
        {"dígitos demais",
         ConfereTelefones,
         {{"tel", "551133334444"}},
         "Telefone inválido: \"551133334444\" (DDD e número, 10 ou 11 dígitos)."},
        {"CEP", ConfereCep, {{"cep", "13083-970"}}, "", {{"cep", "13.083-970"}}},
        {"CEP curto", ConfereCep, {{"cep", "1308"}}, "CEP inválido: \"1308\" (8 dígitos)."},
        {"CEP longo", ConfereCep, {{"cep", "130839700"}}, "CEP inválido: \"130839700\" (8 dígitos)."},
        {"UF do veículo", ConfereUfVeiculo, {{"ufVeiculo", "pi"}}, "", {{"ufVeiculo", "PI"}}},
        {"UF do veículo errada", ConfereUfVeiculo, {{"ufVeiculo", "xx"}}, "UF do veículo inválida: \"XX\"."},
        {"cidade e UF",
         ConfereCidade,
         {{"cidade", "São Paulo"}, {"uf", "sp"}},
         "",
         {{"codCidade", "3550308"}}},
        {"cidade com acentos a mais e a menos",
         ConfereCidade,
         {{"cidade", "sao  josé dos campos"}},
         "",
         {{"codCidade", "3549904"}}},
        {"cidade de um estado só", ConfereCidade, {{"cidade", "CAMPINAS"}}, "", {{"codCidade", "3509502"}}},
        {"cidade em dois estados",
         ConfereCidade,
         {{"cidade", "Bom Jesus"}},
         "Há mais de uma cidade Bom Jesus: informe a UF."},
        {"cidade em dois estados com UF",
         ConfereCidade,
         {{"cidade", "Bom Jesus"}, {"uf", "PI"}},
         "",
         {{"codCidade", "2202000"}}},
        {"cidade em outro estado",
         ConfereCidade,
         {{"cidade", "Campinas"}, {"uf", "RJ"}},
         "Cidade não encontrada: Campinas/RJ."},
        {"cidade desconhecida", ConfereCidade, {{"cidade", "Gotham"}}, "Cidade não encontrada: Gotham."},
        {"código", ConfereCidade, {{"codCidade", "3550308"}}, "", {{"codCidade", "3550308"}}},
        {"código desconhecido",
         ConfereCidade,
         {{"codCidade", "9999999"}},
         "Código de cidade não encontrado: 9999999."},
    };
    for (const Caso& c : casos) {
        // Every case runs through the same lines, so the name is what tells in a failure message
        // which one broke.
        SCOPED_TRACE(c.nome);
        // A copy, so that taking the group out for one case does not carry over to the next.
        QStringList mapeamento = todos;
        if (!c.grupoPadrao.isEmpty())
            mapeamento.removeOne("grupo");
        // Even with the group left out of the mapping, m.campos must still hold that field: the
        // "grupo escolhido" case writes "X" into it and expects the chosen "T" back.
        const TMapeamento m = MontaMapeamento(CamposPessoas(), mapeamento, c.grupoPadrao);
        // A new line for each case keeps the values of one from reaching another.
        TLinhaEmConferencia l(m, cidades, guarda, escritas);
        for (const auto& [campo, valor] : c.valores)
            l.valor[Campo(m, campo)] = valor;
        // The rule runs alone, with none of the others before it: ConfereDocumento sees the type
        // just as the case wrote it, not as ConfereTipo would leave it.
        const TMotivo motivo = c.regra(l);
        // An accepted line has no reason at all, which value_or turns into the empty text the
        // table uses for acceptance.
        EXPECT_EQ(motivo.value_or(QString()).toStdString(), c.motivo);
        for (const auto& [campo, valor] : c.depois)
            EXPECT_EQ(l.Bytes(Campo(m, campo)).toByteArray().toStdString(), valor.toStdString())
                << campo.toStdString();
    }
}

// A record of a file through every rule: the first rule it breaks refuses it; an accepted one
// leaves a value per written column, cleaned of outer blanks and of the apostrophe the export
// puts before a formula, and its document's digits.
TEST_F(VerificacoesTest, ARecordIsRefusedByTheFirstRuleItBreaks) {
    struct Caso {
        const char* nome;
        // Split by ';' into the seven fields of the mapping below, so an empty field still needs
        // its separator: "T;;NOME;;;;" is a full line.
        QByteArray linha; // grupo;tipo;razaoSocial;cpfCnpj;tel;cidade;uf
        const char* motivo;
        // Also seven values, but not the same seven: city and state become the one codCidade, and
        // idOperador, which the file does not have, comes last and empty.
        QStringList gravados = {}; // grupo, tipo, razaoSocial, cpfCnpj, tel, codCidade, idOperador
        const char* documento = "";
    };
    // Most refused lines break two rules at once, and the reason expected shows which is checked
    // first. "C;J;NOME;1;1;;" has a bad document and a bad phone, and must be refused for the
    // document. Reordering the rules therefore fails here even if each still works alone.
    const Caso casos[] = {
        {"aceita",
         " c ;;'=SOMA(1);529.982.247-25;11 3333 4444;campinas;",
         "",
         {"C", "F", "=SOMA(1)", "52998224725", "(11)3333-4444", "3509502", ""},
         "52998224725"},
        {"só o nome", "T;;NOME;;;;", "", {"T", "", "NOME", "", "", "", ""}},
        {"colunas demais", "C;J;NOME;;;;;x", "A linha tem 8 colunas; o cabeçalho tem 7."},
        {"emoji antes do resto", "X;J;NOME \xF0\x9F\x98\x80;;;;",
         "O campo Razão Social tem caracteres que o banco de dados não aceita (como emojis)."},
        {"grupo antes do documento", "X;J;NOME;1;;;", "Grupo inválido: \"X\" (use C, F ou T)."},
        {"tipo antes do documento", "C;Q;NOME;1;;;", "Tipo inválido: \"Q\" (use F ou J)."},
        {"documento antes do telefone", "C;J;NOME;1;1;;", "CNPJ inválido: \"1\"."},
        {"telefone antes da cidade", "C;J;NOME;;1;Gotham;",
         "Telefone inválido: \"1\" (DDD e número, 10 ou 11 dígitos)."},
        {"nome antes do grupo", ";J;;;;;", "Razão Social não informada."},
    };
    const QStringList mapeamento{"grupo", "tipo", "razaoSocial", "cpfCnpj", "tel", "cidade", "uf"};
    const TMapeamento m = MontaMapeamento(CamposPessoas(), mapeamento, {});
    // An assertion that stops the test, since the values stored are later compared by position
    // with this order of columns.
    ASSERT_EQ(m.colunas,
              QStringList({"grupo", "tipo", "razaoSocial", "cpfCnpj", "tel", "codCidade", "idOperador"}));
    QByteArray csv = mapeamento.join(';').toUtf8() + "\r\n";
    for (const Caso& c : casos)
        csv += c.linha + "\r\n";
    const TArquivoCSV arquivo = LeCSV(csv);
    // The checks below pair line r of the file with casos[r], which makes sense only if the reader
    // gave one line per case.
    ASSERT_EQ(arquivo.linhas.size(), std::ssize(casos));
    // One flat block with room for every line to be accepted: 9 lines of 7 columns make 63 views.
    // The views own no bytes, so what they point to must last until they are read below.
    std::vector<QByteArrayView> valores(static_cast<std::size_t>(arquivo.linhas.size() * m.colunas.size()));
    // Gathers the results of all the calls, accepted and refused lines in separate lists, each in
    // the order of the file.
    TConferidas saida;
    for (qsizetype r = 0; r < arquivo.linhas.size(); ++r)
        ConfereRegistro(arquivo, r, m, cidades, valores, saida);
    // One cursor per list, as a line's position in the file is not its position in either: the
    // third case is the first refusal, so it is found at recusas[0].
    qsizetype aceita = 0, recusa = 0;
    for (qsizetype r = 0; r < std::ssize(casos); ++r) {
        const Caso& c = casos[r];
        SCOPED_TRACE(c.nome);
        if (*c.motivo) {
            // Stops before the index would run past the list when fewer lines were refused than
            // expected.
            ASSERT_LT(recusa, saida.recusas.size());
            EXPECT_EQ(saida.recusas[recusa].linha, r + 2);
            EXPECT_EQ(saida.recusas[recusa++].motivo, QString::fromUtf8(c.motivo));
            continue;
        }
        ASSERT_LT(aceita, std::ssize(saida.aceitas));
        const TAceitas::TLinha& a = saida.aceitas[static_cast<std::size_t>(aceita++)];
        EXPECT_EQ(a.numero, r + 2);
        EXPECT_EQ(a.documento.toByteArray().toStdString(), c.documento);
        QStringList gravados;
        // An accepted line's values lie side by side in the block, one per column, starting at
        // a.primeiro.
        for (qsizetype k = 0; k < m.colunas.size(); ++k)
            gravados << QString::fromUtf8(valores[static_cast<std::size_t>(a.primeiro + k)]);
        // QString holds null and empty to be equal, so "" in the table matches a column left
        // without a value in either form.
        EXPECT_EQ(gravados, c.gravados);
    }
    // Both lists must be used up: a line accepted or refused beyond those expected would leave its
    // cursor short of the end.
    EXPECT_EQ(aceita, std::ssize(saida.aceitas));
    EXPECT_EQ(recusa, saida.recusas.size());
}

} // namespace
} // namespace importacao
