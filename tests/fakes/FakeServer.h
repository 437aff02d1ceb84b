#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <cstdint>

namespace zamtest {

// Runs tests/fakes/messaging_server.py on a free loopback port and drives it over its stdin/stdout line protocol.
class FakeServer
{
public:
    struct Frame
    {
        int session = 0;
        uint8_t code = 0;
        QByteArray payload; // unscrambled
    };

    FakeServer();
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }

    // One command and its answer; an empty object when the fake does not answer in time.
    QJsonObject command(const QJsonObject &cmd, int timeoutMs = 20000);

    // Ids of the live sessions after at least count exist (empty when they do not come in time).
    QList<int> waitSessions(int count, int timeoutSeconds = 10);
    // The 8-byte key the fake sent in the hello of a session.
    QByteArray sessionKey(int session);
    // Frames received so far (from one session, or all with session 0), waiting until at least min are there.
    QList<Frame> received(int min = 0, int session = 0, int timeoutSeconds = 10, bool clear = false);

    bool send(int session, uint8_t code, const QByteArray &payload);
    // Raw bytes, in pieces of the given sizes with a pause between them.
    bool sendRaw(int session, const QByteArray &data, const QList<int> &chunks = {}, int delayMs = 0);
    // Every later frame of this code is answered with these frames (code, payload).
    bool script(uint8_t code, const QList<QPair<uint8_t, QByteArray>> &replies);
    bool closeSession(int session);
    bool config(int workMode, const QByteArray &key = {});

    // What the fake wrote to stderr, for failure messages.
    QString log();

private:
    QProcess m_process;
    int m_port = 0;
    QByteArray m_stdoutBuffer;
};

} // namespace zamtest
