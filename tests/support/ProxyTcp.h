#pragma once

#include <QtGlobal>
#include <atomic>
#include <thread>

namespace testsupport {

// A TCP proxy on 127.0.0.1 in front of a MariaDB server, on a thread of its own, that can lose a
// COMMIT on the way: the statement forwarded and the server's answer dropped with the connection
// (the commit took place, the client never heard), or the statement itself dropped (it never
// took place). It reads the client's packets, so the session must be neither compressed nor
// encrypted. Each lost COMMIT puts the proxy back to passing everything.
class ProxyTcp {
public:
    enum class Commit { Passa, PerdeResposta, PerdeComando };
    ProxyTcp(quint16 portaServidor);
    ~ProxyTcp();
    ProxyTcp(const ProxyTcp&) = delete;
    ProxyTcp& operator=(const ProxyTcp&) = delete;

    quint16 porta() const { return porta_; }
    void Perde(Commit modo) { modo_ = modo; }
    // How many COMMITs were lost so far.
    int Perdidos() const { return perdidos_; }

private:
    void Roda();

    quint16 portaServidor_;
    quint16 porta_ = 0;
    int escuta_ = -1;
    int parada_[2] = {-1, -1};
    std::atomic<Commit> modo_{Commit::Passa};
    std::atomic<int> perdidos_{0};
    std::thread fio_;
};

} // namespace testsupport
