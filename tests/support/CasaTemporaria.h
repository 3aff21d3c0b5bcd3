#pragma once

#include "platform/ui/UFileDialog.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A home folder of the test's own, with a Documents folder, for the file and print dialogs: they
// start in the user's documents and then remember the last folder, so both the environment and
// that memory go back as they were when it ends.
class CasaTemporaria {
public:
    CasaTemporaria() : home_(qgetenv("HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("HOME", casa_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (casa_.path() + "/.config").toLocal8Bit());
        valida_ = casa_.isValid() && QDir().mkpath(Documentos());
        EsquecePastaDosArquivos();
    }
    ~CasaTemporaria() {
        qputenv("HOME", home_);
        config_.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config_);
        EsquecePastaDosArquivos();
    }
    CasaTemporaria(const CasaTemporaria&) = delete;
    CasaTemporaria& operator=(const CasaTemporaria&) = delete;

    bool Valida() const { return valida_; }
    QString Caminho() const { return casa_.path(); }
    QString Documentos() const { return casa_.path() + "/Documents"; }

private:
    QTemporaryDir casa_;
    QByteArray home_, config_;
    bool valida_ = false;
};

} // namespace testsupport
