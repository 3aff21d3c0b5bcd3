/*
 * Runs the program's start-up under good and bad conditions and checks that it either creates MDI
 * or shows one error box and terminates. The first test hands PreparaInicio a check that passes or
 * throws and reads the boxes from a recorder. The second runs the whole IniciaPrograma on a
 * written settings file with a real Qt box, where a timer plays the person because the call blocks
 * while the box is up. MDI, the terminated flag, the status control and the box service are shared
 * by the process, so they are set before each run and put back afterwards.
 */
#include "platform/db/ZConnection.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"
#include "support/ScriptedMessageBox.h"
#include "support/ServidorMudo.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Keeps the status texts in the order they were set, so the first one can be checked.
class StatusGravado : public IStatusControl {
public:
    void SetCaption(const QString& texto) override { textos.append(texto); }
    QStringList textos;
};

// A connection attempt to a port where nothing listens, through the program's connection, under
// two of provisioning's labels: the failure deep in a chain, as the start-up meets it.
[[noreturn]] void FalhaDeConexao() {
    // The inner catch adds its label first and the outer one then wraps the result, so the
    // connection error ends up two levels deep.
    try {
        try {
            TZConnection conexao;
            conexao.SetHostName(QStringLiteral("127.0.0.1"));
            conexao.SetPort(1);
            conexao.SetUser(QStringLiteral("ninguem"));
            conexao.Connect();
        } catch (const std::exception& e) {
            Encadeia(QStringLiteral("TMysql.Conectar"), e);
        }
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TDB.CriarDB:"), e);
    }
    // Reached if Connect() succeeds. Its text matches no expected box, so the case fails, and the
    // throw keeps the [[noreturn]] promise.
    throw Exception(QStringLiteral("connected to a port where nothing listens"));
}

TEST(InicioTest, StartUpCreatesMDIOrShowsOneBoxAndTerminates) {
    struct Caso {
        const char* nome;
        std::function<void()> verifica;
        QString box; // empty: success
    };
    // The two failures differ in what the person reads: a connection error is replaced by a plain
    // sentence without its labels, while a rejected statement keeps its full chain. Both follow
    // "Erro na conexão." and a carriage return.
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
        // The successful first case leaves MDI created; without this reset the next case would
        // find it and fail its null check.
        MDI.reset();
        ResetTerminated();

        PreparaInicio(c.verifica);

        // The recorder is local to this round of the loop, so the pointer to it is withdrawn
        // before it goes out of scope.
        SetStatusControl(nullptr);
        // value(0) gives an empty string when nothing was recorded, so a missing text fails the
        // comparison instead of reading out of range.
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

// A start-up error box, in a real box: the splash window, which stays on top of every window,
// is gone while the box is up, so the box is the active window in front, and the person's Enter
// closes it; the program then ends.
TEST(InicioTest, StartUpErrorBoxIsInFrontOfTheSplash) {
    quint16 semServidor = 0;
    {
        // A port where nothing listens any more: the connection is refused at once.
        testsupport::ServidorMudo fechado;
        semServidor = fechado.Porta();
    }
    struct Caso {
        const char* nome;
        QByteArray ini;
        QString inicioDaCaixa;
    };
    // The expected texts have line feeds where the recorded ones above have carriage returns,
    // because they are read from the real box as displayed.
    const Caso casos[] = {
        {"a port that is no port", "[Conexao]\nHost=127.0.0.1\nPorta=abc\nBanco=b\nUsuario=u\n",
         "Erro na conexão.\nO arquivo de configuração "},
        {"server unreachable",
         "[Conexao]\nHost=127.0.0.1\nPorta=" + QByteArray::number(semServidor) + "\nBanco=b\nUsuario=u\n",
         "Erro na conexão.\nNão foi possivel se conectar ao servidor."},
    };
    // No login class while this test runs; the real one is put back at the end.
    TfrmPrincipal::SetClasseLogin({});
    const int pausa = StatusPause();
    SetStatusPause(0);
    TQtMessageBoxService caixaReal;
    IMessageBoxService* const anterior = SetMessageBoxService(&caixaReal);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir pasta;
        QFile ini(pasta.filePath("vantoro.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        // Closing flushes the content to disk before the start-up opens the file.
        ini.close();
        qputenv("VANTORO_INI", ini.fileName().toUtf8());
        MDI.reset();
        ResetTerminated();

        QStringList textos;
        // The first two start at their failing values, so they pass only if the timer really
        // looked at a box. The third starts true and is cleared only if Enter fails.
        bool ativa = false, aberturaVisivel = true, fechouComEnter = true;
        QMessageBox* vista = nullptr;
        int espera = 0;
        QTimer pessoa;
        // Runs inside the box's own event loop, while IniciaPrograma is still waiting for an
        // answer below.
        QObject::connect(&pessoa, &QTimer::timeout, [&] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa || !caixa->isVisible())
                return;
            // The window system activates a window shortly after it shows: a second at most.
            if (caixa != vista && QApplication::activeWindow() != caixa && ++espera < 50)
                return;
            // Seeing the same box on a later tick means that the Enter sent earlier did not close
            // it.
            if (caixa == vista) {
                // Enter did not reach it: closed here so that the test ends.
                fechouComEnter = false;
                caixa->accept();
                return;
            }
            vista = caixa;
            // Added once for each box, so the list's size is the number of boxes shown.
            textos << caixa->text();
            // Activation and the splash are sampled before Enter is sent, since the box may be
            // gone right after it.
            ativa = QApplication::activeWindow() == caixa;
            aberturaVisivel = false;
            // inherits() compares the class by name, so the splash's type need not be known here.
            for (QWidget* w : QApplication::topLevelWidgets())
                aberturaVisivel = aberturaVisivel || (w->inherits("TfrmAbertura") && w->isVisible());
            testsupport::Tecla(Qt::Key_Return);
        });
        pessoa.start(20);
        {
            const TProgramaIniciado programa = IniciaPrograma();
            pessoa.stop();
            EXPECT_TRUE(Terminated());
            EXPECT_EQ(MDI, nullptr);
        }
        // The variable would otherwise point later tests at a file in a folder that is deleted
        // with this round.
        qunsetenv("VANTORO_INI");
        ASSERT_EQ(textos.size(), 1) << textos.join("\n").toStdString();
        EXPECT_TRUE(textos[0].startsWith(c.inicioDaCaixa)) << textos[0].toStdString();
        EXPECT_FALSE(aberturaVisivel) << "the splash window covered the box";
        EXPECT_TRUE(ativa) << "the box is the active window";
        EXPECT_TRUE(fechouComEnter);
    }
    // The real box service is local to this test, so the previous one returns before it is
    // destroyed.
    SetMessageBoxService(anterior);
    SetStatusPause(pausa);
    MDI.reset();
    ResetTerminated();
    TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
}

} // namespace
