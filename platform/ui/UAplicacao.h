#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The application object. It is the one place where an exception that leaves an event handler
// is caught: the standard error box shows its message and the program goes on, so no exception
// ever crosses Qt's event loop.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Asks the message loop to end; a loop not yet running ends as soon as it starts.
    void Terminate();
    bool Terminated() const;

    // Runs the message loop unless Terminate was already called; returns the exit code.
    int Run();

    // Shows the standard error box for an exception that escaped a handler.
    static void ShowException(const std::exception& e);
};

// Qt's own texts (the buttons of a message box, the print and file dialogs) in Brazilian
// Portuguese, and Brazilian dates and numbers wherever Qt formats or reads them, as the rest of
// the program speaks. The application object does this at its creation. Returns false when Qt's
// translations are not installed (package qt6-translations-l10n): the dialogs then stay in
// English, which is said on standard error, and nothing else changes.
bool InstalaTraducoes();

// The running TApplication, or nullptr when the process uses a plain QApplication (tests).
TApplication* Application();

// Processes pending window messages (the platform's "process messages").
void ProcessMessages();

// Tells the application to terminate: the message loop ends (at once if it is not running yet).
// Works with a plain QApplication too, so windows can be tested without the program's object.
void Terminate();
bool Terminated();
// Forgets an earlier Terminate, for a process that runs more than one message loop (tests).
void ResetTerminated();

// Runs a handler the way the event loop would: a silent abort is swallowed and any other
// exception is shown in the standard error box. Handlers that Qt calls through a signal (an
// action, a button) run through this, so an error never travels into Qt's own frames.
void ExecutaProtegido(const std::function<void()>& handler);

// The screen cursor: one global setting, as the program sees it. Setting crHourGlass shows the
// wait cursor over every window until crDefault is set again; setting it twice needs one reset.
enum class TCursor { crDefault, crHourGlass };
void SetScreenCursor(TCursor cursor);
TCursor ScreenCursor();
