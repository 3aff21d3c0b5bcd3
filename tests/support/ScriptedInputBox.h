#pragma once

#include "platform/ui/UInputBox.h"

#include <QString>
#include <QStringList>
#include <deque>

namespace testsupport {

// An input-box service for tests: answers from a queue (the empty text, as a cancelled box, once
// it is empty) and records every box as "title|prompt|default". Installs itself for its lifetime.
class ScriptedInputBox : public IInputBoxService {
public:
    ScriptedInputBox() : previous_(SetInputBoxService(this)) {}
    ~ScriptedInputBox() override { SetInputBoxService(previous_); }
    ScriptedInputBox(const ScriptedInputBox&) = delete;
    ScriptedInputBox& operator=(const ScriptedInputBox&) = delete;

    QString InputBox(const QString& titulo, const QString& prompt, const QString& padrao) override {
        perguntas << titulo + QLatin1Char('|') + prompt + QLatin1Char('|') + padrao;
        if (respostas.empty())
            return {};
        QString r = respostas.front();
        respostas.pop_front();
        return r;
    }

    std::deque<QString> respostas;
    QStringList perguntas;

private:
    IInputBoxService* previous_;
};

} // namespace testsupport
