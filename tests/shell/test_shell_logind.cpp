// Sleep and resume as logind announces them, with a fake logind on the test's private bus (the test runs under
// dbus-run-session): the program takes a delay lock, logs out before the sleep and then lets the lock go, and after
// the resume logs in again only when a password is saved and takes a new lock. The end of the desktop session quits
// once.
#include "FakeLogind.h"

#include "app/shell/SessionWatch.h"
#include "common/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <gtest/gtest.h>

using namespace zam::app;
using shelltest::FakeLogind;

namespace {

class Logind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        if (!QDBusConnection::sessionBus().connectionCapabilities().testFlag(
                QDBusConnection::UnixFileDescriptorPassing))
            GTEST_SKIP() << "the bus passes no file descriptors";
        ASSERT_TRUE(fake.Serve());
    }
    void TearDown() override { fake.Stop(); }
    void sleepSignal(bool start) { ASSERT_TRUE(fake.SendPrepareForSleep(start)); }

    FakeLogind fake;
};

} // namespace

TEST_F(Logind, TheProgramLogsOutBeforeTheSleepAndLogsInAfterTheResumeWhenAPasswordIsSaved)
{
    bool loggedIn = true;
    bool savedPassword = true;
    QStringList events;
    TSessionWatch watch(QDBusConnection::sessionBus(), {[&] {
                                                            if (loggedIn)
                                                                events << "logout";
                                                            loggedIn = false;
                                                        },
                                                        [&] {
                                                            if (!loggedIn && savedPassword) {
                                                                events << "login";
                                                                loggedIn = true;
                                                            }
                                                        },
                                                        [&] { events << "quit"; },
                                                        {}});
    ASSERT_TRUE(watch.Watching());
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000));
    EXPECT_EQ(fake.inhibits, QStringList{"sleep/delay"});
    EXPECT_TRUE(fake.NewestLockHeld());

    sleepSignal(true);
    ASSERT_TRUE(zamtest::waitFor([&] { return !events.isEmpty(); }, 10000));
    EXPECT_EQ(events, QStringList{"logout"});
    // Logged out: the machine may sleep now.
    EXPECT_FALSE(watch.HoldsSleepLock());
    EXPECT_TRUE(zamtest::waitFor([&] { return !fake.NewestLockHeld(); }, 5000));

    sleepSignal(false);
    ASSERT_TRUE(zamtest::waitFor([&] { return events.size() == 2; }, 10000));
    EXPECT_EQ(events.last(), "login");
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000)) << "a new lock for the next sleep";
    EXPECT_EQ(fake.inhibits.size(), 2);

    // No saved password: after the next resume the program stays logged out.
    savedPassword = false;
    sleepSignal(true);
    ASSERT_TRUE(zamtest::waitFor([&] { return events.size() == 3; }, 10000));
    sleepSignal(false);
    ASSERT_TRUE(zamtest::waitFor([&] { return fake.inhibits.size() == 3; }, 10000));
    EXPECT_EQ(events, QStringList({"logout", "login", "logout"}));
    EXPECT_FALSE(loggedIn);

    // The session ends once, however often the session manager asks.
    watch.SessionEnding();
    watch.SessionEnding();
    EXPECT_EQ(events.count("quit"), 1);
}

TEST_F(Logind, AShutdownEndsTheSessionOnce)
{
    int ended = 0;
    int resumed = 0;
    TSessionWatch watch(QDBusConnection::sessionBus(), {{}, [&] { ++resumed; }, [&] { ++ended; }, {}});
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000));
    ASSERT_TRUE(fake.SendPrepareForShutdown(true));
    ASSERT_TRUE(zamtest::waitFor([&] { return ended == 1; }, 10000));
    // The session manager asking as well, or the shutdown announced again, ends nothing twice; a signal sent after
    // the second announcement shows it has been handled.
    watch.SessionEnding();
    ASSERT_TRUE(fake.SendPrepareForShutdown(true));
    ASSERT_TRUE(fake.SendPrepareForSleep(false));
    ASSERT_TRUE(zamtest::waitFor([&] { return resumed == 1; }, 10000));
    EXPECT_EQ(ended, 1);
}

TEST_F(Logind, ALogoutThatFailsStillLetsTheMachineSleep)
{
    TSessionWatch watch(QDBusConnection::sessionBus(), {[] { throw std::runtime_error("no link"); }, {}, {}, {}});
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000));
    sleepSignal(true);
    EXPECT_TRUE(zamtest::waitFor([&] { return !fake.NewestLockHeld(); }, 10000));
    EXPECT_FALSE(watch.HoldsSleepLock());
}

TEST(LogindMissing, WithoutLogindNothingIsWatchedAndNothingBreaks)
{
    // A bus on which nobody owns logind's name: the subscription stands, the lock is refused.
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    TSessionWatch watch(QDBusConnection::sessionBus(), {});
    ASSERT_TRUE(zamtest::waitFor([&] { return !watch.SleepLockPending(); }, 10000));
    EXPECT_FALSE(watch.HoldsSleepLock());
    watch.PrepareForSleep(true);
    watch.PrepareForSleep(false);
    TSessionWatch none(QDBusConnection(QString()), {});
    EXPECT_FALSE(none.Watching());
}
