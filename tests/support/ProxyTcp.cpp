/*
 * Relays each client connection to the server on loopback and can lose a COMMIT between them. One
 * thread polls the stop pipe, the listening socket and both ends of the open pairs; server bytes
 * pass on as they come, while client bytes are gathered into whole packets so that a COMMIT can be
 * recognised. Perde sets the mode from the test's thread through an atomic, and the loop resets it
 * and counts the loss before closing the pair.
 */
#include "ProxyTcp.h"

#include <QByteArray>
#include <arpa/inet.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace {

// One client connection and its matching connection to the server; both descriptors are -1 once
// closed, which marks the pair for removal.
struct Par {
    int cliente = -1;
    int servidor = -1;
    QByteArray doCliente; // bytes of a packet not yet whole
};

void Fecha(Par& p) {
    ::close(p.cliente);
    ::close(p.servidor);
    p.cliente = p.servidor = -1;
}

// send() may take only part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a closed peer into an error return instead of a SIGPIPE that would end the process.
bool EnviaTudo(int fd, const char* dados, qsizetype n) {
    while (n > 0) {
        const ssize_t k = ::send(fd, dados, static_cast<size_t>(n), MSG_NOSIGNAL);
        if (k <= 0)
            return false;
        dados += k;
        n -= k;
    }
    return true;
}

int Conecta(quint16 porta) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(porta);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace

ProxyTcp::ProxyTcp(quint16 portaServidor) : portaServidor_(portaServidor) {
    escuta_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at 0, so bind() picks a free one and getsockname() reads it back.
    socklen_t tamanho = sizeof a;
    if (escuta_ < 0 || ::bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(escuta_, 16) != 0 ||
        ::getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0 || ::pipe(parada_) != 0)
        throw std::runtime_error("the proxy cannot listen");
    porta_ = ntohs(a.sin_port);
    fio_ = std::thread([this] { Roda(); });
}

ProxyTcp::~ProxyTcp() {
    (void)::write(parada_[1], "x", 1);
    // The byte just written wakes the poll, which has no timeout; the descriptors are closed only
    // after the thread that uses them has ended.
    fio_.join();
    ::close(escuta_);
    ::close(parada_[0]);
    ::close(parada_[1]);
}

void ProxyTcp::Roda() {
    std::vector<Par> pares;
    char buf[65536];
    for (;;) {
        std::vector<pollfd> fds{{parada_[0], POLLIN, 0}, {escuta_, POLLIN, 0}};
        for (const Par& p : pares) {
            fds.push_back({p.cliente, POLLIN, 0});
            fds.push_back({p.servidor, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        // A pair accepted below has no entry in fds until the next round.
        const size_t vigiados = pares.size();
        if (fds[1].revents & POLLIN) {
            const int c = ::accept(escuta_, nullptr, nullptr);
            const int s = c >= 0 ? Conecta(portaServidor_) : -1;
            if (s >= 0)
                pares.push_back({c, s, {}});
            else if (c >= 0)
                ::close(c);
        }
        for (size_t i = 0; i < vigiados; ++i) {
            Par& p = pares[i];
            // The first two entries are the pipe and the listener, so pair 1 sits at 4 and 5.
            const pollfd& fc = fds[2 + 2 * i];
            const pollfd& fs = fds[3 + 2 * i];
            if (p.cliente < 0)
                continue;
            if (fs.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(p.servidor, buf, sizeof buf, 0);
                if (n <= 0 || !EnviaTudo(p.cliente, buf, n)) {
                    Fecha(p);
                    continue;
                }
            }
            if (!(fc.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p.cliente, buf, sizeof buf, 0);
            if (n <= 0) {
                Fecha(p);
                continue;
            }
            p.doCliente.append(buf, n);
            // Whole packets go on one by one: 3 bytes of length, a sequence byte, the payload.
            while (p.doCliente.size() >= 4) {
                const auto* h = reinterpret_cast<const unsigned char*>(p.doCliente.constData());
                // The length is little-endian and leaves out the 4 header bytes: a plain COMMIT
                // query starts with 07 00 00, one command byte plus six letters, giving 11 in all.
                const qsizetype tamanho = 4 + (h[0] | (h[1] << 8) | (h[2] << 16));
                if (p.doCliente.size() < tamanho)
                    break;
                const QByteArray pacote = p.doCliente.left(tamanho);
                p.doCliente.remove(0, tamanho);
                // 0x03 is the protocol's query command; "commit " matches after trimming and
                // upper-casing, "COMMIT;" does not.
                const bool commit =
                    pacote.size() >= 5 && pacote[4] == 0x03 && pacote.mid(5).trimmed().toUpper() == "COMMIT";
                const Commit modo = modo_.load();
                if (commit && modo == Commit::PerdeComando) {
                    modo_ = Commit::Passa;
                    ++perdidos_;
                    Fecha(p);
                    break;
                }
                if (!EnviaTudo(p.servidor, pacote.constData(), pacote.size())) {
                    Fecha(p);
                    break;
                }
                if (commit && modo == Commit::PerdeResposta) {
                    // The server's answer is waited for, so the commit has surely taken place,
                    // and dropped.
                    pollfd r{p.servidor, POLLIN, 0};
                    ::poll(&r, 1, 5000);
                    modo_ = Commit::Passa;
                    ++perdidos_;
                    Fecha(p);
                    break;
                }
            }
        }
        // Closed pairs are removed only here, because erasing inside the loop would shift the
        // indexes that tie pares to fds.
        std::erase_if(pares, [](const Par& p) { return p.cliente < 0; });
    }
    for (Par& p : pares)
        Fecha(p);
}

} // namespace testsupport
