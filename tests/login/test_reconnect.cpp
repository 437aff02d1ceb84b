#include "LoginFixture.h"

#include "ProxyProcess.h"
#include "base/Digests.h"
#include "client/core/ZamtrelUser.h"
#include "client/protocol/CommandCodes.h"

#include <QJsonArray>

#include <algorithm>

using namespace zam;
using zamtest::waitFor;

namespace {

QList<int> countdownOf(int interval)
{
    QList<int> values;
    for (int s = interval; s >= 1; --s)
        values << s;
    return values;
}

} // namespace

class Reconnect : public LoginFixture
{
protected:
    std::unique_ptr<zam::settings::TZamtrelClientSettings> reconnecting(int interval, int times)
    {
        auto s = settingsFor("127.0.0.1", fake.port());
        s->SetAutoConnect(true);
        s->SetAutoConnectInterval(interval);
        s->SetAutoConnectTimes(times);
        return s;
    }

    void closeAllSessions()
    {
        const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
        for (const auto &s : sessions) {
            lastClosed = std::max(lastClosed, s.toObject().value("id").toInt());
            fake.closeSession(s.toObject().value("id").toInt());
        }
    }
    int lastClosed = 0;

    // The highest session id the fake has handed out: it only grows with new connections, while the list of open
    // sessions also shrinks whenever the fake gets round to a connection that was closed a moment ago.
    int newestSession()
    {
        int newest = 0;
        for (const auto &s : fake.command({{"cmd", "sessions"}}).value("sessions").toArray())
            newest = std::max(newest, s.toObject().value("id").toInt());
        return newest;
    }
};

TEST_F(Reconnect, ALostLinkIsReconnectedAfterTheCountdown)
{
    makeClient(reconnecting(60, 3));
    loginAlice();
    ASSERT_TRUE(client->Logined());
    events.clear();

    closeAllSessions();
    ASSERT_TRUE(waitFor([&] { return countEvents("Result:") == 1; }, 20000)) << events.join(' ').toStdString();
    // Lost, counted down a minute of protocol time, logged in again on a new connection.
    EXPECT_EQ(events, (QStringList{"Disconnected", "StateChanged", "StateChanged", "Result:0:"}));
    EXPECT_EQ(countdown, countdownOf(60));
    EXPECT_TRUE(client->Logined());
    EXPECT_TRUE(client->Connected());
    EXPECT_EQ(lastLogin(fake).value("password").toString(), StringToMD5Hex(QStringLiteral("pw-alice")));
    EXPECT_TRUE(waitFor([&] { return !client->Reconnecting(); }));
}

TEST_F(Reconnect, OnlyTheLastFailedAttemptIsReported)
{
    makeClient(reconnecting(10, 3));
    loginAlice();
    events.clear();
    // From now on nobody answers at the server's address.
    client->Settings().SetLoginServerPort(ProxyProcess::freePort());
    closeAllSessions();
    ASSERT_TRUE(waitEvent("Failed:", 30000)) << events.join(' ').toStdString();
    EXPECT_EQ(countEvents("Failed:"), 1);
    EXPECT_TRUE(events.filter("Failed:").first().startsWith("Failed:连接失败"));
    QList<int> expected;
    for (int attempt = 0; attempt < 3; ++attempt)
        expected += countdownOf(10);
    EXPECT_EQ(countdown, expected);
    EXPECT_FALSE(client->Logined());
    EXPECT_FALSE(client->Reconnecting());
}

TEST_F(Reconnect, NoReconnectionAfterLogoutDropOrWithTheOptionOff)
{
    struct Case
    {
        const char *name;
        bool autoConnect;
        std::function<void()> end;
        QStringList expected;
    } cases[] = {
        {"logout", true, [this] { client->Logout(); }, {"Disconnected", "StateChanged"}},
        {"dropped by the server",
         true,
         [this] {
             const QJsonArray s = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
             fake.command({{"cmd", "drop"}, {"session", s.first().toObject().value("id")}, {"reason", "另一处登录"}});
         },
         {"Disconnected", "StateChanged", "Dropped:另一处登录"}},
        {"option off", false, [this] { closeAllSessions(); }, {"Disconnected", "StateChanged"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto s = reconnecting(5, 3);
        s->SetAutoConnect(c.autoConnect);
        makeClient(std::move(s));
        events.clear();
        countdown.clear();
        loginAlice();
        events.clear();
        c.end();
        ASSERT_TRUE(waitFor([&] { return events.size() >= c.expected.size(); }));
        // Give a reconnect thread time to show itself, in protocol time.
        clock->advance(10000);
        waitFor([] { return false; }, 100);
        EXPECT_EQ(events, c.expected);
        EXPECT_TRUE(countdown.isEmpty());
        EXPECT_FALSE(client->Reconnecting());
        EXPECT_FALSE(client->Connected());
        client.reset();
    }
}

TEST_F(Reconnect, ALinkLostWhileTheConnectThreadStillWindsDownIsReconnected)
{
    // A clock that stands still keeps the connect thread asleep in its poll after the login result, as a busy
    // machine may.
    auto still = std::make_shared<zam::ManualTickClock>(1000, false);
    zam::setTickClock(still);
    makeClient(reconnecting(60, 3));
    loginAlice();
    events.clear();
    closeAllSessions();
    ASSERT_TRUE(waitFor([&] { return events.contains("Disconnected"); }));
    // Time moves again, and the threads asleep on the still clock wake up.
    zam::setTickClock(clock);
    still->advance(1000000);
    ASSERT_TRUE(waitFor([&] { return !countdown.isEmpty(); })) << events.join(' ').toStdString();
    EXPECT_TRUE(client->Reconnecting());
    EXPECT_EQ(countEvents("Failed:"), 0) << events.join(' ').toStdString();
    // No thread may sleep on the still clock once it is gone.
    client.reset();
}

TEST_F(Reconnect, CancelReconnectStopsTheCountdown)
{
    makeClient(reconnecting(60, 3));
    loginAlice();
    closeAllSessions();
    ASSERT_TRUE(waitFor([&] { return !countdown.isEmpty(); }));
    EXPECT_TRUE(client->Reconnecting());
    client->CancelReconnect();
    EXPECT_FALSE(client->Reconnecting());
    EXPECT_FALSE(client->Logined());
    const int newestBefore = std::max(newestSession(), lastClosed);
    const int countdownBefore = int(countdown.size());
    clock->advance(120000);
    waitFor([] { return false; }, 200);
    EXPECT_LE(newestSession(), newestBefore); // no new connection
    EXPECT_LE(int(countdown.size()), countdownBefore + 1); // at most one already on its way
}

TEST_F(Reconnect, DestroyingTheClientEndsItsThreads)
{
    struct Case
    {
        const char *name;
        std::function<void()> start;
    } cases[] = {
        {"while the connect thread waits for an answer",
         [this] {
             fake.command({{"cmd", "login_reply"}, {"silent", true}});
             client->Login("alice", "pw-alice", 1, {});
             ASSERT_TRUE(waitFor([&] { return !lastLogin(fake).isEmpty(); }));
         }},
        {"while the reconnect thread counts down",
         [this] {
             fake.command({{"cmd", "login_reply"}});
             loginAlice();
             closeAllSessions();
             ASSERT_TRUE(waitFor([&] { return !countdown.isEmpty(); }));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makeClient(reconnecting(60, 3));
        c.start();
        // The client joins its threads: none of them may call into it (or fire its events) afterwards.
        client.reset();
        const int before = int(events.size());
        clock->advance(2 * TZamtrelClient::ConnectTimeout);
        waitFor([] { return false; }, 200);
        EXPECT_EQ(int(events.size()), before);
    }
}

namespace {

// A transmitter as the transfer and media parts will write them, reporting what happens to it.
class RecordingTransmitter : public ITransmitter
{
public:
    RecordingTransmitter(uint32_t id, QStringList &log)
        : m_id(id)
        , m_log(log)
    {
    }
    ~RecordingTransmitter() override { m_log << QStringLiteral("freed %1").arg(m_id); }
    uint32_t TransmitterID() const override { return m_id; }
    void Stop() override { m_log << QStringLiteral("stopped %1").arg(m_id); }

private:
    uint32_t m_id;
    QStringList &m_log;
};

// What a chat window keeps: the login name, and the user looked up when it paints.
struct WindowLikeHolder
{
    TUserRef user;
    QString caption() const
    {
        TZamtrelUser *u = user.Get();
        return u ? u->DisplayName : QString();
    }
};

} // namespace

TEST_F(Reconnect, AHolderOfAUserByNameAndTheTransmitterRegistryLiveThroughAReconnect)
{
    addUser(fake, "bob", "pw-bob", "Bob");
    makeClient(reconnecting(5, 3));
    loginAlice();
    ASSERT_TRUE(waitFor([&] { return client->Users().FindExisting("bob") != nullptr; }, 10000));
    WindowLikeHolder window{TUserRef(client->Users(), "bob")};
    EXPECT_EQ(window.caption(), QStringLiteral("Bob"));

    QStringList log;
    client->Transmitters().Add(std::make_unique<RecordingTransmitter>(7, log));
    client->Transmitters().Add(std::make_unique<RecordingTransmitter>(9, log));
    EXPECT_THROW(client->Transmitters().Add(std::make_unique<RecordingTransmitter>(7, log)), DuplicateRegistration);
    log.clear();
    ASSERT_NE(client->Transmitters().FindAs<RecordingTransmitter>(9), nullptr);

    events.clear();
    closeAllSessions();
    // The lost link empties the registry: every transmitter stops before any is freed.
    ASSERT_TRUE(waitFor([&] { return countEvents("Disconnected") == 1; }, 20000));
    EXPECT_EQ(client->Transmitters().Count(), 0);
    EXPECT_EQ(log, (QStringList{"stopped 7", "stopped 9", "freed 7", "freed 9"}));
    // Meanwhile the window finds no user, and nothing freed.
    EXPECT_EQ(window.user.Get(), nullptr);
    EXPECT_EQ(window.caption(), QString());

    ASSERT_TRUE(waitFor([&] { return countEvents("Result:") == 1; }, 20000)) << events.join(' ').toStdString();
    ASSERT_TRUE(waitFor([&] { return window.user.Get() != nullptr; }, 10000));
    EXPECT_EQ(window.caption(), QStringLiteral("Bob"));
    EXPECT_EQ(window.user.Get()->LoginName.toLower(), QStringLiteral("bob"));
}
