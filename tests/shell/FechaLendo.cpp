// The program as app/main.cpp runs it, ended while the people list is still arriving, for
// SaidaTest: `fecha_lendo fecha FOLDER` closes the main window as a person does (answering Yes to
// "Deseja encerrar a aplicação?"), `fecha_lendo termina FOLDER` has the program end itself with
// the list left open, as the login window's "Fechar" does. FOLDER stands for the executable's
// folder; the settings file is VANTORO_INI's.
//
// Exit codes: 0 a clean end; 2 the start-up failed; 3 the list was not arriving when the program
// ended; 4 a reading thread outlived the data module; 5 a box other than the question was shown.
#include "data/UDM1.h"
#include "platform/db/DataSet.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "registers/UlstPessoas.h"
#include "shell/UInicio.h"
#include "shell/UPrincipal.h"
#include "support/Threads.h"
#include "util/UArquivo.h"
#include "util/UMensagens.h"

#include <QTimer>
#include <cstdio>

namespace {

// The person at the keyboard: Yes to ending the program; any other box is reported.
class TPessoa : public IMessageBoxService {
public:
    int MessageBox(const QString& texto, const QString& titulo, int flags) override {
        if (texto == QStringLiteral("Deseja encerrar a aplicação?"))
            return mb::IDYES;
        Outra(titulo + QStringLiteral(": ") + texto);
        return (flags & 0x0F) == mb::MB_YESNO ? mb::IDNO : mb::IDOK;
    }
    void ShowMessage(const QString& texto) override { Outra(texto); }
    bool outras = false;

private:
    void Outra(const QString& texto) {
        fprintf(stderr, "box: %s\n", qPrintable(texto));
        outras = true;
    }
};

// The reading threads of the process still running.
int ThreadsDeLeitura() {
    return testsupport::ThreadsNamed(TDataSet::ReadingThreadName);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return 1;
    const bool pelaPessoa = qstrcmp(argv[1], "fecha") == 0;
    TPessoa pessoa;
    bool chegando = false; // the list was arriving when the program was ended
    {
        TApplication app(argc, argv);
        SetMessageBoxService(&pessoa);
        SetPastaExecutavel(QString::fromLocal8Bit(argv[2]));
        TfrmPrincipal::SetClasseLogin({});
        {
            const TProgramaIniciado programa = IniciaPrograma();
            if (Terminated() || !DM1 || !MDI)
                return 2;
            MDI->CriarLst<TlstPessoas>();
            // A moment later, with the list on its way.
            QTimer::singleShot(200, [&] {
                chegando = DM1->zqPessoas->Loading() && ThreadsDeLeitura() == 1;
                if (pelaPessoa)
                    programa.Principal->close();
                else
                    Terminate();
            });
            app.Run();
        }
        // The main window and the data module are gone, the application object is not yet.
        if (ThreadsDeLeitura() != 0) {
            fprintf(stderr, "a reading thread outlived the data module\n");
            return 4;
        }
        SetMessageBoxService(nullptr);
    }
    if (!chegando)
        return 3;
    return pessoa.outras ? 5 : 0;
}
