#include "BancoTeste.h"
#include "data/UQuery.h"

// A server restarted under the data module: the operation that meets the lost connection fails
// with a clear error, the next one connects again, and an edit posted before the restart and
// not committed is never reported as saved. The test runs its own server, since restarting the
// shared one would break the tests running beside it.

using namespace testsupport;

namespace {

TConfiguracaoConexao Configuracao(const PrivateServer& servidor, const QString& banco) {
    const ServerSettings& s = servidor.settings();
    return {s.host, static_cast<int>(s.port), banco, s.user, s.password};
}

} // namespace

TEST(Reconnection, RestartFailsOnceAndDoesNotReportTheUncommittedAsSaved) {
    PrivateServer servidor;
    {
        MysqlPtr m = connectRaw(servidor.settings());
        exec(m.get(), "CREATE DATABASE reconexao");
        CriaTabelasDoCatalogo(m.get(), "reconexao", servidor.settings());
        exec(m.get(),
             "INSERT INTO reconexao.pessoas (idPessoa, razaoSocial) VALUES (1, 'ANTES'), (2, 'OUTRA')");
    }
    ScriptedMessageBox caixas;
    TDM1 dm;
    AplicaConfiguracaoConexao(*dm.ZConnection, Configuracao(servidor, "reconexao"));
    auto razao = [&] {
        MysqlPtr m = connectRaw(servidor.settings());
        return scalar(m.get(), "SELECT razaoSocial FROM reconexao.pessoas WHERE idPessoa = 1");
    };

    // Posted, not committed, then the server restarts.
    dm.zqPessoas->Open();
    dm.zqPessoas->Edit();
    dm.zqPessoas->FieldByName("razaoSocial").SetAsString("DEPOIS");
    ASSERT_TRUE(sttSalvar(*dm.zqPessoas));
    servidor.restart();
    try {
        dm.ZConnection->Commit();
        ADD_FAILURE() << "a commit on a lost connection was reported as done";
    } catch (const Exception& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_EQ(razao(), "ANTES");

    // The next operations connect again and work.
    dm.zqPessoas->Close();
    dm.zqPessoas->Open();
    EXPECT_EQ(dm.zqPessoas->FieldByName("razaoSocial").AsString(), "ANTES");
    dm.zqPessoas->Edit();
    dm.zqPessoas->FieldByName("razaoSocial").SetAsString("DE NOVO");
    ASSERT_TRUE(sttSalvar(*dm.zqPessoas));
    dm.ZConnection->Commit();
    EXPECT_EQ(razao(), "DE NOVO");

    // A read after a restart: one clear error, then the same read works.
    servidor.restart();
    EXPECT_THROW(dm.zqPessoas->Refresh(), Exception);
    EXPECT_NO_THROW(dm.zqPessoas->Open());
    EXPECT_NO_THROW(dm.zqPessoas->Refresh());
    EXPECT_EQ(dm.zqPessoas->RecordCount(), 2);
    EXPECT_EQ(GetConfig("G", "K", "padrao", *dm.ZConnection), "padrao");
}
