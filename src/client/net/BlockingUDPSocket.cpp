/*
 * Sends and receives UDP datagrams, directly or through a SOCKS5 relay. Open binds the handle,
 * sets up the relay if there is one and only then starts a detached thread, which reads datagrams,
 * strips the relay header and passes them to OnReceive, on the main thread or on its own. The
 * thread works on a DatagramLoop it shares with the socket object, so it can outlive Close, which
 * detaches the loop and clears its owner. SendTo writes straight to the handle on the caller's
 * thread and adds the relay header where needed.
 */
#include "client/net/BlockingUDPSocket.h"

#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace zam {

namespace {
// The SOCKS5 UDP header for IPv4: two reserved bytes, a fragment number, an address type, four
// address bytes and two port bytes, 2 + 1 + 1 + 4 + 2 = 10.
constexpr int RelayHeaderSize = 10;
}

// The receive thread's state; it owns the datagram handle so the thread never reads a handle of a later Open.
struct DatagramLoop
{
    int socket = InvalidSocket;
    // Bounds the memory held by a slow main thread: with the default 8192-byte buffer, at most
    // 1024 * 8192 bytes, or 8 MiB of payload.
    static constexpr int MaxPendingDatagrams = 1024;
    std::atomic<bool> attached{true};
    // Raised only by the receive thread and lowered on the main thread, so the limit test cannot
    // overshoot. Each Open starts a new count with its new loop.
    std::atomic<int> pending{0};
    SyncGate gate;
    // Recursive because a direct OnReceive runs under it and may call Close, which locks it again
    // on the same thread.
    std::recursive_mutex deliveryMutex;
    TBlockingUDPSocket *owner = nullptr; // cleared under deliveryMutex
    bool viaRelay = false;
    sockaddr_in relay{};
    // Sized before the thread starts and never resized, since run keeps a raw pointer into it. A
    // longer datagram is cut to this size; behind the relay the header takes 10 of these bytes.
    QByteArray buffer;

    // Also closes the handle when Open throws after giving it to the loop.
    ~DatagramLoop() { closeSocket(socket); }

    void detach()
    {
        if (attached.exchange(false))
            ::shutdown(socket, SHUT_RDWR); // wakes recvfrom
        gate.release();
    }

    void deliver(const char *data, int count, const sockaddr_in &from)
    {
        const QString ip = addressText(from.sin_addr.s_addr);
        const int port = ntohs(from.sin_port);
        std::unique_lock lock(deliveryMutex);
        if (!attached || !owner)
            return;
        if (owner->SynchronizeEvents()) {
            // Released before posting, so a Close on the main thread does not wait for the copy
            // and the post.
            lock.unlock();
            // A copy is posted, never waited for; a reader far behind drops datagrams rather than stall the thread.
            if (pending.load() >= MaxPendingDatagrams)
                return;
            ++pending;
            runOnMainThread(
                [this, bytes = QByteArray(data, count), ip, port] {
                    // Lowered before the tests, so a datagram that is no longer wanted still frees
                    // its place.
                    --pending;
                    if (attached && owner && owner->OnReceive)
                        owner->OnReceive(owner, bytes.constData(), int(bytes.size()), ip, port);
                },
                gate);
        } else if (owner->OnReceive) {
            // The handler runs under the lock, so a Close from another thread waits for it to
            // return. An exception must stop here: leaving the thread function would end the
            // program.
            try {
                owner->OnReceive(owner, data, count, ip, port);
            } catch (...) {
            }
        }
    }

    static void run(std::shared_ptr<DatagramLoop> self)
    {
        char *buf = self->buffer.data();
        const int size = int(self->buffer.size());
        while (self->attached) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(self->socket, buf, size_t(size), 0, reinterpret_cast<sockaddr *>(&from), &len);
            if (n < 0) {
                const int err = errno;
                // Only a dead handle ends the loop; after other errors the loop condition notices
                // a detach.
                if (err == EBADF || err == ENOTSOCK)
                    break;
                // Also a reset reported for an earlier datagram: keep listening.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // A recvfrom woken by the shutdown can return 0 instead of an error, so this is tested
            // before the result counts as data.
            if (!self->attached)
                break;
            int count = int(n);
            const char *data = buf;
            // Only a datagram from the relay itself, unfragmented and with an IPv4 sender, is
            // unwrapped; others go on unchanged. With 13 bytes received and 1F 90 at offset 8, the
            // handler gets 3 bytes from port 8080.
            if (self->viaRelay && from.sin_addr.s_addr == self->relay.sin_addr.s_addr &&
                from.sin_port == self->relay.sin_port && count >= RelayHeaderSize && buf[0] == 0 && buf[1] == 0 &&
                buf[2] == 0 && buf[3] == 1) {
                // Header and sockaddr_in both use network order, so the bytes are copied without
                // conversion.
                std::memcpy(&from.sin_addr.s_addr, buf + 4, 4);
                std::memcpy(&from.sin_port, buf + 8, 2);
                data = buf + RelayHeaderSize;
                count -= RelayHeaderSize;
            }
            // An empty datagram carries nothing; it must not close the socket for everyone else.
            if (count == 0)
                continue;
            self->deliver(data, count, from);
        }
        // Still attached means the handle failed without a Close, so the owner is closed on the
        // main thread and its OnClose can fire.
        if (self->attached) {
            runOnMainThread(
                [self] {
                    if (self->attached && self->owner)
                        self->owner->Close();
                },
                self->gate);
        }
    }
};

TBlockingUDPSocket::TBlockingUDPSocket() = default;

TBlockingUDPSocket::~TBlockingUDPSocket()
{
    OnClose = nullptr;
    Close();
}

int TBlockingUDPSocket::Socket() const
{
    return m_loop ? m_loop->socket : InvalidSocket;
}

void TBlockingUDPSocket::Open(int Port)
{
    if (Port < 0 || Port > 65535)
        throw TSocketException(portRangeText());
    m_localPort = Port;
    if (m_active)
        Close();
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0)
        throw TSocketException(QStringLiteral("创建套接字失败，错误代码：%1").arg(lastSocketError()));
    // The same size serves as the kernel's receive buffer and as the loop's read buffer below.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &m_receiveBufferSize, sizeof m_receiveBufferSize) != 0) {
        const int err = lastSocketError();
        closeSocket(fd);
        throw TSocketException(QStringLiteral("设置接收缓冲区出错。错误码是%1").arg(err));
    }
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &m_sendBufferSize, sizeof m_sendBufferSize) != 0) {
        const int err = lastSocketError();
        closeSocket(fd);
        throw TSocketException(QStringLiteral("设置发送缓冲区错误。错误码是%1").arg(err));
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(uint16_t(m_localPort));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        const int err = lastSocketError();
        closeSocket(fd);
        // A type of its own lets callers tell a failed bind from other errors.
        throw TBindUDPPortFailException(
            QStringLiteral("绑定本地UDP端口 %1 失败，错误代码：%2").arg(m_localPort).arg(err));
    }
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
    // The real port must be known before the relay request, which names it; after Open(0) it is
    // the one the system chose.
    m_localPort = ntohs(sa.sin_port);

    auto loop = std::make_shared<DatagramLoop>();
    // The loop now owns the handle. A throw below closes it through the destructor and leaves this
    // object inactive, as m_loop is set only at the end.
    loop->socket = fd;
    loop->owner = this;
    loop->buffer = QByteArray(m_receiveBufferSize, '\0');
    switch (m_proxy.ProxyType()) {
    case ptSocks5: {
        if (m_proxy.Address().isEmpty())
            throw TSocketException(QStringLiteral("必须先设置代理服务器地址")); // loop closes fd
        if (m_proxy.Port() == 0)
            throw TSocketException(QStringLiteral("必须先设置代理服务器端口"));
        sockaddr_in bound{};
        // The TCP connection that asked for the relay has to stay open: a SOCKS5 proxy ends the
        // UDP association with it.
        m_relaySocket = ConnectViaSocks5(QString(), uint16_t(m_localPort), m_proxy.Address(), uint16_t(m_proxy.Port()),
                                         m_proxy.Username(), m_proxy.Password(), scUdpAssociate, bound);
        // A relay that reports no address of its own listens on the proxy's address.
        if (bound.sin_addr.s_addr == htonl(INADDR_ANY))
            bound.sin_addr.s_addr = inet_addr(m_proxy.Address().toLatin1().constData());
        m_relayAddress = bound;
        loop->viaRelay = true;
        // The thread gets its own copy and need not read this object's fields.
        loop->relay = bound;
        break;
    }
    case ptHttp:
        throw TSocketException(QStringLiteral("当前版本不支持UDP协议的HTTP代理"));
    case ptNone:
        break;
    }
    m_loop = loop;
    // Started after the relay fields are set, because run reads them without a lock.
    std::thread(&DatagramLoop::run, loop).detach();
    m_active = true;
    if (OnOpen)
        OnOpen(this);
}

void TBlockingUDPSocket::Close()
{
    if (m_loop) {
        // Moved out first, so Socket() reports no handle from here on, while the local reference
        // keeps the mutex alive for the lock below.
        auto loop = std::move(m_loop);
        m_loop.reset();
        // Comes before the lock: a direct delivery in progress finishes, and the next one sees
        // attached cleared and stops.
        loop->detach();
        std::lock_guard lock(loop->deliveryMutex);
        loop->owner = nullptr;
    }
    if (m_relaySocket != InvalidSocket) {
        ::shutdown(m_relaySocket, SHUT_RDWR);
        closeSocket(m_relaySocket);
    }
    const bool was = m_active;
    // Cleared before the handler, so OnClose fires once per successful Open even if it calls Close
    // again.
    m_active = false;
    if (was && OnClose)
        OnClose(this);
}

void TBlockingUDPSocket::SendTo(const void *Buffer, int Count, const QString &Host, int Port)
{
    const in_addr_t addr = hostToAddress(Host);
    // Tested before the handle, so a bad host raises even on a closed socket, while a closed
    // socket or negative count just returns.
    if (addr == INADDR_NONE)
        throw TSocketException(QStringLiteral("无效的远程主机地址!"));
    const int fd = Socket();
    if (fd == InvalidSocket || Count < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(Port));
    to.sin_addr.s_addr = addr;
    // Needs the open relay connection as well, since the proxy settings can change after Open.
    if (m_proxy.ProxyType() == ptSocks5 && m_relaySocket != InvalidSocket) {
        // Zero filling supplies the reserved and fragment bytes; the 1 below marks an IPv4
        // address. A Count of 100 makes a 110-byte packet.
        QByteArray packet(RelayHeaderSize + Count, '\0');
        packet[3] = 1;
        std::memcpy(packet.data() + 4, &to.sin_addr.s_addr, 4);
        std::memcpy(packet.data() + 8, &to.sin_port, 2);
        // Buffer may be null for an empty datagram, and memcpy must not get a null pointer even
        // for zero bytes.
        if (Count > 0)
            std::memcpy(packet.data() + RelayHeaderSize, Buffer, size_t(Count));
        ::sendto(fd, packet.constData(), size_t(packet.size()), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr *>(&m_relayAddress), sizeof m_relayAddress);
    } else {
        ::sendto(fd, Buffer, size_t(Count), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
}

void TBlockingUDPSocket::Connect(const QString &Host, int Port)
{
    // Works only after Open. The kernel then filters by source, so run has no check for it.
    const int fd = Socket();
    if (fd == InvalidSocket)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(Port));
    to.sin_addr.s_addr = hostToAddress(Host);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
}

} // namespace zam
