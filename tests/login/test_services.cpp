/*
 * Drives the account services of the client's server link against the fake server: registration,
 * server lists, web addresses, permissions and team requests. Callbacks append a string to events
 * for each answer; a test sets up the fake, sends a request, waits for the string and then reads
 * the values from client->Registration(). Since events is shared, it is cleared before a wait that
 * an earlier answer could already satisfy. What the client sent is checked from the other end, by
 * parsing the frames the fake recorded.
 */
#include "LoginFixture.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"

#include <QJsonArray>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

class Services : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        makeClient();
        // These callbacks sit on the client made here; a test that makes another client has to set
        // them again if it needs them.
        client->OnGettedRegisterCodeImage = [this](QObject *) { events << "CodeReady"; };
        client->OnRegResult = [this](QObject *, const QString &name, TZamtrelRegResultType r, const QString &m) {
            events << QStringLiteral("RegResult:%1:%2:%3").arg(name).arg(int(r)).arg(m);
        };
        client->OnReceivedServerList = [this](QObject *, const QString &list) { events << "ServerList:" + list; };
        client->OnGettedWebUrl = [this](QObject *) { events << "WebUrl"; };
        client->OnGettedPermission = [this](QObject *) { events << "Permission"; };
    }

    int firstSession() { return fake.waitSessions(1).value(0); }
};

TEST_F(Services, RegistrationWithATextCheckCode)
{
    fake.command({{"cmd", "login_config"}, {"register_code_kind", 1}, {"register_code", "K7Q2"}});
    client->StartRegistration();
    ASSERT_TRUE(waitEvent("CodeReady")) << events.join(' ').toStdString();
    TZamtrelRegistration &reg = client->Registration();
    EXPECT_TRUE(reg.RegisterCodeReady);
    EXPECT_TRUE(reg.RegisterCodeIsText);
    EXPECT_EQ(reg.RegisterCodeText, "K7Q2");
    EXPECT_FALSE(client->Registering);
    // The connect thread stops waiting; the link stays open for the form.
    EXPECT_TRUE(waitFor([&] { return !client->LoginPart().ConnectThreadRunning(); }));
    EXPECT_TRUE(client->Connected());

    struct Case
    {
        // Expected strings read name, result number, message: 5 for a wrong code, 4 for a taken
        // name, 0 with no message for success. The order counts: two refusals come first, so the
        // last row shows that K7Q2 survives them and also matches in lower case.
        QString login, password, display, code, expected;
    } cases[] = {
        {"bob", "pw-bob", "Bob", "wrong", "RegResult:bob:5:验证码错误"},
        {"alice", "pw", "Alice 2", "K7Q2", "RegResult:alice:4:登录名已存在"},
        {"bob", "pw-bob", "Bob", "k7q2", "RegResult:bob:0:"},
    };
    for (const Case &c : cases) {
        events.clear();
        client->RegisterUser(c.login, c.password, c.display, "hello", c.code, 1);
        ASSERT_TRUE(waitEvent("RegResult:"));
        EXPECT_EQ(events, (QStringList{c.expected, "StateChanged"}));
    }
    // The frame carries the digest of the password, never the password.
    const auto frames = framesOf(fake, cmd::RegisterUser);
    ASSERT_FALSE(frames.isEmpty());
    // The reader hands out fields in payload order, so the calls below must keep it: version,
    // login name, digest. last() picks the frame of the accepted row, the one sent latest.
    MessageFrameReader r(frames.last().payload);
    EXPECT_EQ(r.u32(), TZamtrelClient::DefaultInternalVersion);
    EXPECT_EQ(r.s8(), "bob");
    EXPECT_EQ(r.s8(), StringToMD5Hex(QStringLiteral("pw-bob")));
    EXPECT_FALSE(frames.last().payload.contains("pw-bob"));

    // The new account logs in on the open link.
    events.clear();
    client->Login("bob", "pw-bob", 1, {});
    ASSERT_TRUE(waitEvent("Result:"));
    EXPECT_EQ(events.last(), "Result:0:");
}

TEST_F(Services, RegistrationRefusals)
{
    struct Case
    {
        QString login, password, display, error;
    } cases[] = {
        {"  ", "pw", "Bob", "登录名不能为空"},
        {"bob", " ", "Bob", "密码不能为空"},
        {"bob", "pw", "   ", "呢称不能为空"},
    };
    for (const Case &c : cases) {
        // Blank input is refused by an exception, here before any check code was asked for. Each
        // row blanks a single field, so the message tells which check fired; spaces alone count as
        // empty.
        try {
            client->RegisterUser(c.login, c.password, c.display, {}, "x", 0);
            ADD_FAILURE() << c.error.toStdString();
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), c.error);
        }
    }
    // A picture check code: the bytes as sent, even none.
    struct Picture
    {
        QString hex;
    } pictures[] = {{"89504e470d0a1a0a00"}, {""}};
    for (const Picture &p : pictures) {
        fake.command({{"cmd", "login_config"}, {"register_code_kind", 0}, {"register_code", p.hex}});
        events.clear();
        client->StartRegistration();
        ASSERT_TRUE(waitEvent("CodeReady"));
        EXPECT_FALSE(client->Registration().RegisterCodeIsText);
        EXPECT_EQ(client->Registration().RegisterCodeImage.data(), QByteArray::fromHex(p.hex.toLatin1()));
        // The stream must stand at its start, or a reader would miss the leading bytes.
        EXPECT_EQ(client->Registration().RegisterCodeImage.pos(), 0);
    }
    // A lost link forgets the code.
    client->ServerLink().Disconnect();
    EXPECT_FALSE(client->Registration().RegisterCodeReady);
}

TEST_F(Services, EnterpriseServersTakeNoRegistrations)
{
    client.reset();
    FakeServer enterprise;
    ASSERT_TRUE(enterprise.config(1));
    // The port sits in the settings, so the switch to the second server takes a client built anew.
    makeClient(settingsFor("127.0.0.1", enterprise.port()));
    client->StartRegistration();
    ASSERT_TRUE(waitEvent("RegFailed:"));
    EXPECT_EQ(events,
              (QStringList{"StateChanged", "RegFailed:企业版工作模式的服务器不支持注册新用户!", "StateChanged"}));
    EXPECT_FALSE(client->Registering);
    EXPECT_TRUE(framesOf(enterprise, cmd::GetRegisterCode).isEmpty());
    try {
        // Name, password and display name are filled in, so the exception comes from the server's
        // mode, which the client still knows after the refused start.
        client->RegisterUser("bob", "pw", "Bob", {}, "x", 0);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), "企业版工作模式的服务器不支持注册新用户!");
    }
}

TEST_F(Services, ServerListsWebAddressesAndPermissions)
{
    // Set before the login, after which the permissions arrive without a request from the test.
    // The four numbers fill the fields checked below in order: 1 and 0 for the two SMS rights, 10
    // for the group limit, 1 for backup. The three web lines become WebUrl, WebUrl2 and
    // WeatherUrl.
    fake.command({{"cmd", "login_config"},
                  {"server_list", "总部,10.0.0.1,8000\n分部,10.0.0.2,8000"},
                  {"server_list_extra", "按地区"},
                  {"web_lines", QJsonArray{"http://a/", "http://b/", "http://weather/"}},
                  {"permissions", QJsonArray{1, 0, 10, 1}}});
    loginAlice();
    ASSERT_TRUE(waitEvent("Permission"));
    const TUserPermission &p = client->Registration().Permission;
    EXPECT_TRUE(p.CanSendMobileSMS);
    EXPECT_FALSE(p.CanSendSMS);
    EXPECT_EQ(p.GroupUserLimit, 10);
    EXPECT_TRUE(p.CanStartBackup);

    events.clear();
    client->SendGetServerList();
    ASSERT_TRUE(waitEvent("ServerList:"));
    EXPECT_EQ(events.last(), "ServerList:总部,10.0.0.1,8000\n分部,10.0.0.2,8000");
    // Without this the next wait would end at once on the first list's event, perhaps before the
    // extra text has arrived.
    events.clear();
    client->RequestServerList();
    ASSERT_TRUE(waitEvent("ServerList:"));
    EXPECT_EQ(client->Registration().ServerListExtra, "按地区");

    client->SendGetWebUrl();
    ASSERT_TRUE(waitEvent("WebUrl"));
    EXPECT_EQ(client->Registration().WeatherUrl, "http://weather/");
    // Fewer than three lines leave the addresses as they were, and still tell.
    fake.command({{"cmd", "login_config"}, {"web_lines", QJsonArray{"http://c/", "http://d/"}}});
    events.clear();
    client->SendGetWebUrl();
    ASSERT_TRUE(waitEvent("WebUrl"));
    EXPECT_EQ(client->Registration().WebUrl, "http://a/");
    EXPECT_EQ(client->Registration().WebUrl2, "http://b/");
}

TEST_F(Services, TeamConversationRequest)
{
    loginAlice();
    client->SendAddTeamUsers("多人对话", {}, {}, {"bob", "carol"}, true, 0);
    ASSERT_TRUE(waitFor([&] { return !framesOf(fake, cmd::AddTeamUsers).isEmpty(); }));
    MessageFrameReader r(framesOf(fake, cmd::AddTeamUsers).first().payload);
    EXPECT_EQ(r.s8(), "多人对话");
    EXPECT_EQ(r.s8(), "alice"); // the own login name
    EXPECT_EQ(r.u8(), 0);
    EXPECT_EQ(r.u8(), 1);
    EXPECT_EQ(r.s8(), "");
    EXPECT_EQ(r.s8(), "");
    // The names carry no length of their own: they are whatever follows the last string, joined by
    // newlines, so rest() has to come last.
    EXPECT_EQ(r.rest(), "bob\ncarol");
}
