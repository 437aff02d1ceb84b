#include "client/net/Ntlm.h"
#include "client/net/Proxy.h"

#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include "base/Gbk.h"

#include <QList>

#include <sys/socket.h>

#include <cerrno>

namespace zam {

namespace {

constexpr int MaxHeaderBytes = 65536;
constexpr qsizetype MaxSkippedBody = 1 << 20;

QString wrongCredentialsText()
{
    return QStringLiteral("未能建立HTTP代理连接，用户名和密码错误");
}

struct Reply
{
    QByteArray header; // status line and header lines, up to and including the blank line
    QByteArray rest;   // bytes after the blank line of a 200 reply: the tunnel's first bytes
    QByteArray body;   // the body of any other reply (as far as it was read)

    // The whole reply text: what the error text shows and where "NTLM" is looked for.
    QByteArray text() const { return header + body; }
};

[[noreturn]] void fail(int &fd, const QString &text)
{
    closeSocket(fd);
    throw TSocketException(text);
}

qsizetype contentLength(const QByteArray &header)
{
    for (const QByteArray &line : header.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

// Reads one reply whole: up to the blank line, then the body of a non-200 reply (so the connection can carry the
// next request of the NTLM handshake). Bytes after the header of a 200 reply are the tunnel's first bytes.
Reply readReply(int &fd)
{
    QByteArray got;
    char chunk[8192];
    int end = -1;
    while (end < 0) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (got.isEmpty())
                fail(fd, QStringLiteral("未能通过HTTP代理连接到指定的主机"));
            return {got, {}, {}}; // a proxy that closed after a bare reply: take what came
        }
        got.append(chunk, n);
        end = got.indexOf("\r\n\r\n");
        if (end < 0 && got.size() > MaxHeaderBytes)
            fail(fd, QStringLiteral("未能通过HTTP代理连接到指定的主机"));
    }
    Reply r{got.left(end + 4), got.mid(end + 4), {}};
    if (!r.header.startsWith("HTTP/1.0 200") && !r.header.startsWith("HTTP/1.1 200")) {
        // The body is read whole, so the connection can carry the next request of the NTLM handshake.
        const qsizetype length = qMin(contentLength(r.header), MaxSkippedBody);
        r.body = r.rest.left(qMax<qsizetype>(length, 0));
        r.rest.clear();
        while (r.body.size() < length) {
            const ssize_t n = ::recv(fd, chunk, size_t(qMin<qsizetype>(length - r.body.size(), sizeof chunk)), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            r.body.append(chunk, n);
        }
    }
    return r;
}

bool isStatus(const QByteArray &header, const char *code)
{
    return header.startsWith(QByteArray("HTTP/1.0 ") + code) || header.startsWith(QByteArray("HTTP/1.1 ") + code);
}

} // namespace

int ConnectViaHttpProxy(const QString &Host, uint16_t Port, const QString &ProxyAddress, uint16_t ProxyPort,
                        const QString &Username, const QString &Password, const QString &Domain, QByteArray *pending)
{
    int fd = InvalidSocket;
    auto exchange = [&](const QByteArray &authorization, bool fresh) {
        QByteArray req = gbkEncode(QStringLiteral("CONNECT %1:%2 HTTP/1.1\r\n").arg(Host).arg(Port));
        if (!authorization.isEmpty())
            req += "Proxy-Authorization:" + authorization + "\r\n";
        req += "Accept: */*\r\nContent-Type: text/html\r\nConnection: Keep-Alive\r\nProxy-Connection: "
               "Keep-Alive\r\nContent-length: 0\r\n\r\n";
        if (fresh) {
            closeSocket(fd);
            fd = openProxySocket(ProxyAddress, ProxyPort);
        }
        if (!sendAll(fd, req.constData(), req.size()))
            fail(fd, QStringLiteral("未能通过HTTP代理连接到指定的主机"));
        return readReply(fd);
    };
    auto opened = [&](const Reply &r) {
        setIoTimeout(fd, 0); // the tunnel itself blocks as long as it needs
        if (pending)
            *pending = r.rest;
        return fd;
    };

    QByteArray basic;
    if (!Username.trimmed().isEmpty())
        basic = "Basic " + gbkEncode(Username + QLatin1Char(':') + Password).toBase64();
    Reply r = exchange(basic, true);
    if (isStatus(r.header, "200"))
        return opened(r);
    if (!isStatus(r.header, "407"))
        fail(fd, QStringLiteral("未能建立HTTP代理连接，错误信息：%1").arg(gbkDecode(r.text())));

    if (Domain.trimmed().isEmpty() || !r.text().contains("NTLM"))
        fail(fd, wrongCredentialsText());
    r = exchange("NTLM " + ntlm::negotiateMessage(Host, Domain).toBase64(), true);
    if (!isStatus(r.header, "407") || !r.text().contains("NTLM"))
        fail(fd, wrongCredentialsText());
    const int at = r.header.indexOf("NTLM ") + 5;
    const int eol = r.header.indexOf("\r\n", at);
    const ntlm::Challenge challenge =
        ntlm::parseChallenge(QByteArray::fromBase64(r.header.mid(at, eol - at).trimmed()));
    if (!challenge.valid)
        fail(fd, wrongCredentialsText());
    r = exchange("NTLM " + ntlm::authenticateMessage(Domain, Host, Username, Password, challenge).toBase64(), false);
    if (isStatus(r.header, "200"))
        return opened(r);
    fail(fd, wrongCredentialsText());
}

} // namespace zam
