#pragma once

#include <QString>
#include <QStringList>

// A control whose caption shows status texts. The GUI adapts a label to it; the core only
// knows this interface.
class IStatusControl {
public:
    virtual ~IStatusControl() = default;
    virtual void SetCaption(const QString& texto) = 0;
};

// The status control reference: empty until a window registers itself (not owned).
void SetStatusControl(IStatusControl* control);
IStatusControl* StatusControl();

// The pause MostraStatus makes after each report, 100 ms by default. Benchmarks set it to 0.
void SetStatusPause(int milliseconds);
int StatusPause();

// Shows the text in the status control, pauses, then processes pending events so that the
// screen repaints during long start-up work. Never fails: an error is reported through the
// plain message dialog.
void MostraStatus(const QString& texto);

// ---- Folders -------------------------------------------------------------------------------

// The folder of the running executable (from /proc/self/exe), ending with "/". Log/, Backup/
// and Imagens/ live here.
QString PastaExecutavel();

// The two places where a MySQL or MariaDB client may be installed by hand, searched for the
// dump tool as <folder>/mysql before PATH: /usr/local for PastaProgramFiles and /opt for
// PastaProgramFilesX86, i.e. /usr/local/mysql and /opt/mysql. No trailing "/".
QString PastaProgramFiles();
QString PastaProgramFilesX86();

// For tests: make the functions above answer the given folder instead; an empty text restores
// the real one.
void SetPastaExecutavel(const QString& pasta);
void SetPastaProgramFiles(const QString& pasta);
void SetPastaProgramFilesX86(const QString& pasta);

// ---- Version -------------------------------------------------------------------------------

// A value of the version block built into an executable (the ELF section "vantoro_version",
// NUL-separated "Key=Value" pairs), read from the file without running it. Empty when the file
// has no such block or key, or cannot be read; never fails.
QString InfoVersao(const QString& chave, const QString& arquivo);

// InfoVersao("FileVersion", arquivo): four dot-separated numbers, the last the build number.
QString VersaoArquivo(const QString& arquivo);

// ---- Files ---------------------------------------------------------------------------------

// Writes the lines (UTF-8, one per line, replacing any earlier file) to PastaExecutavel() +
// "Log/" + the file name, creating the Log folder when missing, and returns that full path.
// Any folder part in the name is dropped, so the log always stays in Log/. Never fails: a log
// that cannot be written is silently not written.
QString SalvaLog(const QString& nomeArquivo, const QStringList& linhas);

// Searches the folder (and its subfolders, when recursive) for a file of exactly this name,
// in the file system's own listing order, and stores folder + "/" + name in resultado when
// found; resultado keeps its value otherwise, so pass it empty. A match directly in a folder
// ends the listing of that folder, but a match inside a subfolder does not: a later match
// replaces it. Directory symlinks are not followed. Returns resultado.
QString LocalizaArquivo(const QString& pasta, const QString& nomeArquivo, bool recursivo, QString& resultado);
