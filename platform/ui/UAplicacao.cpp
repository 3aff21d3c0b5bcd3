#include "platform/ui/UAplicacao.h"

#include "util/UErro.h"
#include "util/UMensagens.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return true;
    }
}

void TApplication::Terminate() {
    terminated_ = true;
    quit();
}

int TApplication::Run() {
    if (terminated_)
        return 0;
    return exec();
}

void TApplication::ShowException(const std::exception& e) {
    Mensagem(MensagemDe(e), applicationDisplayName(), mb::MB_ICONERROR);
}

TApplication* Application() { return qobject_cast<TApplication*>(QCoreApplication::instance()); }

void ProcessMessages() { QCoreApplication::processEvents(); }
