// Start-up as the program runs it: the data module reads its settings file and the schema is
// brought up to date; then either the MDI manager exists, or one box was shown and the
// application was told to end.
#include "Provisionamento.h"
#include "ServidorPrivado.h"
#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "schema/UCatalogo.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmLogin.h"
#include "support/ScriptedMessageBox.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

// The configuration is a function, not a value, so a case's preparation (a refused table, a
// private server) happens only when the loop reaches it. The expected text is built from the
// configuration that call returned, so it can quote the user, host or database.
struct Caso {
    const char* nome;
    std::function<TConfiguracaoConexao()> configuracao;
    std::function<QString(const TConfiguracaoConexao&)> caixa; // empty text: start-up succeeds
};

// The values are positional: host, port, database, user, password. Reordering the fields of
// TConfiguracaoConexao could swap the strings without a compile error.
TConfiguracaoConexao DoServidor(const QString& banco) {
    const ServerSettings s = serverSettings();
    return {s.host, static_cast<int>(s.port), banco, s.user, s.password};
}

// The break is a lone carriage return, and the box texts are compared exactly, so a line feed here
// would fail the comparisons.
const QString kErro = QStringLiteral("Erro na conexão.\r");

TEST(Inicio, CreatesTheMDIOrShowsOneBoxAndEnds) {
    ScratchDatabase db(QStringLiteral("ini"));
    // A table of another shape under a catalog name: the key that refers to it is refused.
    ScratchDatabase recusado(QStringLiteral("recusa"));
    // Held outside the case's function because the server must still be running when start-up
    // connects, after that function has returned.
    std::unique_ptr<ServidorPrivado> semCaixa;
    const Caso casos[] = {
        {"up to date after provisioning", [&] { return DoServidor(db.name()); }, {}},
        {"unreachable",
         [&] {
             auto c = DoServidor(db.name());
             // Only the port changes, so the failure comes from connecting and not from the
             // credentials.
             c.porta = 1;
             return c;
         },
         [](const TConfiguracaoConexao&) { return kErro + "Não foi possivel se conectar ao servidor."; }},
        {"wrong password",
         [&] {
             // Appending, rather than replacing, gives a wrong and non-empty password even when
             // the configured one is empty: "" becomes "x". The server then answers "using
             // password: YES".
             auto c = DoServidor(db.name());
             c.senha += "x";
             return c;
         },
         [](const TConfiguracaoConexao& c) {
             // The server names the host it sees the client coming from, so this text needs that
             // name to equal the configured host.
             return kErro + "TDB.CriarDB:\rTMysql.Create:\rAccess denied for user '" + c.usuario + "'@'" +
                    c.host + "' (using password: YES)";
         }},
        {"statement refused by the server",
         [&] {
             // The table goes into its own database, so the refused key cannot disturb the table
             // count checked on the other one.
             exec(recusado.raw(), QStringLiteral("CREATE TABLE modulos (codModulo INT PRIMARY KEY)"));
             return DoServidor(recusado.name());
         },
         [](const TConfiguracaoConexao& c) {
             return kErro + "TDB.CriarDB:\rTMySQL.CriarChaveEstrangeira\rCan't create table `" + c.banco +
                    "`.`licencas` (errno: 150 \"Foreign key constraint is incorrectly formed\")";
         }},
        {"server that tells table names apart by letter case",
         [&] {
             // The argument becomes the server's lower-case-table-names, which is the "valor
             // atual: 0" in the expected text. The login is root with no password, as that server
             // is installed.
             semCaixa = std::make_unique<ServidorPrivado>(0);
             return TConfiguracaoConexao{"127.0.0.1", semCaixa->Porta(), db.name(), "root", ""};
         },
         [](const TConfiguracaoConexao&) {
             return kErro + "TDB.CriarDB:\rTMysql.Create:\rO servidor MySQL deve ser iniciado com "
                            "lower_case_table_names=1 (valor atual: 0); sem essa opção os nomes das tabelas "
                            "diferenciam maiúsculas de minúsculas.";
         }},
    };
    // The folder, the status recorder and the box recorder are made anew for each case, so nothing
    // recorded in one case counts in the next.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        StatusGravado status;
        ScriptedMessageBox caixas;
        const TConfiguracaoConexao cfg = c.configuracao();
        GravaConfiguracaoConexao(amb.PastaExe() + "vantoro.ini", cfg);
        // Points the start-up at this case's file. The variable belongs to the whole process, so
        // it is removed again as soon as the start-up returns.
        qputenv("VANTORO_INI", (amb.PastaExe() + "vantoro.ini").toUtf8());
        // The manager and the termination flag outlive a case. Without these resets, the manager
        // made by the first case would still be there when the second expects none.
        MDI.reset();
        ResetTerminated();
        TDM1 dm;

        PreparaInicio([&] { PreparaDM1(dm); });

        qunsetenv("VANTORO_INI");
        // Expected in failing cases too, so the text must be reported before the connection is
        // tried. value(0) gives an empty string when nothing was recorded, which fails the check
        // without an index out of range.
        EXPECT_EQ(status.textos.value(0), "Verificando estrutura do banco de dados");
        if (!c.caixa) {
            EXPECT_NE(MDI, nullptr);
            EXPECT_FALSE(Terminated());
            EXPECT_TRUE(caixas.boxes.isEmpty());
            // An exact count: a missing table and an extra one both fail. It can read the shared
            // scratch database because the one case without a box is configured with it.
            EXPECT_EQ(scalar(db.raw(), QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                                      "TABLE_SCHEMA = '%1'")
                                           .arg(db.name())),
                      QString::number(Catalogo().Tabelas.size()));
            continue;
        }
        EXPECT_EQ(MDI, nullptr);
        EXPECT_TRUE(Terminated());
        // Fatal because the lines below index the first box.
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, c.caixa(cfg));
        EXPECT_EQ(caixas.boxes[0].caption, "MySQL");
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    }
    MDI.reset();
    ResetTerminated();
}

// Notes each top-level window as it is shown, and, when the main window appears, whether a
// splash window still exists and what the application is called by then.
class JanelasMostradas : public QObject {
public:
    // A filter on the application object sees events before the widgets they are meant for, so no
    // window has to cooperate.
    JanelasMostradas() { qApp->installEventFilter(this); }
    ~JanelasMostradas() override { qApp->removeEventFilter(this); }
    JanelasMostradas(const JanelasMostradas&) = delete;
    JanelasMostradas& operator=(const JanelasMostradas&) = delete;

    QStringList janelas;
    bool aberturaViva = false;
    QString titulo;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // The widget check must come before the cast, since the filter also receives events of
        // objects that are not widgets. isWindow() leaves out child controls.
        if (e->type() != QEvent::Show || !o->isWidgetType() || !static_cast<QWidget*>(o)->isWindow())
            return false;
        const QString classe = QString::fromLatin1(o->metaObject()->className());
        janelas << classe;
        if (classe == QStringLiteral("TfrmPrincipal")) {
            // topLevelWidgets() lists hidden windows as well, so a splash window that was only
            // hidden, not freed, is still found.
            for (const QWidget* w : QApplication::topLevelWidgets())
                aberturaViva = aberturaViva || w->inherits("TfrmAbertura");
            // Copied at this moment because a name set after the window appeared would otherwise
            // pass unnoticed.
            titulo = QApplication::applicationName();
        }
        // False lets the event go on to its target; the class only observes.
        return false;
    }
};

// The program's start-up up to its message loop, as main runs it: the splash window comes and
// goes before the main window is shown, successful start or not.
TEST(Inicio, TheAberturaLeavesBeforeTheMainWindowWhichOpensWithItsCaption) {
    ScratchDatabase db(QStringLiteral("prog"));
    struct CasoPrograma {
        const char* nome;
        quint16 porta; // 0: the scratch server's
        bool sucesso;
    } casos[] = {{"successful start", 0, true}, {"unreachable server", 1, false}};
    // The login works on the database and has its own tests; here only its absence would show.
    TfrmPrincipal::SetClasseLogin({});
    // The name is shared by the whole process and is emptied for each case below, so it is kept
    // here to be put back at the end.
    const QString tituloAnterior = QApplication::applicationName();
    for (const CasoPrograma& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        StatusGravado status;
        ScriptedMessageBox caixas;
        TConfiguracaoConexao cfg = DoServidor(db.name());
        if (c.porta)
            cfg.porta = c.porta;
        GravaConfiguracaoConexao(amb.PastaExe() + "vantoro.ini", cfg);
        qputenv("VANTORO_INI", (amb.PastaExe() + "vantoro.ini").toUtf8());
        MDI.reset();
        ResetTerminated();
        // Emptied so that the "Vantoro" noted later can only come from this start-up, not from the
        // previous case.
        QApplication::setApplicationName(QString());

        // Must be installed before the start-up, or the splash window's appearance would be
        // missed.
        JanelasMostradas mostradas;
        {
            // The inner block ends the program's objects while the recorders and the temporary
            // folder still exist.
            const TProgramaIniciado programa = IniciaPrograma();
            qunsetenv("VANTORO_INI");

            // Compares the whole list, so the order counts, and a third window or a second showing
            // of either one fails too.
            EXPECT_EQ(mostradas.janelas, QStringList({"TfrmAbertura", "TfrmPrincipal"}));
            EXPECT_FALSE(mostradas.aberturaViva) << "the splash window is freed before the main window shows";
            EXPECT_EQ(mostradas.titulo, "Vantoro");
            EXPECT_EQ(QApplication::applicationDisplayName(), "Vantoro");
            ASSERT_NE(programa.Principal, nullptr);
            EXPECT_TRUE(programa.Principal->isVisible());
            // Compares addresses: the recorder installed before the start-up must be the current
            // status control again.
            EXPECT_EQ(StatusControl(), &status) << "the splash window's label is no longer the status line";
            EXPECT_EQ(MDI != nullptr, c.sucesso);
            // A failed start still shows the main window; what differs is that the manager is
            // absent and termination has been requested.
            EXPECT_EQ(Terminated(), !c.sucesso);
            if (c.sucesso) {
                EXPECT_EQ(MDI->FormPai(), programa.Principal.get());
                EXPECT_TRUE(caixas.boxes.isEmpty());
            } else {
                ASSERT_EQ(caixas.boxes.size(), 1);
                EXPECT_EQ(caixas.boxes[0].text, kErro + "Não foi possivel se conectar ao servidor.");
            }
        }
    }
    MDI.reset();
    ResetTerminated();
    // The login class was emptied for the whole process, so it is set again for tests that run
    // later.
    TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
    QApplication::setApplicationName(tituloAnterior);
}

} // namespace
