/*
 * Runs the negotiation of one call and the traffic on its peer box. The CallWire passed in
 * supplies the frame codes and the events, so nothing here depends on the kind of call. Answer,
 * cancel and stop go to the server first, then set their flags, then fire their event. Box frames
 * take the other direction: bindBox hands them to the call on the main thread until releaseBox
 * drops the handlers.
 */
#include "client/media/CallTransmitter.h"

#include "base/MainThread.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"

#include <QPointer>

namespace zam::media {

TCallTransmitter::TCallTransmitter(IMediaHost &host, uint32_t id, const QString &loginName, bool isRequester,
                                   const CallWire &wire)
    : LoginName(loginName)
    , IsRequester(isRequester)
    , m_host(host)
    , m_wire(wire)
    , m_id(id)
{
}

void TCallTransmitter::SendRequest()
{
    // A blacklisted peer gets no request, and no event tells the caller so.
    if (m_host.IsBlacklisted(LoginName))
        return;
    m_host.SendServerFrame(MediaFrame(m_wire.request, LoginName));
    fireEvent(m_host.EventSender(), m_host.Events().*m_wire.sentRequestEvent, LoginName);
}

bool TCallTransmitter::sendAnswer(bool accept)
{
    m_host.SendServerFrame(MediaFrame(m_wire.response, LoginName, U8(accept ? 1 : 0)));
    Accepted = accept;
    Refused = !accept;
    // The event's handler may delete this transmitter. The guard is a local that turns null in
    // that case, so the return reads no member.
    QPointer<TCallTransmitter> alive(this);
    fireEvent(m_host.EventSender(), m_host.Events().*m_wire.responseEvent, LoginName, accept);
    return accept && alive;
}

void TCallTransmitter::SendCancel()
{
    m_host.SendServerFrame(MediaFrame(m_wire.cancel, LoginName));
    Cancelled = true;
    // Stop must leave this object alive: the host, the wire and the login name are still read for
    // the event.
    Stop();
    fireEvent(m_host.EventSender(), m_host.Events().*m_wire.cancelEvent, LoginName);
}

void TCallTransmitter::SendStop()
{
    m_host.SendServerFrame(MediaFrame(m_wire.stop, LoginName));
    Stopped = true;
    Stop();
    fireEvent(m_host.EventSender(), m_host.Events().*m_wire.stopEvent, LoginName, true);
}

void TCallTransmitter::bindBox(uint32_t boxId, std::initializer_list<uint8_t> codes,
                               std::function<void(uint8_t, const QByteArray &)> onFrame)
{
    m_boxId = boxId;
    // Id 0 means no box: no handlers are registered and sendOnBox goes through the server.
    if (!boxId)
        return;
    // A box's frames arrive on its receive thread: each goes to the main thread as a copy, with this transmitter
    // as the context, so a frame for a transmitter that is gone by then is dropped.
    for (const uint8_t c : codes)
        m_boxFrames += m_host.RegisterBoxFrame(boxId, c, [this, c, onFrame](const QByteArray &payload) {
            const QByteArray copy = payload;
            runOnMainThread(
                [c, copy, onFrame] {
                    // A payload that cannot be parsed is dropped without a word to the call.
                    if (auto parsed = ParseMediaPayload(copy))
                        onFrame(c, parsed->fields);
                },
                this);
        });
}

void TCallTransmitter::releaseBox()
{
    // Handlers go before the box they are registered on. Clearing the id makes a second call close
    // nothing and sends later frames through the server.
    m_boxFrames.clear();
    if (m_boxId) {
        m_host.CloseBox(m_boxId);
        m_boxId = 0;
    }
}

void TCallTransmitter::sendOnBox(const QByteArray &frame)
{
    if (!m_boxId || !m_host.SendBoxFrame(m_boxId, frame))
        m_host.SendServerFrame(frame);
}

} // namespace zam::media
