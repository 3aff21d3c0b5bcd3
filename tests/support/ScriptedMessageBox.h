#pragma once

#include "util/UMensagens.h"

#include <QList>
#include <QString>
#include <deque>

namespace testsupport {

// A message-box service for tests: records every box (text, caption, flags) and answers from a
// queue. With the queue empty it answers IDOK for an OK box and IDNO for a question, so an
// unexpected question never says yes by accident. Installs itself for its lifetime.
class ScriptedMessageBox : public IMessageBoxService {
public:
    struct Box {
        QString text;
        QString caption;
        int flags = 0;
        bool plain = false; // the plain message dialog rather than a message box
    };

    ScriptedMessageBox() : previous_(SetMessageBoxService(this)) {}
    ~ScriptedMessageBox() override { SetMessageBoxService(previous_); }
    ScriptedMessageBox(const ScriptedMessageBox&) = delete;
    ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

    void answer(int id) { answers_.push_back(id); }

    int MessageBox(const QString& text, const QString& caption, int flags) override {
        boxes.append({text, caption, flags, false});
        if (!answers_.empty()) {
            const int id = answers_.front();
            answers_.pop_front();
            return id;
        }
        return (flags & 0x0F) == mb::MB_YESNO ? mb::IDNO : mb::IDOK;
    }

    void ShowMessage(const QString& text) override { boxes.append({text, QString(), 0, true}); }

    QList<Box> boxes;

private:
    IMessageBoxService* previous_;
    std::deque<int> answers_;
};

} // namespace testsupport
