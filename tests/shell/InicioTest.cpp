#include "platform/ui/UAplicacao.h"
#include "shell/UInicio.h"
#include "platform/ui/UMDI.h"
#include "support/ScriptedMessageBox.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <gtest/gtest.h>
#include <mysql.h>

namespace {

class StatusGravado : public IStatusControl {
public:
    void SetCaption(const QString& texto) override { textos.append(texto); }
    QStringList textos;
};

// A connection attempt to a port where nothing listens, through the client library itself, so
// the test sees the real wording of an unreachable server.
[[noreturn]] void FalhaDeConexao() {
    MYSQL* m = mysql_init(nullptr);
    unsigned timeout = 2;
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_real_connect(m, "127.0.0.1", "ninguem", "", nullptr, 1, nullptr, 0);
    const QString erro = QString::fromUtf8(mysql_error(m));
    mysql_close(m);
    throw Exception(QStringLiteral("TDB.CriarDB:") + CR + "TMysql.Conectar" + CR + erro);
}

TEST(InicioTest, StartUpCreatesMDIOrShowsOneBoxAndTerminates) {
    struct Caso {
        const char* nome;
        std::function<void()> verifica;
        QString box; // empty: success
    };
    const Caso casos[] = {
        {"schema up to date", [] {}, {}},
        {"server unreachable, deep in the chain", FalhaDeConexao,
         QStringLiteral("Erro na conexão.\rNão foi possivel se conectar ao servidor.")},
        {"statement rejected",
         [] {
             throw Exception(QStringLiteral("TDB.CriarDB:\rTMysql.CriarTabela\rTable 'x' already exists"));
         },
         QStringLiteral("Erro na conexão.\rTDB.CriarDB:\rTMysql.CriarTabela\rTable 'x' already exists")},
    };
    SetStatusPause(0);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        testsupport::ScriptedMessageBox caixas;
        StatusGravado status;
        SetStatusControl(&status);
        MDI.reset();
        ResetTerminated();

        PreparaInicio(c.verifica);

        SetStatusControl(nullptr);
        EXPECT_EQ(status.textos.value(0), "Verificando estrutura do banco de dados");
        if (c.box.isEmpty()) {
            EXPECT_NE(MDI, nullptr);
            EXPECT_FALSE(Terminated());
            EXPECT_TRUE(caixas.boxes.isEmpty());
            continue;
        }
        EXPECT_EQ(MDI, nullptr);
        EXPECT_TRUE(Terminated());
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, c.box);
        EXPECT_EQ(caixas.boxes[0].caption, "MySQL");
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    }
    MDI.reset();
    ResetTerminated();
}

} // namespace
