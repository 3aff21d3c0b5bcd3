#include "shell/UInicio.h"

#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmAbertura.h"
#include "shell/UfrmConexao.h"
#include "util/UArquivo.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QFile>

void PreparaInicio(const std::function<void()>& verificaEstrutura) {
    try {
        MostraStatus(QStringLiteral("Verificando estrutura do banco de dados"));
        if (verificaEstrutura)
            verificaEstrutura();
        MDI = std::make_unique<TMDI>();
    } catch (const std::exception& e) {
        const QString mensagem = MensagemDe(e);
        // The client library's connection failures ("Can't connect ...") are recognised however
        // deeply the provisioning labels wrapped them.
        const QString detalhe = mensagem.contains(QStringLiteral("t connect"))
                                    ? QStringLiteral("Não foi possivel se conectar ao servidor.")
                                    : mensagem;
        Mensagem(QStringLiteral("Erro na conexão.") + CR + detalhe, QStringLiteral("MySQL"),
                 mb::MB_ICONERROR);
        Terminate();
    }
}

TProgramaIniciado::TProgramaIniciado() = default;
TProgramaIniciado::TProgramaIniciado(TProgramaIniciado&&) noexcept = default;
TProgramaIniciado::~TProgramaIniciado() = default;

TProgramaIniciado IniciaPrograma() {
    TProgramaIniciado r;
    // A first run has no settings file: the connection window writes it, or the program ends.
    if (const QString arquivo = ArquivoConfiguracao(); !QFile::exists(arquivo)) {
        if (!PedeConfiguracaoConexao(arquivo)) {
            Terminate();
            return r;
        }
    }
    auto abertura = std::make_unique<TfrmAbertura>();
    TLabelStatus status(abertura->lblStatus());
    IStatusControl* const statusAnterior = StatusControl();
    SetStatusControl(&status);
    abertura->show();
    ProcessMessages();

    // The application name only: a display name would be appended by the X11 and Wayland
    // platforms to every window title ("MDI — Vantoro"); unset, it falls back to this name.
    QApplication::setApplicationName(QStringLiteral("Vantoro"));

    // The data module's creation: it reads its settings and the database is brought up to date;
    // only then is the MDI manager created. A failure is one box and the end of the program.
    r.DM = std::make_unique<TDM1>();
    PreparaInicio([&r] { PreparaDM1(*r.DM); });

    // Created even after a failed start: the loop then ends at once, as the program does.
    r.Principal.reset(TForm::Create<TfrmPrincipal>(nullptr));

    SetStatusControl(statusAnterior);
    abertura->hide();
    abertura.reset();

    r.Principal->show();
    return r;
}
