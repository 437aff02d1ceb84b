/*
 * Runs one TCP connection at a time, direct or through a SOCKS5 or HTTP proxy, with a receiver
 * object for each connection. Connect builds the socket, publishes the receiver as m_connection
 * under m_stateMutex and then starts receiving; Disconnect takes it out again under the same
 * mutex. Callbacks and calls into the receiver are made outside that lock. Receivers that have
 * been let go may outlive their connection, so m_former remembers them weakly until the destructor
 * can cut their pointer back to this object.
 */
#include "client/net/BlockingTCPClient.h"

#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

namespace zam {

TBlockingTCPClientRecvThread::TBlockingTCPClientRecvThread(TBlockingTCPClient *link, int socket, int bufferSize)
    : StreamReceiver(socket, bufferSize)
    , m_link(link)
{
}

bool TBlockingTCPClientRecvThread::synchronizeEvents()
{
    return m_link && m_link->SynchronizeEvents();
}

// Checks the link as well as the handler, because the destructor of the link sets m_link to null
// on receivers that are still alive.
void TBlockingTCPClientRecvThread::deliverReceive(int n)
{
    if (m_link && m_link->OnReceive)
        m_link->OnReceive(m_link, this, n);
}

void TBlockingTCPClientRecvThread::receiveEnded()
{
    if (m_link)
        m_link->receiveEnded(this);
}

TBlockingTCPClient::TBlockingTCPClient() = default;

// The order matters. OnDisconnect is cleared first so that no handler is called with an object
// being destroyed. Disconnect then moves the current receiver into m_former, so the swap after it
// catches that one too. The loop runs on the local list, without the mutex held.
TBlockingTCPClient::~TBlockingTCPClient()
{
    OnDisconnect = nullptr;
    Disconnect();
    std::vector<std::weak_ptr<TBlockingTCPClientRecvThread>> former;
    {
        std::lock_guard lock(m_stateMutex);
        former.swap(m_former);
    }
    for (auto &w : former) {
        if (auto t = w.lock())
            t->forgetOwner([&] { t->m_link = nullptr; });
    }
}

// Port 0 is accepted here and means not set; Connect refuses it. The upper bound keeps the later
// casts to uint16_t lossless.
void TBlockingTCPClient::SetPort(int port)
{
    if (port < 0 || port > 65535)
        throw TSocketException(portRangeText());
    m_port = port;
}

bool TBlockingTCPClient::Connected() const
{
    std::lock_guard lock(m_stateMutex);
    return m_connection != nullptr;
}

int TBlockingTCPClient::Socket() const
{
    std::lock_guard lock(m_stateMutex);
    return m_connection ? m_connection->socket() : InvalidSocket;
}

QString TBlockingTCPClient::LocalIP() const
{
    std::lock_guard lock(m_stateMutex);
    return m_localIP;
}

int TBlockingTCPClient::LocalPort() const
{
    std::lock_guard lock(m_stateMutex);
    return m_localPort;
}

// Hands out a shared copy, so a caller can go on using the receiver even if Disconnect drops it
// from m_connection meanwhile.
std::shared_ptr<TBlockingTCPClientRecvThread> TBlockingTCPClient::ReceiveThread() const
{
    std::lock_guard lock(m_stateMutex);
    return m_connection;
}

// Blocks until the connection stands, and throws TSocketException for a missing address or port or
// a failed direct connect. An existing connection is ended first, which fires its OnDisconnect
// before the new attempt starts.
void TBlockingTCPClient::Connect(bool StartReceiving)
{
    if (m_host.isEmpty())
        throw TSocketException(QStringLiteral("Server address empty"));
    if (m_port == 0)
        throw TSocketException(QStringLiteral("Server port empty"));
    if (Connected())
        Disconnect();

    int fd = InvalidSocket;
    // Filled by the HTTP proxy branch alone and handed to startReceiving, so those bytes come
    // ahead of what the socket delivers later. It stays empty for the other two kinds.
    QByteArray early;
    switch (m_proxy.ProxyType()) {
    case ptNone: {
        fd = newTcpSocket();
        if (fd == InvalidSocket)
            throw TSocketException(QStringLiteral("ErrorCode：%1").arg(lastSocketError()));
        {
            std::lock_guard lock(m_stateMutex);
            // Published so that Disconnect on another thread can reach the socket while connectTo
            // waits; the lock is not held during the wait, or Disconnect would block on it.
            m_connectingFd = fd;
        }
        const int err = connectTo(fd, hostToAddress(m_host), uint16_t(m_port));
        {
            // Cleared before the socket may be closed, so an abort never shuts down a reused descriptor.
            std::lock_guard lock(m_stateMutex);
            m_connectingFd = -1;
        }
        if (err != 0) {
            closeSocket(fd);
            throw TSocketException(QStringLiteral("连接失败：%1").arg(err));
        }
        break;
    }
    case ptSocks5:
    case ptHttp: {
        if (m_proxy.Address().isEmpty())
            throw TSocketException(QStringLiteral("Proxy server address Empty"));
        if (m_proxy.Port() == 0)
            throw TSocketException(QStringLiteral("Proxy server port Empty"));
        if (m_proxy.ProxyType() == ptSocks5) {
            sockaddr_in bound{};
            fd = ConnectViaSocks5(m_host, uint16_t(m_port), m_proxy.Address(), uint16_t(m_proxy.Port()),
                                  m_proxy.Username(), m_proxy.Password(), scConnect, bound);
        } else {
            fd = ConnectViaHttpProxy(m_host, uint16_t(m_port), m_proxy.Address(), uint16_t(m_proxy.Port()),
                                     m_proxy.Username(), m_proxy.Password(), m_proxy.Domain(), &early);
        }
        break;
    }
    }

    // Asks the system for the local end of the connection. The port comes in network byte order:
    // the bytes 1F 90 mean 8080, but would read as 36895 on a little-endian machine without ntohs.
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len);
    if (m_noDelay)
        setNoDelayOption(fd, true);
    auto conn = std::make_shared<TBlockingTCPClientRecvThread>(this, fd, m_receiveBufferSize);
    conn->setSendTimeout(m_sendTimeoutMs);
    conn->setReadOnMainThread(m_readOnMainThread);
    {
        std::lock_guard lock(m_stateMutex);
        m_localIP = addressText(local.sin_addr.s_addr);
        m_localPort = ntohs(local.sin_port);
        m_connection = conn;
        // Drops entries whose receiver is gone, so the list does not grow with every reconnect.
        std::erase_if(m_former, [](const auto &w) { return w.expired(); });
    }
    // Called after m_connection is set and the lock released, so the handler can already use Send
    // or Connected. Receiving starts only after it returns.
    if (OnConnect)
        OnConnect(this);
    if (StartReceiving)
        conn->startReceiving(early);
}

// Whoever moves m_connection out under the lock finishes the job; a second caller finds it null
// and returns, so OnDisconnect fires once for a connection. Aborting a connect that never produced
// a connection fires nothing.
void TBlockingTCPClient::Disconnect()
{
    std::shared_ptr<TBlockingTCPClientRecvThread> conn;
    {
        std::lock_guard lock(m_stateMutex);
        // A connect still waiting for its peer fails at once (Linux wakes a connect in progress on shutdown).
        if (m_connectingFd != -1)
            ::shutdown(m_connectingFd, SHUT_RDWR);
        if (!m_connection)
            return;
        conn = std::move(m_connection);
        m_connection.reset();
        m_former.push_back(conn);
    }
    conn->detach();
    if (OnDisconnect)
        OnDisconnect(this);
}

// The lock must be released before Disconnect, which takes the same mutex.
void TBlockingTCPClient::receiveEnded(TBlockingTCPClientRecvThread *thread)
{
    // Only the connection this thread belongs to ends; a newer one stays.
    {
        std::lock_guard lock(m_stateMutex);
        if (m_connection.get() != thread)
            return;
    }
    Disconnect();
}

void TBlockingTCPClient::SetSendTimeout(int ms)
{
    // Zero and negative values become 1 ms. The value is kept for later connections and also
    // applied to the current one.
    m_sendTimeoutMs = qMax(ms, 1);
    if (auto conn = ReceiveThread())
        conn->setSendTimeout(m_sendTimeoutMs);
}

void TBlockingTCPClient::Send(const void *Buffer, int Count)
{
    // The guard also keeps a negative count away from QByteArray, which would take it as a request
    // to measure a null-terminated string. The bytes are copied, so the caller's buffer is free on
    // return.
    if (Count > 0)
        Send(QByteArray(static_cast<const char *>(Buffer), Count));
}

void TBlockingTCPClient::Send(QByteArray bytes)
{
    // Taken before the bytes are moved into the queue, since OnSended still needs the count
    // afterwards.
    const int Count = int(bytes.size());
    if (Count <= 0)
        return;
    auto conn = ReceiveThread();
    if (!conn) {
        Disconnect(); // nothing to send on; a disconnected link stays quiet
        return;
    }
    // Bytes that cannot leave would corrupt the stream for the peer: a failed queue ends the connection, and its
    // receive thread reports the end on the main thread.
    const bool queued = conn->queueSend(std::move(bytes), [this](char *b, int n) {
        if (OnBeforeSend)
            OnBeforeSend(this, b, n);
    });
    // Reports that the bytes were accepted by the queue, not that the peer has received them.
    if (queued && OnSended)
        OnSended(this, Count);
}

// Returns null when there is no connection, so callers must check the result.
std::shared_ptr<SendQueue> TBlockingTCPClient::CorkSend()
{
    auto conn = ReceiveThread();
    return conn ? conn->corkSend() : nullptr;
}

void TBlockingTCPClient::SetNoDelay(bool value)
{
    m_noDelay = value;
    if (auto conn = ReceiveThread())
        setNoDelayOption(conn->socket(), value);
}

} // namespace zam
