#pragma once

#include "base/Registration.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class IUserLookup;
class TPeerFrameRegistry;
class TTransmitterRegistry;
class TUserContext;
class TZamtrelPtoPBox;
struct TZamtrelClientEvents;

// What a new part of the client (transfers, media, disk, group services) sees of the client: users and boxes by key,
// the frame tables and housekeeping to plug into, the transmitter registry, the login's folders and the events. The
// client implements it; a part's tests implement it over a bare link. A part never includes another part's headers.
class IZamtrelPartHost
{
public:
    virtual ~IZamtrelPartHost() = default;

    virtual const IUserLookup &Users() const = 0;
    // The peer-link box of that id, or nil (boxes go with the connection: hold the id, not the box).
    virtual TZamtrelPtoPBox *FindBox(uint32_t boxId) = 0;
    // Sends one whole frame on the server link (queued, scrambled in order); raises when not connected.
    virtual void SendServerFrame(const QByteArray &frame) = 0;
    virtual TPeerFrameRegistry &PeerFrames() = 0;
    virtual zam::Registration AddHousekeepingStep(const QString &name, int periodSeconds,
                                                  std::function<void()> step) = 0;
    virtual TTransmitterRegistry &Transmitters() = 0;
    virtual std::shared_ptr<const TUserContext> UserContextPtr() const = 0;
    // The event table the part fires through (with fireEvent and EventSender() as Sender).
    virtual TZamtrelClientEvents &Events() = 0;
    virtual QObject *EventSender() = 0;
    virtual QString OwnLogin() const = 0;
    virtual bool Online() const = 0;

    // Peer-link boxes of a transfer, not any user's chat box (main thread; hosts without peer links keep the
    // defaults and everything goes through the server relay). A new box to that user that starts negotiating a
    // direct link at once: its id, or 0 when none can be made.
    virtual uint32_t OpenPeerBox(const QString &loginName)
    {
        (void)loginName;
        return 0;
    }
    // The own id of the box that negotiated with that user's box remoteBoxId, or 0.
    virtual uint32_t FindPeerBox(const QString &loginName, uint32_t remoteBoxId)
    {
        (void)loginName;
        (void)remoteBoxId;
        return 0;
    }
    virtual void FreePeerBox(uint32_t boxId) { (void)boxId; }
    // Called (main thread) when the server says a user went offline, before that user's boxes are freed, so a part
    // can end what runs over them first. Lasts as long as the token.
    virtual zam::Registration WatchUserOffline(std::function<void(const QString &loginName)> watcher)
    {
        (void)watcher;
        return {};
    }
};
