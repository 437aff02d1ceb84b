/*
 * Runs a paced background thread that has the main thread carry out a list of periodic steps while
 * the client is online. Start makes a fresh Control block and a thread; run sleeps, asks the main
 * thread whether the client is online and which steps are due, then hands those over one by one
 * and waits for them. The step list, the heartbeat ticks and the last idle value belong to the
 * main thread, while Control carries the atomics and the gate through which Stop ends the thread.
 */
#include "client/core/Housekeeping.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "base/TickClock.h"
#include "client/core/ChatCore.h"
#include "client/core/ChatHost.h"
#include "client/core/PtoPBox.h"
#include "client/protocol/CommandCodes.h"
#include "client/protocol/CommandDispatcher.h"
#include "client/protocol/MessageFrame.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

using namespace zam;

// Held by shared_ptr from both the object and its thread, so a detached thread still has its stop
// flag after Stop has let go of it. A new one per Start keeps an old thread stopped when the next
// begins.
struct THousekeeping::Control
{
    std::atomic<bool> terminate{false};
    std::atomic<bool> waiting{false};
    std::atomic<uint32_t> until{0};
    SyncGate gate;

    // Waits ms of the protocol clock in short real-time slices, so a stop is seen at once. False when stopped.
    bool wait(uint32_t ms)
    {
        const uint32_t start = GetTickCount();
        // Stored before waiting is set, so a reader that sees the flag of this sleep also sees its
        // end tick.
        until = start + ms;
        waiting = true;
        for (;;) {
            if (terminate) {
                waiting = false;
                return false;
            }
            const uint32_t passed = tickDiff(start, GetTickCount());
            if (passed >= ms) {
                waiting = false;
                return true;
            }
            // Cannot underflow, as passed is below ms here: with 990 of 1000 ms gone the slice is
            // 10 ms, and it is 20 ms at most. Progress is read from the clock, not summed from
            // slices, so oversleeping does not add up.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(ms - passed, 20)));
        }
    }
};

THousekeeping::THousekeeping(IZamtrelChatHost &host)
    : m_host(host)
    , m_probe(MakeDesktopProbe())
{
    m_ownSteps += AddStep(QStringLiteral("heartbeat"), 1, [this] { HeartbeatStep(); });
    m_ownSteps += AddStep(QStringLiteral("automatic state"), 1, [this] { AutoStateStep(); });
    m_ownSteps += AddStep(QStringLiteral("link tests"), 1, [this] { linkTestStep(); });
    m_ownSteps += AddStep(QStringLiteral("resend"), 10, [this] { m_host.Chat().Messages.ResendMessagesStep(); });
}

zam::Registration THousekeeping::AddStep(const QString &name, int periodSeconds, std::function<void()> step)
{
    // The pass counter wraps at 60, so a longer period would match only at 0 and behave like 60.
    if (!step || periodSeconds < 1 || periodSeconds > 60)
        throw std::invalid_argument("housekeeping step needs a body and a period of 1 to 60 s");
    if (HasStep(name))
        throw DuplicateRegistration(QStringLiteral("housekeeping step %1 exists already").arg(name));
    // Ids are not reused: a token removes exactly its own step, even if the name has been taken
    // again since. The closure works through this, so a token must be dropped while the
    // housekeeping object still exists.
    const uint64_t id = m_nextStepId++;
    m_steps.push_back({id, name, periodSeconds, std::move(step)});
    return Registration([this, id] { std::erase_if(m_steps, [id](const Step &s) { return s.id == id; }); });
}

bool THousekeeping::HasStep(const QString &name) const
{
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const Step &s) { return s.name == name; });
}

void THousekeeping::linkTestStep()
{
    TPtoPBoxList &boxes = m_host.Chat().Boxes;
    // Counts down and checks the index again, so the loop stays in range if a link test shortens
    // the list.
    for (int i = boxes.Count() - 1; i >= 0; --i) {
        if (i < boxes.Count())
            boxes.At(i)->SendLinkTest();
    }
    m_host.Chat().PeerLinks.DropIdleConnections();
}

THousekeeping::~THousekeeping()
{
    // The steps use this object, and destroying a std::thread that is still joinable would
    // terminate the process.
    Stop();
}

void THousekeeping::RegisterHandlers(CommandIndex &index)
{
    m_frameHandlers += index.Register(cmd::Heartbeat, [this](const QByteArray &p) { HandleHeartbeat(p); });
}

void THousekeeping::Start()
{
    Stop();
    TUserDirectory &users = m_host.Chat().Users;
    users.AutoStateChosen = false;
    users.AutoStateActive = false;
    // Both ticks start at now; values left from an earlier login could look like a server silent
    // for two minutes and drop the new link at once.
    const uint32_t now = GetTickCount();
    HeartbeatCheckTick = now;
    LastHeartbeatAnswer = now;
    m_lastIdle = 0;
    m_control = std::make_shared<Control>();
    m_thread = std::make_unique<std::thread>([this, control = m_control] { run(control); });
}

void THousekeeping::Stop()
{
    if (!m_thread)
        return;
    // The flag goes up before the gate opens, so a thread woken from its blocking call already
    // finds it set. Without the release, the join below could wait for a thread that is itself
    // waiting for the main thread.
    m_control->terminate = true;
    m_control->gate.release();
    // A step that ends the link (the silent-server drop) stops the thread from inside the thread's own synchronised
    // call, which the thread waits for: it cannot be joined then. It ends by itself once the step returns, touching
    // nothing but its control block.
    if (m_inStep || m_thread->get_id() == std::this_thread::get_id())
        m_thread->detach();
    else
        m_thread->join();
    m_thread.reset();
    m_control.reset();
}

std::optional<uint32_t> THousekeeping::WaitingUntil() const
{
    if (!m_control || !m_control->waiting)
        return std::nullopt;
    return m_control->until.load();
}

void THousekeeping::run(std::shared_ptr<Control> control)
{
    int counter = 0;
    // Each step runs on the main thread inside its own guard; the lambdas capture nothing of this stack, since a
    // released gate returns while a step may still be running.
    auto step = [control, this](std::function<void()> fn) {
        if (control->terminate)
            return false;
        const bool ran = runOnMainThreadBlocking(control->gate, [this, control, fn] {
            // Checked again on the main thread, because Stop may have run while this call was
            // queued.
            if (control->terminate)
                return;
            m_inStep = true;
            try {
                fn();
            } catch (const std::exception &e) {
                qCDebug(lcClient) << "housekeeping step:" << e.what();
            } catch (...) {
                qCDebug(lcClient) << "housekeeping step failed";
            }
            m_inStep = false;
        });
        // Each step is followed by 100 ms of rest. With the three every-pass steps alone, a pass
        // takes at least 1000 + 3 * 100 = 1300 ms, so periods count passes rather than exact
        // seconds.
        return ran && control->wait(100);
    };
    while (control->wait(1000)) {
        bool online = false;
        // Being offline ends the thread for good; only another Start brings the steps back.
        if (!runOnMainThreadBlocking(control->gate, [this, &online] { online = m_host.IsOnline(); }) || !online)
            break;
        // Runs 1 to 59 and then 0. The resend step with period 10 is due at 10, 20, 30, 40, 50 and
        // 0.
        counter = (counter + 1) % 60;
        const int c = counter;
        // The steps due in this pass, by id: a step removed meanwhile is skipped.
        std::vector<uint64_t> due;
        if (!runOnMainThreadBlocking(control->gate, [this, c, &due] {
                for (const Step &s : m_steps)
                    if (c % s.period == 0)
                        due.push_back(s.id);
            }))
            break;
        bool stopped = false;
        for (uint64_t id : due) {
            if (!step([this, id] {
                    for (const Step &s : m_steps) {
                        if (s.id == id) {
                            const auto run = s.run; // the step may remove itself
                            run();
                            return;
                        }
                    }
                })) {
                stopped = true;
                break;
            }
        }
        if (stopped)
            break;
        // Counts only passes whose due steps were all gone through; a stop in the middle leaves it
        // unchanged.
        ++Passes;
    }
}

void THousekeeping::SendHeartbeat()
{
    m_host.SendServerFrame(MessageFrameWriter(cmd::Heartbeat).u8(1).frame());
    HeartbeatSentTick = GetTickCount();
}

void THousekeeping::HandleHeartbeat(const QByteArray &)
{
    const uint32_t now = GetTickCount();
    // The round trip is measured from the latest heartbeat sent, as the answer's payload is not
    // read.
    HeartbeatDelay = tickDiff(HeartbeatSentTick, now);
    LastHeartbeatAnswer = now;
}

void THousekeeping::HeartbeatStep()
{
    if (!m_host.IsOnline())
        return;
    const uint32_t now = GetTickCount();
    // Strictly greater: at exactly 10000 ms nothing is sent, and the heartbeat leaves with the
    // first later pass.
    if (tickDiff(HeartbeatCheckTick, now) > HeartbeatInterval) {
        SendHeartbeat();
        HeartbeatCheckTick = now;
    }
    // With the last answer at tick 50000 the link is dropped from tick 170000 on. This comes last
    // because the drop may call Stop from inside this very step.
    if (tickDiff(LastHeartbeatAnswer, now) >= HeartbeatTimeout) {
        qCWarning(lcClient).noquote() << QStringLiteral("等待心跳信息超时：") + QString::number(now) +
                                             QLatin1Char('/') + QString::number(LastHeartbeatAnswer);
        m_host.DropServerLink();
    }
}

void THousekeeping::changeState(uint8_t state, const QString &leave)
{
    // The automatic mark stays: the server's confirmation copies it into AutoStateActive.
    m_host.Chat().Users.SendChangeLoginState(state, leave);
}

void THousekeeping::AutoStateStep()
{
    if (ReadAutoStateSettings)
        ReadAutoStateSettings();
    TUserDirectory &users = m_host.Chat().Users;
    if (!m_probe || !users.GetCurrentUser())
        return;
    const QString busyText = QStringLiteral(ZAM_AUTO_BUSY_TEXT);
    const QString leaveText = QStringLiteral(ZAM_AUTO_LEAVE_TEXT);
    const bool saver = m_probe->ScreenSaverRunning();
    const uint8_t state = users.CurrentLoginState();
    const QString leave = users.CurrentLeaveMessage();

    // Looked at only while online or already showing the busy text, so other states the user chose
    // are left alone.
    if (AutoBusy && (state == stOnline || leave == busyText) && !saver) {
        const IDesktopProbe::Foreground fg = m_probe->ForegroundWindow();
        if (fg == IDesktopProbe::Foreground::NoWindow || fg == IDesktopProbe::Foreground::Desktop)
            return;
        const bool full = fg == IDesktopProbe::Foreground::FullScreen;
        // Full screen turns online into busy. The way back needs AutoStateActive as well as the
        // text, so a user who picked busy with the same words stays busy.
        if (full && state == stOnline) {
            users.AutoStateChosen = true;
            changeState(stBusy, busyText);
        } else if (!full && state == stBusy && leave == busyText && users.AutoStateActive) {
            users.AutoStateChosen = false;
            changeState(stOnline, {});
        }
    }

    if (AutoLeave && (state == stOnline || leave == leaveText)) {
        const std::optional<uint32_t> idle = m_probe->IdleMilliseconds();
        if (!idle)
            return;
        // Idle time grows until there is input, so a smaller value than last time means activity:
        // 180000 before and 400 now. Equal values count as no activity.
        const bool activity = *idle < m_lastIdle;
        m_lastIdle = *idle;
        if (activity) {
            // Input ends only an away state that was set automatically, and not while the screen
            // saver is running.
            if (state == stLeave && leave == leaveText && users.AutoStateActive && !saver) {
                users.AutoStateChosen = false;
                changeState(stOnline, {});
            }
            return;
        }
        // The interval is in minutes: 5 gives 300000 ms, and the idle time must exceed it.
        if (state == stOnline && *idle > uint32_t(AutoLeaveInterval) * 60000u && !users.AutoStateActive) {
            users.AutoStateChosen = true;
            changeState(stLeave, leaveText);
        }
    }
}
