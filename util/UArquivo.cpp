#include "util/UArquivo.h"

#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QCoreApplication>
#include <QThread>

namespace {
IStatusControl* g_status = nullptr;
int g_pauseMs = 100;
} // namespace

void SetStatusControl(IStatusControl* control) { g_status = control; }
IStatusControl* StatusControl() { return g_status; }
void SetStatusPause(int milliseconds) { g_pauseMs = milliseconds < 0 ? 0 : milliseconds; }
int StatusPause() { return g_pauseMs; }

void MostraStatus(const QString& texto) {
    try {
        if (g_status)
            g_status->SetCaption(texto);
        if (g_pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(g_pauseMs));
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        ShowMessage(texto + CR + MensagemDe(e));
    }
}
