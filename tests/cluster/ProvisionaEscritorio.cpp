// One office's program starting, with its windows on the offscreen platform, for the tests of
// several programs starting at once: settings from VANTORO_INI, cidades.sql from the working
// folder, the start-up as the program runs it (the database brought up to date, the error box
// and the end of the program when that fails), then the main window and its login.
//
//   vantoro_provisiona inicia INICIO_MS [COLUNA]
//       start-up at the moment INICIO_MS; with COLUNA the catalog has one more column in
//       pessoas (a new version of the program adding a column)
//   vantoro_provisiona login USUARIO SENHA INICIO_MS
//       start-up, then at the moment INICIO_MS the user and password typed into the login window
//       and Enter pressed, as a person does; a question is answered Yes
//
// INICIO_MS is a wall-clock time (ms since the epoch), so that programs started one after the
// other begin together. Standard output: "CAIXA <text>" for every box, "login" once the login
// window is up, "operador <IdOperadorLogado>" after the login. The exit code is 0 when the
// start-up reached the login.
#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "data/USenha.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "schema/UDB.h"
#include "schema/UDefComum.h"
#include "schema/UDefVantoro.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmLogin.h"
#include "util/UMensagens.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {

void Linha(const QString& texto) {
    QString uma = texto;
    uma.replace(QChar(13), QLatin1String(" | ")).replace(QLatin1Char('\n'), QLatin1String(" | "));
    std::printf("%s\n", qPrintable(uma));
    std::fflush(stdout);
}

// Every box is printed; a question is answered Yes, as the office's person answers the offer of
// the first operator.
class CaixasNaSaida : public IMessageBoxService {
public:
    int MessageBox(const QString& text, const QString&, int flags) override {
        Linha(QStringLiteral("CAIXA ") + text);
        return (flags & 0x0F) == mb::MB_YESNO ? mb::IDYES : mb::IDOK;
    }
    void ShowMessage(const QString& text) override { Linha(QStringLiteral("CAIXA ") + text); }
};

void EsperaAte(qint64 inicioMs) {
    const qint64 falta = inicioMs - QDateTime::currentMSecsSinceEpoch();
    if (falta > 0)
        QThread::msleep(static_cast<unsigned long>(falta));
}

// The program's own provisioning of its settings' database, the catalog with one more column
// in pessoas when `coluna` is given.
void VerificaEstrutura(TDM1& dm, const QString& coluna) {
    const TZConnection& c = *dm.ZConnection;
    TDB db;
    db.Host = c.HostName();
    db.Usuario = c.User();
    db.Senha = c.Password();
    db.Porta = static_cast<quint16>(c.Port());
    db.Banco = c.Database();
    RegistraVantoro(db);
    if (!coluna.isEmpty()) {
        for (db.FirstTabela(); !db.EofTabela(); db.NextTabela())
            if (db.Tabela()->Nome == QLatin1String("pessoas"))
                db.Tabela()->AddCampo(coluna, TipoCampo::Varchar, 20, 0, "", false, ModoNulo::Nulo, false,
                                      "");
    }
    db.CriarDB();
}

bool AtivaJanela(QWidget* janela) {
    janela->show();
    janela->raise();
    janela->activateWindow();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}

// Types into the focused control of the active window, as a keyboard does.
void Digita(const QString& texto) {
    if (QWidget* foco = QApplication::focusWidget())
        QTest::keyClicks(foco, texto);
}

void Tecla(Qt::Key tecla) {
    if (QWidget* foco = QApplication::focusWidget())
        QTest::keyClick(foco, tecla);
}

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString modo = args.value(0);
    if (!((modo == QLatin1String("inicia") && args.size() >= 2) ||
          (modo == QLatin1String("login") && args.size() >= 4))) {
        std::fprintf(stderr, "uso: vantoro_provisiona inicia INICIO_MS [COLUNA] | login USUARIO SENHA "
                             "INICIO_MS\n");
        return 2;
    }
    CaixasNaSaida caixas;
    SetMessageBoxService(&caixas);

    if (modo == QLatin1String("inicia"))
        EsperaAte(args[1].toLongLong());
    auto dm = std::make_unique<TDM1>();
    PreparaInicio([&] {
        dm->DataModuleCreate();
        VerificaEstrutura(*dm, modo == QLatin1String("inicia") ? args.value(2) : QString());
    });
    if (!MDI)
        return 1;
    std::unique_ptr<TfrmPrincipal> principal(TForm::Create<TfrmPrincipal>(nullptr));
    if (!AtivaJanela(principal.get()))
        return 3;
    ProcessMessages();
    auto* login = principal->findChild<TfrmLogin*>();
    if (!login)
        return 4;
    Linha(QStringLiteral("login"));
    if (modo == QLatin1String("login")) {
        EsperaAte(args[3].toLongLong());
        login->edtUsuario->setFocus();
        Digita(args[1]);
        Tecla(Qt::Key_Tab);
        Digita(args[2]);
        Tecla(Qt::Key_Return);
        ProcessMessages();
        Linha(QStringLiteral("operador ") + IdOperadorLogado);
    }
    principal.reset();
    ProcessMessages();
    MDI.reset();
    return 0;
}
