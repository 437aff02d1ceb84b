/*
 * Sends TCP links and a UDP socket through real proxy programs on the local machine and compares
 * each outcome with an expected text. The fixtures own the fake server and the proxy process; a
 * test starts the proxy first and then hands its port to tunnelTo, which builds a fresh link for
 * each case. An empty text from tunnelTo means that bytes went both ways, so the case tables mark
 * success with an empty error. One test runs no proxy program: it aims at unused ports and checks
 * the settings object by itself.
 */
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingUDPSocket.h"
#include "client/net/SocketException.h"

#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

const QString ProxyUser = QStringLiteral("zamproxy");
const QString ProxyPassword = QStringLiteral("Zam-proxy-7");

struct Credentials
{
    // The case tables write {} for a link without a login; tunnelTo still calls the setters then,
    // with empty texts.
    QString user, password, domain;
};

// Connects a link through the proxy to the messaging fake and waits for the fake's hello: the tunnel carries the
// application's bytes both ways only if the hello arrives and a frame sent back is read by the fake. Returns the
// exception text, or an empty text on success.
QString tunnelTo(FakeServer &fake, TProxyType type, int proxyPort, const Credentials &c,
                 const QString &host = QStringLiteral("127.0.0.1"), int port = 0)
{
    // A new link for each call, so a failed case leaves no settings or half-open connection to the
    // next one.
    TBlockingTCPClient link;
    link.Proxy().SetProxyType(type);
    link.Proxy().SetAddress(QStringLiteral("127.0.0.1"));
    link.Proxy().SetPort(proxyPort);
    link.Proxy().SetUsername(c.user);
    link.Proxy().SetPassword(c.password);
    link.Proxy().SetDomain(c.domain);
    link.SetHost(host);
    // Port 0 stands for the fake's own port. A case passes another number, such as a port nobody
    // listens on, to provoke a refusal at the target.
    link.SetPort(port ? port : fake.port());
    QByteArray got;
    link.OnReceive = [&](TBlockingTCPClient *, TBlockingTCPClientRecvThread *t, int) {
        // The hello may arrive in several pieces, so each call takes what is available and appends
        // it.
        QByteArray b(t->Available(), '\0');
        t->ReadData(b.data(), 0, t->Available());
        got += b;
    };
    try {
        link.Connect();
    } catch (const TSocketException &e) {
        // An unreachable proxy, a rejected login and a target the proxy cannot reach all end here,
        // as an exception from Connect.
        return e.message();
    }
    // The hello has 16 bytes. Waiting for at least 16 and then testing for exactly 16 makes
    // surplus bytes, such as a leftover of the proxy's reply, show up as a garbled hello.
    if (!waitFor([&] { return got.size() >= 16; }))
        return QStringLiteral("no hello through the tunnel");
    if (got[0] != 1 || got.size() != 16)
        return QStringLiteral("garbled hello: ") + QString::fromLatin1(got.toHex());
    // Counted before sending, so frames the fake already holds do not pass for this one: with 2
    // there, the call below must yield 3.
    const int before = fake.received().size();
    link.Send(QByteArray::fromHex("1e0300")); // an empty frame leaves the key alone: no scrambling needed
    if (fake.received(before + 1).size() != before + 1)
        return QStringLiteral("the fake did not get the frame");
    return {};
}

// Provides the system account that the user name test logs in with, and returns false when that is
// not possible. The account is created when it is missing, but the password is set on each call,
// so an account left by an earlier run works as well. The account stays on the machine afterwards.
bool ensureProxyUser()
{
    if (::getuid() != 0)
        return false;
    if (!::getpwnam(ProxyUser.toLatin1().constData()))
        runCommand(ProxyProcess::locate(QStringLiteral("useradd")), {"-M", "-s", "/usr/sbin/nologin", ProxyUser});
    // The account is looked up again instead of trusting the exit status of useradd: what counts
    // is that it exists now.
    if (!::getpwnam(ProxyUser.toLatin1().constData()))
        return false;
    // chpasswd takes lines of the form user:password, hence the colon and the line break at the
    // end.
    return runCommand(ProxyProcess::locate(QStringLiteral("chpasswd")), {},
                      (ProxyUser + ':' + ProxyPassword + '\n').toLatin1()) == 0;
}

} // namespace

class Socks5Proxy : public ::testing::Test
{
protected:
    // Has to run before tunnelTo, since the proxy's port is needed to set up the link. The method
    // name goes into the danted setup and decides whether a login is demanded.
    void start(const QString &method)
    {
        if (!ProxyProcess::available(QStringLiteral("danted")))
            GTEST_SKIP() << "danted is not installed (scripts/setup installs dante-server)";
        ASSERT_TRUE(fake.isRunning());
        ASSERT_TRUE(startDanted(proxy, method)) << proxy.output().toStdString();
    }
    FakeServer fake;
    ProxyProcess proxy;
};

TEST_F(Socks5Proxy, WithoutAuthentication)
{
    start(QStringLiteral("none"));
    struct Case
    {
        const char *name;
        QString host;
        int port;
        Credentials creds;
        QString error; // empty: the tunnel works
    };
    // The refusal case rests on this port staying unused until its turn comes.
    const int deadPort = ProxyProcess::freePort();
    const Case cases[] = {
        {"dotted address", QStringLiteral("127.0.0.1"), 0, {}, {}},
        // A user name is never sent to a proxy that chose no authentication.
        {"user name given anyway", QStringLiteral("127.0.0.1"), 0, {ProxyUser, QStringLiteral("x"), {}}, {}},
        {"host name resolved by the proxy", QStringLiteral("localhost"), 0, {}, {}},
        {"target refuses", QStringLiteral("127.0.0.1"), deadPort, {}, QStringLiteral("连接被拒")},
        {"rule forbids", QStringLiteral("127.0.0.3"), 0, {}, QStringLiteral("现有的规则不允许的连接")},
    };
    // The texts are compared in full; an empty expected error also demands the hello and the frame
    // sent back.
    for (const Case &c : cases)
        EXPECT_EQ(tunnelTo(fake, ptSocks5, proxy.port(), c.creds, c.host, c.port), c.error) << c.name;
}

TEST_F(Socks5Proxy, WithUserNameAndPassword)
{
    if (!ensureProxyUser())
        GTEST_SKIP() << "needs root to create the system user " << ProxyUser.toStdString()
                     << " that danted checks user names against";
    start(QStringLiteral("username"));
    struct Case
    {
        const char *name;
        Credentials creds;
        QString error;
    };
    const QString wrong = QStringLiteral("代理服务器登录名或密码错误");
    const Case cases[] = {
        {"right password", {ProxyUser, ProxyPassword, {}}, {}},
        {"wrong password", {ProxyUser, QStringLiteral("nope"), {}}, wrong},
        {"no user", {}, wrong},
    };
    // Host and port keep their defaults here, so the cases differ in nothing but the login.
    for (const Case &c : cases)
        EXPECT_EQ(tunnelTo(fake, ptSocks5, proxy.port(), c.creds), c.error) << c.name;
}

TEST_F(Socks5Proxy, DatagramsGoThroughTheRelayAndComeBackWithTheRealSender)
{
    start(QStringLiteral("none"));
    // An echo peer without proxy.
    TBlockingUDPSocket echo;
    // The prefix adds 5 bytes to the n received, so 3000 bytes go back as 3005. The temporary
    // array lives until SendTo returns. The answer goes to the address the datagram came from,
    // which for proxied traffic is the relay.
    echo.OnReceive = [&](TBlockingUDPSocket *s, const char *b, int n, const QString &ip, int port) {
        s->SendTo(QByteArray("echo:").append(b, n).constData(), n + 5, ip, port);
    };
    echo.Open(0);

    TBlockingUDPSocket udp;
    udp.Proxy().SetProxyType(ptSocks5);
    udp.Proxy().SetAddress(QStringLiteral("127.0.0.1"));
    udp.Proxy().SetPort(proxy.port());
    // The proxy settings must be in place before Open: the relay's address is already expected to
    // be known when it returns.
    udp.Open(0);
    EXPECT_NE(udp.RelayAddress().sin_port, 0);
    QByteArray got;
    QString fromIp;
    int fromPort = 0;
    udp.OnReceive = [&](TBlockingUDPSocket *, const char *b, int n, const QString &ip, int port) {
        got = QByteArray(b, n);
        fromIp = ip;
        fromPort = port;
    };
    // The relay may drop the first datagram while it sets the association up: send until the echo comes.
    const QByteArray big(3000, 'u'); // larger than the old fixed relay buffer
    QDeadlineTimer deadline(15000);
    while (got.isEmpty() && !deadline.hasExpired()) {
        udp.SendTo(big.constData(), int(big.size()), QStringLiteral("127.0.0.1"), echo.LocalPort());
        // Each attempt gets 250 ms, which allows about 60 sends in 15 seconds. Several echoes may
        // arrive, but they are equal, so overwriting got is harmless.
        waitFor([&] { return !got.isEmpty(); }, 250);
    }
    EXPECT_EQ(got, "echo:" + big);
    // The datagram reaches udp from the relay, yet the handler must be given the address of the
    // echo peer.
    EXPECT_EQ(fromIp, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fromPort, echo.LocalPort());
}

TEST(ProxySettings, AProxyAddressIsNeverLookedUp)
{
    FakeServer fake;
    // Nobody listens on the proxy port, so the attempt fails before the target matters. An error
    // number ends the text, so the start alone is compared.
    const QString text = tunnelTo(fake, ptSocks5, ProxyProcess::freePort(), {}, QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("无法建立与代理服务器的连接，错误代码："))) << text.toStdString();

    TBlockingTCPClient link;
    link.SetHost(QStringLiteral("127.0.0.1"));
    link.SetPort(80);
    link.Proxy().SetProxyType(ptHttp);
    link.Proxy().SetAddress(QStringLiteral("localhost"));
    link.Proxy().SetPort(ProxyProcess::freePort());
    try {
        link.Connect();
        FAIL();
    } catch (const TSocketException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法建立与代理服务器的连接，错误代码："))) << e.what();
    }

    int changes = 0;
    TProxy p;
    // Counts real changes. The first SetPort counts, the second sets the same value and does not,
    // and 70000 is above 65535 and throws with 8080 kept. Assign only reads p, so the total stays
    // 1.
    p.OnChange = [&](TProxy *) { ++changes; };
    p.SetPort(8080);
    p.SetPort(8080);
    EXPECT_THROW(p.SetPort(70000), TSocketException);
    EXPECT_EQ(p.Port(), 8080);
    TProxy q;
    q.Assign(p);
    EXPECT_EQ(q.Port(), 8080);
    EXPECT_EQ(changes, 1);
}

class HttpProxy : public ::testing::Test
{
protected:
    FakeServer fake;
    ProxyProcess proxy;
};

TEST_F(HttpProxy, BasicAuthenticationWithTinyproxy)
{
    if (!ProxyProcess::available(QStringLiteral("tinyproxy")))
        GTEST_SKIP() << "tinyproxy is not installed (scripts/setup installs it)";
    ASSERT_TRUE(fake.isRunning());
    ASSERT_TRUE(startTinyproxy(proxy, QStringLiteral("zamuser"), QStringLiteral("zam-secret")))
        << proxy.output().toStdString();
    const int deadPort = ProxyProcess::freePort();
    struct Case
    {
        const char *name;
        Credentials creds;
        int port;
        QString errorStart;
    };
    const Case cases[] = {
        {"right password", {QStringLiteral("zamuser"), QStringLiteral("zam-secret"), {}}, 0, {}},
        {"no credentials", {}, 0, QStringLiteral("未能建立HTTP代理连接，用户名和密码错误")},
        // tinyproxy answers a wrong password with 401, which is not an authentication challenge.
        {"wrong password",
         {QStringLiteral("zamuser"), QStringLiteral("bad"), {}},
         0,
         QStringLiteral("未能建立HTTP代理连接，错误信息：HTTP/1.0 401")},
        {"target refuses",
         {QStringLiteral("zamuser"), QStringLiteral("zam-secret"), {}},
         deadPort,
         QStringLiteral("未能建立HTTP代理连接，错误信息：HTTP/1.1 500")},
    };
    for (const Case &c : cases) {
        const QString text = tunnelTo(fake, ptHttp, proxy.port(), c.creds, QStringLiteral("127.0.0.1"), c.port);
        // Every text starts with the empty text, so success needs a comparison of its own.
        if (c.errorStart.isEmpty())
            EXPECT_EQ(text, QString()) << c.name;
        else
            EXPECT_TRUE(text.startsWith(c.errorStart)) << c.name << ": " << text.toStdString();
    }
}

TEST_F(HttpProxy, NtlmWithSquid)
{
    // The helper is a program of its own, so it is checked for as well as squid.
    const QString helper = squidNtlmHelper();
    if (!ProxyProcess::available(QStringLiteral("squid")) || !ProxyProcess::available(helper))
        GTEST_SKIP() << "squid with its NTLM test helper is not installed (scripts/setup installs squid)";
    ASSERT_TRUE(fake.isRunning());
    ASSERT_TRUE(startSquidNtlm(proxy)) << proxy.output().toStdString();
    struct Case
    {
        const char *name;
        Credentials creds;
        QString error;
    };
    const Case cases[] = {
        {"domain, user and password", {QStringLiteral("alice"), QStringLiteral("pw"), QStringLiteral("ZAMDOM")}, {}},
        {"Basic first, then NTLM", {QStringLiteral("bob"), QString(), QStringLiteral("ZAMDOM")}, {}},
        // Without a domain NTLM is never tried, so an NTLM-only proxy refuses.
        {"no domain",
         {QStringLiteral("alice"), QStringLiteral("pw"), QString()},
         QStringLiteral("未能建立HTTP代理连接，用户名和密码错误")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tunnelTo(fake, ptHttp, proxy.port(), c.creds), c.error) << c.name;
}
