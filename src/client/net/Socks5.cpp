#include "client/net/Proxy.h"

#include "client/net/SocketException.h"
#include "client/net/SocketUtil.h"

#include "base/Gbk.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

namespace zam {

QString SocksReplyText(int rep)
{
    static const char *const texts[] = {
        "成功",
        "普通的SOCKS服务器请求失败",
        "现有的规则不允许的连接",
        "网络不可达",
        "主机不可达",
        "连接被拒",
        "TTL超时",
        "不支持的命令",
        "不支持的地址类型",
    };
    if (rep >= 0 && rep < int(std::size(texts)))
        return QString::fromUtf8(texts[rep]);
    return QStringLiteral("未知错误");
}

namespace {

// A proxy that stops answering in the middle of a handshake must not hold the connecting thread for ever.
constexpr int HandshakeTimeoutMs = 30000;

QString badDataText()
{
    return QStringLiteral("代理服务器上返回了错误的数据");
}

// Closes the socket before raising, so no failure leaks a handle.
[[noreturn]] void fail(int &fd, const QString &text)
{
    closeSocket(fd);
    throw TSocketException(text);
}

int openProxyConnection(const QString &proxyAddress, uint16_t proxyPort)
{
    int fd = newTcpSocket();
    if (fd == InvalidSocket)
        throw TSocketException(QStringLiteral("创建套接字失败，错误代码：%1").arg(lastSocketError()));
    // The proxy address is dotted text and is never looked up as a name.
    const int err = connectTo(fd, inet_addr(proxyAddress.toLatin1().constData()), proxyPort);
    if (err != 0)
        fail(fd, QStringLiteral("无法建立与代理服务器的连接，错误代码：%1").arg(err));
    setIoTimeout(fd, HandshakeTimeoutMs);
    return fd;
}

void sendOrFail(int &fd, const QByteArray &bytes)
{
    if (!sendAll(fd, bytes.constData(), bytes.size()))
        fail(fd, badDataText());
}

QByteArray recvOrFail(int &fd, int count)
{
    QByteArray b(count, '\0');
    if (count > 0 && !recvExact(fd, b.data(), count))
        fail(fd, badDataText());
    return b;
}

} // namespace

int openProxySocket(const QString &proxyAddress, uint16_t proxyPort)
{
    return openProxyConnection(proxyAddress, proxyPort);
}

int ConnectViaSocks5(const QString &Host, uint16_t Port, const QString &ProxyAddress, uint16_t ProxyPort,
                     const QString &Username, const QString &Password, TSocksCommand Command, sockaddr_in &BoundAddress)
{
    int fd = openProxyConnection(ProxyAddress, ProxyPort);

    // Both methods are always offered; the proxy decides whether it wants a user name.
    sendOrFail(fd, QByteArray("\x05\x02\x00\x02", 4));
    const QByteArray choice = recvOrFail(fd, 2);
    const auto method = uint8_t(choice[1]);
    if (method == 0xFF)
        fail(fd, QStringLiteral("客户端所列出的方法列表中没有一个方法被代理服务器选中，连接必须被关闭"));
    if (method == 2) {
        const QByteArray user = gbkEncode(Username);
        const QByteArray pass = gbkEncode(Password);
        // One length byte each (RFC 1929): longer values cannot be expressed, and a cut one would be wrong anyway.
        if (user.size() > 255 || pass.size() > 255)
            fail(fd, QStringLiteral("代理服务器登录名或密码错误"));
        QByteArray req;
        req.append('\x01').append(char(user.size())).append(user).append(char(pass.size())).append(pass);
        sendOrFail(fd, req);
        const QByteArray status = recvOrFail(fd, 2);
        if (status[1] != 0)
            fail(fd, QStringLiteral("代理服务器登录名或密码错误"));
    }

    static const char commandBytes[] = {1, 3, 2};
    QByteArray req;
    req.append('\x05').append(commandBytes[Command]).append('\x00');
    const uint16_t portN = htons(Port);
    in_addr_t addr = INADDR_NONE;
    if (Command == scUdpAssociate) {
        addr = htonl(INADDR_ANY);
    } else {
        in_addr parsed{};
        if (inet_pton(AF_INET, Host.toLatin1().constData(), &parsed) == 1)
            addr = parsed.s_addr;
    }
    if (addr != INADDR_NONE) {
        req.append('\x01').append(reinterpret_cast<const char *>(&addr), 4);
    } else {
        const QByteArray name = Host.toUtf8();
        if (name.isEmpty() || name.size() > 255)
            fail(fd, QStringLiteral("无效的远程主机地址!"));
        req.append('\x03').append(char(name.size())).append(name);
    }
    req.append(reinterpret_cast<const char *>(&portN), 2);
    sendOrFail(fd, req);

    // The reply is read whole, its length given by the address type, so no tunnel byte is taken for it.
    const QByteArray head = recvOrFail(fd, 4);
    const int rep = uint8_t(head[1]);
    if (rep != 0)
        fail(fd, SocksReplyText(rep));
    QByteArray bound;
    switch (uint8_t(head[3])) {
    case 1:
        bound = recvOrFail(fd, 4);
        break;
    case 3:
        bound = recvOrFail(fd, uint8_t(recvOrFail(fd, 1)[0]));
        bound.clear(); // a name: there is no IPv4 address to report
        break;
    case 4:
        recvOrFail(fd, 16);
        break;
    default:
        fail(fd, badDataText());
    }
    const QByteArray port = recvOrFail(fd, 2);
    BoundAddress = sockaddr_in{};
    BoundAddress.sin_family = AF_INET;
    std::memcpy(&BoundAddress.sin_port, port.constData(), 2);
    if (bound.size() == 4)
        std::memcpy(&BoundAddress.sin_addr.s_addr, bound.constData(), 4);
    setIoTimeout(fd, 0); // the tunnel itself blocks as long as it needs
    return fd;
}

} // namespace zam
