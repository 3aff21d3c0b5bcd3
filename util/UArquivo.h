#pragma once

#include <QString>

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
