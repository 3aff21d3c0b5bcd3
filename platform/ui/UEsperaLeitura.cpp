/*
 * Keeps the user informed while a data set waits for rows. Espera, installed as the TDataSet wait
 * handler, polls pronto without a window for the first Silencio milliseconds, then behind a modal
 * one; it returns true once pronto holds and false when the user stops the read.
 */
#include "platform/ui/UEsperaLeitura.h"

#include "platform/db/DataSet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProgressDialog>

namespace {

constexpr int Silencio = 500; // ms

bool Espera(TDataSet& dados, const std::function<bool()>& pronto) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < Silencio) {
        if (pronto())
            return true;
        dados.WaitForRows(20);
    }
    if (pronto())
        return true;
    // Minimum and maximum both 0 give a busy bar, as no total is set.
    QProgressDialog janela(QStringLiteral("Lendo registros…"), QStringLiteral("Parar"), 0, 0,
                           QApplication::activeWindow());
    janela.setObjectName(QStringLiteral("EsperaLeitura"));
    janela.setWindowTitle(QStringLiteral("Aguarde"));
    janela.setWindowModality(Qt::ApplicationModal);
    janela.setMinimumDuration(0);
    janela.setAutoClose(false);
    janela.setAutoReset(false);
    janela.show();
    while (!pronto()) {
        if (const int lidos = dados.RecordCount(); lidos > 0)
            janela.setLabelText(TextoRegistros(lidos) + QStringLiteral("…"));
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Checked after processEvents, which delivers the click or Esc; StopLoading comes before
        // the false return.
        if (janela.wasCanceled()) {
            dados.StopLoading();
            return false;
        }
        dados.WaitForRows(20);
    }
    return true;
}

} // namespace

void InstalaEsperaDeLeitura() {
    TDataSet::SetWaitHandler(Espera);
}

QString TextoRegistros(qint64 quantos) {
    static const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    return brasil.toString(quantos) +
           (quantos == 1 ? QStringLiteral(" registro") : QStringLiteral(" registros"));
}
