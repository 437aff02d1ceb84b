/*
 * Runs the same login as alice through each proxy daemon found on the machine. For each such
 * daemon it points a new client's server link at the loopback port, then checks the last event and
 * the login the fake server recorded. A missing daemon skips its row, and only a run in which no
 * row could start counts as skipped.
 */
#include "LoginFixture.h"

#include "ProxyProcess.h"

using namespace zam;

// A whole login (hello, scrambled login frame, result) through each kind of proxy the client speaks.
class LoginThroughProxy : public LoginFixture
{
};

TEST_F(LoginThroughProxy, EachProxyKind)
{
    struct Case
    {
        const char *name;
        QString program;
        std::function<bool(ProxyProcess &)> start;
        TProxyType type;
        QString user, password, domain;
    } cases[] = {
        {"SOCKS5 (danted)", "danted", [](ProxyProcess &p) { return startDanted(p, "none"); }, ptSocks5, {}, {}, {}},
        {"HTTP CONNECT with Basic (tinyproxy)",
         "tinyproxy",
         [](ProxyProcess &p) { return startTinyproxy(p, "zamuser", "zam-secret"); },
         ptHttp,
         "zamuser",
         "zam-secret",
         {}},
        {"HTTP CONNECT with NTLM (squid)", "squid", [](ProxyProcess &p) { return startSquidNtlm(p); }, ptHttp, "alice",
         "pw", "ZAMDOM"},
    };
    int ran = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The NTLM row needs two programs: squid without its helper is passed over too.
        if (!ProxyProcess::available(c.program) ||
            (c.program == "squid" && !ProxyProcess::available(squidNtlmHelper())))
            continue; // scripts/setup installs every one of them
        ProxyProcess proxy;
        ASSERT_TRUE(c.start(proxy)) << proxy.output().toStdString();
        events.clear();
        makeClient();
        TProxy &p = client->ServerLink().Proxy();
        p.SetProxyType(c.type);
        p.SetAddress("127.0.0.1");
        p.SetPort(proxy.port());
        p.SetUsername(c.user);
        p.SetPassword(c.password);
        p.SetDomain(c.domain);
        loginAlice();
        EXPECT_EQ(events.last(), "Result:0:") << proxy.output().toStdString();
        EXPECT_TRUE(client->Logined());
        EXPECT_EQ(lastLogin(fake).value("login").toString(), "alice");
        // The client goes while the daemon its link runs through is still up, since proxy leaves
        // scope at the end of the pass.
        client.reset();
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "no proxy daemon is installed (scripts/setup installs them)";
}
