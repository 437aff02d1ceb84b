#pragma once

#include "base/Registration.h"
#include "client/core/TransmitterRegistry.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

struct TZamtrelClientEvents;

namespace zam::media {

class IMediaHost;

// The codes and events of one kind of call (voice, video, remote assistance).
struct CallWire
{
    uint8_t request, response, cancel, stop;
    std::function<void(QObject *, const QString &)> TZamtrelClientEvents::*sentRequestEvent;
    std::function<void(QObject *, const QString &, bool)> TZamtrelClientEvents::*responseEvent;
    std::function<void(QObject *, const QString &)> TZamtrelClientEvents::*cancelEvent;
    std::function<void(QObject *, const QString &, bool)> TZamtrelClientEvents::*stopEvent;
};

// What every call transmitter shares: the peer, the negotiation on the server link (request, answer, cancel, stop),
// and the call's peer box, whose frames are handed to the main thread as copies and dropped once the transmitter is
// gone. A cancel or stop ends the transmitter's devices and box (Stop) before its event fires.
class TCallTransmitter : public QObject, public ITransmitter
{
public:
    TCallTransmitter(IMediaHost &host, uint32_t id, const QString &loginName, bool isRequester, const CallWire &wire);

    uint32_t TransmitterID() const override { return m_id; }

    const QString LoginName;
    const bool IsRequester;
    bool Accepted = false, Refused = false, Cancelled = false, Stopped = false, Connected = false;
    uint32_t BoxId() const { return m_boxId; }

    void SendRequest();
    void SendCancel();
    void SendStop();

protected:
    // Sends the answer, notes it and fires the answer event; false when the call was ended meanwhile (by the event's
    // handler) or refused.
    bool sendAnswer(bool accept);
    // Takes the box and serves its frames of these codes on the main thread (fields after the login name).
    void bindBox(uint32_t boxId, std::initializer_list<uint8_t> codes,
                 std::function<void(uint8_t code, const QByteArray &fields)> onFrame);
    // Drops the box's frame handlers and frees the box.
    void releaseBox();
    // On the box, or through the server when there is none (or it has gone).
    void sendOnBox(const QByteArray &frame);

    IMediaHost &m_host;
    const CallWire &m_wire;

private:
    const uint32_t m_id;
    uint32_t m_boxId = 0;
    zam::Registrations m_boxFrames;
};

} // namespace zam::media
