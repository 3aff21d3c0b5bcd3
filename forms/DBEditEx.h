#pragma once

#include "platform/ui/DBCtrls.h"

#include <QColor>

// The edit of the record windows: letters typed appear in upper case; a writable edit is pale
// yellow while it has the focus, a read-only one pale blue-grey at all times; entering it
// selects its whole text. On leaving it the text is written into its field before the standard
// handling, and nothing that goes wrong there is ever shown.
class TDBEditEx : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBEditEx(QWidget* parent = nullptr);

    QColor ColorSelection() const { return colorSelection_; }
    void SetColorSelection(const QColor& cor) { colorSelection_ = cor; }
    QColor ColorReadOnly() const { return colorReadOnly_; }
    void SetColorReadOnly(const QColor& cor);

    bool ReadOnlyEx() const { return ReadOnly(); }
    void SetReadOnlyEx(bool readOnly);

    // The colour the edit is filled with now.
    QColor Cor() const;

protected:
    void focusInEvent(QFocusEvent* evento) override;
    void DoExit() override;

private:
    void pinta(const QColor& cor);

    QColor colorSelection_;
    QColor colorReadOnly_;
    const QColor colorNormal_;
};
