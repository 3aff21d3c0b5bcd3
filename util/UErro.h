#pragma once

#include <QString>
#include <exception>
#include <string>

// The program's general exception class. Operations that fail wrap what they caught in a new
// Exception whose message is their label, a carriage return (code 13) and the inner message,
// so a failure deep in provisioning reads as a chain of labels above the server's message.
//
// The code decides by what a failure is (its class, the database's error number), never by its
// text: a label chain keeps the exception it wraps (Causa), so that ErroNaCadeia and
// NumeroDoErro see through any number of labels.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : message_(std::move(message)), utf8_(message_.toStdString()) {}
    // A failure that wraps causa, built in the handler that caught causa by reference: the
    // exception being handled is then causa's own object, kept whole with its class. Anywhere
    // else (a copy, a call outside the handler) only the text is kept.
    Exception(QString message, const std::exception& causa) : Exception(std::move(message)) {
        if (std::exception_ptr atual = std::current_exception()) {
            try {
                std::rethrow_exception(atual);
            } catch (const std::exception& x) {
                if (&x == &causa) {
                    guardaCausa_ = std::move(atual);
                    causa_ = &causa;
                }
            } catch (...) {
            }
        }
    }

    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }
    // The failure this one wraps under its label (Encadeia); null for one that wraps none.
    const std::exception* Causa() const noexcept { return causa_; }

private:
    QString message_;
    std::string utf8_;
    // The wrapped exception object, kept alive with this one (copies share it); causa_ points
    // into it.
    std::exception_ptr guardaCausa_;
    const std::exception* causa_ = nullptr;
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

// A failure the database server or its client library reported, with the number they gave it
// (mysql_errno: the server's ER_* codes, the library's CR_* codes). The message is the library's
// text, or the program's words before it.
class EBancoDeDados : public Exception {
public:
    EBancoDeDados(QString message, unsigned numero) : Exception(std::move(message)), numero_(numero) {}
    unsigned Numero() const noexcept { return numero_; }

private:
    unsigned numero_;
};

// The session was lost under a statement (the server restarted or went out of reach, a timeout,
// the connection killed): whatever it had not committed is gone, and the next statement
// connects again.
class EConexaoPerdida : public EBancoDeDados {
public:
    using EBancoDeDados::EBancoDeDados;
};

// The unit of work was undone before it was committed: the server rolled the transaction back (a
// deadlock, a lock waited for too long) or lost it with the session. Numero() says which.
class ETransacaoDesfeita : public EBancoDeDados {
public:
    using EBancoDeDados::EBancoDeDados;
};

// The carriage return that separates the labels of an error chain.
inline constexpr QChar CR = QChar(13);

// The message of any exception: ours keep their text, others are read as UTF-8.
inline QString MensagemDe(const std::exception& e) {
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromUtf8(e.what());
}

// Throws a new Exception: label + CR + the caught message, wrapping e. Called in the handler
// that caught e by reference, so that the chain keeps e itself (its class and number).
[[noreturn]] inline void Encadeia(const QString& rotulo, const std::exception& e) {
    throw Exception(rotulo + CR + MensagemDe(e), e);
}

// The first exception of e's chain (e itself, then what each label wraps) that is a T; null when
// none is.
template <class T> const T* ErroNaCadeia(const std::exception& e) {
    for (const std::exception* x = &e; x;) {
        if (const auto* t = dynamic_cast<const T*>(x))
            return t;
        const auto* ex = dynamic_cast<const Exception*>(x);
        x = ex ? ex->Causa() : nullptr;
    }
    return nullptr;
}

// The database's error number behind e, however many labels wrap it; 0 when it is none of the
// database's.
inline unsigned NumeroDoErro(const std::exception& e) {
    const auto* banco = ErroNaCadeia<EBancoDeDados>(e);
    return banco ? banco->Numero() : 0;
}
