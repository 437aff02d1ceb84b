// Reply handling of the proxy connectors against scripted peers: replies of every length the protocols allow, with
// tunnel bytes in the same write, and the refusals real proxies rarely produce on demand.

#include "client/net/BlockingTCPClient.h"
#include "client/net/SocketException.h"

#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QList>

#include <mutex>
#include <thread>

using namespace zam;
using zamtest::waitFor;

namespace {

// One scripted connection: for each step, read `expect` bytes (the client's request), then write `reply` (in pieces
// when split is set).
struct Step
{
    // An upper limit for the read: bytes beyond it stay in the socket for the next step. If the
    // client hangs up early, the shorter request is recorded as it is.
    int expect;
    QByteArray reply;
    bool split = false;
    // Also ends the script: steps after this one are not run.
    bool close = false; // hang up after the reply
    bool fresh = false; // the request comes on a new connection
};

// Plays its steps on a thread of its own while the test connects from the main thread. Requests
// are recorded for the test to compare afterwards. The client must have closed its connection
// before this object is destroyed, because the thread reads until then and the destructor waits
// for the thread.
class ScriptedProxy
{
public:
    explicit ScriptedProxy(QList<Step> steps)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in sa is 0, so the system picks a free one, and getsockname writes it back into
        // sa.
        socklen_t len = sizeof sa;
        ::bind(m_listen, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(m_listen, 1);
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&sa), &len);
        // Stored before the thread starts and not changed later, so port() needs no lock.
        m_port = ntohs(sa.sin_port);
        // The steps are captured by value, because the thread outlives the constructor's
        // parameter. The socket is already listening, so a client may connect before accept is
        // reached.
        m_thread = std::thread([this, steps] {
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            for (const Step &s : steps) {
                // The old connection is closed first; a client that reconnected early waits in the
                // listen queue. If no client comes, the destructor ends this accept.
                if (s.fresh) {
                    ::close(fd);
                    fd = ::accept(m_listen, nullptr, nullptr);
                    if (fd < 0)
                        return;
                }
                QByteArray got;
                char buf[4096];
                while (got.size() < s.expect) {
                    const ssize_t n =
                        ::recv(fd, buf, size_t(std::min<qsizetype>(sizeof buf, s.expect - got.size())), 0);
                    if (n <= 0)
                        break;
                    got.append(buf, n);
                }
                {
                    // Recorded before the reply is sent, so once the client has acted on a reply,
                    // requests() already holds the request that led to it.
                    std::lock_guard lock(m_mutex);
                    m_requests.append(got);
                }
                if (s.split) {
                    ::send(fd, s.reply.constData(), size_t(s.reply.size() / 2), MSG_NOSIGNAL);
                    // The pause lets the client read the first half by itself; sent back to back,
                    // the halves could arrive as one.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    ::send(fd, s.reply.constData() + s.reply.size() / 2, size_t(s.reply.size() - s.reply.size() / 2),
                           MSG_NOSIGNAL);
                } else {
                    ::send(fd, s.reply.constData(), size_t(s.reply.size()), MSG_NOSIGNAL);
                }
                if (s.close) {
                    ::close(fd);
                    return;
                }
            }
            // Keep the connection until the client is done with it.
            char b;
            // Also drains what a step left unread, and ends when the client closes or the
            // connection fails.
            while (::recv(fd, &b, 1, 0) > 0) {
            }
            ::close(fd);
        });
    }
    // The shutdown wakes a thread still blocked in accept; without it, join would wait forever
    // when a client never came. The descriptor is closed after the join, so the thread never uses
    // a closed one.
    ~ScriptedProxy()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    QList<QByteArray> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_requests;
};

struct Outcome
{
    QString error;
    QByteArray tunnelBytes;
};

// Makes one connection through the scripted proxy and returns either the exception text or the
// bytes that followed the proxy's reply. The target is never contacted, so its address need not
// exist. The link is gone on return, which lets the proxy's thread finish.
Outcome connectThrough(TProxyType type, int proxyPort, const QString &host = QStringLiteral("10.1.2.3"),
                       const QString &domain = {})
{
    TBlockingTCPClient link;
    link.Proxy().SetProxyType(type);
    link.Proxy().SetDomain(domain);
    link.Proxy().SetAddress(QStringLiteral("127.0.0.1"));
    link.Proxy().SetPort(proxyPort);
    link.SetHost(host);
    // In ConnectRequest this is the closing 1388: 0x13 * 256 + 0x88 = 5000.
    link.SetPort(5000);
    Outcome out;
    link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
        QByteArray b(t->Available(), '\0');
        t->ReadData(b.data(), 0, t->Available());
        out.tunnelBytes += b;
    };
    try {
        link.Connect();
        // "TUNNEL" has 6 bytes. A timeout is not reported here; the caller then sees too few bytes
        // in its comparison.
        waitFor([&] { return out.tunnelBytes.size() >= 6; });
    } catch (const TSocketException &e) {
        out.error = e.message();
    }
    return out;
}

// Sent in this form although connectThrough sets no user name: the login method is offered next to
// the one without authentication.
const QByteArray Greeting = QByteArray::fromHex("05020002");
const QByteArray NoAuth = QByteArray::fromHex("0500");
// CONNECT 10.1.2.3:5000
const QByteArray ConnectRequest = QByteArray::fromHex("050100010a0102031388");

} // namespace

TEST(ProxyReplies, Socks5RepliesAreReadToTheirExactLength)
{
    struct Case
    {
        const char *name;
        QByteArray reply;
        Outcome expected;
        bool close = false;
    };
    // The address type decides the length: 4 + 4 + 2 = 10 bytes for IPv4, 4 + 1 + 9 + 2 = 16 for
    // "localhost" and 4 + 16 + 2 = 22 for IPv6. Reading one byte too many would leave "UNNEL", one
    // too few would put a stray byte in front of "TUNNEL".
    const Case cases[] = {
        {"IPv4 bound address", QByteArray::fromHex("05000001 7f000001 1f90") + "TUNNEL", {{}, "TUNNEL"}},
        {"named bound address",
         QByteArray::fromHex("05000003 09") + "localhost" + QByteArray::fromHex("1f90") + "TUNNEL",
         {{}, "TUNNEL"}},
        {"IPv6 bound address",
         QByteArray::fromHex("05000004") + QByteArray(16, '\1') + QByteArray::fromHex("1f90") + "TUNNEL",
         {{}, "TUNNEL"}},
        {"refused", QByteArray::fromHex("05050001 00000000 0000"), {QStringLiteral("连接被拒"), {}}},
        {"unknown reply code", QByteArray::fromHex("05140001 00000000 0000"), {QStringLiteral("未知错误"), {}}},
        {"cut short", QByteArray::fromHex("050000"), {QStringLiteral("代理服务器上返回了错误的数据"), {}}, true},
    };
    for (const Case &c : cases) {
        // The first step expects the 4 bytes of Greeting, the second the 10 bytes of
        // ConnectRequest. Only the case cut short hangs up, which tells the client that the rest
        // of the reply will not come.
        ScriptedProxy proxy({{4, NoAuth}, {int(ConnectRequest.size()), c.reply, false, c.close}});
        const Outcome o = connectThrough(ptSocks5, proxy.port());
        EXPECT_EQ(o.error, c.expected.error) << c.name;
        EXPECT_EQ(o.tunnelBytes, c.expected.tunnelBytes) << c.name;
        // Leaves out the case cut short alone, whose reply has 3 bytes; the other refusals have 10
        // and are checked.
        if (o.error.isEmpty() || c.reply.size() > 4) {
            ASSERT_EQ(proxy.requests().size(), 2) << c.name;
            EXPECT_EQ(proxy.requests()[0], Greeting) << c.name;
            EXPECT_EQ(proxy.requests()[1], ConnectRequest) << c.name;
        }
    }
    {
        ScriptedProxy proxy({{4, QByteArray::fromHex("05ff")}});
        EXPECT_EQ(connectThrough(ptSocks5, proxy.port()).error,
                  QStringLiteral("客户端所列出的方法列表中没有一个方法被代理服务器选中，连接必须被关闭"));
    }
    {
        // A host name travels as a name for the proxy to resolve.
        const QByteArray named = QByteArray::fromHex("05010003 0b") + "example.org" + QByteArray::fromHex("1388");
        ScriptedProxy proxy(
            {{4, NoAuth}, {int(named.size()), QByteArray::fromHex("05000001 7f000001 1f90") + "TUNNEL"}});
        EXPECT_EQ(connectThrough(ptSocks5, proxy.port(), QStringLiteral("example.org")).tunnelBytes, "TUNNEL");
        // value() gives an empty array when the request is missing, so the comparison fails
        // instead of reading past the list.
        EXPECT_EQ(proxy.requests().value(1), named);
    }
}

TEST(ProxyReplies, HttpRepliesAreReadUpToTheBlankLine)
{
    // The exact bytes matter twice: for the comparison, and because their count tells the proxy
    // when to answer.
    const QByteArray request = "CONNECT 10.1.2.3:5000 HTTP/1.1\r\nAccept: */*\r\nContent-Type: text/html\r\n"
                               "Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\nContent-length: 0\r\n\r\n";
    struct Case
    {
        const char *name;
        QByteArray reply;
        bool split;
        Outcome expected;
    };
    const QByteArray forbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
    // The body has 24 characters, a line break of 2 and a dot, 27 in all. A client that stopped at
    // the line break would lose the dot from the error text.
    const QByteArray explained = "HTTP/1.1 403 Forbidden\r\nContent-Length: 27\r\n\r\nport 5000 is not allowed\r\n.";
    // The reply in two pieces has 44 bytes and is cut after 22, in the middle of the name
    // Proxy-Agent, so neither piece holds the blank line at the end of the header by itself except
    // the second.
    const Case cases[] = {
        {"tunnel bytes right behind the header",
         "HTTP/1.1 200 Connection established\r\nVia: x\r\n\r\nTUNNEL",
         false,
         {{}, "TUNNEL"}},
        {"header in two pieces", "HTTP/1.0 200 OK\r\nProxy-Agent: test\r\n\r\nTUNNEL", true, {{}, "TUNNEL"}},
        {"refused",
         forbidden,
         false,
         {QStringLiteral("未能建立HTTP代理连接，错误信息：") + QString::fromLatin1(forbidden), {}}},
        // The error text carries the whole reply, body included.
        {"refused with a reason",
         explained,
         false,
         {QStringLiteral("未能建立HTTP代理连接，错误信息：") + QString::fromLatin1(explained), {}}},
        {"challenge without domain",
         "HTTP/1.1 407 Auth\r\nProxy-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n",
         false,
         {QStringLiteral("未能建立HTTP代理连接，用户名和密码错误"), {}}},
    };
    for (const Case &c : cases) {
        ScriptedProxy proxy({{int(request.size()), c.reply, c.split}});
        const Outcome o = connectThrough(ptHttp, proxy.port());
        EXPECT_EQ(o.error, c.expected.error) << c.name;
        EXPECT_EQ(o.tunnelBytes, c.expected.tunnelBytes) << c.name;
        EXPECT_EQ(proxy.requests().value(0), request) << c.name;
    }
}

TEST(ProxyReplies, HttpNtlmOfferIsLookedForInTheWholeReply)
{
    // The header offers Basic alone; NTLM occurs only in the 25 bytes of the body.
    const QByteArray challengeInBody = "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n"
                                       "Content-Length: 25\r\n\r\nTry NTLM or Basic instead";
    const QByteArray noNtlm = "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n";
    const QByteArray request = "CONNECT 10.1.2.3:5000 HTTP/1.1\r\nAccept: */*\r\nContent-Type: text/html\r\n"
                               "Connection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\nContent-length: 0\r\n\r\n";
    // An offer of NTLM in the body starts the negotiation on a new connection; the proxy's answer without a
    // challenge then ends it.
    ScriptedProxy proxy({{int(request.size()), challengeInBody}, {64, noNtlm, false, false, true}});
    // The domain is needed here: without one, an offer of NTLM ends in the same error text, but
    // with no second request.
    const Outcome o = connectThrough(ptHttp, proxy.port(), QStringLiteral("10.1.2.3"), QStringLiteral("ZAMDOM"));
    EXPECT_EQ(o.error, QStringLiteral("未能建立HTTP代理连接，用户名和密码错误"));
    ASSERT_EQ(proxy.requests().size(), 2);
    // The prefix has 32 + 25 = 57 bytes, so the 64 bytes read in the second step cover it without
    // fixing the length of the token behind it.
    EXPECT_TRUE(proxy.requests()[1].startsWith("CONNECT 10.1.2.3:5000 HTTP/1.1\r\nProxy-Authorization:NTLM "))
        << proxy.requests()[1].toStdString();
}
