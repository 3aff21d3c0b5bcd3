#include "BancoTeste.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "support/ConexaoTeste.h"
#include "support/ProxyTcp.h"

#include <QScopeGuard>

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
        EXPECT_NE(ErroNaCadeia<EConexaoPerdida>(e), nullptr) << e.what();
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

// The connection drops at the COMMIT of a save, through a proxy that loses either the server's
// answer (the commit took place) or the COMMIT itself (it did not). The record window's save
// looks the row up by its key on a new session: saved, it says so and goes on as after a save,
// so a second "Salvar" cannot save it twice; not saved, the record is typed again, as before.
class CommitPerdido : public BancoTeste {};

TEST_F(CommitPerdido, ASaveWhoseCommitAnswerIsLostIsNeitherSavedTwiceNorLost) {
    ProxyTcp proxy(static_cast<quint16>(serverSettings().port));
    TConfiguracaoConexao c = ConfiguracaoTeste(banco());
    c.porta = proxy.porta();
    c.tls = QStringLiteral("desligado"); // the proxy reads the statements
    c.tlsCa.clear();
    AplicaConfiguracaoConexao(*dm->ZConnection, c);
    dm->ZConnection->SetProperty(QStringLiteral("compress"), {});
    IdOperadorLogado = QStringLiteral("7");
    const auto volta = qScopeGuard([] { IdOperadorLogado.clear(); });
    const auto quantas = [&](const QString& razao) {
        return scalar(raw(),
                      QStringLiteral("SELECT COUNT(*) FROM pessoas WHERE razaoSocial = '%1'").arg(razao));
    };
    const auto eventos = [&](const QString& razao) {
        return scalar(
            raw(), QStringLiteral("SELECT COUNT(DISTINCT h.evento) FROM historico h JOIN pessoas p ON "
                                  "h.tabela = 'pessoas' AND h.chave = p.idPessoa WHERE p.razaoSocial = '%1'")
                       .arg(razao));
    };
    struct Caso {
        const char* nome;
        ProxyTcp::Commit perde;
        bool gravado;
    };
    const Caso casos[] = {
        {"NOVA QUE CHEGOU", ProxyTcp::Commit::PerdeResposta, true},
        {"NOVA QUE NAO CHEGOU", ProxyTcp::Commit::PerdeComando, false},
    };
    TZQuery* q = dm->zqPessoas;
    q->Open();
    int perdidos = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        q->Append();
        Preenche(*q, {{"grupo", "C"}, {"tipo", "F"}, {"razaoSocial", caso.nome}, {"codCidade", "3550308"}});
        proxy.Perde(caso.perde);
        caixas.boxes.clear();
        if (caso.gravado) {
            ASSERT_TRUE(SalvaEConfirma(*q));
            EXPECT_EQ(q->State(), dsBrowse);
            ASSERT_EQ(caixas.boxes.size(), 1);
            EXPECT_TRUE(caixas.boxes[0].text.contains(QStringLiteral("o registro foi gravado")));
        } else {
            EXPECT_THROW(SalvaEConfirma(*q), Exception);
            EXPECT_EQ(q->State(), dsInsert) << "not saved: typed again";
            EXPECT_EQ(q->FieldByName("razaoSocial").AsString(), caso.nome);
            EXPECT_EQ(quantas(caso.nome), QStringLiteral("0"));
            ASSERT_TRUE(SalvaEConfirma(*q));
        }
        EXPECT_EQ(proxy.Perdidos(), ++perdidos);
        EXPECT_EQ(quantas(caso.nome), QStringLiteral("1"));
        EXPECT_EQ(eventos(caso.nome), QStringLiteral("1")) << "the person and her history, once";
    }

    // An edit whose commit took place: the row holds what was typed, so it was saved.
    q->Edit();
    q->FieldByName("razaoSocial").SetAsString(QStringLiteral("EDITADA"));
    proxy.Perde(ProxyTcp::Commit::PerdeResposta);
    ASSERT_TRUE(SalvaEConfirma(*q));
    EXPECT_EQ(q->State(), dsBrowse);
    EXPECT_EQ(quantas(QStringLiteral("EDITADA")), QStringLiteral("1"));
    EXPECT_EQ(eventos(QStringLiteral("EDITADA")), QStringLiteral("2"));
}
