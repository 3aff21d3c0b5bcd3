/*
 * Sets up Qt for the program, runs its message loop and keeps two process-wide states, the
 * terminated flag and the screen cursor. An exception meets the error box by two paths: notify
 * catches what crosses event delivery, ExecutaProtegido what its handler throws. Both swallow
 * EAbort and let through whatever does not derive from std::exception.
 */
#include "platform/ui/UAplicacao.h"

#include "platform/ui/UEsperaLeitura.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QCursor>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

namespace {
bool g_terminated = false;
TCursor g_cursor = TCursor::crDefault;
} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InstalaTraducoes();
    InstalaEsperaDeLeitura();
}

bool InstalaTraducoes() {
    // The program's masks and texts are Brazilian whatever the machine's own language is, so
    // Qt's parts of it are too.
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    QLocale::setDefault(brasil);
    // The application object owns the translator, so it must exist by now; the constructor body
    // runs after QApplication is built.
    auto* qt = new QTranslator(QCoreApplication::instance());
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!qt->load(brasil, QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
        // The Brazilian default locale set above stays in force even when the load fails.
        delete qt;
        std::fprintf(stderr,
                     "vantoro: traduções do Qt não encontradas em %s (pacote qt6-translations-l10n); "
                     "os diálogos do Qt ficam em inglês.\n",
                     qUtf8Printable(pasta));
        return false;
    }
    QCoreApplication::installTranslator(qt);
    return true;
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        // True reports the event as handled.
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return true;
    }
}

void TApplication::Terminate() {
    ::Terminate();
}

bool TApplication::Terminated() const {
    return g_terminated;
}

int TApplication::Run() {
    // Qt ignores a quit made before exec, so the flag alone carries an early Terminate to this
    // point.
    if (g_terminated)
        return 0;
    return exec();
}

void TApplication::ShowException(const std::exception& e) {
    Mensagem(MensagemDe(e), QApplication::applicationDisplayName(), mb::MB_ICONERROR);
}

TApplication* Application() {
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}

void ProcessMessages() {
    QCoreApplication::processEvents();
}

void Terminate() {
    g_terminated = true;
    QCoreApplication::quit();
}

bool Terminated() {
    return g_terminated;
}

void ResetTerminated() {
    g_terminated = false;
}

void ExecutaProtegido(const std::function<void()>& handler) {
    try {
        // An empty handler throws std::bad_function_call, which ends in the error box too.
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        TApplication::ShowException(e);
    }
}

void SetScreenCursor(TCursor cursor) {
    // Qt stacks override cursors: crHourGlass, crHourGlass, crDefault must push once and pop once.
    if (cursor == g_cursor)
        return;
    // Only our own override is pushed or popped, so a cursor someone else set survives.
    if (cursor == TCursor::crHourGlass)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QApplication::restoreOverrideCursor();
    g_cursor = cursor;
}

TCursor ScreenCursor() {
    return g_cursor;
}
