#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zamtest {

// Runs tests/fakes/group/group_server.js (the real socket.io 0.9 server with the group events and the picture store)
// on free loopback ports, or on given ones to stand in for a restarted service, and drives it over its stdin/stdout
// line protocol. Waiting runs the Qt event loop, so clients in the test process keep talking meanwhile.
class GroupServer
{
public:
    struct Options
    {
        int port = 0;
        int imagePort = 0;
        double heartbeatSeconds = 25;
        int heartbeatTimeoutSeconds = 0; // 0: the service's default for the interval
    };

    GroupServer();
    explicit GroupServer(const Options &options);
    ~GroupServer();
    GroupServer(const GroupServer &) = delete;
    GroupServer &operator=(const GroupServer &) = delete;

    // Why the server is not running (node or the npm packages missing), for failure messages.
    static QString missingReason();

    bool isRunning() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    int port() const { return m_port; }
    int imagePort() const { return m_imagePort; }

    QJsonObject command(const QJsonObject &cmd, int timeoutMs = 10000);
    bool seed(const QJsonArray &groups);
    // An event to every socket of a login.
    bool emitTo(const QString &login, const QString &name, const QJsonObject &args);
    // A raw socket.io text frame to every socket of a login, padded with pad "x" characters.
    bool raw(const QString &login, const QString &text, int pad = 0);
    // Events the server received (optionally of one login and one name), waiting until at least min are there.
    QJsonArray received(const QString &login, const QString &name, int min = 1, int timeoutSeconds = 10);
    // Logins of the open sockets that subscribed (an empty login for those that did not yet).
    QStringList logins();
    QJsonObject group(const QString &id);

    // Ends the process at once, as a crash would.
    void kill();
    // Freezes the process (its sockets stay open but nothing moves), as a hung host would; and thaws it.
    void pause();
    void resume();
    QString log();

private:
    QProcess m_process;
    int m_port = 0;
    int m_imagePort = 0;
};

} // namespace zamtest
