#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

namespace backuptest {

// Sets an environment variable for its lifetime, then puts back what was there (or unsets it).
class VariavelAmbiente {
public:
    VariavelAmbiente(const char* nome, const QString& valor);
    ~VariavelAmbiente();
    VariavelAmbiente(const VariavelAmbiente&) = delete;
    VariavelAmbiente& operator=(const VariavelAmbiente&) = delete;

private:
    const char* nome_;
    std::optional<QByteArray> anterior_;
};

// A private world for one test inside one temporary folder: the two program folders ("pf" and
// "pf86", not created), the executable's folder ("exe/"), TMPDIR ("tmp") and a PATH made of an
// empty folder, so that no tool of the machine is found unless a test asks for it. Everything is
// put back when the object goes.
class Ambiente {
public:
    Ambiente();
    ~Ambiente();
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

    QString Caminho(const QString& relativo) const;
    // Creates the file and its folders; executable for the owner unless told otherwise.
    void CriaArquivo(const QString& relativo, const QByteArray& texto, bool executavel = true) const;
    // PATH := these folders under the root, in this order (absolute ones are taken as they are).
    void DefinePath(const QStringList& pastas);
    // What runs left in TMPDIR: a clean run leaves nothing.
    QStringList RestosTemporarios() const;

private:
    QTemporaryDir raiz_;
    std::optional<VariavelAmbiente> tmpdir_;
    std::optional<VariavelAmbiente> path_;
};

// A stand-in for the dump tool: prints its working folder, each argument, the command line of
// the process that started it, the script that process runs and the option file's mode, then a
// line on its error output; exits with $FERRAMENTA_SAIDA (0 by default).
extern const QByteArray kFerramentaFalsa;

struct Saida {
    int codigo = -1;
    QByteArray texto; // standard output
    QByteArray erro;
};

// Runs a program to its end with the given standard input.
Saida Roda(const QString& programa, const QStringList& argumentos, const QByteArray& entrada = {});

QByteArray LeArquivo(const QString& caminho);

} // namespace backuptest
