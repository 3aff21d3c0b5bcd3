#pragma once

#include <QApplication>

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
    bool Terminated() const { return terminated_; }

    // Runs the message loop unless Terminate was already called; returns the exit code.
    int Run();

    // Shows the standard error box for an exception that escaped a handler.
    static void ShowException(const std::exception& e);

private:
    bool terminated_ = false;
};

// The running TApplication, or nullptr when the process uses a plain QApplication (tests).
TApplication* Application();

// Processes pending window messages (the platform's "process messages").
void ProcessMessages();
