/*
 * Runs the client's periodic background thread and its steps under a manual clock, with a scripted
 * desktop in place of a real one. The fixture feeds in a friend list holding just the own user,
 * hands the desktop over and keeps a raw pointer to it, so that a test can change what it reports
 * between steps. Tests either start the thread and let run() move the clock, or call one step
 * directly without the thread. What the client sends is read back from the host's recorded frames,
 * and the server's answers are fed in by hand.
 */
#include "ChatTestHost.h"
#include "ClockDriver.h"

#include "base/Gbk.h"
#include "client/core/PtoPBox.h"
#include "client/protocol/CommandCodes.h"
#include "common/TestUtil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace zam;
using zamtest::waitFor;

namespace {

// Answers from plain fields that a test sets before a step runs. An empty idle means the idle time
// is unknown, as on a machine without a display.
class ScriptedDesktop : public IDesktopProbe
{
public:
    bool ScreenSaverRunning() override { return saver; }
    std::optional<uint32_t> IdleMilliseconds() override { return idle; }
    Foreground ForegroundWindow() override { return foreground; }

    bool saver = false;
    std::optional<uint32_t> idle;
    Foreground foreground = Foreground::NoWindow;
};

QByteArray friendListWithMe()
{
    // One friend entry is seventeen lines. The newline at the end matters: it supplies the last,
    // empty field.
    const QString lines = QStringLiteral("me\n1\n\n\n\n\n\n2\n\n255\n\nNONE\nNONE\nNONE\n0\n0\n");
    // Total 1, first index 0, one entry, last flag set. feed() takes the code apart from the
    // payload, so mid(3) cuts off the frame header.
    return MessageFrameWriter(0).u16(1).u16(0).u16(1).u8(1).bytes(gbkEncode(lines)).frame().mid(3);
}

QByteArray ownState(uint8_t state, const QString &leave = {})
{
    MessageFrameWriter w(0);
    w.s8("me").u8(state);
    // The text is written only when there is one: away and busy carry it, online does not.
    if (!leave.isEmpty())
        w.s8(leave);
    return w.frame().mid(3);
}

} // namespace

class Housekeeping : public ::testing::Test
{
protected:
    Housekeeping()
    {
        host.feed(cmd::FriendList, friendListWithMe());
        auto probe = std::make_unique<ScriptedDesktop>();
        // The pointer has to be taken before the move, which leaves probe empty.
        desktop = probe.get();
        host.core.Housekeeping.SetDesktopProbe(std::move(probe));
    }
    // Moves the clock in small steps while the main thread serves the thread's steps.
    void run(uint32_t ms, const std::function<bool()> &until = {})
    {
        driveClock(
            *clock.clock, ms, [this] { return std::vector<THousekeeping *>{&host.core.Housekeeping}; }, until);
    }

    // Declared before the host, so the host is built and destroyed while the manual clock is in
    // force.
    ManualClockScope clock;
    ChatTestHost host{QStringLiteral("me")};
    ScriptedDesktop *desktop = nullptr;
};

TEST_F(Housekeeping, HeartbeatKeepsAnsweringServerAndDropsASilentOne)
{
    THousekeeping &hk = host.core.Housekeeping;
    hk.Start();
    ASSERT_TRUE(hk.Running());
    // An answering server: heartbeats go out about every ten seconds and the link stays.
    for (int i = 0; i < 14; ++i) {
        const int before = int(host.sent(cmd::Heartbeat).size());
        run(20000, [&] { return int(host.sent(cmd::Heartbeat).size()) > before; });
        ASSERT_GT(int(host.sent(cmd::Heartbeat).size()), before) << "no heartbeat in 20 s";
        // The answer renews the link. Fourteen rounds of about ten seconds make some 140 s, more
        // than the 120 s limit, so a link that ignored the answers would be dropped within this
        // loop.
        host.feed(cmd::Heartbeat, QByteArray("\x01", 1));
    }
    EXPECT_EQ(host.drops, 0);
    EXPECT_EQ(host.sent(cmd::Heartbeat).first(), QByteArray("\x01", 1));

    // The server falls silent: the link goes at the first check 120 s after the last answer, not before.
    const uint32_t lastAnswer = hk.LastHeartbeatAnswer;
    // Stops two seconds short of the limit, so a drop seen here came too early.
    run(118000);
    EXPECT_EQ(host.drops, 0);
    run(20000, [&] { return host.drops > 0; });
    EXPECT_EQ(host.drops, 1);
    EXPECT_GE(tickDiff(lastAnswer, GetTickCount()), HeartbeatTimeout);
    // The age is checked at intervals, not continuously, so the drop may come up to six seconds
    // late.
    EXPECT_LE(tickDiff(lastAnswer, GetTickCount()), HeartbeatTimeout + 6000);
    // The client is no longer online: the thread ends by itself; Stop does not hang.
    hk.Stop();
    EXPECT_FALSE(hk.Running());
}

TEST_F(Housekeeping, PendingMessagesAreResentByTheThread)
{
    int failed = 0;
    uint32_t failedAt = 0;
    host.events.OnSendMessageFailed = [&](QObject *, std::shared_ptr<TZamtrelMessage>) {
        ++failed;
        // The time is taken inside the callback, because the clock may move on before run()
        // returns.
        failedAt = GetTickCount();
    };
    const uint32_t sentAt = GetTickCount();
    // No acknowledgement is fed in afterwards, so the message stays pending until it is given up.
    host.core.Users.FindUser("bob", false)->GetPtoPBox()->SendChatMessage(false, "f", "hello");
    host.core.Housekeeping.Start();
    run(150000, [&] { return failed > 0; });
    EXPECT_EQ(failed, 1);
    EXPECT_GE(tickDiff(sentAt, failedAt), MessageFailAge);
    // The step runs every tenth pass of the thread (a pass lasts about 1.4 s): resent in the 10-30 s and 30-60 s
    // bands before it is given up.
    EXPECT_GE(host.sent(cmd::ChatMessage).size(), 4);
    // The count includes the first sending, not just the repeats.
    EXPECT_LE(host.sent(cmd::ChatMessage).size(), 6);
}

TEST_F(Housekeeping, AutomaticAwayAndBusy)
{
    THousekeeping &hk = host.core.Housekeeping;
    TUserDirectory &users = host.core.Users;
    hk.AutoLeave = true;
    // In minutes: the rows below stay online at 30000 ms and go away at 61000 ms.
    hk.AutoLeaveInterval = 1;
    hk.AutoBusy = true;
    const QString away = QString::fromUtf8("离开"), busy = QString::fromUtf8("忙碌");
    using F = IDesktopProbe::Foreground;

    // The rows are one continuous story, not independent cases: each starts from the state the
    // previous one left. The third row sends nothing at 90000 ms only because the second has
    // already made the user away.
    struct Step
    {
        const char *name;
        std::optional<uint32_t> idle;
        F foreground;
        bool saver;
        int sentState;   // -1: nothing sent
        QString confirm; // the server confirms the state sent
    } steps[] = {
        {"idle below the interval", 30000, F::Normal, false, -1, {}},
        {"idle past the interval goes away", 61000, F::Normal, false, 2, away},
        {"still idle: nothing more", 90000, F::Normal, false, -1, {}},
        {"input while the screen saver runs keeps away", 100, F::Normal, true, -1, {}},
        {"input returns from the automatic away", 50, F::Normal, false, 1, {}},
        {"the desktop itself in front never sets busy", 10, F::Desktop, false, -1, {}},
        {"a full-screen program sets busy", 20, F::FullScreen, false, 3, busy},
        {"leaving full screen returns online", 30, F::Normal, false, 1, {}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        desktop->idle = s.idle;
        desktop->foreground = s.foreground;
        desktop->saver = s.saver;
        host.clearSent();
        hk.AutoStateStep();
        const QList<QByteArray> sent = host.sent(cmd::ChangeLoginState);
        if (s.sentState < 0) {
            EXPECT_TRUE(sent.isEmpty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1);
        MessageFrameReader r(sent[0]);
        const uint8_t state = r.u8();
        EXPECT_EQ(state, s.sentState);
        if (StateCarriesLeaveMessage(state)) {
            EXPECT_EQ(r.s8(), s.confirm);
        }
        // The step only asks for a state; the server's confirmation puts it into effect. Without
        // this feed the next row would start from the old state.
        host.feed(cmd::UserStateChanged, ownState(state, s.confirm));
        EXPECT_EQ(users.AutoStateActive, state != stOnline);
    }

    // A state the user chose is never undone automatically.
    users.ChangeLoginState(stLeave, away);
    host.feed(cmd::UserStateChanged, ownState(stLeave, away));
    EXPECT_FALSE(users.AutoStateActive);
    // Fresh input, which ended the automatic away in the table, must leave this chosen one alone.
    desktop->idle = 0;
    host.clearSent();
    hk.AutoStateStep();
    EXPECT_TRUE(host.sent(cmd::ChangeLoginState).isEmpty());
}

TEST_F(Housekeeping, StepsAddedByOtherPartsRunAtTheirPeriodWhileTheirTokenLives)
{
    THousekeeping &hk = host.core.Housekeeping;
    int purges = 0, checks = 0;
    // The period counts passes of the thread, not milliseconds. The returned token has to be kept,
    // since the step lasts only as long as it does.
    Registration purge = hk.AddStep("purge transmitters", 1, [&] { ++purges; });
    Registration check = hk.AddStep("transmitter time-outs", 5, [&] { ++checks; });
    // One step per name: a second one is an error, not an overwrite.
    EXPECT_THROW((void)hk.AddStep("purge transmitters", 1, [] {}), DuplicateRegistration);
    hk.Start();
    run(60000, [&] { return checks >= 4; });
    EXPECT_GE(checks, 4);
    // Every pass runs the first, every fifth pass the second.
    EXPECT_GE(purges, 5 * checks - 4);
    // The bounds allow for where in its period the second step starts. With four checks on passes
    // 1, 6, 11 and 16 there are 16 purges, the lower bound; the upper one, 25, leaves room for
    // passes after the last check.
    EXPECT_LE(purges, 5 * checks + 5);

    purge.reset();
    EXPECT_FALSE(hk.HasStep("purge transmitters"));
    const int purgesBefore = purges;
    const int checksBefore = checks;
    // Waiting for two more checks guarantees that passes went by in which the removed step would
    // have run.
    run(20000, [&] { return checks > checksBefore + 1; });
    EXPECT_EQ(purges, purgesBefore);
    EXPECT_GT(checks, checksBefore);
    // The steps count in local variables, so the thread is stopped before these go out of scope.
    hk.Stop();
}
