#pragma once

// logind's manager object (org.freedesktop.login1.Manager) as far as the program uses it, served on a private bus by
// the test: Inhibit hands out the write end of a pipe and keeps the read end, so the lock's release shows as the end
// of the pipe; PrepareForSleep is sent as logind sends it. Include before Xlib.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace shelltest {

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
    // Serves the object under logind's name on a connection of its own to the session bus.
    bool Serve()
    {
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind"));
        return m_bus.isConnected() &&
               m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots) &&
               m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    void Stop()
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }
    bool SendPrepareForSleep(bool start)
    {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForSleep"));
        m << start;
        return m_bus.send(m);
    }
    bool SendPrepareForShutdown(bool start)
    {
        QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager"),
                                                    QStringLiteral("PrepareForShutdown"));
        m << start;
        return m_bus.send(m);
    }
    // Whether the newest lock is still held by someone.
    bool NewestLockHeld() const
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

private:
    QDBusConnection m_bus{QString()};
};

} // namespace shelltest
