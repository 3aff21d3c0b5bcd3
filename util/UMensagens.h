#pragma once

#include <QString>

// Windows message-box flags and results, kept as the same numbers at this interface.
namespace mb {
inline constexpr int MB_OK = 0x00;
inline constexpr int MB_YESNO = 0x04;
inline constexpr int MB_ICONERROR = 0x10;
inline constexpr int MB_ICONQUESTION = 0x20;
inline constexpr int MB_ICONWARNING = 0x30;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_DEFBUTTON2 = 0x100;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
} // namespace mb

// The one seam through which the core talks to the user. The GUI installs a Qt message box at
// start-up; tests install a scripted one. Without any service installed, Mensagem answers
// IDOK (or IDNO for a Yes/No question) and ShowMessage does nothing, so a headless caller never
// blocks.
class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows a modal box; flags are the Windows message-box flags; returns the button's id.
    virtual int MessageBox(const QString& text, const QString& caption, int flags) = 0;
    // The platform's plain message dialog (text and an OK button).
    virtual void ShowMessage(const QString& text) = 0;
};

// Installs the service (not owned; pass nullptr to remove it). Returns the previous one.
IMessageBoxService* SetMessageBoxService(IMessageBoxService* service);
IMessageBoxService* MessageBoxService();

// Shows the application's modal message box. When first-button-default is false the second
// button becomes the default (MB_DEFBUTTON2 is added to the flags).
int Mensagem(const QString& texto, const QString& titulo, int flags, bool primeiroBotaoPadrao = true);

// The plain message dialog.
void ShowMessage(const QString& texto);
