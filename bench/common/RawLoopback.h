#pragma once

// The plain baseline of the transfer benchmarks: a file's bytes over one loopback TCP connection into another file,
// a sending and a receiving thread with blocking read, send, recv and write calls on 64 KiB buffers, nothing else.

#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace zambench {

// Copies source to target through the loopback; returns the bytes written to target.
inline qint64 rawLoopbackCopy(const QString &source, const QString &target)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
    const QByteArray sourceName = QFile::encodeName(source);

    std::thread sender([addr, sourceName] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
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
