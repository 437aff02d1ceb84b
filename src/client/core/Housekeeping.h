#pragma once

#include "base/Registration.h"

#include "client/core/DesktopProbe.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

class IZamtrelChatHost;
namespace zam {
class CommandIndex;
class SyncGate;
} // namespace zam

// Heartbeat pacing and the silent-server limit (milliseconds of the protocol clock).
inline constexpr uint32_t HeartbeatInterval = 10000;
inline constexpr uint32_t HeartbeatTimeout = 120000;

// The texts of the automatic states.
#define ZAM_AUTO_LEAVE_TEXT "离开"
#define ZAM_AUTO_BUSY_TEXT "忙碌"

// The once-a-second upkeep of a logged-in client: heartbeat and silent-server drop, automatic away and busy, link
// tests of the peer-link boxes, resend of pending chat messages and the transmitters' checks. The thread only paces;
// every step runs on the main thread.
class THousekeeping
{
public:
    explicit THousekeeping(IZamtrelChatHost &host);
    ~THousekeeping();

    void RegisterHandlers(zam::CommandIndex &index);

    // Started when the friend list is complete; a running thread is replaced.
    void Start();
    // Stops the thread and waits for it (it never waits on the main thread once told to stop).
    void Stop();
    bool Running() const { return bool(m_thread); }
    // The tick the thread sleeps until, while it sleeps: a test that drives the clock moves it on exactly that far.
    std::optional<uint32_t> WaitingUntil() const;

    void SendHeartbeat();
    void HandleHeartbeat(const QByteArray &payload);

    // One pass of the steps, as the thread runs them (public for the client's own checks).
    void HeartbeatStep();
    void AutoStateStep();

    bool AutoLeave = false;
    int AutoLeaveInterval = 5; // minutes
    bool AutoBusy = false;
    // Refreshes the three values above from the settings before each automatic-state step; unset keeps them.
    std::function<void()> ReadAutoStateSettings;
    uint32_t HeartbeatSentTick = 0;
    uint32_t HeartbeatCheckTick = 0;
    uint32_t HeartbeatDelay = 0;
    uint32_t LastHeartbeatAnswer = 0;

    void SetDesktopProbe(std::unique_ptr<IDesktopProbe> probe) { m_probe = std::move(probe); }

    // Adds a step to the pass, run on the main thread every periodSeconds passes (1: every pass), after the steps
    // added before it. Names are unique (a second step of one name raises DuplicateRegistration); the step stays
    // while its token lives. The transmitters add their purge and time-out checks here.
    zam::Registration AddStep(const QString &name, int periodSeconds, std::function<void()> step);
    bool HasStep(const QString &name) const;
    // Passes completed; tests wait on it.
    std::atomic<int> Passes{0};

private:
    zam::Registrations m_frameHandlers;
    struct Control;
    void run(std::shared_ptr<Control> control);
    void changeState(uint8_t state, const QString &leave);
    void linkTestStep();

    struct Step
    {
        uint64_t id;
        QString name;
        int period;
        std::function<void()> run;
    };
    std::vector<Step> m_steps; // main thread, in pass order
    uint64_t m_nextStepId = 1;
    zam::Registrations m_ownSteps;

    IZamtrelChatHost &m_host;
    std::unique_ptr<IDesktopProbe> m_probe;
    std::shared_ptr<Control> m_control;
    std::unique_ptr<std::thread> m_thread;
    uint32_t m_lastIdle = 0;
    bool m_inStep = false; // main thread: one of the thread's steps is running
};
