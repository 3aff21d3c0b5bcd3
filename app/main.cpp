#include "data/UDM1.h"
#include "data/UDM1Inicio.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "shell/UfrmAbertura.h"
#include "util/UArquivo.h"

#include <memory>

namespace {

// The data module's creation: it reads its settings and the database is brought up to date;
// only then is the MDI manager created. A failure is one box and the end of the program.
std::unique_ptr<TDM1> CriaModuloDados() {
    auto dm = std::make_unique<TDM1>();
    PreparaInicio([&dm] { PreparaDM1(*dm); });
    return dm;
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

    // Lives as long as the process, after the main window that uses it.
    const std::unique_ptr<TDM1> dm = CriaModuloDados();

    // Created even after a failed start: the loop below then ends at once, as the program does.
    std::unique_ptr<TfrmPrincipal> principal(TForm::Create<TfrmPrincipal>(nullptr));

    SetStatusControl(nullptr);
    abertura->hide();
    abertura.reset();

    principal->show();
    return app.Run();
}
