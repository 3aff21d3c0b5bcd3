/*
 * Holds the schema catalogue to hand-typed copies of its tables, foreign keys and extra steps, so
 * a change to a definition must be repeated here before the tests pass. The first three tests
 * build entries through the builder functions listed in Catalogo(), walk them with their
 * First/Eof/Next cursors and compare by position, so order counts as much as content. The last one
 * passes a recorder to RegistraCatalogo and checks the sequence in which objects are handed over.
 * The tests open no database connection themselves; the outside state they touch is the current
 * directory, which the extras test moves to an empty folder.
 */
#include "DiretorioAtual.h"
#include "schema/UCatalogo.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Short aliases keep a LAYOUT row close to the DDL it mirrors. AI sits in the same field as N and
// NN, so a row says nullable, not null or auto-increment, and cannot combine them.
constexpr quint8 N = ModoNulo::Nulo, NN = ModoNulo::NaoNulo, AI = ModoNulo::AutoIncremento;
constexpr quint8 INT = TipoCampo::Int, VARCHAR = TipoCampo::Varchar, DECIMAL = TipoCampo::Decimal,
                 DATE = TipoCampo::Date, TEXT = TipoCampo::Text;
// U and PK name the true value in the semSinal and pk positions. Both are plain bool, so
// exchanging them in a row still compiles and shows up only as a failed comparison.
constexpr bool U = true, PK = true;

// One column flattened with the name of its table, so that the whole catalogue compares as a
// single list. Both LAYOUT and the push_back in the first test fill it by position: a member moved
// here must be moved in both places.
struct Coluna {
    QString tabela, coluna;
    // Filled inside braces from TCampo, where narrowing is an error, so a wider type over there
    // stops the build instead of being cut short.
    quint8 tipo;
    qint32 tamanho;
    qint8 decimais;
    QString padrao;
    bool semSinal;
    quint8 nulo;
    bool pk;
    QString comentario;

    // Defaulted, so a member added later is compared too. Names compare case-sensitively:
    // "Licencas" and "licencas" are different tables here.
    bool operator==(const Coluna&) const = default;
};

// GoogleTest finds this operator through the argument's namespace and uses it to print both sides
// of a failed comparison; without it they would appear as raw bytes. The one-byte numbers are cast
// to int because a stream would write them as characters.
std::ostream& operator<<(std::ostream& os, const Coluna& c) {
    return os << c.tabela.toStdString() << "." << c.coluna.toStdString() << " tipo " << int(c.tipo) << "("
              << c.tamanho << "," << int(c.decimais) << ") padrao '" << c.padrao.toStdString()
              << "' unsigned " << c.semSinal << " nulo " << int(c.nulo) << " pk " << c.pk << " comentario '"
              << c.comentario.toStdString() << "'";
}

// Must stay above LAYOUT: objects at namespace scope are initialised in order of definition within
// a file, and the rows copy this string while LAYOUT is built.
const QString CHK = "I: insert; U: update; N: nada";

// The whole layout, table by table in registration order, columns in DDL order.
const std::vector<Coluna> LAYOUT{
    {"cidades", "codCidade", VARCHAR, 7, 0, "", false, NN, PK, ""},
    {"cidades", "uf", VARCHAR, 2, 0, "", false, N, false, ""},
    {"cidades", "cidade", VARCHAR, 30, 0, "", false, N, false, ""},
    {"cidades", "chk", VARCHAR, 1, 0, "I", false, N, false, CHK},

    {"configuracoes", "grupo", VARCHAR, 50, 0, "", false, NN, PK, ""},
    {"configuracoes", "chave", VARCHAR, 50, 0, "", false, NN, PK, ""},
    {"configuracoes", "valor", VARCHAR, 500, 0, "", false, NN, false, ""},

    {"grupos", "idGrupo", INT, 1, 0, "", U, AI, PK, ""},
    {"grupos", "descricao", VARCHAR, 25, 0, "", false, NN, false, ""},
    {"grupos", "dados", TEXT, 1, 0, "", false, N, false, ""},
    {"grupos", "chk", VARCHAR, 1, 0, "I", false, N, false, CHK},
    {"grupos", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"Licencas", "idLicenca", INT, 1, 0, "", U, AI, PK, ""},
    {"Licencas", "idPessoa", INT, 1, 0, "", U, NN, false, ""},
    {"Licencas", "codModulo", VARCHAR, 10, 0, "", false, NN, false, ""},
    {"Licencas", "dtLancamento", DATE, 0, 0, "", false, NN, false, ""},
    {"Licencas", "dtInicio", DATE, 0, 0, "", false, NN, false, ""},
    {"Licencas", "atualizar", VARCHAR, 1, 0, "N", false, NN, false, "S: Sim; N: Não"},
    {"Licencas", "validade", INT, 0, 0, "", U, NN, false, "validade da licença em meses"},
    {"Licencas", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"maquinas", "idPessoa", INT, 1, 0, "", U, NN, PK, ""},
    {"maquinas", "serial", VARCHAR, 30, 0, "", false, NN, PK, ""},
    {"maquinas", "descricao", VARCHAR, 255, 0, "", false, N, false, ""},
    {"maquinas", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"modulos", "codModulo", VARCHAR, 10, 0, "", false, NN, PK, ""},
    {"modulos", "descricao", VARCHAR, 255, 0, "", false, N, false, ""},
    {"modulos", "valorAnual", DECIMAL, 0, 0, "", false, NN, false, ""},
    {"modulos", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"operadores", "idOperador", INT, 1, 0, "", U, AI, PK, ""},
    {"operadores", "idGrupo", INT, 1, 0, "", U, N, false, ""},
    {"operadores", "log", VARCHAR, 15, 0, "", false, N, false, ""},
    {"operadores", "pas", VARCHAR, 15, 0, "", false, N, false, ""},
    {"operadores", "codProg", VARCHAR, 5, 0, "", false, N, false, ""},
    {"operadores", "chk", VARCHAR, 1, 0, "I", false, N, false, CHK},
    {"operadores", "senhaHash", VARCHAR, 255, 0, "", false, N, false, ""},

    {"pessoas", "idPessoa", INT, 1, 0, "", U, AI, PK, ""},
    {"pessoas", "grupo", VARCHAR, 1, 0, "", false, N, false, "C-Cliente; F-Fornecedor; T-Transportador"},
    {"pessoas", "codCidade", VARCHAR, 7, 0, "", false, N, false, ""},
    {"pessoas", "tipo", VARCHAR, 1, 0, "", false, N, false, "F: Fisica; J: Juridica"},
    {"pessoas", "razaoSocial", VARCHAR, 45, 0, "", false, NN, false, ""},
    {"pessoas", "nomeFantasia", VARCHAR, 45, 0, "", false, N, false, ""},
    {"pessoas", "cpfCnpj", VARCHAR, 18, 0, "", false, N, false, ""},
    {"pessoas", "rgIe", VARCHAR, 20, 0, "", false, N, false, ""},
    {"pessoas", "im", VARCHAR, 15, 0, "", false, N, false, ""},
    {"pessoas", "suframa", VARCHAR, 9, 0, "", false, N, false, ""},
    {"pessoas", "bairro", VARCHAR, 30, 0, "", false, N, false, ""},
    {"pessoas", "logradouro", VARCHAR, 40, 0, "", false, N, false, ""},
    {"pessoas", "numero", VARCHAR, 5, 0, "", false, N, false, ""},
    {"pessoas", "complemento", VARCHAR, 15, 0, "", false, N, false, ""},
    {"pessoas", "cep", VARCHAR, 10, 0, "", false, N, false, ""},
    {"pessoas", "tel", VARCHAR, 14, 0, "", false, N, false, ""},
    {"pessoas", "cel", VARCHAR, 14, 0, "", false, N, false, ""},
    {"pessoas", "email", VARCHAR, 100, 0, "", false, N, false, ""},
    {"pessoas", "placaVeiculo", VARCHAR, 9, 0, "", false, N, false, ""},
    {"pessoas", "ufVeiculo", VARCHAR, 2, 0, "", false, N, false, ""},
    {"pessoas", "rntc", VARCHAR, 20, 0, "", false, N, false, "ANTT"},
    {"pessoas", "chk", VARCHAR, 1, 0, "I", false, N, false, CHK},
    {"pessoas", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"historico", "tabela", VARCHAR, 30, 0, "", false, NN, PK, ""},
    {"historico", "chave", VARCHAR, 100, 0, "", false, NN, PK,
     "valores da chave do registro, separados por /"},
    {"historico", "evento", TipoCampo::BigInt, 0, 0, "", U, NN, PK, "relógio do servidor em microssegundos"},
    {"historico", "ordem", INT, 0, 0, "", U, NN, PK, ""},
    {"historico", "operacao", VARCHAR, 1, 0, "", false, NN, false, "I: inclusão; A: alteração; E: exclusão"},
    {"historico", "idOperador", INT, 1, 0, "", U, N, false, ""},
    {"historico", "dataHora", TipoCampo::DateTime, 0, 0, "", false, NN, false, ""},
    {"historico", "campo", VARCHAR, 64, 0, "", false, NN, false, ""},
    {"historico", "valorAntigo", TEXT, 0, 0, "", false, N, false, ""},
    {"historico", "valorNovo", TEXT, 0, 0, "", false, N, false, ""},

    {"chavesAssinatura", "idChave", INT, 1, 0, "", U, AI, PK, ""},
    {"chavesAssinatura", "chave", VARCHAR, 16, 0, "", false, NN, false,
     "identificação: BLAKE2b da chave pública, 8 bytes em hexadecimal"},
    {"chavesAssinatura", "criacao", TipoCampo::DateTime, 0, 0, "", false, NN, false, ""},
    {"chavesAssinatura", "publica", VARCHAR, 44, 0, "", false, NN, false, "chave pública Ed25519 em base64"},
    {"chavesAssinatura", "cifrada", VARCHAR, 100, 0, "", false, NN, false,
     "semente da chave privada cifrada (XChaCha20-Poly1305) em base64"},
    {"chavesAssinatura", "nonce", VARCHAR, 32, 0, "", false, NN, false, ""},
    {"chavesAssinatura", "sal", VARCHAR, 24, 0, "", false, NN, false, "sal do Argon2id em base64"},
    {"chavesAssinatura", "opslimit", TipoCampo::BigInt, 0, 0, "", U, NN, false, ""},
    {"chavesAssinatura", "memlimit", TipoCampo::BigInt, 0, 0, "", U, NN, false, ""},
    {"chavesAssinatura", "idOperador", INT, 1, 0, "", U, N, false, ""},

    {"arquivosLicenca", "numero", INT, 1, 0, "", U, AI, PK, ""},
    {"arquivosLicenca", "idPessoa", INT, 1, 0, "", U, NN, false, ""},
    {"arquivosLicenca", "cliente", VARCHAR, 18, 0, "", false, NN, false,
     "CPF ou CNPJ como escrito no arquivo"},
    {"arquivosLicenca", "emissao", DATE, 0, 0, "", false, NN, false, ""},
    {"arquivosLicenca", "dataHora", TipoCampo::DateTime, 0, 0, "", false, NN, false, ""},
    {"arquivosLicenca", "chave", VARCHAR, 16, 0, "", false, NN, false,
     "chave de assinatura que assinou o arquivo"},
    {"arquivosLicenca", "sha256", VARCHAR, 64, 0, "", false, N, false, "SHA-256 do arquivo em hexadecimal"},
    {"arquivosLicenca", "idOperador", INT, 1, 0, "", U, N, false, ""},
};

// Joins a query or script into one text for comparison. The split into entries is lost: {"a\nb"}
// and {"a", "b"} give the same result.
QString texto(const QStringList& linhas) {
    return linhas.join('\n');
}

} // namespace

// Checks table order, column order and all ten attributes in one pass. A column added or left out
// in the middle shifts the rows after it, so the first failing row is the one to look at.
TEST(Catalogo, TablesMatchTheLayoutColumnByColumn) {
    std::vector<Coluna> obtido;
    for (const auto builder : Catalogo().Tabelas) {
        // The builder hands over a fresh table, released at the end of this turn; obtido keeps
        // copies of the values and no pointer into it.
        const std::unique_ptr<TTabela> t = builder();
        // Every walk of the dialect starts with First; a fresh table must also be ready as built.
        for (t->FirstCampo(); !t->EofCampo(); t->NextCampo()) {
            const TCampo* c = t->Campo();
            // The order follows the members of Coluna. NotNull lands in nulo as one of the
            // ModoNulo values, not as a yes or no.
            obtido.push_back({t->Nome, c->Nome, c->Tipo, c->Tamanho, c->Decimais, c->ValorPadrao, c->Unsigned,
                              c->NotNull, c->ChavePrimaria, c->Comentario});
        }
        // Eof answers for the cursor's position, so only after First does it mean that the list is
        // empty.
        t->FirstIndice();
        EXPECT_TRUE(t->EofIndice()) << t->Nome.toStdString() << " has index definitions";
    }
    // Compares just the rows both lists have, so a difference in length never reads past the
    // shorter one. With 3 rows obtained and 5 expected, rows 0 to 2 are compared and the size
    // check below reports the rest.
    const std::size_t n = std::min(obtido.size(), LAYOUT.size());
    for (std::size_t i = 0; i < n; ++i)
        EXPECT_EQ(obtido[i], LAYOUT[i]) << "at row " << i;
    // Catches a surplus or missing table at the very end, where the compared rows can all match.
    EXPECT_EQ(obtido.size(), LAYOUT.size());
}

// Each key joins one column to the column of the same name in the referenced table, so the
// expectation holds a single campo for both sides. For fk_Licencas_pessoas that means idPessoa in
// Licencas and idPessoa in pessoas.
TEST(Catalogo, ForeignKeysHaveOnePairOfSameNamedColumns) {
    struct Esperada {
        QString nome, tabela, tabelaRef, campo;
        quint8 onDelete, onUpdate;
    };
    // Listed in registration order, since the loop pairs the two lists by index. The last key is
    // the one that differs: NoAction on delete, Cascade on update.
    const Esperada esperadas[] = {
        {"fk_Licencas_pessoas", "Licencas", "pessoas", "idPessoa", Regra::Cascade, Regra::Cascade},
        {"fk_Licencas_modulos", "Licencas", "modulos", "codModulo", Regra::Cascade, Regra::Cascade},
        {"fk_maquinas_pessoas", "maquinas", "pessoas", "idPessoa", Regra::Cascade, Regra::Cascade},
        {"fk_Clientes_Cidades1", "pessoas", "cidades", "codCidade", Regra::NoAction, Regra::Cascade},
    };
    const auto& chaves = Catalogo().Chaves;
    // An ASSERT because the loop runs to the size of chaves but also indexes esperadas; continuing
    // with more keys than expected would read past the array.
    ASSERT_EQ(chaves.size(), std::size(esperadas));
    for (std::size_t i = 0; i < chaves.size(); ++i) {
        const Esperada& e = esperadas[i];
        // Adds the expected key's name to failures in this turn, as the checks alone do not tell
        // which key they are on.
        SCOPED_TRACE(e.nome.toStdString());
        const std::unique_ptr<TChaveEstrangeira> c = chaves[i]();
        EXPECT_EQ(c->Nome, e.nome);
        EXPECT_EQ(c->Tabela, e.tabela);
        EXPECT_EQ(c->TabelaRef, e.tabelaRef);
        EXPECT_EQ(c->OnDelete, e.onDelete);
        EXPECT_EQ(c->OnUpdate, e.onUpdate);
        // Ends the test unless there is exactly one pair: Par() is null on an empty list, and the
        // lines below dereference it.
        ASSERT_EQ(c->Pares.Count(), 1);
        c->FirstPar();
        EXPECT_EQ(c->Par()->Campo, e.campo);
        EXPECT_EQ(c->Par()->CampoRef, e.campo);
    }
}

// A step's scripts are meant to run when the first row of Sql holds Valor in the column Campo, so
// the alias in the query and Campo have to agree: "AS qtde" goes with "qtde".
TEST(Catalogo, ExtrasStepsHoldTheirCheckQueriesAndScriptsExactly) {
    // Used by both version steps and by the update that closes the last step, so that all three
    // address the same configuracoes row.
    const QStringList condicaoVersao{"WHERE", "  grupo = \"MYSQL\"", "  AND chave = \"VERSAO_GETID\""};
    // One entry per line, with tabs and spaces kept because the comparison is exact. The loop in
    // the function raises _id until _id - _idServ is a multiple of _qtdeServ. With auto_increment
    // 10, _idServ 2 and _qtdeServ 3, 10 - 2 = 8 leaves 2, then 11 - 2 = 9 leaves 0, so it returns
    // 11.
    const QStringList getId{
        "CREATE FUNCTION `:schema`.`getId`(_tabela varchar(100)) RETURNS bigint(20)",
        "BEGIN",
        "\tdeclare _idServ tinyint;",
        "  declare _qtdeServ tinyint;",
        "\tdeclare _id bigint;",
        " ",
        "    select coalesce(valor, 1) into _idServ   from configuracoes where grupo = \"MYSQL\" AND chave = "
        "\"IDSERV\";",
        "    select coalesce(valor, 1) into _qtdeServ from configuracoes where grupo = \"MYSQL\" AND chave = "
        "\"QTDESERV\";",
        " ",
        "    select `auto_increment` into _id from information_schema.`TABLES` where TABLE_SCHEMA = SCHEMA() "
        "and "
        "TABLE_NAME = _tabela;",
        " ",
        "    while mod((_id - _idServ), _qtdeServ) <> 0 do",
        "\t\tset _id = _id + 1;",
        "    end while;",
        " ",
        "RETURN _id;",
        "END",
    };
    // scripts is a list of scripts, each a list of lines: the last step has two, the 17-line
    // function and a 5-line update.
    struct Esperado {
        QString campo, valor;
        QStringList sql;
        QList<QStringList> scripts;
    };
    // The last three steps feed each other. Without a version row the count is "0" and the second
    // step stores "0"; that differs from "1", so the third drops the function; ROUTINES then has
    // no getId, so the fourth creates it and stores "1". After that none of the three checks
    // matches.
    const Esperado esperados[] = {
        {"table_rows", "0", {"SELECT COUNT(*) AS table_rows", "FROM `:schema`.`cidades`"}, {}},
        {"qtde",
         "0",
         QStringList{"SELECT", "  COUNT(*) AS qtde", "FROM `:schema`.`configuracoes`"} + condicaoVersao,
         {{"INSERT INTO `:schema`.`configuracoes` (grupo, chave, valor) VALUES (\"MYSQL\", \"VERSAO_GETID\", "
           "\"0\")"}}},
        {"apagar_view",
         "1",
         QStringList{"SELECT", "  IF (valor <> \"1\", 1, 0) apagar_view", "FROM `:schema`.`configuracoes`"} +
             condicaoVersao,
         {{"DROP FUNCTION IF EXISTS `:schema`.`getId`"}}},
        {"qtde",
         "0",
         {"SELECT COALESCE(COUNT(*), 0) AS qtde", "FROM `information_schema`.`ROUTINES`", "WHERE",
          "  ROUTINE_SCHEMA= \":schema\"", "  AND SPECIFIC_NAME= \"getId\""},
         {getId, QStringList{"UPDATE `:schema`.`configuracoes`", "SET valor = \"1\""} + condicaoVersao}},
    };

    // The seed reads the current directory; an empty one gives it no scripts.
    QTemporaryDir vazia;
    // If the folder could not be created there is nothing empty to move to, and the seed might
    // find a file wherever the process happens to be.
    ASSERT_TRUE(vazia.isValid());
    // Has to come before the builders run, because the seed is read while its step is built.
    // Declared after vazia so that it is destroyed first: the process leaves the folder before
    // QTemporaryDir removes it, which some platforms refuse for a current directory.
    DiretorioAtual aqui(vazia.path());

    const auto& extras = Catalogo().Extras;
    ASSERT_EQ(extras.size(), std::size(esperados));
    for (std::size_t i = 0; i < extras.size(); ++i) {
        // Counted from 1, so "extras step 1" is esperados[0].
        SCOPED_TRACE("extras step " + std::to_string(i + 1));
        const Esperado& esperado = esperados[i];
        const std::unique_ptr<TExtras> e = extras[i]();
        EXPECT_EQ(e->Campo, esperado.campo);
        EXPECT_EQ(e->Valor, esperado.valor);
        // A default-constructed TExtras has Fase 0, so this shows that the builder set it.
        EXPECT_EQ(e->Fase, 2);
        EXPECT_TRUE(e->Descricao.isEmpty());
        EXPECT_EQ(texto(e->Sql), texto(esperado.sql));
        // Stops before the loop if the counts differ, since n indexes esperado.scripts and one
        // script too many would run off its end.
        ASSERT_EQ(e->QtdeScripts(), esperado.scripts.size());
        int n = 0;
        for (e->FirstScript(); !e->EofScript(); e->NextScript(), ++n)
            EXPECT_EQ(texto(*e->Script()), texto(esperado.scripts[n])) << "script " << n + 1;
    }

    // The expected text above is typed by hand too; its indentation facts are pinned on their own
    // so that one slip made in both copies still shows.
    ASSERT_EQ(getId.size(), 17);
    for (int linha : {3, 5})
        EXPECT_TRUE(getId[linha - 1].startsWith('\t') && getId[linha - 1][1] != '\t') << linha;
    EXPECT_TRUE(getId[12].startsWith("\t\t") && getId[12][2] != '\t');
    // The separator lines hold a single space; an empty string would be a different text.
    for (int linha : {6, 9, 11, 15})
        EXPECT_EQ(getId[linha - 1], " ") << linha;
    EXPECT_EQ(texto(getId).count('\t'), 4);
}

// Tables come first because a foreign key needs both of its tables to exist, and the extras query
// cidades and configuracoes.
TEST(Catalogo, RegistersTablesThenKeysThenExtrasInStartUpOrder) {
    // Offers the Add functions RegistraCatalogo calls on its target, but notes a label instead of
    // storing the object, which is then destroyed with its unique_ptr.
    struct Gravador {
        QStringList ordem;
        void AddTabela(std::unique_ptr<TTabela> t) { ordem << "tabela " + t->Nome; }
        void AddChaveEstrangeira(std::unique_ptr<TChaveEstrangeira> c) { ordem << "chave " + c->Nome; }
        // Descricao is empty in these steps, so the second line of the query serves as the label,
        // trimmed because some are indented: "  COUNT(*) AS qtde" becomes "extras COUNT(*) AS
        // qtde". value(1) yields an empty string for a shorter query, where an index would be out
        // of range.
        void AddExtras(std::unique_ptr<TExtras> e) { ordem << "extras " + e->Sql.value(1).trimmed(); }
    } gravador;
    RegistraCatalogo(gravador);
    EXPECT_EQ(gravador.ordem, (QStringList{
                                  "tabela cidades",
                                  "tabela configuracoes",
                                  "tabela grupos",
                                  "tabela Licencas",
                                  "tabela maquinas",
                                  "tabela modulos",
                                  "tabela operadores",
                                  "tabela pessoas",
                                  "tabela historico",
                                  "tabela chavesAssinatura",
                                  "tabela arquivosLicenca",
                                  "chave fk_Licencas_pessoas",
                                  "chave fk_Licencas_modulos",
                                  "chave fk_maquinas_pessoas",
                                  "chave fk_Clientes_Cidades1",
                                  "extras FROM `:schema`.`cidades`",
                                  "extras COUNT(*) AS qtde",
                                  "extras IF (valor <> \"1\", 1, 0) apagar_view",
                                  "extras FROM `information_schema`.`ROUTINES`",
                              }));
}
