/*
 * Wraps blocking IPv4 sockets and name lookup. Failures come back as return values or error codes,
 * not exceptions, and lastSocketError must be read before another system call changes errno. The
 * transfer loops hide short reads and writes, and the time-outs set here decide how long each
 * blocking call inside them may wait.
 */
#include "client/net/SocketUtil.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zam {

// On failure ip is left untouched.
bool ResolveHostToIP(const QString &name, QString &ip)
{
    const QByteArray host = name.trimmed().toUtf8();
    if (host.isEmpty())
        return false;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host.constData(), nullptr, &hints, &res) != 0 || !res)
        return false;
    bool found = false;
    for (addrinfo *p = res; p; p = p->ai_next) {
        if (p->ai_family == AF_INET && p->ai_addr) {
            ip = addressText(reinterpret_cast<sockaddr_in *>(p->ai_addr)->sin_addr.s_addr);
            found = true;
            break;
        }
    }
    freeaddrinfo(res);
    return found;
}

in_addr_t hostToAddress(const QString &host)
{
    QString ip;
    if (!ResolveHostToIP(host, ip))
        ip = host;
    return inet_addr(ip.toLatin1().constData());
}

QString addressText(in_addr_t addr)
{
    // Network order is memory order, so the bytes are read as they lie, on any host: 7F 00 00 01
    // gives 127.0.0.1.
    const auto *b = reinterpret_cast<const unsigned char *>(&addr);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

int lastSocketError()
{
    return errno;
}

bool isTransientSocketError(int err)
{
    return err == EINTR || err == EAGAIN || err == EWOULDBLOCK || err == ENOBUFS || err == ENOMEM;
}

bool sendAll(int fd, const char *data, qsizetype size, int *err)
{
    qsizetype done = 0;
    while (done < size) {
        // Without MSG_NOSIGNAL, a peer that has gone would raise SIGPIPE, which ends the process
        // by default. An expired send time-out arrives as EAGAIN and counts as failure.
        const ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (err)
            *err = n == 0 ? ECONNRESET : errno;
        return false;
    }
    return true;
}

bool recvExact(int fd, char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        // Zero means the peer closed. Bytes read before a failure stay in data, but their count is
        // not reported.
        const ssize_t n = ::recv(fd, data + done, size_t(size - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

// Resetting the caller's variable makes a second call harmless.
void closeSocket(int &fd)
{
    if (fd != InvalidSocket) {
        ::close(fd);
        fd = InvalidSocket;
    }
}

int newTcpSocket()
{
    // SOCK_CLOEXEC keeps programs started later from inheriting the handle.
    return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
}

namespace {
void setSendTimeout(int fd, int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}
} // namespace

int connectTo(int fd, in_addr_t addr, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = addr;
    // Linux bounds a blocking connect by the send time-out; without it an address that never answers holds the
    // connecting thread (and whoever waits for it) for minutes.
    setSendTimeout(fd, ConnectTimeoutMs);
    int err = 0;
    while (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        if (errno == EINTR)
            continue;
        // Linux reports an expired send time-out during connect as EINPROGRESS.
        err = errno == EINPROGRESS ? ETIMEDOUT : (errno ? errno : ECONNREFUSED);
        break;
    }
    // Removes the limit again, so a caller wanting a send time-out must set it after connecting.
    setSendTimeout(fd, 0);
    return err;
}

// The limit applies to each system call, not to a whole transfer: a peer that keeps sending a
// little can take longer in total.
void setIoTimeout(int fd, int ms)
{
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void setNoDelayOption(int fd, bool value)
{
    // The option is read as an int, so the bool cannot be passed directly.
    int v = value ? 1 : 0;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

} // namespace zam
