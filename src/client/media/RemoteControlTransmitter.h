#pragma once

#include "client/media/CallTransmitter.h"
#include "client/media/RemoteInputRecord.h"
#include "client/media/ScreenImageAssembler.h"

#include <QPoint>
#include <QTimer>

#include <memory>
#include <optional>

namespace zam::media {

class IMediaHost;
class IMediaDevices;
class IScreenSource;
class IInputReplayer;
class TScreenChangeTracker;

// Remote assistance with one contact. The requester shares its screen: it sends the changed rectangle as an 8-bit
// picture in chunks (one picture in flight until the viewer acknowledges it, or three seconds pass), and where its
// pointer is whenever it moves (the pictures hold no pointer), and, once its own user has allowed it, replays the
// viewer's mouse and keys. The accepting side views and may ask for control.
//
// Safe forms: control of this desktop is granted only by this side's user (SendBeControlResponse(true) on the sharing
// transmitter); a grant frame received from the peer only tells a viewer that it may send input, and on the sharing
// side it grants nothing. Input is replayed only on the sharing transmitter, only while its own grant stands, and only
// from its box or relayed from its peer. Screen pieces are taken only by a connected viewer from its peer.
class TRemoteControlTransmitter : public TCallTransmitter
{
public:
    TRemoteControlTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id, const QString &loginName,
                              bool isRequester);
    ~TRemoteControlTransmitter() override;

    void Stop() override;

    // Sharing side: this side's user allowed the peer to control the desktop.
    bool ControlGranted() const { return m_localGrant; }
    // Viewing side: the sharing user allowed us to send input.
    bool MayControl() const { return m_peerGrant; }
    bool Sharing() const { return m_timer.isActive(); }
    int ScreenWidth = 0, ScreenHeight = 0;
    QPoint CursorPos;

    void SendResponse(bool accept);
    // Sharing side: starts sending the screen; raises with the reason when this desktop cannot be shared.
    void StartSendScreen();
    void SendControlRequest();
    void SendControlResponse(bool accept);
    void SendBeControlResponse(bool accept);
    void SendCancelControl();
    void SendInputEvent(const RemoteInputRecord &record);

    // Frames of the peer, already found to come from it (the calls route them by the sender's name or the box).
    void HandleResponse(bool accepted);
    void HandleConnected(uint32_t announcedBoxId);
    void HandleControlRequest();
    void HandleControlResponse(bool accepted);
    void HandleBeControlResponse(bool accepted);
    void HandleCancelControl();
    void HandleBoxFrame(uint8_t code, const QByteArray &fields);

private:
    void openPeerLink();
    void bindScreenBox(uint32_t boxId);
    void screenTick();
    void sendScreenSize();
    void sendChangedArea();
    void sendCursorPos();
    void stopSendScreen();
    void handleImagePiece(TScreenImageAssembler::Result result);
    void replay(const QByteArray &fields);

    IMediaDevices &m_devices;
    bool m_localGrant = false;
    bool m_peerGrant = false;
    bool m_refusedInputLogged = false;

    // Sharing side.
    std::unique_ptr<IScreenSource> m_screen;
    std::unique_ptr<TScreenChangeTracker> m_tracker;
    std::unique_ptr<IInputReplayer> m_replayer;
    QTimer m_timer;
    int m_credits = 1;
    uint32_t m_waitingSince = 0;
    std::optional<QPoint> m_sentCursor;
    uint32_t m_cursorCheckedAt = 0;

    // Viewing side.
    TScreenImageAssembler m_assembler;
};

} // namespace zam::media
