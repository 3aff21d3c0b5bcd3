/*
 * Gives the backup tests a private folder tree, with the program's folders, TMPDIR and PATH
 * pointed into it, plus a fake dump tool that reports how it was called. Constructing an Ambiente
 * changes settings of the whole process, and its destruction undoes them, so a test keeps it alive
 * for as long as it runs TBackup.
 */
#include "BackupTestSupport.h"

#include "util/UArquivo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace backuptest {

VariavelAmbiente::VariavelAmbiente(const char* nome, const QString& valor) : nome_(nome) {
    // Remembers "not set" apart from "set but empty", so that the destructor can remove a variable
    // that was not there before.
    if (qEnvironmentVariableIsSet(nome))
        anterior_ = qgetenv(nome);
    qputenv(nome, QFile::encodeName(valor));
}

VariavelAmbiente::~VariavelAmbiente() {
    if (anterior_)
        qputenv(nome_, *anterior_);
    else
        qunsetenv(nome_);
}

Ambiente::Ambiente() {
    if (!raiz_.isValid())
        throw std::runtime_error("cannot create the test's temporary folder");
    QDir().mkpath(Caminho("exe"));
    QDir().mkpath(Caminho("tmp"));
    QDir().mkpath(Caminho("vazia"));
    SetPastaProgramFiles(Caminho("pf"));
    SetPastaProgramFilesX86(Caminho("pf86"));
    SetPastaExecutavel(Caminho("exe/"));
    tmpdir_.emplace("TMPDIR", Caminho("tmp"));
    // With an empty folder as PATH, a dump tool installed on the machine cannot be picked up by
    // accident.
    path_.emplace("PATH", Caminho("vazia"));
}

Ambiente::~Ambiente() {
    SetPastaProgramFiles({});
    SetPastaProgramFilesX86({});
    SetPastaExecutavel({});
}

QString Ambiente::Caminho(const QString& relativo) const {
    return raiz_.path() + "/" + relativo;
}

void Ambiente::CriaArquivo(const QString& relativo, const QByteArray& texto, bool executavel) const {
    const QString caminho = Caminho(relativo);
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
    f.close();
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executavel)
        p |= QFileDevice::ExeOwner;
    // Set explicitly, so the mode is 600 or 700 whatever the umask.
    f.setPermissions(p);
}

void Ambiente::DefinePath(const QStringList& pastas) {
    QStringList absolutas;
    for (const QString& p : pastas)
        absolutas << (p.startsWith(u'/') ? p : Caminho(p));
    // The old value must be back before the new object saves it; otherwise the test's own PATH
    // would be restored at the end.
    path_.reset();
    path_.emplace("PATH", absolutas.join(u':'));
}

QStringList Ambiente::RestosTemporarios() const {
    return QDir(Caminho("tmp"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The report goes to standard output and so ends up in the dump file. "#!" must be the very first
// bytes, and PATH is set inside because the tests empty it. The option file has to be the first
// argument, and the script the last word of the parent's command line.
const QByteArray kFerramentaFalsa = R"SH(#!/bin/sh
PATH=/usr/bin:/bin
echo "cwd:$(pwd)"
for a in "$@"; do printf 'arg:%s\n' "$a"; done
printf 'pai:'; tr '\0' ' ' < /proc/$PPID/cmdline; echo
script=$(tr '\0' '\n' < /proc/$PPID/cmdline | tail -n 1)
printf 'script:'; cat "$script"
echo "modo:$(stat -c %a "${1#--defaults-extra-file=}")"
echo "aviso da ferramenta" >&2
exit "${FERRAMENTA_SAIDA:-0}"
)SH";

Saida Roda(const QString& programa, const QStringList& argumentos, const QByteArray& entrada) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForStarted(-1))
        throw std::runtime_error("cannot start " + programa.toStdString());
    p.write(entrada);
    // End of input: a client reading SQL from its standard input would otherwise wait for more,
    // and the wait below has no time limit.
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

QByteArray LeArquivo(const QString& caminho) {
    QFile f(caminho);
    // A missing file reads as empty, which lets a test compare an absent log with an empty text.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace backuptest
