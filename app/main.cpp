#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmAbertura.h"
#include "util/UArquivo.h"

#include <memory>

namespace {

// The data module's creation. The data module and its schema check arrive with their own
// work; until then start-up only reports the step and creates the MDI manager.
void CriaModuloDados() {
    PreparaInicio([] {
        // VerificaEstrutura(DM1->ZConnection) goes here once the data module exists.
    });
}

} // namespace

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TQtMessageBoxService caixas;
    SetMessageBoxService(&caixas);

    auto abertura = std::make_unique<TfrmAbertura>();
    TLabelStatus status(abertura->lblStatus());
    SetStatusControl(&status);
    abertura->show();
    ProcessMessages();

    QApplication::setApplicationName(QStringLiteral("Vantoro"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vantoro"));

    CriaModuloDados();

    // Created even after a failed start: the loop below then ends at once, as the program does.
    std::unique_ptr<TfrmPrincipal> principal(TForm::Create<TfrmPrincipal>(nullptr));

    SetStatusControl(nullptr);
    abertura->hide();
    abertura.reset();

    principal->show();
    return app.Run();
}
