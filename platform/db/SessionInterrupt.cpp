#include "platform/db/SessionInterrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <mysql.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local TSessionInterrupt* current = nullptr;

} // namespace

TSessionInterrupt::TSessionInterrupt() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TSessionInterrupt::~TSessionInterrupt() {
    if (event_ >= 0)
        close(event_);
}

void TSessionInterrupt::Interrupt() {
    std::lock_guard lock(m_);
    if (interrupted_)
        return;
    interrupted_ = true;
    const uint64_t one = 1;
    if (event_ >= 0 && write(event_, &one, sizeof one) < 0) {
        // Only a full counter refuses, and it is written once.
    }
    for (const int s : sockets_)
        shutdown(s, SHUT_RD);
}

bool TSessionInterrupt::Interrupted() const {
    std::lock_guard lock(m_);
    return interrupted_;
}

TSessionInterrupt::Scope::Scope(TSessionInterrupt& interrupt) : previous_(current) {
    current = &interrupt;
}

TSessionInterrupt::Scope::~Scope() {
    current = previous_;
}

// A duplicate of the session's socket: shutting it down reaches the same connection, and the
// number stays this watch's own whatever the session does with its own (closes it on a loss, and
// the system gives the number to the next file opened).
TSessionInterrupt::Watch::Watch(TSessionInterrupt& interrupt, st_mysql* session)
    : interrupt_(interrupt), socket_(-1) {
    const auto original = static_cast<int>(mysql_get_socket(session));
    if (original < 0 || (socket_ = fcntl(original, F_DUPFD_CLOEXEC, 0)) < 0)
        return;
    std::lock_guard lock(interrupt_.m_);
    interrupt_.sockets_.push_back(socket_);
    if (interrupt_.interrupted_)
        shutdown(socket_, SHUT_RD);
}

TSessionInterrupt::Watch::~Watch() {
    if (socket_ < 0)
        return;
    std::lock_guard lock(interrupt_.m_);
    auto& s = interrupt_.sockets_;
    if (const auto w = std::find(s.begin(), s.end(), socket_); w != s.end())
        s.erase(w);
    close(socket_);
}

void TSessionInterrupt::MakeInterruptible(st_mysql* session) {
    if (current)
        mysql_optionsv(session, MARIADB_OPT_IO_WAIT, reinterpret_cast<void*>(&TSessionInterrupt::waitIo));
}

// The library's own wait (a poll of the socket) with the interrupt of the waiting thread beside
// it: > 0 ready, 0 timed out, < 0 failed, errno saying why, as the library expects.
int TSessionInterrupt::waitIo(int socket, char isRead, int timeoutMs) {
    const TSessionInterrupt* interrupt = current;
    pollfd p[2] = {{socket, static_cast<short>(isRead ? POLLIN : POLLOUT), 0},
                   {interrupt ? interrupt->event_ : -1, POLLIN, 0}};
    int rc = 0;
    do
        rc = poll(p, interrupt && interrupt->event_ >= 0 ? 2 : 1, timeoutMs);
    while (rc < 0 && errno == EINTR);
    if (rc > 0 && p[1].revents != 0) {
        errno = ECANCELED;
        return -1;
    }
    if (rc == 0)
        errno = ETIMEDOUT;
    return rc;
}
