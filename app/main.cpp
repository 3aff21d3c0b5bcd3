#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMessageBoxQt.h"
#include "shell/UInicio.h"
#include "util/UMensagens.h"

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    TQtMessageBoxService caixas;
    SetMessageBoxService(&caixas);

    // The data module and the main window live until the message loop has ended.
    const TProgramaIniciado programa = IniciaPrograma();
    return app.Run();
}
