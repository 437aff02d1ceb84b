// Sleep and resume as logind announces them, with a fake logind on the test's private bus (the test runs under
// dbus-run-session): the program takes a delay lock, logs out before the sleep and then lets the lock go, and after
// the resume logs in again only when a password is saved and takes a new lock. The end of the desktop session quits
// once.
#include "app/shell/SessionWatch.h"
#include "common/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace zam::app;

namespace {

// logind's manager object as far as the program uses it: Inhibit hands out the write end of a pipe and keeps the
// read end, so the lock's release shows as the end of the pipe.
class FakeLogind : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override
    {
        for (int fd : readEnds)
            ::close(fd);
    }
    // Whether the newest lock is still held by someone.
    bool newestLockHeld() const
    {
        if (readEnds.isEmpty())
            return false;
        pollfd p{readEnds.last(), POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0)
            return true;
        char c;
        return ::read(readEnds.last(), &c, 1) != 0;
    }

    QStringList inhibits;
    QList<int> readEnds;

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        Q_UNUSED(who);
        Q_UNUSED(why);
        inhibits << what + "/" + mode;
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        readEnds << fds[0];
        QDBusUnixFileDescriptor lock(fds[1]);
        ::close(fds[1]);
        return lock;
    }
};

class Logind : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        if (!QDBusConnection::sessionBus().connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing))
            GTEST_SKIP() << "the bus passes no file descriptors";
        logind = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-logind");
        ASSERT_TRUE(logind.isConnected());
        ASSERT_TRUE(logind.registerObject(kLogindPath, &fake, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(logind.registerService(kLogindService));
    }
    void TearDown() override
    {
        logind.unregisterService(kLogindService);
        logind.unregisterObject(kLogindPath);
        QDBusConnection::disconnectFromBus("fake-logind");
    }
    void sleepSignal(bool start)
    {
        QDBusMessage m = QDBusMessage::createSignal(kLogindPath, kLogindManager, "PrepareForSleep");
        m << start;
        ASSERT_TRUE(logind.send(m));
    }

    FakeLogind fake;
    QDBusConnection logind{QString()};
};

} // namespace

TEST_F(Logind, TheProgramLogsOutBeforeTheSleepAndLogsInAfterTheResumeWhenAPasswordIsSaved)
{
    bool loggedIn = true;
    bool savedPassword = true;
    QStringList events;
    TSessionWatch watch(QDBusConnection::sessionBus(),
                        {[&] {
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
                         [&] { events << "quit"; }, {}});
    ASSERT_TRUE(watch.Watching());
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000));
    EXPECT_EQ(fake.inhibits, QStringList{"sleep/delay"});
    EXPECT_TRUE(fake.newestLockHeld());

    sleepSignal(true);
    ASSERT_TRUE(zamtest::waitFor([&] { return !events.isEmpty(); }, 10000));
    EXPECT_EQ(events, QStringList{"logout"});
    // Logged out: the machine may sleep now.
    EXPECT_FALSE(watch.HoldsSleepLock());
    EXPECT_TRUE(zamtest::waitFor([&] { return !fake.newestLockHeld(); }, 5000));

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

TEST_F(Logind, ALogoutThatFailsStillLetsTheMachineSleep)
{
    TSessionWatch watch(QDBusConnection::sessionBus(),
                        {[] { throw std::runtime_error("no link"); }, {}, {}, {}});
    ASSERT_TRUE(zamtest::waitFor([&] { return watch.HoldsSleepLock(); }, 10000));
    sleepSignal(true);
    EXPECT_TRUE(zamtest::waitFor([&] { return !fake.newestLockHeld(); }, 10000));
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

#include "test_shell_logind.moc"
