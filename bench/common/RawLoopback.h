#pragma once

// The plain baseline of the transfer benchmarks: a file's bytes over one loopback TCP connection into another file,
// a sending and a receiving thread with blocking read, send, recv and write calls on 64 KiB buffers, nothing else.

#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace zambench {

// A listening loopback socket on a port the system picks.
inline int loopbackListener(int &port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    port = ntohs(addr.sin_port);
    return listener;
}

inline void setNoDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

inline int loopbackConnect(int port, bool noDelay)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    if (noDelay)
        setNoDelay(fd);
    return fd;
}

// Reads exactly n bytes; false when the connection ends first.
inline bool recvAll(int fd, char *buf, int n)
{
    for (int got = 0; got < n;) {
        const ssize_t k = ::recv(fd, buf + got, size_t(n - got), 0);
        if (k <= 0)
            return false;
        got += int(k);
    }
    return true;
}

// Accepts one connection and answers each of count messages of ask bytes with answer bytes (Nagle off).
inline std::thread answerEach(int listener, long long count, int ask, int answer)
{
    return std::thread([listener, count, ask, answer] {
        const int fd = ::accept(listener, nullptr, nullptr);
        setNoDelay(fd);
        std::vector<char> buf(size_t(std::max(ask, answer)));
        for (long long i = 0; i < count && recvAll(fd, buf.data(), ask); ++i)
            ::send(fd, buf.data(), size_t(answer), MSG_NOSIGNAL);
        ::close(fd);
    });
}

// Copies source to target through the loopback; returns the bytes written to target.
inline qint64 rawLoopbackCopy(const QString &source, const QString &target)
{
    int port = 0;
    const int listener = loopbackListener(port);
    const QByteArray sourceName = QFile::encodeName(source);

    std::thread sender([port, sourceName] {
        const int fd = loopbackConnect(port, false);
        const int in = ::open(sourceName.constData(), O_RDONLY);
        std::vector<char> buf(1 << 16);
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
            for (ssize_t sent = 0; sent < n;) {
                const ssize_t k = ::send(fd, buf.data() + sent, size_t(n - sent), MSG_NOSIGNAL);
                if (k <= 0)
                    break;
                sent += k;
            }
        }
        ::close(in);
        ::close(fd);
    });

    const int fd = ::accept(listener, nullptr, nullptr);
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char> buf(1 << 16);
    qint64 total = 0;
    for (ssize_t n; (n = ::recv(fd, buf.data(), buf.size(), 0)) > 0;) {
        if (::write(out, buf.data(), size_t(n)) != n)
            break;
        total += n;
    }
    ::close(out);
    ::close(fd);
    sender.join();
    ::close(listener);
    return total;
}

} // namespace zambench
