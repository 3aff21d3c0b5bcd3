// The translation of the edit masks into Qt's notation and the stored value of a masked box: any
// mask and any text get an answer, without reading outside either.
#include "FuzzComum.h"
#include "platform/ui/UMascara.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList partes = fuzz::Texto(data, size).split(u'\x1f');
    const QString mascara = partes.value(0), texto = partes.value(1);
    (void)MascaraQt(mascara);
    (void)MascaraGuardaLiterais(mascara);
    (void)TextoParaGravar(mascara, texto);
    (void)TextoParaMostrar(mascara, texto);
    (void)TextoParaGravar(mascara, TextoParaMostrar(mascara, texto));
    return 0;
}
