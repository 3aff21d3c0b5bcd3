#pragma once

#include <QAction>
#include <functional>

// An action of an action list: a caption, a category, an image index and an execute handler.
// Menu items and buttons linked to it follow its caption, enabled state and picture.
class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* owner = nullptr);

    QString Category;
    int ImageIndex = -1; // -1: no picture
    // The execute handler; empty for an action that does nothing.
    std::function<void()> OnExecute;

    // Runs the execute handler, under the standard error box. Returns false when there is none.
    bool Execute();

    // The standard action update: an action without an execute handler is disabled, so the
    // items linked to it show disabled whatever a permission list said.
    void Update();
};
