// Start-up as the program runs it: the data module reads its settings file and the schema is
// brought up to date; then either the MDI manager exists, or one box was shown and the
// application was told to end.
#include "Provisionamento.h"
#include "ServidorPrivado.h"
#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "platform/ui/UAplicacao.h"
#include "shell/UInicio.h"
#include "shell/UMDI.h"
#include "support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

struct Caso {
    const char* nome;
    std::function<TConfiguracaoConexao()> configuracao;
    std::function<QString(const TConfiguracaoConexao&)> caixa; // empty text: start-up succeeds
};

TConfiguracaoConexao DoServidor(const QString& banco) {
    const ServerSettings s = serverSettings();
    return {s.host, static_cast<int>(s.port), banco, s.user, s.password};
}

const QString kErro = QStringLiteral("Erro na conexão.\r");

TEST(Inicio, CriaOMDIOuMostraUmaCaixaETermina) {
    ScratchDatabase db(QStringLiteral("ini"));
    std::unique_ptr<ServidorPrivado> semCaixa;
    const Caso casos[] = {
        {"up to date after provisioning", [&] { return DoServidor(db.name()); }, {}},
        {"unreachable",
         [&] {
             auto c = DoServidor(db.name());
             c.porta = 1;
             return c;
         },
         [](const TConfiguracaoConexao&) { return kErro + "Não foi possivel se conectar ao servidor."; }},
        {"wrong password",
         [&] {
             auto c = DoServidor(db.name());
             c.senha += "x";
             return c;
         },
         [](const TConfiguracaoConexao& c) {
             return kErro + "TDB.CriarDB:\rTMysql.Create:\rAccess denied for user '" + c.usuario + "'@'" +
                    c.host + "' (using password: YES)";
         }},
        {"server that tells table names apart by letter case",
         [&] {
             semCaixa = std::make_unique<ServidorPrivado>(0);
             return TConfiguracaoConexao{"127.0.0.1", semCaixa->Porta(), db.name(), "root", ""};
         },
         [](const TConfiguracaoConexao&) {
             return kErro + "TDB.CriarDB:\rTMysql.Create:\rO servidor MySQL deve ser iniciado com "
                            "lower_case_table_names=1 (valor atual: 0); sem essa opção os nomes das tabelas "
                            "diferenciam maiúsculas de minúsculas.";
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        StatusGravado status;
        ScriptedMessageBox caixas;
        const TConfiguracaoConexao cfg = c.configuracao();
        GravaConfiguracaoConexao(amb.PastaExe() + "vantoro.ini", cfg);
        qputenv("VANTORO_INI", (amb.PastaExe() + "vantoro.ini").toUtf8());
        MDI.reset();
        ResetTerminated();
        TDM1 dm;

        PreparaInicio([&] { PreparaDM1(dm); });

        qunsetenv("VANTORO_INI");
        EXPECT_EQ(status.textos.value(0), "Verificando estrutura do banco de dados");
        if (!c.caixa) {
            EXPECT_NE(MDI, nullptr);
            EXPECT_FALSE(Terminated());
            EXPECT_TRUE(caixas.boxes.isEmpty());
            EXPECT_EQ(scalar(db.raw(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                      "TABLE_SCHEMA = '%1'")
                                           .arg(db.name())),
                      "8");
            continue;
        }
        EXPECT_EQ(MDI, nullptr);
        EXPECT_TRUE(Terminated());
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, c.caixa(cfg));
        EXPECT_EQ(caixas.boxes[0].caption, "MySQL");
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    }
    MDI.reset();
    ResetTerminated();
}

} // namespace
