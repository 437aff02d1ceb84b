#pragma once

#include "base/Registration.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;
class TTransmitterRegistry;
struct TZamtrelClientEvents;

namespace zam::media {

// What the media transmitters need of the client: the server link and its command table, peer-link boxes by id with
// their frame table, the blacklist, the transmitter registry and the events. The client provides it over its part
// host and its boxes; tests provide it over a relay of their own.
class IMediaHost
{
public:
    using FrameHandler = std::function<void(const QByteArray &payload)>;

    virtual ~IMediaHost() = default;

    // Server link (main thread).
    virtual void SendServerFrame(const QByteArray &frame) = 0;
    virtual zam::Registration RegisterServerFrame(uint8_t code, FrameHandler handler) = 0;

    // Peer-link boxes. OpenPeerBox makes a box to the peer (handshake on, not the user's chat box) and waits a short
    // while for a direct link; it returns the box's id, 0 when none could be made (frames then go through the
    // server). A box's frames arrive on its receive thread.
    virtual uint32_t OpenPeerBox(const QString &loginName) = 0;
    // Finds the peer's box of the announced id (the peer's own id for it); 0 when there is none.
    virtual uint32_t AttachPeerBox(const QString &loginName, uint32_t announcedId) = 0;
    // False when the box is gone.
    virtual bool SendBoxFrame(uint32_t boxId, const QByteArray &frame) = 0;
    virtual zam::Registration RegisterBoxFrame(uint32_t boxId, uint8_t code,
                                               std::function<void(const QByteArray &payload)> handler) = 0;
    virtual void CloseBox(uint32_t boxId) = 0;
    // Whether the box carries its frames over a direct link now (false on the server relay or when it is gone).
    virtual bool BoxIsDirect(uint32_t boxId) const = 0;

    virtual bool IsBlacklisted(const QString &loginName) const = 0;
    virtual bool KnowsUser(const QString &loginName) const = 0;
    virtual TTransmitterRegistry &Transmitters() = 0;
    virtual TZamtrelClientEvents &Events() = 0;
    virtual QObject *EventSender() = 0;
};

} // namespace zam::media
