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
#include <QLabel>
#include <errmsg.h>
#include <optional>

void PreparaInicio(const std::function<void()>& verificaEstrutura) {
    try {
        MostraStatus(QStringLiteral("Verificando estrutura do banco de dados"));
        if (verificaEstrutura)
            verificaEstrutura();
        MDI = std::make_unique<TMDI>();
    } catch (const std::exception& e) {
        // A server out of reach is told by the client library's number, however deeply the
        // provisioning labels wrapped it.
        const unsigned numero = NumeroDoErro(e);
        const QString detalhe = numero == CR_CONNECTION_ERROR || numero == CR_CONN_HOST_ERROR
                                    ? QStringLiteral("Não foi possivel se conectar ao servidor.")
                                    : MensagemDe(e);
        Mensagem(QStringLiteral("Erro na conexão.") + CR + detalhe, QStringLiteral("MySQL"),
                 mb::MB_ICONERROR);
        Terminate();
    }
}

namespace {

// The splash window stays on top of every window, so a box opened while it is up (a refused
// setting, a refused cidades.sql, a missing dump tool) opened behind it, and the program looked
// frozen. While the splash is up, every box first hides it: the box is then the one window in
// front, active and taking the keys. The splash comes back with the next progress line, so after
// a box the start-up goes on shows it again, and after the start-up's error box it stays away.
class TCaixasSobreAbertura : public IMessageBoxService {
public:
    explicit TCaixasSobreAbertura(QWidget* abertura)
        : abertura_(abertura), anterior_(SetMessageBoxService(this)) {}
    ~TCaixasSobreAbertura() override { SetMessageBoxService(anterior_); }
    TCaixasSobreAbertura(const TCaixasSobreAbertura&) = delete;
    TCaixasSobreAbertura& operator=(const TCaixasSobreAbertura&) = delete;

    int MessageBox(const QString& text, const QString& caption, int flags) override {
        abertura_->hide();
        return anterior_->MessageBox(text, caption, flags);
    }
    void ShowMessage(const QString& text) override {
        abertura_->hide();
        anterior_->ShowMessage(text);
    }

private:
    QWidget* abertura_;
    IMessageBoxService* anterior_;
};

// The splash window's bottom label as the status line; a progress line shows the splash again
// when a box has hidden it, unless the start-up has failed (the main window is still made,
// reporting on this line, but the program is ending).
class TStatusAbertura : public IStatusControl {
public:
    explicit TStatusAbertura(QWidget* abertura, QLabel* label) : abertura_(abertura), label_(label) {}
    void SetCaption(const QString& texto) override {
        label_.SetCaption(texto);
        if (!abertura_->isVisible() && !Terminated())
            abertura_->show();
    }

private:
    QWidget* abertura_;
    TLabelStatus label_;
};

} // namespace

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
    TStatusAbertura status(abertura.get(), abertura->lblStatus());
    IStatusControl* const statusAnterior = StatusControl();
    SetStatusControl(&status);
    // Without a box service nothing opens a box (Mensagem answers by itself).
    std::optional<TCaixasSobreAbertura> caixas;
    if (MessageBoxService())
        caixas.emplace(abertura.get());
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

    caixas.reset();
    SetStatusControl(statusAnterior);
    abertura->hide();
    abertura.reset();

    r.Principal->show();
    return r;
}
