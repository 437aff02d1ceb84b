#pragma once

// The machine going to sleep and the desktop session ending, as the program hears them. systemd-logind announces
// sleep on the system bus (org.freedesktop.login1.Manager, signal PrepareForSleep: true before, false after the
// resume); the program holds a "delay" sleep inhibitor so its logout reaches the server before the machine sleeps,
// and lets it go once logged out. A shutdown or reboot (PrepareForShutdown) ends the desktop session with the
// program. The session manager's request to save (commitDataRequest) and the end of the
// event loop (aboutToQuit) end the program cleanly. Without logind (no system bus, another init) nothing is heard of
// sleep, and the server drops the link as it would for a lost network.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <functional>

namespace zam::app {

inline constexpr const char *kLogindService = "org.freedesktop.login1";
inline constexpr const char *kLogindPath = "/org/freedesktop/login1";
inline constexpr const char *kLogindManager = "org.freedesktop.login1.Manager";

class TSessionWatch : public QObject
{
    Q_OBJECT
public:
    struct Hooks
    {
        // Before sleep: log out when logged in. After the resume: log in again when a password is saved.
        std::function<void()> suspending;
        std::function<void()> resumed;
        // The desktop session ends: the program saves and quits without asking.
        std::function<void()> sessionEnding;
        // The event loop ended: whatever login is left is ended.
        std::function<void()> quitting;
    };

    // bus is the system bus in the program; tests give a private one.
    TSessionWatch(QDBusConnection bus, Hooks hooks, QObject *parent = nullptr);
    ~TSessionWatch() override;

    // Subscribed to logind's signal.
    bool Watching() const { return m_watching; }
    // The delay inhibitor is held.
    bool HoldsSleepLock() const { return m_lock.isValid(); }
    // logind has not answered the request for the lock yet.
    bool SleepLockPending() const { return m_asking; }
    // Asks logind for the delay inhibitor (at start and after each resume); the answer comes later.
    void TakeSleepLock();
    // The session manager's request (tests call it directly: a session manager cannot be made here).
    void SessionEnding();

public Q_SLOTS:
    void PrepareForSleep(bool start);
    // The machine shuts down or reboots: the session ends with it.
    void PrepareForShutdown(bool start);

private:
    QDBusConnection m_bus;
    Hooks m_hooks;
    QDBusUnixFileDescriptor m_lock;
    bool m_watching = false;
    bool m_asking = false;
    bool m_sessionEnded = false;
};

} // namespace zam::app
