#include "backup/UBackupRestore.h"
#include "data/UDM1.h"
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "schema/USGDB.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmConexao.h"
#include "support/ConexaoTeste.h"
#include "support/Pessoa.h"
#include "support/Programa.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMultiHash>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Three private servers for the suite: one that takes TLS connections only (its certificate made
// out to 127.0.0.1), one whose certificate names another host (from another CA), and one without
// TLS at all, with the general log on so that what reached it can be read.
class Servidores {
public:
    Servidores()
        : exigeTls({}, {{QStringLiteral("VANTORO_DB_TLS"), QStringLiteral("require")}}),
          outroNome({}, {{QStringLiteral("VANTORO_DB_TLS"), QStringLiteral("require")},
                         {QStringLiteral("VANTORO_DB_TLS_NAME"), QStringLiteral("outro.exemplo")}}),
          semTls({QStringLiteral("--general-log=1"), QStringLiteral("--general-log-file=geral.log")},
                 {{QStringLiteral("VANTORO_DB_TLS"), QStringLiteral("off")}}) {
        if (exigeTls.settings().tlsCa.isEmpty() || outroNome.settings().tlsCa.isEmpty())
            throw std::runtime_error("dbserver.sh made no CA for a TLS server");
        if (!semTls.settings().tlsCa.isEmpty())
            throw std::runtime_error("the plain server speaks TLS");
    }
    PrivateServer exigeTls;
    PrivateServer outroNome;
    PrivateServer semTls;
};

Servidores* servidores = nullptr;

class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() { servidores = new Servidores; }
    static void TearDownTestSuite() {
        delete servidores;
        servidores = nullptr;
    }
    void SetUp() override { ASSERT_NE(servidores, nullptr) << "the private servers did not start"; }

    static void Aplica(TZConnection& c, const ServerSettings& s, const QString& modo, const QString& ca) {
        TConfiguracaoConexao cfg = ConfiguracaoTeste({}, s);
        cfg.tls = modo;
        cfg.tlsCa = ca;
        AplicaConfiguracaoConexao(c, cfg);
    }

    // The server's own word on the session: its TLS protocol, empty in clear text.
    static QString VersaoNoServidor(MYSQL* m) {
        const QStringList r = rows(m, QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_version'"));
        return r.isEmpty() ? QString() : r.first().section(u'|', 1);
    }
};

// The shared session, a reading thread's session and a list read progressively all speak TLS
// with the server that refuses anything else, the certificate checked against the CA.
TEST_F(Tls, TheSharedAndTheReadingSessionsAreEncryptedAndVerified) {
    const ServerSettings& s = servidores->exigeTls.settings();
    TZConnection conexao;
    Aplica(conexao, s, QStringLiteral("verificado"), s.tlsCa);
    conexao.Connect();
    EXPECT_TRUE(conexao.TlsVersion().startsWith(QLatin1String("TLSv1.")))
        << conexao.TlsVersion().toStdString();
    EXPECT_EQ(VersaoNoServidor(conexao.Handle()), conexao.TlsVersion());

    const MysqlPtr leitura = conexao.ReaderSessions()();
    ASSERT_TRUE(leitura);
    EXPECT_TRUE(VersaoNoServidor(leitura.get()).startsWith(QLatin1String("TLSv1.")));

    TZReadOnlyQuery lista;
    lista.SetConnection(&conexao);
    lista.SetProgressive(true);
    lista.SQL() = QStringList{QStringLiteral("SELECT seq FROM mysql.seq_1_to_20000")};
    lista.Open();
    ASSERT_TRUE(lista.WaitLoaded());
    EXPECT_EQ(lista.RecordCount(), 20000);
}

// Provisioning's own connection and the dump it takes before a change: the server refuses clear
// text, so both having worked means both were encrypted.
TEST_F(Tls, ProvisioningAndItsDumpAreEncrypted) {
    const ServerSettings& s = servidores->exigeTls.settings();
    const QString banco = uniqueName(QStringLiteral("tlsprov"));
    {
        const MysqlPtr m = connectRaw(s);
        exec(m.get(), QStringLiteral("CREATE DATABASE `%1`").arg(banco));
        exec(m.get(),
             QStringLiteral("CREATE TABLE `%1`.marca (id INT PRIMARY KEY, texto VARCHAR(20))").arg(banco));
        exec(m.get(), QStringLiteral("INSERT INTO `%1`.marca VALUES (1, 'cifrado-ok')").arg(banco));
    }
    QTemporaryDir exe;
    SetPastaExecutavel(exe.path() + u'/');
    {
        TMysql dialeto(s.host, s.user, s.password, static_cast<quint16>(s.port), {},
                       {QStringLiteral("tls=verificado"), QStringLiteral("tls_ca=") + s.tlsCa});
        dialeto.CriarDB(banco);
        dialeto.CriaBackup();
    }
    SetPastaExecutavel({});
    QFile dump(exe.path() + QStringLiteral("/Backup/") + banco + QStringLiteral("_v") +
               QStringLiteral(VANTORO_TEST_BUILD) + QStringLiteral(".sql"));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly)) << dump.fileName().toStdString();
    EXPECT_TRUE(dump.readAll().contains("cifrado-ok"));
}

// Each refusal names its setting, in Portuguese, and no statement reaches a server in clear text.
TEST_F(Tls, RefusalsNameTheSettingAndNothingGoesInClearText) {
    const ServerSettings& exige = servidores->exigeTls.settings();
    const ServerSettings& outro = servidores->outroNome.settings();
    const ServerSettings& plano = servidores->semTls.settings();
    struct Caso {
        const char* nome;
        const ServerSettings* servidor;
        QString modo;
        QString ca;
        QString mensagem; // the start of the error; empty when the session is made
        bool cifrada;
    };
    const Caso casos[] = {
        {"a CA that did not issue the certificate", &exige, "verificado", outro.tlsCa,
         TZConnection::TlsCertificateMessage(exige.host, int(exige.port), outro.tlsCa), false},
        {"a certificate made out to another name", &outro, "verificado", outro.tlsCa,
         TZConnection::TlsNameMessage(outro.host, int(outro.port)), false},
        {"required, server without TLS",
         &plano,
         "exigido",
         {},
         TZConnection::TlsMissingMessage(plano.host, int(plano.port), "exigido"),
         false},
        {"verified, server without TLS", &plano, "verificado", exige.tlsCa,
         TZConnection::TlsMissingMessage(plano.host, int(plano.port), "verificado"), false},
        {"a CA file that is not there", &exige, "verificado", exige.tlsCa + ".sumiu",
         TZConnection::TlsFileMessage("TLSCA", exige.tlsCa + ".sumiu", "No such file or directory"), false},
        {"a word that is no mode", &exige, "sim", {}, TZConnection::TlsModeMessage("sim"), false},
        {"preferred, server with TLS, no CA", &exige, "preferido", {}, {}, true},
        {"preferred, server without TLS", &plano, "", {}, {}, false},
        {"required, server with TLS, no CA", &exige, "exigido", {}, {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TZConnection conexao;
        Aplica(conexao, *c.servidor, c.modo, c.ca);
        QString erro;
        try {
            conexao.Connect();
        } catch (const std::exception& e) {
            erro = MensagemDe(e);
        }
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(!conexao.TlsVersion().isEmpty(), c.cifrada);
            continue;
        }
        EXPECT_TRUE(erro.startsWith(c.mensagem)) << erro.toStdString();
        EXPECT_FALSE(conexao.Connected());
    }

    // The plain server's log, after one more session of the test's own: the sessions refused
    // in clear text (the first ones to log in) sent no statement at all, while the preferred
    // session and the test's ran theirs.
    exec(connectRaw(plano).get(), QStringLiteral("SELECT 'marca-do-fim'"));
    QFile log(servidores->semTls.path() + QStringLiteral("/data/geral.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QList<QByteArray> sessoes;
    QMultiHash<QByteArray, QByteArray> comandos;
    for (const QByteArray& linha : log.readAll().split('\n')) {
        // "<time>\t<id> <command>\t<argument>", the time left blank within one second.
        const QList<QByteArray> partes = linha.split('\t');
        if (partes.size() < 3)
            continue;
        const QList<QByteArray> idComando = partes[partes.size() - 2].simplified().split(' ');
        if (idComando.size() != 2)
            continue;
        if (idComando[1] == "Connect" && partes.last().startsWith(plano.user.toUtf8() + '@'))
            sessoes << idComando[0];
        else if (idComando[1] == "Query")
            comandos.insert(idComando[0], partes.last());
    }
    ASSERT_GE(sessoes.size(), 3) << "the refused required session, the preferred one and the test's";
    for (qsizetype i = 0; i + 2 < sessoes.size(); ++i)
        EXPECT_EQ(comandos.values(sessoes[i]), QList<QByteArray>{}) << "a refused session ran statements";
    EXPECT_FALSE(comandos.values(sessoes[sessoes.size() - 2]).isEmpty()) << "so the log would show them";
}

// The settings file's TLS keys: a file named without its folder lies beside the settings file,
// and a word that is no mode is refused naming the file.
TEST(ConfiguracaoTls, KeysAreReadBesideTheFileAndAnUnknownModeNamesIt) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("vantoro.ini"));
    TConfiguracaoConexao c{QStringLiteral("10.0.0.5"), 3306, QStringLiteral("vantoro"), QStringLiteral("u"),
                           QStringLiteral("s")};
    c.tls = QStringLiteral("verificado");
    c.tlsCa = QStringLiteral("certs/ca.pem");
    GravaConfiguracaoConexao(arquivo, c);
    const TConfiguracaoConexao lida = LeConfiguracaoConexao(arquivo);
    EXPECT_EQ(lida.tls, QStringLiteral("verificado"));
    EXPECT_EQ(lida.tlsCa, pasta.filePath(QStringLiteral("certs/ca.pem")));

    {
        QSettings ini(arquivo, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Conexao/TLS"), QStringLiteral("talvez"));
    }
    try {
        LeConfiguracaoConexao(arquivo);
        ADD_FAILURE() << "an unknown mode was taken";
    } catch (const std::exception& e) {
        EXPECT_TRUE(MensagemDe(e).contains(arquivo));
        EXPECT_TRUE(MensagemDe(e).contains(QStringLiteral("chave TLS")));
    }
}

// The connection window offers the mode and the CA; a test against the TLS-only server says the
// connection is protected, and OK writes both to the settings file.
TEST_F(Tls, TheConnectionWindowTestsAndWritesTheModeAndTheCa) {
    const ServerSettings& s = servidores->exigeTls.settings();
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("vantoro.ini"));
    ScriptedMessageBox caixas;
    TfrmConexao janela(arquivo);
    ASSERT_TRUE(AtivaJanela(&janela));
    for (auto [caixa, texto] :
         {std::pair{janela.edtHost, s.host}, std::pair{janela.edtPorta, QString::number(s.port)},
          std::pair{janela.edtUsuario, s.user}, std::pair{janela.edtSenha, s.password},
          std::pair{janela.edtCa, s.tlsCa}}) {
        Clica(caixa);
        ASSERT_TRUE(Tecla(Qt::Key_A, Qt::ControlModifier));
        ASSERT_TRUE(Digita(texto));
    }
    // The mode by keyboard, as a person moves through a combo box: it follows the password.
    Clica(janela.edtSenha);
    ASSERT_TRUE(Tecla(Qt::Key_Tab));
    ASSERT_TRUE(janela.cbxTls->hasFocus());
    ASSERT_TRUE(Tecla(Qt::Key_Down));
    ASSERT_TRUE(Tecla(Qt::Key_Down));
    ASSERT_EQ(janela.cbxTls->currentData().toString(), QStringLiteral("verificado"));

    Clica(janela.btnTestar);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, QStringLiteral("Conexão bem-sucedida."));
    EXPECT_TRUE(janela.lblSituacao->text().startsWith(QStringLiteral("Conexão protegida (TLSv1.")))
        << janela.lblSituacao->text().toStdString();

    Clica(janela.btnOk);
    ASSERT_EQ(janela.result(), QDialog::Accepted) << caixas.boxes.last().text.toStdString();
    const TConfiguracaoConexao lida = LeConfiguracaoConexao(arquivo);
    EXPECT_EQ(lida.tls, QStringLiteral("verificado"));
    EXPECT_EQ(lida.tlsCa, s.tlsCa);

    // A CA that did not issue the server's certificate: the window says so, and writes nothing.
    QFile::remove(arquivo);
    janela.edtCa->setText(servidores->outroNome.settings().tlsCa);
    Clica(janela.btnTestar);
    ASSERT_EQ(caixas.boxes.size(), 2);
    EXPECT_TRUE(caixas.boxes[1].text.contains(QStringLiteral("chave TLSCA")))
        << caixas.boxes[1].text.toStdString();
}

// The main window's status bar says whether the program's connection is encrypted.
class BarraDeStatus : public Programa {
protected:
    bool ServidorProprio() const override { return true; }
    QHash<QString, QString> AmbienteDoServidor() const override {
        return {{QStringLiteral("VANTORO_DB_TLS"), QStringLiteral("require")}};
    }
};

TEST_F(BarraDeStatus, SaysTheConnectionIsProtected) {
    auto* rotulo = principal->findChild<QLabel*>(QStringLiteral("lblConexao"));
    ASSERT_NE(rotulo, nullptr);
    DM1->ZConnection->Connect();
    EXPECT_TRUE(rotulo->isVisible());
    EXPECT_TRUE(rotulo->text().startsWith(QStringLiteral("Conexão protegida (TLSv1.")))
        << rotulo->text().toStdString();

    // Plain, on this machine (the scratch server, told not to encrypt): said plainly, no alarm.
    DM1->ZConnection->Disconnect();
    TConfiguracaoConexao plano = ConfiguracaoTeste({});
    plano.tls = QStringLiteral("desligado");
    AplicaConfiguracaoConexao(*DM1->ZConnection, plano);
    DM1->ZConnection->Connect();
    EXPECT_EQ(rotulo->text(), QStringLiteral("Conexão local, sem criptografia"));
}

} // namespace
