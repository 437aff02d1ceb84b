/*
 * Checks presence, messaging, the direct link and the timeouts by running up to two complete
 * clients against a fake server on loopback. A test logs its sides in, steers the fake with JSON
 * commands, then acts through one side and looks for the effect on the other. Client callbacks
 * write into the Side structs, which the tests read. Work that depends on sockets is awaited in
 * real time with waitFor, while timers are run off by moving the shared manual clock through
 * advance. The clock has to be installed before a client exists and stay until the clients are
 * gone.
 */
#include "ClockDriver.h"
#include "FakeServer.h"
#include "ProxyProcess.h"
#include "common/TestUtil.h"
#include "settings/SettingsFixture.h"

#include "base/TickClock.h"
#include "client/core/PtoPBox.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/core/ZamtrelClient.h"
#include "client/net/BlockingTCPClient.h"
#include "client/net/BlockingTCPServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>

using namespace zam;
using zamtest::FakeServer;
using zamtest::waitFor;

namespace {

// One logged-in client and what its events reported.
struct Side
{
    // The callbacks set in login() hold a reference to this Side, so the client must not outlive
    // it.
    std::unique_ptr<TZamtrelClient> client;
    QString name;
    int friendLists = 0;
    int disconnects = 0;
    QStringList received;
    QStringList failed;
    // Only the peer's name is kept, so a notice with true and one with false both add an entry and
    // the size counts them together.
    QStringList notices;

    TChatCore &chat() { return client->ChatPart().Core; }
    // Can give null while this side does not know the user, so the waits test the pointer before
    // they read LoginState.
    TZamtrelUser *user(const QString &n) { return chat().Users.FindExisting(n); }
    TZamtrelPtoPBox *boxOf(const QString &n) { return chat().Users.FindUser(n, false)->GetPtoPBox(); }
};

} // namespace

// Two real clients logged in to the messaging fake on loopback. The protocol clock moves only when the test moves
// it (or a login thread sleeps on it), so the 10/30/60/120 s timers run in milliseconds.
class ChatEndToEnd : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        clock = std::make_shared<ManualTickClock>(5000, true);
        setTickClock(clock);
        ASSERT_TRUE(fake.isRunning());
        for (const char *n : {"alice", "bob"})
            ASSERT_TRUE(fake.command({{"cmd", "add_user"}, {"login", n}, {"password", "pw"}}).value("ok").toBool());
    }
    // The clients go first, while the manual clock is still installed, so nothing of theirs sees
    // the time jump to the system clock.
    void TearDown() override
    {
        a.client.reset();
        b.client.reset();
        setTickClock(std::make_shared<SystemTickClock>());
        SettingsFixture::TearDown();
    }

    void login(Side &s, const QString &name)
    {
        auto settings = makeSettings();
        settings->LoadClientConfig();
        settings->SetLoginServerAddress("127.0.0.1");
        settings->SetLoginServerPort(fake.port());
        // A free port for the peer-link listener (the client moves up from it when taken meanwhile).
        settings->SetMainListenPort(ProxyProcess::freePort());
        settings->SetUsePort80(false);
        settings->SetUsePort443(false);
        settings->SetAutoConnect(true);
        settings->SetAutoConnectInterval(5);
        settings->SetAutoConnectTimes(3);
        s.name = name;
        // The settings move into the client here, so they must be complete by now. The auto
        // connect values set above are what the reconnect test depends on.
        s.client = std::make_unique<TZamtrelClient>(std::move(settings), false);
        TZamtrelClient &c = *s.client;
        c.OnGettedFriendList = [&s](QObject *) { ++s.friendLists; };
        c.OnDisconnected = [&s](QObject *) { ++s.disconnects; };
        c.OnReceivedMessage = [&s](QObject *, std::shared_ptr<TZamtrelMessage> m) {
            s.received << m->Sender + ":" + m->Text;
        };
        c.OnSendMessageFailed = [&s](QObject *, std::shared_ptr<TZamtrelMessage> m) { s.failed << m->Text; };
        c.OnInputting = [&s](QObject *, const QString &n, bool) { s.notices << n; };
        // Read before Login so that the wait below needs a new friend list, not one left from an
        // earlier login into the same Side.
        const int before = s.friendLists;
        c.Login(name, "pw", 1, {});
        ASSERT_TRUE(waitFor([&] { return s.friendLists > before; }, 20000)) << fake.log().toStdString();
    }

    // Waits only until alice sees bob online. A test that needs bob's view of alice has to wait
    // for that itself.
    void loginBoth()
    {
        login(a, "alice");
        login(b, "bob");
        ASSERT_TRUE(waitFor([&] { return a.user("bob") && a.user("bob")->LoginState == stOnline; }));
    }

    // Moves protocol time on in small steps while the main thread serves the client threads.
    bool advance(uint32_t ms, const std::function<bool()> &until = {})
    {
        auto threads = [this] {
            std::vector<THousekeeping *> out;
            // A test may log in only one side; the other then has no client, and chat() would
            // dereference null.
            for (Side *s : {&a, &b})
                if (s->client)
                    out.push_back(&s->chat().Housekeeping);
            return out;
        };
        return driveClock(*clock, ms, threads, until);
    }

    // Stays false until the box exists, has left the relay mode and its connect thread has ended,
    // so a test does not act on a link still being set up.
    bool directLink(Side &s, const QString &peer)
    {
        TZamtrelUser *u = s.user(peer);
        return u && u->PtoPBox && u->PtoPBox->LinkMode() != lmServerRelay && !u->PtoPBox->ConnectThreadRunning();
    }

    // Counts the frames with this code, sender and receiver in the fake's list. The tests do not
    // clear that list, so a count covers the whole test so far.
    int relayed(int code, const QString &from, const QString &to)
    {
        int n = 0;
        for (const auto &v : fake.command({{"cmd", "relayed"}}).value("relayed").toArray()) {
            const QJsonObject o = v.toObject();
            n +=
                o.value("code").toInt() == code && o.value("from").toString() == from && o.value("to").toString() == to;
        }
        return n;
    }

    // Googletest builds a new fixture for each test, so the fake's list and both Sides start
    // empty.
    FakeServer fake;
    std::shared_ptr<ManualTickClock> clock;
    Side a, b;
};

TEST_F(ChatEndToEnd, StatesAreSeenOnBothSides)
{
    loginBoth();
    ASSERT_TRUE(waitFor([&] { return b.user("alice") && b.user("alice")->LoginState == stOnline; }));
    EXPECT_EQ(a.chat().Users.GetCurrentUser()->LoginName, "alice");

    b.chat().Users.ChangeLoginState(stLeave, QString::fromUtf8("开会"));
    ASSERT_TRUE(waitFor([&] { return a.user("bob")->LoginState == stLeave; }));
    EXPECT_EQ(a.user("bob")->LeaveMessage, QString::fromUtf8("开会"));
    // The server's confirmation reaches the own side too.
    ASSERT_TRUE(waitFor([&] { return b.chat().Users.CurrentLoginState() == stLeave; }));

    b.client->Logout();
    ASSERT_TRUE(waitFor([&] { return a.user("bob")->LoginState == stOffline; }));
}

TEST_F(ChatEndToEnd, MessagesBothWaysOverTheRelay)
{
    // Has to come before the logins, so that no direct link can form first and carry the frames.
    ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"refuse_direct", true}}).value("ok").toBool());
    loginBoth();
    a.boxOf("bob")->SendChatMessage(false, "font", QString::fromUtf8("你好，鲍勃"));
    b.boxOf("alice")->SendChatMessage(true, "font", "hi alice");
    a.boxOf("bob")->SendInputting(true);
    ASSERT_TRUE(waitFor([&] { return a.received.size() == 1 && b.received.size() == 1 && b.notices.size() == 1; }));
    EXPECT_EQ(b.received, QStringList{QString::fromUtf8("alice:你好，鲍勃")});
    EXPECT_EQ(a.received, QStringList{"bob:hi alice"});
    // Both acknowledged: nothing left to resend.
    EXPECT_TRUE(
        waitFor([&] { return a.chat().Messages.PendingCount() == 0 && b.chat().Messages.PendingCount() == 0; }));
    // Three more seconds of protocol time give the clients a chance to leave the relay; the mode
    // checked next must not have changed.
    advance(3000);
    EXPECT_EQ(a.boxOf("bob")->LinkMode(), lmServerRelay);
    EXPECT_GE(relayed(70, "alice", "bob"), 1);
}

TEST_F(ChatEndToEnd, DirectLinkCarriesNoticesAndACutFallsBackWithoutLosingMessages)
{
    loginBoth();
    // The result is dropped on purpose: the call makes sure alice has a box for bob, without which
    // directLink stays false.
    a.boxOf("bob");
    ASSERT_TRUE(waitFor([&] { return directLink(a, "bob") && directLink(b, "alice"); }, 15000))
        << fake.log().toStdString() << QJsonDocument(fake.command({{"cmd", "relayed"}})).toJson().toStdString();

    // Notices go straight to the peer; chat messages keep the server link, as the peer expects.
    a.user("bob")->PtoPBox->SendInputting(true);
    ASSERT_TRUE(waitFor([&] { return b.notices.size() == 1; }));
    // The notice has already arrived, so a count of 0 proves that it did not pass through the
    // server.
    EXPECT_EQ(relayed(70, "alice", "bob"), 0);
    for (int i = 0; i < 3; ++i) {
        a.user("bob")->PtoPBox->SendChatMessage(false, "f", QStringLiteral("a%1").arg(i));
        b.user("alice")->PtoPBox->SendChatMessage(false, "f", QStringLiteral("b%1").arg(i));
    }

    // Cut the direct links in the middle of the conversation.
    for (Side *s : {&a, &b}) {
        // Either side may hold the outgoing or the accepted end of a link, so both kinds are cut
        // on both sides when present.
        TZamtrelPtoPBox *box = s->user(s == &a ? "bob" : "alice")->PtoPBox;
        if (box->TCPClient)
            box->TCPClient->Disconnect();
        if (box->AcceptedLink)
            box->AcceptedLink->Disconnect();
    }
    for (int i = 3; i < 6; ++i) {
        a.user("bob")->PtoPBox->SendChatMessage(false, "f", QStringLiteral("a%1").arg(i));
        b.user("alice")->PtoPBox->SendChatMessage(false, "f", QStringLiteral("b%1").arg(i));
    }
    // The second notice is sent only after both sides are back on the relay, so it must show up as
    // the single relayed one counted below.
    ASSERT_TRUE(waitFor([&] {
        return a.user("bob")->PtoPBox->LinkMode() == lmServerRelay &&
               b.user("alice")->PtoPBox->LinkMode() == lmServerRelay;
    }));
    a.user("bob")->PtoPBox->SendInputting(false);
    ASSERT_TRUE(waitFor([&] { return b.received.size() == 6 && a.received.size() == 6 && b.notices.size() == 2; }));
    EXPECT_EQ(relayed(70, "alice", "bob"), 1);
    QStringList expectedB, expectedA;
    for (int i = 0; i < 6; ++i) {
        expectedB << QStringLiteral("alice:a%1").arg(i);
        expectedA << QStringLiteral("bob:b%1").arg(i);
    }
    // Comparing whole lists checks loss, repeats and order at once: bob must have exactly alice:a0
    // to alice:a5, across the cut.
    EXPECT_EQ(b.received, expectedB);
    EXPECT_EQ(a.received, expectedA);
    EXPECT_TRUE(
        waitFor([&] { return a.chat().Messages.PendingCount() == 0 && b.chat().Messages.PendingCount() == 0; }));
    EXPECT_TRUE(a.failed.isEmpty());
}

TEST_F(ChatEndToEnd, MessageToAPeerWhoseFramesAreDroppedIsResentMovedToTheRelayAndFailsAtSixtySeconds)
{
    loginBoth();
    a.boxOf("bob");
    ASSERT_TRUE(waitFor([&] { return directLink(a, "bob"); }, 15000));
    // Set only after the link is up, because login and link setup may need frames that reach bob.
    ASSERT_TRUE(fake.command({{"cmd", "chat_config"}, {"drop_to", QJsonArray{"bob"}}}).value("ok").toBool());

    // Taken before the send, so the measured age cannot come out shorter than the message's real
    // age.
    const uint32_t sentAt = GetTickCount();
    a.user("bob")->PtoPBox->SendChatMessage(false, "f", "lost in transit");
    uint32_t relayAt = 0;
    // The resend step runs every tenth pass of the housekeeping thread, a pass being 1.4 s or more.
    ASSERT_TRUE(advance(60000, [&] { return a.user("bob")->PtoPBox->LinkMode() == lmServerRelay; }));
    relayAt = GetTickCount();
    // Resend steps lie 14 s or more apart, so the switch comes at the first step after the relay
    // age, not exactly on it. Hence a range is checked.
    EXPECT_GE(tickDiff(sentAt, relayAt), MessageRelayAge);
    EXPECT_LT(tickDiff(sentAt, relayAt), MessageFailAge);
    EXPECT_TRUE(a.failed.isEmpty());
    ASSERT_TRUE(advance(60000, [&] { return !a.failed.isEmpty(); }));
    EXPECT_GE(tickDiff(sentAt, GetTickCount()), MessageFailAge);
    EXPECT_EQ(a.failed, QStringList{"lost in transit"});
    // The first copy and at least two resends went out.
    EXPECT_GE(relayed(58, "alice", "bob"), 3);
    EXPECT_TRUE(b.received.isEmpty());
    EXPECT_EQ(a.chat().Messages.PendingCount(), 0);
}

TEST_F(ChatEndToEnd, SilentServerLinkIsDroppedAtTwoMinutesAndReconnected)
{
    login(a, "alice");
    ASSERT_TRUE(fake.command({{"cmd", "presence_config"}, {"heartbeat_silent", true}}).value("ok").toBool());
    const uint32_t start = GetTickCount();
    a.boxOf("carol")->SendChatMessage(false, "f", "never answered");
    // The limit of 130 s leaves ten seconds beyond the two-minute timeout for the drop to be
    // noticed.
    ASSERT_TRUE(advance(130000, [&] { return a.disconnects > 0; }));
    EXPECT_GE(tickDiff(start, GetTickCount()), HeartbeatTimeout);
    // What was pending on the lost link is reported, not dropped silently.
    EXPECT_EQ(a.failed, QStringList{"never answered"});
    // The fake must answer heartbeats again before the client returns, or the new link would fall
    // silent as well.
    ASSERT_TRUE(fake.command({{"cmd", "presence_config"}, {"heartbeat_silent", false}}).value("ok").toBool());
    // The first list came from login() and the second can only come from the client logging in
    // again by itself, as the test does not call Login twice.
    ASSERT_TRUE(waitFor([&] { return a.friendLists == 2; }, 20000)) << fake.log().toStdString();
    EXPECT_TRUE(a.client->Logined());
    EXPECT_TRUE(a.chat().Housekeeping.Running());
}
