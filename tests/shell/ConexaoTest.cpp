#include "data/UDM1.h"
#include "platform/ui/UAplicacao.h"
#include "shell/UInicio.h"
#include "shell/UfrmConexao.h"
#include "support/Pessoa.h"
#include "support/ScriptedMessageBox.h"
#include "support/ServidorMudo.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace testsupport;

namespace {

const QString Caption = QStringLiteral("Conexão");

// A port of 127.0.0.1 where nothing listens: taken from the system, then given back.
quint16 PortaLivre() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof a;
    quint16 porta = 1;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &tamanho) == 0)
        porta = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return porta;
}

// Replaces the text of a box as a person does: a click in it, Ctrl+A, the new text.
void Preenche(QLineEdit* caixa, const QString& texto) {
    Clica(caixa);
    ASSERT_TRUE(caixa->hasFocus()) << caixa->objectName().toStdString();
    ASSERT_TRUE(Tecla(Qt::Key_A, Qt::ControlModifier));
    if (texto.isEmpty())
        ASSERT_TRUE(Tecla(Qt::Key_Delete));
    else
        ASSERT_TRUE(Digita(texto));
    ASSERT_EQ(caixa->text(), texto);
}

QString Mostradas(const ScriptedMessageBox& caixas) {
    QString t;
    for (const auto& b : caixas.boxes)
        t += b.caption + ": " + b.text + "\n";
    return t;
}

} // namespace

// Each edit is known by its label (the label's buddy), as a screen reader and Alt+letter see it.
TEST(ConexaoTest, EveryBoxHasItsLabelAsBuddy) {
    QTemporaryDir pasta;
    TfrmConexao janela(pasta.filePath("vantoro.ini"));
    QStringList rotulos;
    for (QLineEdit* caixa :
         {janela.edtHost, janela.edtPorta, janela.edtBanco, janela.edtUsuario, janela.edtSenha}) {
        QString achado;
        for (QLabel* l : janela.findChildren<QLabel*>())
            if (l->buddy() == caixa)
                achado = l->text();
        rotulos << achado;
    }
    EXPECT_EQ(rotulos, QStringList({"&Servidor:", "&Porta:", "&Banco de dados:", "&Usuário:", "S&enha:"}));
    EXPECT_EQ(janela.edtSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(janela.btnTestar->text(), "&Testar conexão");
}

// "Testar conexão" and OK on each setting: the message of each, and the settings file written,
// 0600 and with the typed values, only by an OK whose test succeeded.
TEST(ConexaoTest, TestAndOkGiveOneMessageAndWriteOnlyOnSuccess) {
    const ServerSettings s = serverSettings();
    const quint16 livre = PortaLivre();
    const QString senhaErrada = QStringLiteral("errada-") + s.password + QStringLiteral("-x");
    const QString recusa =
        QStringLiteral("O servidor recusou o usuário ou a senha. Verifique o usuário e a senha.");
    struct Caso {
        const char* nome;
        QString host;
        quint16 porta;
        QString senha;
        QString inicioDaMensagem; // of the box shown by "Testar conexão" and by OK
        bool valido;
    };
    const Caso casos[] = {
        {"nothing listens on the port", "127.0.0.1", livre, s.password,
         QStringLiteral("Não foi possível se conectar ao servidor 127.0.0.1 na porta %1. Verifique o "
                        "endereço, a porta e se o servidor está no ar.\r")
             .arg(livre),
         false},
        {"wrong password", s.host, static_cast<quint16>(s.port), senhaErrada, recusa, false},
        {"the scratch server", s.host, static_cast<quint16>(s.port), s.password,
         QStringLiteral("Conexão bem-sucedida."), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        const QString arquivo = pasta.filePath("sub/vantoro.ini");
        ScriptedMessageBox caixas;
        TfrmConexao janela(arquivo);
        ASSERT_TRUE(AtivaJanela(&janela));
        Preenche(janela.edtHost, c.host);
        Preenche(janela.edtPorta, QString::number(c.porta));
        Preenche(janela.edtBanco, "banco_conexao");
        Preenche(janela.edtUsuario, s.user);
        Preenche(janela.edtSenha, c.senha);

        Clica(janela.btnTestar);
        ASSERT_EQ(caixas.boxes.size(), 1) << Mostradas(caixas).toStdString();
        EXPECT_TRUE(caixas.boxes[0].text.startsWith(c.inicioDaMensagem))
            << caixas.boxes[0].text.toStdString();
        EXPECT_EQ(caixas.boxes[0].caption, Caption);
        EXPECT_EQ(caixas.boxes[0].flags, c.valido ? mb::MB_ICONINFORMATION : mb::MB_ICONERROR);
        EXPECT_FALSE(caixas.boxes[0].text.contains(c.senha)) << "no password in a message";
        EXPECT_FALSE(QFile::exists(arquivo)) << "a test alone writes nothing";
        EXPECT_TRUE(janela.isVisible());

        Clica(janela.btnOk);
        if (!c.valido) {
            ASSERT_EQ(caixas.boxes.size(), 2) << Mostradas(caixas).toStdString();
            EXPECT_EQ(caixas.boxes[1].text, caixas.boxes[0].text);
            EXPECT_FALSE(QFile::exists(arquivo));
            EXPECT_TRUE(janela.isVisible()) << "a failed OK leaves the window open";
            EXPECT_NE(janela.result(), QDialog::Accepted);
            continue;
        }
        EXPECT_EQ(caixas.boxes.size(), 1)
            << "OK says nothing more when it works: " << Mostradas(caixas).toStdString();
        EXPECT_FALSE(janela.isVisible());
        EXPECT_EQ(janela.result(), QDialog::Accepted);
        ASSERT_TRUE(QFile::exists(arquivo));
        EXPECT_EQ(QFileInfo(arquivo).permissions() & 0x7777,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
        const TConfiguracaoConexao lida = LeConfiguracaoConexao(arquivo);
        EXPECT_EQ(lida.host, c.host);
        EXPECT_EQ(lida.porta, c.porta);
        EXPECT_EQ(lida.banco, "banco_conexao");
        EXPECT_EQ(lida.usuario, s.user);
        EXPECT_EQ(lida.senha, c.senha);
    }
}

// "Testar conexão" against a server that accepts and never answers: the window goes on working
// while it waits (its events run, "Interromper teste" is offered, OK waits), and the test is
// ended at once by a click on that button, with the window ready for another try, or by
// Cancelar, which closes the window. Nothing waits for the connection's own limit: neither the
// click nor the window going, which waits for its test's thread, cut off by the interruption.
TEST(ConexaoTest, TestOfASilentServerCanBeInterrupted) {
    struct Caso {
        const char* nome;
        bool cancela; // Cancelar instead of "Interromper teste"
    };
    const Caso casos[] = {{"interrupted", false}, {"window cancelled", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorMudo mudo;
        QTemporaryDir pasta;
        ScriptedMessageBox caixas;
        auto dona = std::make_unique<TfrmConexao>(pasta.filePath("vantoro.ini"));
        TfrmConexao& janela = *dona;
        ASSERT_TRUE(AtivaJanela(&janela));
        Preenche(janela.edtHost, "127.0.0.1");
        Preenche(janela.edtPorta, QString::number(mudo.Porta()));
        Preenche(janela.edtUsuario, "ninguem");

        int batidas = 0;
        QString botaoDurante, situacaoDurante;
        bool okDurante = true, hostDurante = true;
        QTimer relogio;
        relogio.setInterval(50);
        QObject::connect(&relogio, &QTimer::timeout, [&] {
            if (++batidas != 6)
                return;
            botaoDurante = janela.btnTestar->text();
            situacaoDurante = janela.lblSituacao->text();
            okDurante = janela.btnOk->isEnabled();
            hostDurante = janela.edtHost->isEnabled();
            Clica(c.cancela ? janela.btnCancelar : janela.btnTestar);
        });
        relogio.start();
        // A window that waited on its own thread would never see the timer: the server is then
        // closed after a while, which ends the wait, so such a regression fails instead of hanging.
        std::promise<void> terminou;
        std::thread guarda([&mudo, fim = terminou.get_future()] {
            if (fim.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
                mudo.Fecha();
        });
        const auto inicio = std::chrono::steady_clock::now();
        Clica(janela.btnTestar);
        const double segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        terminou.set_value();
        guarda.join();
        relogio.stop();

        EXPECT_GE(batidas, 6) << "the window's events ran while the test waited";
        EXPECT_LT(segundos, 5.0) << "back at the click, not at the connection's limit";
        EXPECT_EQ(botaoDurante, "&Interromper teste");
        EXPECT_EQ(situacaoDurante, QStringLiteral("Testando a conexão com 127.0.0.1:%1…").arg(mudo.Porta()));
        EXPECT_FALSE(okDurante);
        EXPECT_FALSE(hostDurante);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Mostradas(caixas).toStdString();
        EXPECT_FALSE(janela.Testando());
        if (c.cancela) {
            EXPECT_FALSE(janela.isVisible());
            EXPECT_EQ(janela.result(), QDialog::Rejected);
            const auto fechando = std::chrono::steady_clock::now();
            dona.reset();
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - fechando).count(), 5.0)
                << "the window went only at its test's connection limit";
            continue;
        }
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(janela.btnTestar->text(), "&Testar conexão");
        EXPECT_EQ(janela.lblSituacao->text(), "Teste interrompido.");
        EXPECT_TRUE(janela.btnOk->isEnabled());
        EXPECT_TRUE(janela.edtHost->isEnabled());
        // Ready for another try: the right port is typed and tested.
        const ServerSettings s = serverSettings();
        Preenche(janela.edtHost, s.host);
        Preenche(janela.edtPorta, QString::number(s.port));
        Preenche(janela.edtUsuario, s.user);
        Preenche(janela.edtSenha, s.password);
        Clica(janela.btnTestar);
        ASSERT_EQ(caixas.boxes.size(), 1) << Mostradas(caixas).toStdString();
        EXPECT_EQ(caixas.boxes[0].text, "Conexão bem-sucedida.");
    }
}

// Start-up without a settings file shows the connection window; Cancel ends the program with
// nothing written and nothing else created.
TEST(ConexaoTest, StartUpWithoutSettingsAsksAndCancelEnds) {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath("vantoro.ini");
    qputenv("VANTORO_INI", arquivo.toUtf8());
    ResetTerminated();
    ScriptedMessageBox caixas;
    bool mostrou = false;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* janela = qobject_cast<TfrmConexao*>(QApplication::activeModalWidget());
        if (!janela || !janela->isVisible())
            return;
        vigia.stop();
        mostrou = true;
        Clica(janela->btnCancelar);
    });
    vigia.start(10);
    {
        const TProgramaIniciado programa = IniciaPrograma();
        EXPECT_TRUE(mostrou);
        EXPECT_TRUE(Terminated());
        EXPECT_EQ(programa.DM, nullptr);
        EXPECT_EQ(programa.Principal, nullptr);
    }
    vigia.stop();
    qunsetenv("VANTORO_INI");
    ResetTerminated();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Mostradas(caixas).toStdString();
}
