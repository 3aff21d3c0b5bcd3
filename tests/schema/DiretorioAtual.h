#pragma once

#include <QDir>
#include <QString>

// Makes a folder the process's current directory for the lifetime of the object and restores
// the previous one after, so a test that moves the process elsewhere cannot leak into the next.
class DiretorioAtual {
public:
    explicit DiretorioAtual(const QString& pasta) : anterior_(QDir::currentPath()) {
        QDir::setCurrent(pasta);
    }
    ~DiretorioAtual() { QDir::setCurrent(anterior_); }
    DiretorioAtual(const DiretorioAtual&) = delete;
    DiretorioAtual& operator=(const DiretorioAtual&) = delete;

private:
    QString anterior_;
};
