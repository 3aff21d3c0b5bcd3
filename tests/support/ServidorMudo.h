#pragma once

#include <QtGlobal>
#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

// A server that takes connections and never says a word: a socket listening on 127.0.0.1 whose
// connections the kernel completes and leaves waiting, unread and unanswered, so a client sits
// waiting for the server's greeting. Closing it (the destructor) resets every waiting connection,
// which ends any wait that is still on.
class ServidorMudo {
public:
    ServidorMudo() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(fd_, 16) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0) {
            Fecha();
            throw std::runtime_error("the silent server could not listen on 127.0.0.1");
        }
        porta_ = ntohs(a.sin_port);
    }
    ~ServidorMudo() { Fecha(); }
    ServidorMudo(const ServidorMudo&) = delete;
    ServidorMudo& operator=(const ServidorMudo&) = delete;

    quint16 Porta() const { return porta_; }
    // May be called from another thread, to end a wait that a regression would make endless.
    void Fecha() {
        const int fd = fd_.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::atomic<int> fd_{-1};
    quint16 porta_ = 0;
};

} // namespace testsupport
