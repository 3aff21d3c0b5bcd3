// The import's core on the real server: how a file is read, which lines are refused and why,
// what is written, the duplicate policy, Cancel and a failure half-way keeping nothing, and
// another program saving people meanwhile.
#include "BancoImportacao.h"
#include "util/UErro.h"

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <mysql.h>
#include <thread>

using namespace testsupport;

namespace importacao {
namespace {

QString Windows1252(const char* texto) {
    return QString::fromLatin1(texto);
}

class ImportTest : public BancoImportacao {
protected:
    // Reads the file, maps it by its header, checks it and imports what is accepted.
    TResultadoImportacao ImportaTudo(const QByteArray& csv, TRepetidos politica = TRepetidos::Ignorar) {
        TImportacaoPessoas imp = Importacao();
        const TArquivoCSV arquivo = LeCSV(csv);
        imp.Confere(arquivo, MapeamentoInicial(arquivo.cabecalho, imp.Campos()));
        EXPECT_TRUE(imp.Recusas().isEmpty()) << imp.Recusas().value(0).motivo.toStdString();
        return imp.Importa(politica);
    }
};

// Each line of one file, with what the checks say of it; accepted lines are imported as the
// record window would store them.
TEST_F(ImportTest, EveryRefusedLineHasItsNumberAndReason) {
    struct Caso {
        QByteArray linha;
        const char* motivo; // empty: accepted
    };
    const Caso casos[] = {
        {"C;J;ALFA LTDA;11.222.333/0001-81;(11) 3333-4444;São Paulo;sp;13083-970;", ""},
        {";J;SEM GRUPO;;;;;;", "Grupo não informado."},
        {"X;J;GRUPO ERRADO;;;;;;", "Grupo inválido: \"X\" (use C, F ou T)."},
        {"Cliente;Q;TIPO ERRADO;;;;;;", "Tipo inválido: \"Q\" (use F ou J)."},
        {"C;F;;52998224725;;;;;", "Razão Social não informada."},
        {"C;F;CPF ERRADO;529.982.247-24;;;;;", "CPF inválido: \"529.982.247-24\"."},
        {"C;J;CNPJ ERRADO;11222333000180;;;;;", "CNPJ inválido: \"11222333000180\"."},
        {"C;;SEM TIPO;529.982.247-25;11987654321;;;;", ""},
        {"C;J;" + QByteArray(46, 'N') + ";;;;;;", "Razão Social com 46 caracteres; o máximo é 45."},
        {"C;J;FONE SEM DDD;;3333-4444;;;;",
         "Telefone inválido: \"3333-4444\" (DDD e número, 10 ou 11 dígitos)."},
        {"C;J;CIDADE DESCONHECIDA;;;Gotham;SP;;", "Cidade não encontrada: Gotham/SP."},
        {"C;J;CIDADE EM OUTRO ESTADO;;;Campinas;RJ;;", "Cidade não encontrada: Campinas/RJ."},
        {"C;J;CIDADE AMBIGUA;;;Bom Jesus;;;", "Há mais de uma cidade Bom Jesus: informe a UF."},
        {"C;J;CIDADE SEM UF;;;campinas;;;", ""},
        {"C;J;CEP CURTO;;;;;1308;", "CEP inválido: \"1308\" (8 dígitos)."},
        {"T;J;VEICULO DE LUGAR NENHUM;;;;;;XX", "UF do veículo inválida: \"XX\"."},
        {"C;J;COLUNA A MAIS;;;;;;;extra", "A linha tem 10 colunas; o cabeçalho tem 9."},
        {"fornecedor;jurídica;POR EXTENSO;;;;;;", ""},
        {"transportadora;Física;ACENTOS;;;SÃO JOSÉ DOS CAMPOS;SP;;rj", ""},
        {"C;J;'=FORMULA;;;;;;", ""},
        // The tables hold no 4-byte character: the line is refused, not the whole file.
        {"C;J;EMOJI \xF0\x9F\x98\x80;;;;;;",
         "O campo Razão Social tem caracteres que o banco de dados não aceita (como emojis)."},
    };
    QByteArray csv = "Grupo;Tipo;Razão Social;CNPJ/CPF;Fone;Cidade;UF;CEP;ufVeiculo\r\n";
    QList<TRecusa> esperadas;
    int numero = 1;
    for (const Caso& c : casos) {
        csv += c.linha + "\r\n";
        ++numero;
        if (*c.motivo)
            esperadas.append({numero, QString::fromUtf8(c.motivo)});
    }
    TImportacaoPessoas imp = Importacao();
    const TArquivoCSV arquivo = LeCSV(csv);
    const QStringList mapeamento = MapeamentoInicial(arquivo.cabecalho, imp.Campos());
    EXPECT_EQ(mapeamento, QStringList({"grupo", "tipo", "razaoSocial", "cpfCnpj", "tel", "cidade", "uf",
                                       "cep", "ufVeiculo"}));
    imp.Confere(arquivo, mapeamento);
    QStringList lidas, queriamos;
    for (const TRecusa& r : imp.Recusas())
        lidas << QStringLiteral("%1: %2").arg(r.linha).arg(r.motivo);
    for (const TRecusa& r : esperadas)
        queriamos << QStringLiteral("%1: %2").arg(r.linha).arg(r.motivo);
    EXPECT_EQ(lidas.join('\n').toStdString(), queriamos.join('\n').toStdString());
    EXPECT_EQ(imp.Aceitas(), 6);

    const TResultadoImportacao r = imp.Importa(TRepetidos::Ignorar);
    EXPECT_EQ(r.inseridas, 6);
    EXPECT_EQ(Linhas("SELECT grupo, tipo, razaoSocial, IFNULL(cpfCnpj, '-'), IFNULL(tel, '-'), "
                     "IFNULL(codCidade, '-'), IFNULL(cep, '-'), IFNULL(ufVeiculo, '-'), idOperador, "
                     "IFNULL(nomeFantasia, '-') FROM pessoas ORDER BY idPessoa"),
              QStringList({"C|J|ALFA LTDA|11222333000181|(11)3333-4444|3550308|13.083-970|-|7|-",
                           "C|F|SEM TIPO|52998224725|(11)98765-4321|-|-|-|7|-",
                           "C|J|CIDADE SEM UF|-|-|3509502|-|-|7|-", "F|J|POR EXTENSO|-|-|-|-|-|7|-",
                           "T|F|ACENTOS|-|-|3549904|-|RJ|7|-", "C|J|=FORMULA|-|-|-|-|-|7|-"}));
}

// Spreadsheets save with ";" or ",", in UTF-8 with or without a BOM or in the Windows code page;
// a quoted value keeps its separators, quotes and line breaks, and the lines after it keep their
// numbers in the file.
TEST_F(ImportTest, ReadsTheEncodingsSeparatorsAndQuotedValuesSpreadsheetsWrite) {
    struct Caso {
        const char* nome;
        QByteArray bytes;
        QChar separador;
        const char* codificacao;
    };
    const QByteArray utf8 = QStringLiteral("Razão Social;Grupo\r\n\"Açougue; \"\"São\"\" João\";C\r\n"
                                           "\"Linha um\r\nLinha dois\";F\r\n;\r\nÚltima;T\r\n")
                                .toUtf8();
    const QByteArray ansi = Windows1252("Raz\xe3o Social,Grupo\n\"A\xe7ougue, \"\"S\xe3o\"\" Jo\xe3o\",C\n"
                                        "\"Linha um\nLinha dois\",F\n,\n\xdaltima,T")
                                .toLatin1();
    const Caso casos[] = {
        {"UTF-8 com BOM e ;", "\xEF\xBB\xBF" + utf8, u';', "UTF-8"},
        {"UTF-8 sem BOM e ;", utf8, u';', "UTF-8"},
        {"Windows-1252 e ,", ansi, u',', "Windows-1252"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TArquivoCSV a = LeCSV(c.bytes);
        EXPECT_EQ(a.separador, c.separador);
        EXPECT_EQ(a.codificacao, c.codificacao);
        EXPECT_EQ(a.cabecalho, QStringList({"Razão Social", "Grupo"}));
        ASSERT_EQ(a.linhas.size(), 3);
        const QString quebra = c.separador == u';' ? "\r\n" : "\n";
        EXPECT_EQ(a.Valores(a.linhas[0]),
                  QStringList({"Açougue; \"São\" João", "C"}).replaceInStrings(";", c.separador));
        EXPECT_EQ(a.Valores(a.linhas[1]), QStringList({"Linha um" + quebra + "Linha dois", "F"}));
        EXPECT_EQ(a.Valores(a.linhas[2]), QStringList({"Última", "T"}));
        EXPECT_EQ(QList<int>({a.linhas[0].numero, a.linhas[1].numero, a.linhas[2].numero}),
                  QList<int>({2, 3, 6}));
    }
    // The Windows file's accents reach the database as typed.
    const TResultadoImportacao r = ImportaTudo(ansi);
    EXPECT_EQ(r.inseridas, 3);
    EXPECT_EQ(Linhas("SELECT razaoSocial, grupo FROM pessoas ORDER BY idPessoa"),
              QStringList({"Açougue, \"São\" João|C", "Linha um\nLinha dois|F", "Última|T"}));
}

// A CPF/CNPJ already in the database, however it is written there or in the file: the line is
// skipped, or the person gets the file's values for the cells that hold one and keeps the rest
// (an empty cell keeps her e-mail, and her history shows no change of it). A document the file
// repeats is imported each time, as the record window allows after asking; one already in the
// database that the file repeats updates that person once for each line. A person deleted by
// another program after the import read the people, before it locked her, is refused with her
// lines: she is not counted as updated nor brought back.
TEST_F(ImportTest, ExistingDocumentIsSkippedOrUpdatesThatPerson) {
    struct Caso {
        const char* nome;
        TRepetidos politica;
        bool apagadaDurante; // person 1 deleted by another program while the import runs
        TResultadoImportacao esperado;
        QStringList pessoas;
        QStringList historico; // key, operation, column, old, new (name, document and e-mail only)
    };
    const QStringList novas = {"3|I|(importação)|-|linha 3", "4|I|(importação)|-|linha 4"};
    const QString apagada = "A pessoa foi apagada durante a importação.";
    const Caso casos[] = {
        {"ignorar",
         TRepetidos::Ignorar,
         false,
         {2, 0, 2, false, {}},
         {"1|ANTIGA|11.222.333/0001-81|antiga@x.com|3", "2|OUTRA|-|-|3", "3|NOVA|45723174000110|nova@x.com|7",
          "4|NOVA FILIAL|45723174000110|-|7"},
         novas},
        {"atualizar",
         TRepetidos::Atualizar,
         false,
         {2, 2, 0, false, {}},
         {"1|DE NOVO|11222333000181|antiga@x.com|7", "2|OUTRA|-|-|3", "3|NOVA|45723174000110|nova@x.com|7",
          "4|NOVA FILIAL|45723174000110|-|7"},
         QStringList{"1|A|cpfCnpj|11.222.333/0001-81|11222333000181", "1|A|razaoSocial|ANTIGA|ATUALIZADA",
                     "1|A|razaoSocial|ATUALIZADA|DE NOVO"} +
             novas},
        {"apagada durante a importação",
         TRepetidos::Atualizar,
         true,
         {2, 0, 0, false, {{2, apagada}, {5, apagada}}},
         {"2|OUTRA|-|-|3", "3|NOVA|45723174000110|nova@x.com|7", "4|NOVA FILIAL|45723174000110|-|7"},
         novas},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM pessoas");
        exec(raw(), "DELETE FROM historico");
        exec(raw(), "ALTER TABLE pessoas AUTO_INCREMENT = 1");
        exec(raw(),
             "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj, email, idOperador) VALUES "
             "(1, 'C', 'J', 'ANTIGA', '11.222.333/0001-81', 'antiga@x.com', 3), "
             "(2, 'C', 'J', 'OUTRA', NULL, NULL, 3)");
        // The other program's delete, not yet committed, holds the person's row: the import still
        // reads her among the people, and its lock on her waits until the delete commits.
        MysqlPtr outro;
        std::thread commit;
        if (c.apagadaDurante) {
            outro = connectRaw(Banco());
            exec(outro.get(), "START TRANSACTION");
            exec(outro.get(), "DELETE FROM pessoas WHERE idPessoa = 1");
            commit = std::thread([m = outro.get()] {
                for (int i = 0; i < 3000; ++i) {
                    if (scalar(m, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> "
                                  "CONNECTION_ID() AND INFO LIKE '%FOR UPDATE'") != "0")
                        break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                exec(m, "COMMIT");
            });
        }
        const auto junta = qScopeGuard([&] {
            if (commit.joinable())
                commit.join();
        });
        const TResultadoImportacao r = ImportaTudo("Grupo;Razão Social;CNPJ;E-mail\r\n"
                                                   "C;ATUALIZADA;11222333000181;\r\n"
                                                   "C;NOVA;45.723.174/0001-10;nova@x.com\r\n"
                                                   "C;NOVA FILIAL;45723174000110;\r\n"
                                                   "C;DE NOVO;11.222.333/0001-81;\r\n",
                                                   c.politica);
        EXPECT_EQ(r.inseridas, c.esperado.inseridas);
        EXPECT_EQ(r.atualizadas, c.esperado.atualizadas);
        EXPECT_EQ(r.ignoradas, c.esperado.ignoradas);
        QStringList recusadas, queriamos;
        for (const TRecusa& x : r.recusadas)
            recusadas << QStringLiteral("%1: %2").arg(x.linha).arg(x.motivo);
        for (const TRecusa& x : c.esperado.recusadas)
            queriamos << QStringLiteral("%1: %2").arg(x.linha).arg(x.motivo);
        EXPECT_EQ(recusadas, queriamos);
        EXPECT_EQ(Linhas("SELECT idPessoa, razaoSocial, IFNULL(cpfCnpj, '-'), IFNULL(email, '-'), idOperador "
                         "FROM pessoas ORDER BY idPessoa"),
                  c.pessoas);
        EXPECT_EQ(Linhas("SELECT chave, operacao, campo, IFNULL(valorAntigo, '-'), IFNULL(valorNovo, '-') "
                         "FROM historico WHERE tabela = 'pessoas' AND campo IN ('razaoSocial', 'cpfCnpj', "
                         "'email', '(importação)') ORDER BY chave, campo, evento"),
                  c.historico);
    }
}

// Cancel after the first statement, or a connection lost after it: nothing of the file stays,
// and the reason of a failure says so in Portuguese. Meanwhile another program saves a person of
// its own without waiting for the import, and both keep theirs, with keys the server chose. The
// import's keys step by three (as on a node of a three-node cluster), and refused lines break the
// run of lines, here and there and every other line near the end: each person's history still
// names her own line.
TEST_F(ImportTest, CancelOrFailureKeepsNothingAndAnotherProgramSavesMeanwhile) {
    QByteArray csv = "Grupo;Razão Social;Nome Fantasia\r\n";
    constexpr int kPessoas = 12000;
    int aceitas = 0;
    for (int i = 1; i <= kPessoas; ++i) {
        const bool recusada = i % 1000 == 0 || (i > kPessoas - 100 && i % 2 == 0);
        aceitas += !recusada;
        csv += (recusada ? "X" : "C") + QByteArray(";PESSOA ") + QByteArray::number(i) + ";" +
               QByteArray(40, 'x') + "\r\n";
    }
    const TArquivoCSV arquivo = LeCSV(csv);

    enum class Passo { Cancela, Derruba, Continua };
    for (Passo passo : {Passo::Cancela, Passo::Derruba, Passo::Continua}) {
        SCOPED_TRACE(static_cast<int>(passo));
        TImportacaoPessoas imp = Importacao();
        imp.Confere(arquivo, MapeamentoInicial(arquivo.cabecalho, imp.Campos()));
        ASSERT_EQ(imp.Aceitas(), aceitas);
        // The file is checked in runs of lines side by side: the refusals still come in its order.
        QList<int> recusadas;
        for (const TRecusa& r : imp.Recusas())
            recusadas << r.linha;
        EXPECT_EQ(recusadas.size(), kPessoas - aceitas);
        EXPECT_TRUE(std::is_sorted(recusadas.begin(), recusadas.end()));
        if (passo == Passo::Continua)
            dm->ZConnection->ExecuteDirect("SET SESSION auto_increment_increment = 3");
        QList<int> chamadas;
        const auto progresso = [&](int feitas, int total) {
            EXPECT_EQ(total, aceitas);
            chamadas << feitas;
            if (chamadas.size() > 1)
                return true;
            switch (passo) {
            case Passo::Cancela:
                return false;
            case Passo::Derruba:
                exec(raw(),
                     QStringLiteral("KILL CONNECTION %1").arg(mysql_thread_id(dm->ZConnection->Handle())));
                return true;
            case Passo::Continua:
                // Another program's save, while the import's rows are written and not committed.
                exec(raw(),
                     "INSERT INTO pessoas (grupo, tipo, razaoSocial) VALUES ('F', 'J', 'OUTRO PROGRAMA')");
                return true;
            }
            return true;
        };
        if (passo == Passo::Derruba) {
            try {
                imp.Importa(TRepetidos::Ignorar, progresso);
                ADD_FAILURE() << "a lost connection was not reported";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().startsWith(
                    "A importação foi desfeita: nenhuma pessoa do arquivo foi gravada.\r"))
                    << e.Message().toStdString();
                EXPECT_NE(ErroNaCadeia<EConexaoPerdida>(e), nullptr) << "the loss, under the label";
            }
        } else {
            const TResultadoImportacao r = imp.Importa(TRepetidos::Ignorar, progresso);
            EXPECT_EQ(r.cancelada, passo == Passo::Cancela);
            EXPECT_EQ(r.inseridas, passo == Passo::Cancela ? 0 : aceitas);
        }
        ASSERT_FALSE(chamadas.isEmpty());
        EXPECT_LT(chamadas.front(), aceitas) << "one statement only: Cancel came too late to be tried";
        if (passo != Passo::Continua) {
            EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), "0");
            EXPECT_EQ(Valor("SELECT COUNT(*) FROM historico"), "0") << "history of people never kept";
            EXPECT_EQ(chamadas.size(), 1);
        }
    }
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), QString::number(aceitas + 1));
    EXPECT_EQ(Valor("SELECT COUNT(DISTINCT idPessoa) FROM pessoas"), QString::number(aceitas + 1));
    // Each imported person's inclusion names her own key and her line of the file.
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas p JOIN historico h ON h.tabela = 'pessoas' AND h.chave = "
                    "p.idPessoa AND h.operacao = 'I' AND h.valorNovo = CONCAT('linha ', "
                    "SUBSTRING_INDEX(p.razaoSocial, ' ', -1) + 1)"),
              QString::number(aceitas));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas WHERE razaoSocial = 'OUTRO PROGRAMA'"), "1");
    EXPECT_EQ(
        Valor(
            "SELECT razaoSocial FROM pessoas WHERE nomeFantasia IS NOT NULL ORDER BY idPessoa DESC LIMIT 1"),
        QString("PESSOA %1").arg(kPessoas - 1));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM historico"), QString::number(aceitas));
}

// Mappings that cannot be imported are refused before any line is looked at.
// A customer spreadsheet has no group column: the group chosen in the window goes to the new
// people, and a person the file updates keeps her own. Without a chosen group the file must
// still name one.
TEST_F(ImportTest, AFileWithoutGroupTakesTheChosenOneForNewPeopleOnly) {
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj, idOperador) VALUES "
                "(1, 'C', 'J', 'ANTIGA', '11.222.333/0001-81', 3)");
    TImportacaoPessoas imp = Importacao();
    const TArquivoCSV arquivo =
        LeCSV("Razão Social;CNPJ\r\nATUALIZADA;11222333000181\r\nNOVA;45723174000110\r\n");
    const QStringList mapeamento = MapeamentoInicial(arquivo.cabecalho, imp.Campos());
    EXPECT_THROW(imp.Confere(arquivo, mapeamento), Exception);
    imp.SetGrupoPadrao(QStringLiteral("T"));
    imp.Confere(arquivo, mapeamento);
    EXPECT_TRUE(imp.Recusas().isEmpty());
    const TResultadoImportacao r = imp.Importa(TRepetidos::Atualizar);
    EXPECT_EQ(r.inseridas, 1);
    EXPECT_EQ(r.atualizadas, 1);
    EXPECT_EQ(Linhas("SELECT razaoSocial, grupo FROM pessoas ORDER BY idPessoa"),
              QStringList({"ATUALIZADA|C", "NOVA|T"}));
}

// A customer spreadsheet's own titles find their fields: the list's titles, and the words people
// use for an address ("Endereço", "Rua"), accents and case aside.
TEST_F(ImportTest, TitlesPeopleWriteFindTheirFields) {
    const TImportacaoPessoas imp = Importacao();
    const struct {
        const char* titulo;
        const char* campo;
    } casos[] = {
        {"Endereço", "logradouro"},        {"RUA", "logradouro"},   {"endereco", "logradouro"},
        {"Logradouro", "logradouro"},      {"Telefone", "tel"},     {"Celular", "cel"},
        {"Nome Fantasia", "nomeFantasia"}, {"Município", "cidade"}, {"Coluna sem campo", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.titulo);
        EXPECT_EQ(MapeamentoInicial({QString::fromUtf8(c.titulo)}, imp.Campos()),
                  QStringList{QString::fromUtf8(c.campo)});
    }
}

TEST_F(ImportTest, MappingWithoutNameOrGroupOrWithAFieldTwiceIsRefused) {
    struct Caso {
        QStringList mapeamento;
        const char* erro;
    };
    const Caso casos[] = {
        {{"grupo", "", ""}, "Escolha a coluna do arquivo que traz o campo Razão Social."},
        {{"", "razaoSocial", ""}, "Escolha a coluna do arquivo que traz o campo Grupo."},
        {{"grupo", "razaoSocial", "razaoSocial"},
         "O campo razaoSocial foi escolhido para mais de uma coluna."},
        {{"grupo", "razaoSocial", "uf"},
         "A UF só serve para achar a cidade: escolha também a coluna da cidade."},
    };
    const TArquivoCSV arquivo = LeCSV("a;b;c\r\nC;NOME;SP\r\n");
    for (const Caso& c : casos) {
        TImportacaoPessoas imp = Importacao();
        try {
            imp.Confere(arquivo, c.mapeamento);
            ADD_FAILURE() << c.erro;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.erro));
        }
    }
}

} // namespace
} // namespace importacao
