#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UfrmAbertura.h"
#include "util/UArquivo.h"

#include <QMainWindow>
#include <memory>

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

    MostraStatus(QStringLiteral("Verificando estrutura do banco de dados"));

    QMainWindow principal;
    principal.setWindowTitle(QStringLiteral("Vantoro"));
    principal.resize(1024, 700);

    SetStatusControl(nullptr);
    abertura->hide();
    abertura.reset();

    principal.show();
    return app.Run();
}
