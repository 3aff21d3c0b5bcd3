#pragma once

// Input as a person gives it: the window is shown and made active the way a desktop does it, and
// keys go through the window system's path to whatever widget has the focus, so a key that two
// handlers see shows up as it does on a desktop.

#include <QPoint>
#include <QWidget>

namespace testsupport {

// Shows the top-level window of w, activates it and waits until Qt reports it active.
bool AtivaJanela(QWidget* w);

// Presses and releases a key in the active window: the window system hands it to the focused
// widget, shortcuts first, as on a desktop. Returns false when no window is active.
bool Tecla(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);

// Types the text key by key into the active window.
bool Digita(const QString& texto);

// A click (or a double click) of the left button on the widget, through the window system.
void Clica(QWidget* w, QPoint ponto = {});
void ClicaDuplo(QWidget* w, QPoint ponto = {});

} // namespace testsupport
