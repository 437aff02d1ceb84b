#pragma once

// The plain baseline for traffic through the messaging fake: bare connections to the fake that scramble what they
// send as a client does and read whole frames, with blocking calls and nothing else, and the fake told to pipe one
// connection's frames to another (it unscrambles each and sends it on as it is, with none of its handlers).

#include "FakeServer.h"

#include "client/protocol/BotEncrypty.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zambench {

class RawFakePeer
{
public:
    explicit RawFakePeer(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(uint16_t(port));
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0)
            return;
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        socklen_t len = sizeof sa;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&sa), &len);
        localPort = ntohs(sa.sin_port);
        const QByteArray hello = readFrame();
        if (hello.size() >= 16) {
            m_scrambler.SetKey(reinterpret_cast<const uint8_t *>(hello.constData()) + 8);
            ok = true;
        }
    }
    ~RawFakePeer() { ::close(m_fd); }
    RawFakePeer(const RawFakePeer &) = delete;
    RawFakePeer &operator=(const RawFakePeer &) = delete;

    bool sendFrame(uint8_t code, const QByteArray &payload)
    {
        QByteArray frame(3, '\0');
        frame[0] = char(code);
        const int total = int(payload.size()) + 3;
        frame[1] = char(total & 0xFF);
        frame[2] = char(total >> 8);
        frame += payload;
        m_scrambler.TransformFrame(frame.data(), int(frame.size()));
        return ::send(m_fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) == frame.size();
    }

    // One whole frame, header included; empty when the connection ends.
    QByteArray readFrame()
    {
        QByteArray frame(3, '\0');
        if (!readAll(frame.data(), 3))
            return {};
        const int total = uint8_t(frame[1]) | uint8_t(frame[2]) << 8;
        if (total < 3)
            return {};
        frame.resize(total);
        return readAll(frame.data() + 3, size_t(total - 3)) ? frame : QByteArray();
    }

    // The fake's session id of this connection (0: not found).
    int sessionId(zamtest::FakeServer &fake) const
    {
        const QJsonObject r = fake.command({{"cmd", "sessions"}});
        for (const QJsonValue &v : r.value("sessions").toArray())
            if (v.toObject().value("peer").toString().endsWith(QStringLiteral(":%1").arg(localPort)))
                return v.toObject().value("id").toInt();
        return 0;
    }

    bool ok = false;
    int localPort = 0;

private:
    bool readAll(char *to, size_t n)
    {
        while (n > 0) {
            const ssize_t got = ::recv(m_fd, to, n, 0);
            if (got <= 0)
                return false;
            to += got;
            n -= size_t(got);
        }
        return true;
    }

    int m_fd = -1;
    zam::TBotEncrypty m_scrambler;
};

// Every later frame of from's connection goes to to's, through the fake.
inline bool pipeThroughFake(zamtest::FakeServer &fake, const RawFakePeer &from, const RawFakePeer &to)
{
    const int idFrom = from.sessionId(fake), idTo = to.sessionId(fake);
    return idFrom && idTo && fake.command({{"cmd", "pipe"}, {"from", idFrom}, {"to", idTo}}).value("ok").toBool();
}

} // namespace zambench
