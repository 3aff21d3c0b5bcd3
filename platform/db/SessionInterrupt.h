#pragma once

#include <mutex>
#include <vector>

struct st_mysql;

// Ends, from another thread, whatever the sessions of one thread wait for on the network. A
// statement or a connection attempt waits for the server up to the connection's limits (ten
// minutes for a read); a thread that must end sooner (its connection disconnects, the person
// interrupts a test of the server) is cut off here instead: every wait fails at once, as on a lost
// connection, and the sessions concerned are good only for closing.
//
// The client library waits in two ways, and each has its way in: the waits it makes through its
// own poll (connecting, the server's greeting, reads in clear text) ask the interrupt of the
// thread that waits (Scope); a wait inside the TLS layer ends when the session's socket is shut
// for reading (Watch).
class TSessionInterrupt {
public:
    TSessionInterrupt();
    ~TSessionInterrupt();
    TSessionInterrupt(const TSessionInterrupt&) = delete;
    TSessionInterrupt& operator=(const TSessionInterrupt&) = delete;

    // From any thread, for good.
    void Interrupt();
    bool Interrupted() const;

    // While alive, this thread's sessions wait through `interrupt`: those connected meanwhile
    // (MakeInterruptible) whenever this thread waits on them.
    class Scope {
    public:
        explicit Scope(TSessionInterrupt& interrupt);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TSessionInterrupt* previous_;
    };

    // While alive, Interrupt shuts the socket of `session` (connected) for reading; at once when
    // it has been interrupted already. The session may be closed first (a loss closes it).
    class Watch {
    public:
        Watch(TSessionInterrupt& interrupt, st_mysql* session);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        TSessionInterrupt& interrupt_;
        int socket_;
    };

    // For the making of a session, before it connects: inside a Scope, its waits through the
    // library's poll go through the interrupt of whichever thread then waits on it.
    static void MakeInterruptible(st_mysql* session);

private:
    static int waitIo(int socket, char isRead, int timeoutMs);

    mutable std::mutex m_;
    bool interrupted_ = false;
    int event_ = -1; // readable once interrupted
    std::vector<int> sockets_;
};
