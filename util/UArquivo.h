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

// A problem the person should see though it stops nothing (a dump or a log that could not be
// written): shown in the status control and held there for 30 pauses (3 s by default, nothing
// when the pause is 0), and written to the program's standard error. Never fails.
void MostraAviso(const QString& texto);

// ---- Folders -------------------------------------------------------------------------------

// The folder of the running executable (from /proc/self/exe), ending with "/". Imagens/ lives
// here, and Log/ and Backup/ too unless the program is installed (PastaDados).
QString PastaExecutavel();

// Whether the program is installed rather than run from its build tree: its executable lies
// under /usr (/usr/local included) or /opt, or its folder cannot be written. An installed program
// never writes beside its executable, whoever runs it: the package owns that folder, and its
// removal would leave behind (or another user would read) what the program put there.
bool ProgramaInstalado();

// The user's data folder of the program, ending with "/": $XDG_DATA_HOME/vantoro/, or
// ~/.local/share/vantoro/ when that variable is unset or not an absolute path.
QString PastaDadosUsuario();

// The program's folder inside one of the user's folders: `variavel` (XDG_DATA_HOME,
// XDG_CONFIG_HOME) when it holds an absolute path, otherwise `padraoNaCasa` under the home
// folder; "<that>/vantoro/", with the slash.
QString PastaUsuario(const char* variavel, const QString& padraoNaCasa);

// Where Log/ and Backup/ live: the user's data folder for an installed program, the executable's
// folder otherwise. Ends with "/".
QString PastaDados();

// Creates the folder (and its parents) when missing and makes it the owner's alone (0700): logs
// and dumps hold statements, rows and password hashes. False, with the reason in erro, when it
// cannot.
bool CriaPastaPrivada(const QString& pasta, QString* erro = nullptr);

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

// Writes the lines (UTF-8, one per line, replacing any earlier file) to PastaDados() + "Log/" +
// the file name, the folder 0700 and the file 0600, and returns that full path. Any folder part in
// the name is dropped, so the log always stays in Log/. A log that cannot be written there goes
// to the user's data folder's Log/ instead (when that is another folder), and the path written is
// returned; when it cannot be written anywhere, MostraAviso says so and the first path is
// returned. Never fails.
QString SalvaLog(const QString& nomeArquivo, const QStringList& linhas);

// Searches the folder (and its subfolders, when recursive) for a file of exactly this name,
// in the file system's own listing order, and stores folder + "/" + name in resultado when
// found; resultado keeps its value otherwise, so pass it empty. A match directly in a folder
// ends the listing of that folder, but a match inside a subfolder does not: a later match
// replaces it. Directory symlinks are not followed. Returns resultado.
QString LocalizaArquivo(const QString& pasta, const QString& nomeArquivo, bool recursivo, QString& resultado);
