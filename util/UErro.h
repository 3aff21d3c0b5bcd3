#pragma once

#include <QString>
#include <exception>
#include <string>

// The program's general exception class. Operations that fail wrap what they caught in a new
// Exception whose message is their label, a carriage return (code 13) and the inner message,
// so a failure deep in provisioning reads as a chain of labels above the server's message.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    std::string utf8_;
};

// Stops an action without any message (a record window's "silent abort").
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Raised when a closed dataset is asked for rows or fields. Closing a window meets it when the
// window's dataset was already closed under it, which is nothing to report.
class EDataSetFechado : public Exception {
public:
    using Exception::Exception;
};

// The carriage return that separates the labels of an error chain.
inline constexpr QChar CR = QChar(13);

// The message of any exception: ours keep their text, others are read as UTF-8.
inline QString MensagemDe(const std::exception& e) {
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

// Throws a new Exception: label + CR + the caught message.
[[noreturn]] inline void Encadeia(const QString& rotulo, const std::exception& e) {
    throw Exception(rotulo + CR + MensagemDe(e));
}
