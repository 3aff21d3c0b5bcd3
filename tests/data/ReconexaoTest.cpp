#include "BancoTeste.h"
#include "data/UQuery.h"

#include <QProcess>
#include <QTemporaryDir>

// A server restarted under the data module: the operation that meets the lost connection fails
// with a clear error, the next one connects again, and an edit posted before the restart and
// not committed is never reported as saved. The test runs its own server, since restarting the
// shared one would break the tests running beside it.

using namespace testsupport;

namespace {

class ServidorProprio {
public:
    ServidorProprio() {
        EXPECT_TRUE(pasta_.isValid());
        comando("start");
        QFile env(pasta_.filePath("connection.env"));
        if (!env.open(QIODevice::ReadOnly))
            throw std::runtime_error("no connection.env");
        for (const QByteArray& linha : env.readAll().split('\n')) {
            const qsizetype igual = linha.indexOf('=');
            if (igual > 0)
                valores_[QString::fromUtf8(linha.left(igual))] = QString::fromUtf8(linha.mid(igual + 1));
        }
    }
    ~ServidorProprio() { comando("stop"); }

    void Reinicia() {
        comando("stop");
        comando("start");
    }

    TConfiguracaoConexao Configuracao(const QString& banco) const {
        return {valores_.value("VANTORO_DB_HOST"), valores_.value("VANTORO_DB_PORT").toInt(), banco,
                valores_.value("VANTORO_DB_USER"), valores_.value("VANTORO_DB_PASSWORD")};
    }

    MysqlPtr Conecta() const {
        const TConfiguracaoConexao c = Configuracao({});
        MysqlPtr m(mysql_init(nullptr));
        mysql_options(m.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(m.get(), c.host.toUtf8().constData(), c.usuario.toUtf8().constData(),
                                c.senha.toUtf8().constData(), nullptr, static_cast<unsigned>(c.porta),
                                nullptr, 0))
            throw std::runtime_error(mysql_error(m.get()));
        return m;
    }

private:
    void comando(const char* acao) {
        QProcess p;
        p.start("bash", {QStringLiteral(VANTORO_SOURCE_DIR "/scripts/dbserver.sh"), acao, pasta_.path()});
        p.waitForFinished(120000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error(std::string("dbserver.sh ") + acao +
                                     " failed: " + p.readAllStandardError().toStdString());
    }

    QTemporaryDir pasta_;
    QHash<QString, QString> valores_;
};

} // namespace

TEST(Reconexao, ServidorReiniciadoDaUmErroClaroUmaVezENaoDaPorSalvoOQueNaoFoiConfirmado) {
    ServidorProprio servidor;
    {
        MysqlPtr m = servidor.Conecta();
        exec(m.get(), "CREATE DATABASE reconexao");
        CriaTabelasDoCatalogo(m.get(), "reconexao");
        exec(m.get(),
             "INSERT INTO reconexao.pessoas (idPessoa, razaoSocial) VALUES (1, 'ANTES'), (2, 'OUTRA')");
    }
    ScriptedMessageBox caixas;
    TDM1 dm;
    AplicaConfiguracaoConexao(*dm.ZConnection, servidor.Configuracao("reconexao"));
    auto razao = [&] {
        MysqlPtr m = servidor.Conecta();
        return scalar(m.get(), "SELECT razaoSocial FROM reconexao.pessoas WHERE idPessoa = 1");
    };

    // Posted, not committed, then the server restarts.
    dm.zqPessoas->Open();
    dm.zqPessoas->Edit();
    dm.zqPessoas->FieldByName("razaoSocial").SetAsString("DEPOIS");
    ASSERT_TRUE(sttSalvar(*dm.zqPessoas));
    servidor.Reinicia();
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
    servidor.Reinicia();
    EXPECT_THROW(dm.zqPessoas->Refresh(), Exception);
    EXPECT_NO_THROW(dm.zqPessoas->Open());
    EXPECT_NO_THROW(dm.zqPessoas->Refresh());
    EXPECT_EQ(dm.zqPessoas->RecordCount(), 2);
    EXPECT_EQ(GetConfig("G", "K", "padrao", *dm.ZConnection), "padrao");
}
