// The program on a private session bus (the test runs under dbus-run-session): the identity and hand-over of a second
// start, the automation methods and their error texts, the hidden form's requests and the quit signal.
#include "ShellFakes.h"

#include "app/shell/ShellBus.h"
#include "common/TestUtil.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace shelltest;

namespace {

// A second client of the same bus, as another process would be.
QDBusConnection otherProcess(const QString &name)
{
    // A connection under its own name is separate from the shared sessionBus() one and has its own
    // address on the bus, so calls between the two really pass through the bus daemon. The name is
    // also the key for disconnectFromBus.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace

// Service and caller live in one process: the service side answers from this thread's event loop,
// so a blocking call made on this thread would wait for an answer that cannot come. Calls
// therefore go out asynchronously, or from a second thread.
class Bus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip here leaves out the test body but TearDown still runs, so TearDown has to cope
        // with a null bus and a caller that was never connected.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        bus = std::make_unique<ShellBus>(QDBusConnection::sessionBus(), requests);
        ASSERT_TRUE(bus->Start());
        bus->OnActivate = [this] { ++activations; };
        bus->OnQuit = [this] { ++quits; };
        caller = otherProcess("caller");
        ASSERT_TRUE(caller.isConnected());
    }
    void TearDown() override
    {
        // The service goes first, while the requests object and the fakes it was built on still
        // exist. Giving up the name "caller" lets the next test open a fresh connection, since
        // connectToBus returns the existing one for a name already in use.
        bus.reset();
        QDBusConnection::disconnectFromBus("caller");
    }

    // Calls a method as another process does, letting our side run while it waits.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kShellService, path, interface, method);
        m.setArguments(args);
        QDBusPendingCall pending = caller.asyncCall(m, 5000);
        // The wait is longer than the call's own 5000 ms limit, so an unanswered call ends as an
        // error reply instead of being read unfinished.
        zamtest::waitFor([&] { return pending.isFinished(); }, 6000);
        return pending.reply();
    }

    FakeClient client;
    FakeChats chats;
    FakeMain main;
    FakeUi ui;
    QTemporaryDir tmp;
    // Members are built in declaration order, so the fakes and the temporary folder must stay
    // above this line. The one FakeMain fills two of the constructor's places.
    ShellRequests requests{client, main, chats, main, ui, tmp.filePath("UserCache.ini")};
    std::unique_ptr<ShellBus> bus;
    QDBusConnection caller{QString()};
    int activations = 0;
    int quits = 0;
};

TEST_F(Bus, TheFirstInstanceOwnsTheSharedNameAndShowsItsIdentity)
{
    EXPECT_TRUE(bus->OwnsSharedName());
    const QDBusMessage r =
        call(kHiddenFormPath, "org.freedesktop.DBus.Properties", "Get", {kHiddenFormInterface, "Identity"});
    // Properties.Get wraps its result in a variant, hence the two steps of unwrapping. No
    // SetIdentity has run yet, so the initial value is expected.
    EXPECT_EQ(QDBusReply<QDBusVariant>(r).value().variant().toString(), kInitialIdentity);
}

TEST_F(Bus, ASecondStartForTheSameUserHandsOverAndForAnotherUserRuns)
{
    bus->SetIdentity("alice");
    EXPECT_TRUE(caller.interface()->isServiceRegistered(LoginBusName("alice")).value());
    // The starting process blocks in the hand-over while ours answers from its event loop: run it on a thread.
    const auto handOver = [&](const QString &identity) {
        // -1 means still running, 0 refused, 1 handed over. It is atomic because this thread polls
        // it while the starter writes it.
        std::atomic<int> result{-1};
        std::thread starter([&] { result = ShellBus::HandOverToRunningInstance(caller, identity) ? 1 : 0; });
        zamtest::waitFor([&] { return result >= 0; }, 8000);
        starter.join();
        return result == 1;
    };
    EXPECT_TRUE(handOver("alice"));
    EXPECT_TRUE(zamtest::waitFor([&] { return activations == 1; })) << "the running instance comes forward";
    EXPECT_FALSE(handOver("bob")) << "another user starts its own instance";
    EXPECT_FALSE(handOver("alic")) << "no part of an identity matches";
    EXPECT_FALSE(handOver("ALICE"));
    // Still 1 from alice's hand-over: the three refused ones must not bring the window forward.
    EXPECT_EQ(activations, 1);
    QDBusConnection second = otherProcess("second");

    // A changed identity moves the login name on the bus: alice's is released as bob's is taken.
    bus->SetIdentity("bob");
    EXPECT_FALSE(second.interface()->isServiceRegistered(LoginBusName("alice")).value()) << "the old name is freed";
    EXPECT_TRUE(second.interface()->isServiceRegistered(LoginBusName("bob")).value());
    QDBusConnection::disconnectFromBus("second");
}

TEST_F(Bus, AutomationMethodsAndTheirErrors)
{
    QDBusMessage r = call(kAutomationPath, kAutomationInterface, "OpenTalkingForm", {"bob"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(r.errorName(), kShellError);
    EXPECT_EQ(r.errorMessage(), "您还未登录,请先登录至服务器!");
    client.logIn();
    r = call(kAutomationPath, kAutomationInterface, "OpenTalkingForm", {"Alice"});
    EXPECT_EQ(r.errorMessage(), "对不起，不可以和自己对话!");
    // The blanks around the login are cut off before the chat opens, so the fake records plain
    // "bob".
    r = call(kAutomationPath, kAutomationInterface, "OpenTalkingForm", {" bob "});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(chats.opened, QStringList({"bob"}));
    r = call(kAutomationPath, kAutomationInterface, "AddFace", {"/etc/passwd"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(chats.faceDialogs.isEmpty());
    r = call(kAutomationPath, kAutomationInterface, "ActiveMainForm");
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(main.activations, 1);
    main.locked = true;
    r = call(kAutomationPath, kAutomationInterface, "OpenTalkingForm", {"carol"});
    EXPECT_EQ(r.type(), QDBusMessage::ErrorMessage);
    // The one entry is bob's from before the lock; carol's was refused without reaching the chats.
    EXPECT_EQ(chats.opened.size(), 1);
}

TEST_F(Bus, HiddenFormRequests)
{
    client.logIn();
    client.captions["bob"] = "鲍勃";
    QDBusMessage r = call(kHiddenFormPath, kHiddenFormInterface, "CacheUserCaption", {"bob"});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    // Only the key is checked, not how the caption is written in the file.
    EXPECT_TRUE(zamtest::readFile(tmp.filePath("UserCache.ini")).contains("bob="));
    r = call(kHiddenFormPath, kHiddenFormInterface, "OpenChat", {"carol"});
    EXPECT_EQ(r.type(), QDBusMessage::ReplyMessage);
    // The reply may arrive before the chat opens, so the effect is waited for, unlike the
    // automation calls, whose effects are checked as soon as they return.
    EXPECT_TRUE(zamtest::waitFor([&] { return chats.opened == QStringList({"carol"}); }));
    const QString picture = tmp.filePath("f.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    call(kHiddenFormPath, kHiddenFormInterface, "AddFace", {picture});
    EXPECT_TRUE(zamtest::waitFor([&] { return chats.faceDialogs.size() == 1; }));
    call(kHiddenFormPath, kHiddenFormInterface, "Activate");
    EXPECT_TRUE(zamtest::waitFor([&] { return activations == 1; }));
}

TEST_F(Bus, TheQuitSignalReachesEveryInstance)
{
    ShellBus::BroadcastQuit(caller);
    // A signal has no reply to wait on, so its arrival shows only in the counter.
    EXPECT_TRUE(zamtest::waitFor([&] { return quits == 1; }));
}
