/*
 * Listens on a TCP port and turns each accepted peer into a TRecvThread. A detached thread blocks
 * in accept and posts the new handles to the main thread, where accepted lists the connection,
 * announces it and starts its receive loop. The server and that thread share an AcceptLoop, so
 * Close can cut the thread off without waiting for it. A connection that ends by itself reports
 * OnClientDisconnect and is then taken off the list on the main thread, while Close detaches
 * connections first, so they end silently.
 */
#include "client/net/BlockingTCPServer.h"

#include "client/net/Proxy.h"
#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <QCoreApplication>

#include <cerrno>
#include <thread>
#include <utility>

namespace zam {

// The accept thread's state. It owns the listening handle (closed when the last reference goes) so that the thread
// never accepts on a handle a later Open made.
struct AcceptLoop
{
    int socket = InvalidSocket;
    // Cleared once by detach; the accept thread polls it and the posted hand-over checks it again.
    std::atomic<bool> attached{true};
    SyncGate gate;
    TBlockingTCPServer *server = nullptr; // touched on the main thread only

    // Runs only after the server, the thread and the posted hand-overs have let go, so the
    // descriptor number cannot be reused while accept4 still works on it.
    ~AcceptLoop() { closeSocket(socket); }

    // The exchange lets only the first call shut the socket down. The shutdown wakes a blocked
    // accept4 but leaves the handle open for the destructor.
    void detach()
    {
        if (attached.exchange(false))
            ::shutdown(socket, SHUT_RDWR);
        gate.release();
    }

    // Takes the shared pointer by value: the thread's own reference keeps the state alive after
    // Close has dropped the server's.
    static void run(std::shared_ptr<AcceptLoop> self)
    {
        while (self->attached) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            const int fd = ::accept4(self->socket, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
            if (fd < 0) {
                const int err = errno;
                // These errors mean the handle no longer listens (EINVAL is what accept reports
                // after the shutdown), so trying again would spin forever.
                if (!self->attached || err == EBADF || err == EINVAL || err == ENOTSOCK)
                    break;
                // A failed accept (an aborted handshake, no descriptors left) is tried again.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // Posted, never waited for: the handle closes with its holder unless the server takes it over.
            auto handle = std::shared_ptr<int>(new int(fd), [](int *h) {
                closeSocket(*h);
                delete h;
            });
            runOnMainThread(
                [self, handle, peer] {
                    // Close may have run between the accept and this call; the descriptor then
                    // stays in its holder and is closed with it.
                    if (self->attached && self->server) {
                        // Emptying the holder first passes ownership on, so its deleter cannot
                        // close a descriptor the connection now uses.
                        const int taken = std::exchange(*handle, InvalidSocket);
                        self->server->accepted(taken, peer);
                    }
                },
                self->gate);
        }
    }
};

TRecvThread::TRecvThread(TBlockingTCPServer *server, int socket, const sockaddr_in &peer, int bufferSize)
    : StreamReceiver(socket, bufferSize)
    , m_server(server)
    , m_peer(peer)
{
}

TBlockingTCPServer *TRecvThread::Server() const
{
    std::lock_guard lock(m_serverMutex);
    return m_server;
}

void TRecvThread::deliverReceive(int n)
{
    TBlockingTCPServer *server = Server();
    if (server && server->OnReceive)
        server->OnReceive(server, this, n);
}

// A loop that ends by itself takes the same path as a local Disconnect, so the event fires
// whichever side ended the connection.
void TRecvThread::receiveEnded()
{
    Disconnect();
}

void TRecvThread::detachFromServer()
{
    forgetOwner([this] {
        // Waits for an OnBeforeSend in progress on another thread, which runs under this mutex.
        std::lock_guard lock(m_serverMutex);
        m_server = nullptr;
    });
}

void TRecvThread::Disconnect()
{
    // Both the receive loop and the owner may call this; only the first call gets past here.
    if (m_disconnected.exchange(true))
        return;
    auto keep = sharedSelf(); // the handlers below may drop the last other reference
    detach();
    TBlockingTCPServer *server = Server();
    if (!server)
        return;
    if (server->OnClientDisconnect)
        server->OnClientDisconnect(server, this);
    // The list of connections belongs to the main thread.
    if (isMainThread()) {
        // The handler may have closed the server. The connection is then detached, Server() gives
        // null and the list is left alone.
        if (Server() == server)
            server->removeConnection(this);
    } else {
        runOnMainThread(
            [server, self = sharedSelf()] {
                // Checked again when the posted call runs, since Close may have detached the
                // connection in the meantime.
                if (self->Server() == server)
                    server->removeConnection(self.get());
            },
            server->m_gate);
    }
}

void TRecvThread::Send(const void *Buffer, int Count)
{
    // A negative count must not reach QByteArray, which would then look for a terminating zero to
    // find the length.
    if (Count <= 0 || m_disconnected)
        return;
    queueSend(QByteArray(static_cast<const char *>(Buffer), Count), [this](char *b, int n) {
        // Held across the test and the call, so the server cannot be cleared in between. The mutex
        // is recursive, so the handler may call Server().
        std::lock_guard lock(m_serverMutex);
        if (m_server && m_server->OnBeforeSend)
            m_server->OnBeforeSend(m_server, b, n);
    });
}

QString TRecvThread::GetRemoteIP() const
{
    return addressText(m_peer.sin_addr.s_addr);
}

int TRecvThread::GetRemotePort() const
{
    // The port is kept in network order: 8080 is stored as bytes 1F 90, which a little-endian
    // machine would read as 36895 without ntohs.
    return ntohs(m_peer.sin_port);
}

void TRecvThread::SetNoDelay(bool value)
{
    if (m_disconnected)
        return;
    m_noDelay = value;
    setNoDelayOption(socket(), value);
}

TBlockingTCPServer::TBlockingTCPServer() = default;

TBlockingTCPServer::~TBlockingTCPServer()
{
    // Destruction closes the server without calling the owner's handler.
    OnClose = nullptr;
    Close();
}

int TBlockingTCPServer::Socket() const
{
    return m_accept ? m_accept->socket : InvalidSocket;
}

void TBlockingTCPServer::Open(int Port)
{
    // Checked before the old listener closes, so a bad port leaves it running; a later failure
    // leaves the server closed.
    if (Port < 0 || Port > 65535)
        throw TSocketException(portRangeText());
    if (m_active)
        Close();
    int fd = newTcpSocket();
    if (fd == InvalidSocket)
        throw TSocketException(QStringLiteral("创建套接字失败，错误代码：%1").arg(lastSocketError()));
    // Lets a listener come back on its port at once after a close; two live listeners still cannot share a port.
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(Port));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        // Saved before closeSocket, which may overwrite the error code.
        const int err = lastSocketError();
        closeSocket(fd);
        throw TSocketException(QStringLiteral("绑定TCP端口 %1 失败，错误代码：%2").arg(Port).arg(err));
    }
    if (::listen(fd, 5) != 0) {
        const int err = lastSocketError();
        closeSocket(fd);
        throw TSocketException(QStringLiteral("在TCP端口 %1 监听失败，错误代码：%2").arg(Port).arg(err));
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    m_active = true;
    m_port = ntohs(sa.sin_port);
    m_accept = std::make_shared<AcceptLoop>();
    // From here the loop owns the handle; the failure paths above had to close it themselves.
    m_accept->socket = fd;
    m_accept->server = this;
    // Started last, because the thread reads the socket field without a lock.
    std::thread(&AcceptLoop::run, m_accept).detach();
    if (OnOpen)
        OnOpen(this);
}

void TBlockingTCPServer::Close()
{
    if (m_accept) {
        m_accept->server = nullptr;
        m_accept->detach();
        m_accept.reset();
        const bool wasActive = m_active;
        // The state is reset before OnClose, so the handler sees a closed server and may call Open
        // or Close itself.
        m_active = false;
        m_port = 0;
        if (wasActive && OnClose)
            OnClose(this);
    }
    while (!m_connections.empty()) {
        auto c = m_connections.front();
        m_connections.erase(m_connections.begin());
        // Must come before Disconnect, which then finds no server and returns without the event or
        // a change to the list.
        c->detachFromServer();
        c->Disconnect();
    }
}

void TBlockingTCPServer::accepted(int socket, const sockaddr_in &peer)
{
    auto c = std::make_shared<TRecvThread>(this, socket, peer, m_receiveBufferSize);
    c->setSendTimeout(m_sendTimeoutMs);
    m_connections.push_back(c);
    // Announced before receiving starts, so the handler can set up the connection before its first
    // OnReceive.
    if (OnClientConnect)
        OnClientConnect(this, c.get());
    c->startReceiving();
}

void TBlockingTCPServer::removeConnection(TRecvThread *connection)
{
    // Keeps the connection alive until its caller returns, whoever held the last reference.
    std::shared_ptr<TRecvThread> keep;
    for (auto &c : m_connections)
        if (c.get() == connection)
            keep = c;
    // An unlisted connection removes nothing. For a listed one, keep still holds a reference, so
    // no destructor runs while the vector is being shifted.
    std::erase_if(m_connections, [connection](const auto &c) { return c.get() == connection; });
}

} // namespace zam
