/*
 * Turns notices from logind and the desktop session into calls of the owner's hooks. Sleep runs in
 * a cycle: a delay lock is held while the machine is awake, the suspending hook runs before the
 * lock is given up, and after the resume a new lock is asked for. A shutdown and the session
 * manager's request meet in SessionEnding, which acts once. Empty hooks are skipped.
 */
#include "app/shell/SessionWatch.h"

#include "app/shell/ShellLogging.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QSessionManager>

namespace zam::app {

TSessionWatch::TSessionWatch(QDBusConnection bus, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_hooks(std::move(hooks))
{
    if (m_bus.isConnected()) {
        // The sleep subscription alone decides m_watching, on which the lock and the destructor's
        // disconnects depend.
        m_watching =
            m_bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                          QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
        if (m_watching) {
            m_bus.connect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                          QStringLiteral("PrepareForShutdown"), this, SLOT(PrepareForShutdown(bool)));
            TakeSleepLock();
        }
    }
    if (!m_watching)
        qCInfo(lcShell) << "no logind on the system bus: sleep is not watched";
    // These two notices do not need logind, only a QGuiApplication.
    if (qGuiApp) {
        connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { SessionEnding(); });
        connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_hooks.quitting)
                m_hooks.quitting();
        });
    }
}

TSessionWatch::~TSessionWatch()
{
    if (m_watching)
        m_bus.disconnect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                         QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
    if (m_watching)
        m_bus.disconnect(QLatin1String(kLogindService), QLatin1String(kLogindPath), QLatin1String(kLogindManager),
                         QStringLiteral("PrepareForShutdown"), this, SLOT(PrepareForShutdown(bool)));
}

void TSessionWatch::TakeSleepLock()
{
    // Keeps to one lock: nothing is asked while sleep is not watched, while a request is under way
    // or while a descriptor is held.
    if (!m_watching || m_asking || m_lock.isValid())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kLogindService), QLatin1String(kLogindPath),
                                                       QLatin1String(kLogindManager), QStringLiteral("Inhibit"));
    // Inhibit takes what, who, why and mode. The delay mode holds the sleep back for a limited
    // time only, so the suspending hook has to be quick.
    call << QStringLiteral("sleep") << QCoreApplication::applicationName()
         << QStringLiteral("Logs out before the machine sleeps") << QStringLiteral("delay");
    m_asking = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError()) {
            // Without the lock the logout still runs; it may just not reach the server before the sleep.
            qCInfo(lcShell) << "no sleep delay lock:" << reply.error().message();
            return;
        }
        // The lock lasts as long as this descriptor stays open.
        m_lock = reply.value();
        qCInfo(lcShell) << "sleep delay lock held";
    });
}

void TSessionWatch::PrepareForSleep(bool start)
{
    // The hook comes before the release: the other way round, the machine could sleep with the
    // logout half done. An exception is caught so that the release is still reached.
    if (start) {
        qCInfo(lcShell) << "the machine goes to sleep";
        try {
            if (m_hooks.suspending)
                m_hooks.suspending();
        } catch (const std::exception &e) {
            // Nothing may hold the machine up.
            qCWarning(lcShell) << "logout before sleep failed:" << e.what();
        }
        // Closing the descriptor lets the machine sleep.
        m_lock = QDBusUnixFileDescriptor();
        return;
    }
    qCInfo(lcShell) << "the machine resumed";
    try {
        if (m_hooks.resumed)
            m_hooks.resumed();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "login after the resume failed:" << e.what();
    }
    // Needed because the earlier lock was given up before the sleep. It stands outside the try, so
    // a failed login does not leave the next sleep without a lock.
    TakeSleepLock();
}

void TSessionWatch::PrepareForShutdown(bool start)
{
    // False does not announce a shutdown, so it must not end the session.
    if (!start)
        return;
    qCInfo(lcShell) << "the machine shuts down";
    SessionEnding();
}

void TSessionWatch::SessionEnding()
{
    if (m_sessionEnded)
        return;
    // Set before the hook runs, so that a second notice, such as the session manager's after
    // logind's, is turned away even while the first is being handled.
    m_sessionEnded = true;
    qCInfo(lcShell) << "the desktop session ends";
    try {
        if (m_hooks.sessionEnding)
            m_hooks.sessionEnding();
    } catch (const std::exception &e) {
        qCWarning(lcShell) << "ending with the session failed:" << e.what();
    }
}

} // namespace zam::app
