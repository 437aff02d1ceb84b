#include "LoginFixture.h"

#include "ProxyProcess.h"
#include "base/Digests.h"
#include "base/Exception.h"
#include "base/IniFile.h"
#include "client/core/ZamtrelUser.h"
#include "client/net/BlockingTCPServer.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// TCP_NODELAY on the socket: small frames leave at once, never behind the server's delayed acknowledgement.
bool loginLinkSendsAtOnce(int fd)
{
    int on = 0;
    socklen_t len = sizeof on;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0 && on != 0;
}

QList<int> codesOf(const QList<FakeServer::Frame> &frames)
{
    QList<int> codes;
    for (const auto &f : frames)
        codes << f.code;
    return codes;
}

// Holds a loopback port so that nobody else can listen on it (-1 when the port cannot be taken).
struct PortBlocker
{
    explicit PortBlocker(int port)
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 || ::listen(fd, 1) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~PortBlocker()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
};

// A port below the system's ephemeral range (32768 and up) is never handed out for a port-0 bind or an outgoing
// connection, so other tests running at the same time cannot take it between our check and the client's bind. Gives
// a port p where p and p + 1 are free now.
int quietPortPair()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int p = 20000 + int(QRandomGenerator::global()->bounded(12000));
        bool free = true;
        for (int q : {p, p + 1}) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_port = htons(uint16_t(q));
            free = free && ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
            ::close(fd);
        }
        if (free)
            return p;
    }
    return ProxyProcess::freePort();
}

// A port that refuses connections for as long as it lives: bound, never listening, so nobody else can listen there.
struct DeadPort
{
    DeadPort()
    {
        for (int attempt = 0; attempt < 200 && fd < 0; ++attempt) {
            fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in sa{};
            sa.sin_family = AF_INET;
            sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            port = 20000 + int(QRandomGenerator::global()->bounded(12000));
            sa.sin_port = htons(uint16_t(port));
            if (::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    ~DeadPort()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd = -1;
    int port = 0;
};

} // namespace

class Login : public LoginFixture
{
};

TEST_F(Login, SucceedsInOrdinaryAndEnterpriseMode)
{
    struct Case
    {
        const char *name;
        int workMode;
        uint8_t listRequest;
    } cases[] = {{"ordinary server asks for the friend list", 0, cmd::GetFriendList},
                 {"enterprise server asks for the branches", 1, cmd::GetUserBranches}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeServer server;
        ASSERT_TRUE(server.config(c.workMode));
        // The account is spelled as the server spells it, so the friend list that follows (whose own entry also sets
        // the name) cannot race the check below with the typed spelling.
        addUser(server, "Alice", "pw-alice", "Alice");
        server.command({{"cmd", "login_reply"}, {"fields", QJsonObject{{"login", "Alice"}, {"guid", "{GUID-1}"}}}});
        events.clear();
        makeClient(settingsFor("127.0.0.1", server.port()));
        client->Login("  alice ", "pw-alice", 1, "ignored for online");
        ASSERT_TRUE(waitEvent("Result:")) << server.log().toStdString();
        EXPECT_EQ(events, (QStringList{"StateChanged", "Result:0:"}));
        EXPECT_TRUE(client->Logined());
        EXPECT_TRUE(client->Connected());
        EXPECT_EQ(client->ServerWorkMode, c.workMode);
        EXPECT_EQ(client->OwnLoginName, "Alice"); // the server's spelling
        EXPECT_EQ(TZamtrelClientFolders::CurrentLoginName(), "Alice");

        // The login frame: the typed name, the digest (never the password), no leave text for "online".
        const QJsonObject login = lastLogin(server);
        EXPECT_EQ(login.value("version").toInteger(), 15663105);
        EXPECT_EQ(login.value("login").toString(), "alice");
        EXPECT_EQ(login.value("password").toString(), StringToMD5Hex(QStringLiteral("pw-alice")));
        EXPECT_EQ(login.value("state").toInt(), 1);
        EXPECT_TRUE(login.value("leave").isNull());
        EXPECT_EQ(login.value("trailing").toInt(), 0);

        // After the result: the relay port, then the list the mode calls for.
        ASSERT_TRUE(waitFor([&] { return framesOf(server, c.listRequest).size() == 1; }));
        // Other parts of the client may ask for more once logged in; these three come first.
        EXPECT_EQ(codesOf(server.received()).mid(0, 3), (QList<int>{cmd::Login, cmd::GetRelayPort, c.listRequest}));

        // The machine GUID comes back and goes out with the next login.
        EXPECT_EQ(IniFile(TZamtrelLogin::MachineGuidFile()).readString("main", "guid"), "{GUID-1}");
        auto aliceOnline = [&] {
            const QJsonArray users = server.command({{"cmd", "users"}}).value("users").toArray();
            return users.first().toObject().value("online").toBool();
        };
        EXPECT_TRUE(aliceOnline());
        EXPECT_TRUE(loginLinkSendsAtOnce(client->ServerLink().Socket()));
        client->Logout();
        EXPECT_FALSE(client->Logined());
        EXPECT_TRUE(waitFor([&] { return !aliceOnline(); }));
        client->Login("alice", "pw-alice", 1, {});
        ASSERT_TRUE(waitFor([&] { return countEvents("Result:") == 2; }));
        EXPECT_EQ(lastLogin(server).value("guid").toString(), "{GUID-1}");
        EXPECT_TRUE(loginLinkSendsAtOnce(client->ServerLink().Socket())); // the new connection too
        client.reset();
    }
}

TEST_F(Login, LeaveTextTravelsOnlyForAwayAndBusy)
{
    struct Case
    {
        int state;
        QString leave;
        QJsonValue expected;
    } cases[] = {
        {1, "lunch", QJsonValue::Null}, {2, "", ""}, {3, "  meeting  ", "meeting"}, {5, "x", QJsonValue::Null}};
    makeClient();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        events.clear();
        loginAlice(c.state, c.leave);
        const QJsonObject login = lastLogin(fake);
        EXPECT_EQ(login.value("state").toInt(), c.state);
        EXPECT_EQ(login.value("leave"), c.expected);
        EXPECT_EQ(login.value("trailing").toInt(), 0);
        client->Logout();
    }
}

TEST_F(Login, EveryResultOfTheServer)
{
    struct Case
    {
        TZamtrelLoginResultType result;
        QString message; // what the fake sends
        QString seen;    // what the event carries
        bool loggedIn;
    } cases[] = {
        {rtLoginOK, "", "", true},
        {rtCanUpdate, "新版本 2.0 可以下载", "新版本 2.0 可以下载", true},
        {rtMustUpdate, "请升级到 2.0", "请升级到 2.0", false},
        {rtVersionError, "", "", false},
        {rtAuthorizationError, "", "", false},
        {rtOther, "帐号已停用", "帐号已停用", false},
        {rtLoginErrorByDisplayName, "", "", false},
    };
    makeClient();
    // Automatic logins, so that a refusal has a saved automatic login to switch off.
    client->Login("alice", "pw-alice", 1, {}, true);
    ASSERT_TRUE(waitEvent("Result:0"));
    client->Logout();
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.result));
        client->Settings().SetAutoLogin(true);
        fake.command({{"cmd", "login_reply"}, {"result", int(c.result)}, {"message", c.message}});
        events.clear();
        client->AutoLogin();
        ASSERT_TRUE(waitEvent("Result:"));
        EXPECT_EQ(events.last(), QStringLiteral("Result:%1:%2").arg(int(c.result)).arg(c.seen));
        EXPECT_EQ(client->Logined(), c.loggedIn);
        EXPECT_FALSE(client->LoggingIn);
        auto reread = makeSettings();
        reread->LoadClientConfig();
        EXPECT_EQ(reread->AutoLogin(), c.loggedIn);
        EXPECT_TRUE(reread->HasSavedPassword());
        if (c.loggedIn) {
            EXPECT_TRUE(client->Connected());
            client->Logout();
        } else {
            // A refused login closes the link.
            EXPECT_TRUE(waitFor([&] { return !client->Connected(); }));
        }
    }
    // A wrong password is refused by the server's own check.
    fake.command({{"cmd", "login_reply"}});
    events.clear();
    client->Login("alice", "wrong", 1, {});
    ASSERT_TRUE(waitEvent("Result:"));
    EXPECT_EQ(events.last(), "Result:4:");
}

TEST_F(Login, RefusedByTheClientItself)
{
    makeClient();
    fake.command({{"cmd", "login_reply"}, {"silent", true}});
    struct Case
    {
        QString name, password, error;
    } empties[] = {{"   ", "pw", "用户名和密码均不能为空"}, {"alice", "", "用户名和密码均不能为空"}};
    for (const Case &c : empties) {
        try {
            client->Login(c.name, c.password, 1, {});
            ADD_FAILURE() << "accepted " << c.name.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    client->Login("alice", "pw-alice", 1, {});
    const std::function<void()> whileLoggingIn[] = {[&] { client->Login("alice", "pw-alice", 1, {}); },
                                                    [&] { client->StartRegistration(); }, [&] { client->Reconnect(); }};
    for (const auto &call : whileLoggingIn) {
        try {
            call();
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), "正在登录过程中...");
        }
    }
    // Cancelling ends the attempt quietly: no failure event follows.
    ASSERT_TRUE(waitFor([&] { return client->Connected(); }));
    client->CancelLogin();
    EXPECT_FALSE(client->LoggingIn);
    EXPECT_TRUE(waitFor([&] { return !client->LoginPart().ConnectThreadRunning(); }));
    clock->advance(2 * TZamtrelClient::ConnectTimeout);
    QCoreApplication::processEvents();
    EXPECT_EQ(countEvents("Failed:"), 0) << events.join(' ').toStdString();
    try {
        client->AutoLogin();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "并未保存登录密码，不能自动登录");
    }
}

TEST_F(Login, ConnectFailuresBecomeEvents)
{
    DeadPort dead;
    ASSERT_GE(dead.fd, 0);
    const int deadPort = dead.port;
    struct Case
    {
        const char *name;
        QString address;
        int port;
        QJsonObject reply;
        QString failure;
    } cases[] = {
        {"nobody listens", "127.0.0.1", deadPort, {}, "Failed:连接失败"},
        {"empty server list", "", deadPort, {}, "Failed:Server address empty"},
        {"no answer in time", "127.0.0.1", fake.port(), {{"silent", true}}, "Failed:等待服务器响应超时"},
        {"server hangs up", "127.0.0.1", fake.port(), {{"hang_up", true}}, "Failed:连接已断开"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject reply = c.reply;
        reply["cmd"] = "login_reply";
        fake.command(reply);
        events.clear();
        makeClient(settingsFor(c.address, c.port));
        client->Login("alice", "pw-alice", 1, {});
        ASSERT_TRUE(waitEvent("Failed:", 30000)) << events.join(' ').toStdString();
        EXPECT_TRUE(events.last().startsWith(c.failure)) << events.last().toStdString();
        EXPECT_FALSE(client->LoggingIn);
        EXPECT_FALSE(client->Logined());
        EXPECT_FALSE(client->Connected());
        client.reset();
    }
}

TEST_F(Login, AServerListIsTriedUntilOneAnswers)
{
    // 127.0.0.2 is loopback too, but the fake listens on 127.0.0.1 only: whichever comes first, the login succeeds.
    for (int round = 0; round < 4; ++round) {
        events.clear();
        makeClient(settingsFor("127.0.0.2,127.0.0.1,127.0.0.3", fake.port()));
        loginAlice();
        EXPECT_EQ(events.last(), "Result:0:");
        EXPECT_EQ(client->ServerHost(), "127.0.0.1");
        client.reset();
    }
}

TEST_F(Login, ARedirectMovesTheLoginToTheNamedServer)
{
    FakeServer second;
    addUser(second, "alice", "pw-alice", "Alice");
    fake.command({{"cmd", "login_reply"}, {"redirect_address", "127.0.0.1"}, {"redirect_port", second.port()}});
    makeClient();
    loginAlice();
    EXPECT_EQ(events, (QStringList{"StateChanged", "Result:0:"})); // no disconnect for the switch
    EXPECT_EQ(client->ServerPort(), second.port());
    EXPECT_EQ(lastLogin(second).value("login").toString(), "alice");
    EXPECT_TRUE(client->Logined());
    // The first server's link is gone.
    EXPECT_TRUE(waitFor([&] { return fake.command({{"cmd", "sessions"}}).value("sessions").toArray().isEmpty(); }));
}

TEST_F(Login, PeerListenersOpenFromTheConfiguredPort)
{
    const int first = quietPortPair();
    PortBlocker taken(first);
    ASSERT_GE(taken.fd, 0);
    // Port 80 is held here, so the client cannot have it whatever its privileges.
    PortBlocker port80(80);
    auto s = settingsFor("127.0.0.1", fake.port());
    s->SetMainListenPort(first);
    s->SetUsePort80(true);
    makeClient(std::move(s));
    loginAlice();
    const auto &listeners = client->ListenServers();
    const QString next = QString::number(first + 1);
    ASSERT_EQ(listeners.count(next), 1u) << "listeners: " << listeners.size();
    EXPECT_EQ(listeners.at(next)->Port(), first + 1);
    if (port80.fd >= 0) {
        EXPECT_EQ(listeners.count("80"), 0u);
        EXPECT_FALSE(client->LoginPart().UsePort80()); // off for this run
        EXPECT_TRUE(client->Settings().UsePort80());   // the stored option stays
    }
    // A lost link closes every listener.
    client->Logout();
    EXPECT_TRUE(client->ListenServers().empty());
}

TEST_F(Login, AnUnreadableSavedPasswordIsReportedAndKept)
{
    makeClient();
    client->Login("alice", "pw-alice", 1, {}, true);
    ASSERT_TRUE(waitEvent("Result:0"));
    client->Settings().SetAutoLogin(true);
    ASSERT_TRUE(client->Settings().HasSavedPassword());
    client.reset();

    // The saved password still opens: automatic login sends its digest.
    makeClient();
    client->AutoLogin();
    ASSERT_TRUE(waitEvent("Result:0"));
    EXPECT_EQ(lastLogin(fake).value("password").toString(), StringToMD5Hex(QStringLiteral("pw-alice")));
    client.reset();

    // The key is gone: nothing is sent, the user is told, and the settings stay for when the key comes back.
    QFile::rename(config + "/SavedPassword.key", config + "/SavedPassword.key.bak");
    const int loginsBefore = framesOf(fake, cmd::Login).size();
    makeClient();
    try {
        client->AutoLogin();
        ADD_FAILURE() << "automatic login went ahead";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), settings::savedPasswordUnreadableText());
    }
    EXPECT_FALSE(client->LoggingIn);
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(client->Settings().HasSavedPassword());
    EXPECT_TRUE(client->Settings().AutoLogin());
    EXPECT_EQ(framesOf(fake, cmd::Login).size(), loginsBefore);
    auto reread = makeSettings();
    reread->LoadClientConfig();
    EXPECT_TRUE(reread->HasSavedPassword());
    EXPECT_TRUE(reread->AutoLogin());
}

TEST_F(Login, ProxyChangesAreSavedWithTheConnectionSettings)
{
    makeClient();
    TProxy &proxy = client->ServerLink().Proxy();
    proxy.SetProxyType(ptHttp);
    proxy.SetAddress("10.1.2.3");
    proxy.SetPort(3128);
    proxy.SetUsername("bob");
    proxy.SetPassword("proxy-secret");
    auto reread = makeSettings();
    reread->LoadClientConfig();
    EXPECT_EQ(reread->Proxy().Type, int(ptHttp));
    EXPECT_EQ(reread->Proxy().Address, "10.1.2.3");
    EXPECT_EQ(reread->Proxy().Port, 3128);
    EXPECT_EQ(reread->Proxy().Password, "proxy-secret");
    // A new client starts with the saved proxy.
    client.reset();
    client = std::make_unique<TZamtrelClient>(std::move(reread), false);
    EXPECT_EQ(client->ServerLink().Proxy().ProxyType(), ptHttp);
    EXPECT_EQ(client->ServerLink().Proxy().Username(), "bob");
}

TEST_F(Login, CheckLoginedGuardsRequests)
{
    makeClient();
    try {
        client->RequestServerList();
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "必须先登录");
    }
    loginAlice();
    EXPECT_NO_THROW(client->CheckLogined());
}

TEST_F(Login, AConfigurationThatCannotBeReadStopsTheStart)
{
    // Without a readable ClientConfig.XML every one of the thirty attempts fails (a second apart, in protocol time).
    QFile::remove(assets + "/XML/ClientConfig.XML");
    QFile::remove(clientFile());
    const uint32_t before = clock->ticks();
    try {
        TZamtrelClient broken(makeSettings(), true);
        ADD_FAILURE() << "the client started without its configuration";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "读取配置信息失败");
    }
    EXPECT_GE(clock->ticks() - before, 29u * 1000u);
    // The file is back: the client starts.
    ASSERT_TRUE(zamtest::writeFile(assets + "/XML/ClientConfig.XML", seed("ClientConfig.XML")));
    EXPECT_NO_THROW(TZamtrelClient(makeSettings(), true));
}

namespace {

// A SOCKS5 proxy that answers only when the test says so, to hold a connect attempt inside its handshake.
struct StallingProxy
{
    StallingProxy()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(fd, 4);
        socklen_t len = sizeof sa;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    ~StallingProxy()
    {
        for (int c : accepted)
            ::close(c);
        ::close(fd);
    }
    // The next client, or -1 when none connects within ms (the event loop keeps running meanwhile).
    int accept(int ms)
    {
        int got = -1;
        waitFor(
            [&] {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 0) == 1)
                    got = ::accept(fd, nullptr, nullptr);
                return got >= 0;
            },
            ms);
        if (got >= 0)
            accepted << got;
        return got;
    }
    static QByteArray read(int c, int n)
    {
        QByteArray b(n, '\0');
        int at = 0;
        while (at < n) {
            const ssize_t r = ::recv(c, b.data() + at, size_t(n - at), 0);
            if (r <= 0)
                break;
            at += int(r);
        }
        return b.left(at);
    }
    int fd = -1;
    int port = 0;
    QList<int> accepted;
};

} // namespace

// A cancelled attempt may still be inside a proxy handshake that reads the link's host; a new login must not change
// the host under it, nor use the link before the old attempt has left it.
TEST_F(Login, ANewAttemptTakesTheLinkOnlyAfterTheCancelledOneLeftIt)
{
    StallingProxy proxy;
    makeClient(settingsFor("127.0.0.1", fake.port()));
    TProxy settings;
    settings.SetProxyType(ptSocks5);
    settings.SetAddress("127.0.0.1");
    settings.SetPort(proxy.port);
    client->ServerLink().Proxy().Assign(settings);

    client->Login("alice", "pw-alice", 1, {});
    const int first = proxy.accept(5000);
    ASSERT_GE(first, 0);
    EXPECT_EQ(StallingProxy::read(first, 4), QByteArray("\x05\x02\x00\x02", 4));
    client->CancelLogin();
    client->Settings().SetLoginServerAddress("127.0.0.3");
    client->Login("alice", "pw-alice", 1, {});
    // The old attempt still waits for the proxy's answer: the new one stays off the link.
    EXPECT_LT(proxy.accept(400), 0) << "a second attempt used the link while the first was inside Connect()";

    // The old attempt goes on with the host it started with.
    ASSERT_EQ(::send(first, "\x05\x00", 2, MSG_NOSIGNAL), 2);
    const QByteArray request = StallingProxy::read(first, 10);
    ASSERT_EQ(request.size(), 10);
    EXPECT_EQ(request.mid(3, 5), QByteArray("\x01\x7f\x00\x00\x01", 5)) << request.toHex().constData();
    ::shutdown(first, SHUT_RDWR);

    // Once it left, the new attempt comes, for the new host.
    const int second = proxy.accept(10000);
    ASSERT_GE(second, 0);
    EXPECT_EQ(StallingProxy::read(second, 4), QByteArray("\x05\x02\x00\x02", 4));
    ASSERT_EQ(::send(second, "\x05\x00", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(StallingProxy::read(second, 10).mid(3, 5), QByteArray("\x01\x7f\x00\x00\x03", 5));
    ::shutdown(second, SHUT_RDWR);
    client->CancelLogin();
}

TEST_F(Login, TwoClientsInOneProcessKeepTheirOwnFolders)
{
    addUser(fake, "bob", "pw-bob", "Bob");
    makeClient();
    loginAlice();
    ASSERT_TRUE(client->Logined());
    TZamtrelClient second(settingsFor("127.0.0.1", fake.port()), false);
    bool secondIn = false;
    second.OnLoginResult = [&](QObject *, TZamtrelLoginResultType t, const QString &) { secondIn = t == rtLoginOK; };
    second.Login("bob", "pw-bob", 1, {});
    ASSERT_TRUE(waitFor([&] { return secondIn; }, 15000));

    // The second login does not move the first client's folders.
    const QString alicePath = client->UserContext().UserPath();
    const QString bobPath = second.UserContext().UserPath();
    EXPECT_TRUE(alicePath.endsWith(QStringLiteral("/alice/"), Qt::CaseInsensitive)) << alicePath.toStdString();
    EXPECT_TRUE(bobPath.endsWith(QStringLiteral("/bob/"), Qt::CaseInsensitive)) << bobPath.toStdString();
    EXPECT_TRUE(client->Settings().UserPersonalConfigFile().startsWith(alicePath));
    EXPECT_TRUE(second.Settings().UserStrangersFile().startsWith(bobPath));

    // What each client's users write lands in that client's folder.
    ASSERT_TRUE(waitFor([&] { return client->Users().FindExisting("alice") && second.Users().FindExisting("bob"); }));
    client->Users().FindExisting("alice")->MarkSNSUpdateSeen();
    const QString seen = QStringLiteral("UserInformations/SNSUpdateTime.ini");
    EXPECT_TRUE(QFile::exists(alicePath + seen));
    EXPECT_FALSE(QFile::exists(bobPath + seen));
    second.Logout();
}
