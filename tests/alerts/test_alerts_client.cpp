// The alerts area over the real protocol client against the messaging fake: the client values come from the login
// and the friend list, the requests reach the server as their frames, and system messages and SMS pushed by the
// server arrive where they belong (a pop-up as a window, a delayed non-pop-up in the unread queue after its delay, an
// SMS under the friend whose mobile it came from). The client's events are handed over here the way the program's
// event bridge does.
#include "FakeAlertsServices.h"
#include "login/LoginFixture.h"

#include "app/alerts/AlertsArea.h"
#include "app/alerts/AlertsClientAdapter.h"
#include "base/Digests.h"
#include "client/assembly/ProtocolParts.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/MessageFrame.h"

#include <QCoreApplication>

using namespace zam;
using namespace zam::app::alerts;
using zamtest::waitFor;

namespace {

const bool kEngineReady = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

class AlertsAgainstTheFake : public LoginFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kEngineReady);
        LoginFixture::SetUp();
        fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "pw-bob"}, {"mobile", "13800000002"}});
        makeClient();
        TZamtrelProtocolParts::Attach(*client);
        loginAlice();
        adapter = std::make_unique<AlertsClientAdapter>(*client);
        ASSERT_TRUE(waitFor([&] {
            for (const FriendMobile &f : adapter->FriendMobiles())
                if (f.LoginName == "bob")
                    return true;
            return false;
        })) << fake.log().toStdString();
    }

    void TearDown() override
    {
        adapter.reset();
        LoginFixture::TearDown();
    }

    int session()
    {
        const QList<int> sessions = fake.waitSessions(1);
        return sessions.isEmpty() ? -1 : sessions.first();
    }

    std::unique_ptr<AlertsClientAdapter> adapter;
};

} // namespace

TEST_F(AlertsAgainstTheFake, ValuesAndRequestsOfTheRealClient)
{
    EXPECT_EQ(adapter->LoginName(), "alice");
    EXPECT_EQ(adapter->Password(), "pw-alice");
    EXPECT_EQ(adapter->PasswordMD5(), StringToMD5Hex(QStringLiteral("pw-alice")));
    QString bobMobile;
    for (const FriendMobile &f : adapter->FriendMobiles())
        if (f.LoginName == "bob")
            bobMobile = f.Mobile;
    EXPECT_EQ(bobMobile, "13800000002");
    const std::optional<AlertUser> bob = adapter->AlertUserOf("bob");
    ASSERT_TRUE(bob);
    EXPECT_EQ(bob->LoginName, "bob");
    EXPECT_FALSE(adapter->AlertUserOf("nobody"));

    adapter->SendGetNotReadMessageCount(1);
    adapter->SendSystemMessageRead(204, 12, 34, QStringLiteral("已阅"), true);
    ASSERT_TRUE(waitFor([&] { return !framesOf(fake, cmd::SystemMessageRead).isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !framesOf(fake, cmd::GetNotReadMessageCount).isEmpty(); }));
    EXPECT_EQ(framesOf(fake, cmd::GetNotReadMessageCount).last().payload, QByteArray(1, '\x01'));
    MessageFrameReader r(framesOf(fake, cmd::SystemMessageRead).last().payload);
    EXPECT_EQ(r.s8(), QStringLiteral("已阅"));
    EXPECT_EQ(r.u32(), 204u);
    EXPECT_EQ(r.u32(), 12u);
    EXPECT_EQ(r.u32(), 34u);
    EXPECT_EQ(r.u8(), 1);
}

TEST_F(AlertsAgainstTheFake, PushedMessagesAndSmsArriveWhereTheyBelong)
{
    alertstest::FakeAlertsServices host;
    AlertsArea area(*adapter, host, host, host, nullptr);
    client->OnReceivedSystemMessage = [&](QObject *, std::shared_ptr<TZamtrelSystemMessage> m) {
        area.ZamtrelClientReceivedSystemMessage(m);
    };
    client->OnReceivedSMS = [&](QObject *, const QString &from, const QString &text, const QDateTime &at) {
        area.ZamtrelClientReceivedSMS(from, text, at);
    };

    const int s = session();
    ASSERT_GE(s, 0);
    // A pop-up, and a message for the unread queue that is due one second later.
    fake.command({{"cmd", "notices_push"},
                  {"session", s},
                  {"code", 145},
                  {"id", 501},
                  {"type", 0},
                  {"extra_flag", 1},
                  {"position", 1},
                  {"width", 258},
                  {"height", 168},
                  {"title", "通知"},
                  {"content", "<p>下午三点开会</p>"}});
    fake.command({{"cmd", "notices_push"},
                  {"session", s},
                  {"code", 145},
                  {"id", 502},
                  {"type", 0},
                  {"extra_flag", 0},
                  {"extra_value", 1},
                  {"title", "稍后"},
                  {"content", "c"}});
    ASSERT_TRUE(waitFor([&] { return area.Windows.Find("501") != nullptr; }));
    EXPECT_EQ(area.Windows.Find("501")->windowTitle(), QStringLiteral("通知"));
    ASSERT_TRUE(waitFor([&] { return host.unreadSystem.contains(502); }));
    EXPECT_EQ(area.Windows.Find("502"), nullptr);

    // An SMS from bob's number behind a country code goes to bob's unread entry.
    MessageFrameWriter p(cmd::ReceivedSMS);
    p.s8("+8613800000002").s8(QStringLiteral("我到了")).dateTime(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    ASSERT_TRUE(fake.send(s, cmd::ReceivedSMS, p.frame().mid(3)));
    ASSERT_TRUE(waitFor([&] { return host.unreadSms.contains("bob"); }));
    EXPECT_EQ(host.unreadSms.value("bob"), QStringList({QStringLiteral("+8613800000002:我到了")}));
    area.LoggedOut();
}
