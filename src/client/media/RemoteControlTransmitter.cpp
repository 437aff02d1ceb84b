/*
 * Runs one remote-assistance session in either role: with IsRequester set this side shares its
 * screen, otherwise it views the peer's. The viewer's acceptance opens a box and announces it, the
 * requester attaches in HandleConnected, and only then can StartSendScreen start the timer. A tick
 * that holds the credit polls the tracker and sends header and chunks; the viewer's HandleBoxFrame
 * feeds the assembler and acknowledges, which returns the credit. Input runs the other way, from
 * SendInputEvent to replay, gated by m_peerGrant on the viewer and m_localGrant on the sharer.
 */
#include "client/media/RemoteControlTransmitter.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/AudioDevices.h"
#include "client/media/InputReplay.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"
#include "client/media/ScreenPicture.h"
#include "client/media/ScreenSource.h"

#include <QPointer>
#include <QtEndian>

namespace zam::media {

namespace {
const CallWire AssistanceWire{code::RcRequest,
                              code::RcResponse,
                              code::RcCancel,
                              code::RcStop,
                              &TZamtrelClientEvents::OnSendedRemoteControlTransmiteRequest,
                              &TZamtrelClientEvents::OnGettedRemoteControlTransmiteResponse,
                              &TZamtrelClientEvents::OnGettedCancelRemoteControlTransmite,
                              &TZamtrelClientEvents::OnGettedStopRemoteControlTransmite};
// A lost acknowledgement stalls the screen at most this long.
constexpr uint32_t AckTimeoutMs = 3000;
constexpr int TickMs = 10;
// The pointer is looked at this often; a move is sent at once, a pointer at rest costs nothing on the link.
constexpr uint32_t CursorEveryMs = 40;

template <typename T> T le(const QByteArray &b, int at)
{
    return qFromLittleEndian<T>(b.constData() + at);
}
// Low byte first, so 300 (0x012C) becomes 2C 01; negative values travel in two's complement.
QByteArray le16(int16_t v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
} // namespace

TRemoteControlTransmitter::TRemoteControlTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id,
                                                     const QString &loginName, bool isRequester)
    : TCallTransmitter(host, id, loginName, isRequester, AssistanceWire)
    , m_devices(devices)
{
    m_timer.setInterval(TickMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { screenTick(); });
}

TRemoteControlTransmitter::~TRemoteControlTransmitter()
{
    // Inside a destructor the call resolves to this class's own Stop, so it runs while the members
    // still exist.
    Stop();
}

// Drops the replayer and both grants, so control needs a fresh answer from the user afterwards.
// With Connected false, HandleBoxFrame ignores whatever still arrives.
void TRemoteControlTransmitter::Stop()
{
    releaseBox();
    stopSendScreen();
    m_replayer.reset();
    m_localGrant = m_peerGrant = false;
    Connected = false;
    m_assembler.Reset();
}

// The link is opened from the accepting side, and only when sendAnswer returns true; the requester
// waits for the RcConnected frame.
void TRemoteControlTransmitter::SendResponse(bool accept)
{
    if (sendAnswer(accept) && !IsRequester)
        openPeerLink();
}

void TRemoteControlTransmitter::openPeerLink()
{
    // This object may be deleted, or the acceptance withdrawn, before OpenPeerBox returns, so both
    // are tested before the box is bound.
    QPointer<TRemoteControlTransmitter> alive(this);
    const uint32_t box = m_host.OpenPeerBox(LoginName);
    if (!alive || !Accepted)
        return;
    bindScreenBox(box);
    m_host.SendServerFrame(MediaFrame(code::RcConnected, LoginName, U32(BoxId())));
    // Set before the event, so that a handler already sees a connected session.
    Connected = true;
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteConnectted, LoginName);
}

void TRemoteControlTransmitter::HandleResponse(bool accepted)
{
    Accepted = accepted;
    Refused = !accepted;
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteResponse, LoginName, accepted);
}

void TRemoteControlTransmitter::HandleConnected(uint32_t announcedBoxId)
{
    // Ignored on the viewing side, before an acceptance and when repeated, so a second
    // announcement cannot bind another box.
    if (!IsRequester || !Accepted || Connected)
        return;
    // Zero means there is no box to attach to; the session still counts as connected.
    if (announcedBoxId)
        bindScreenBox(m_host.AttachPeerBox(LoginName, announcedBoxId));
    Connected = true;
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteConnectted, LoginName);
}

void TRemoteControlTransmitter::bindScreenBox(uint32_t boxId)
{
    // Both roles register the same codes, and HandleBoxFrame sorts out which of them its role
    // accepts. The handler holds a bare this, so the box must be released before the object goes;
    // the destructor does that through Stop.
    bindBox(boxId,
            {code::RcCursorPos, code::RcInputEvent, code::RcImageAck, code::RcImageChunk, code::RcImageHeader,
             code::RcScreenSize},
            [this](uint8_t c, const QByteArray &fields) { HandleBoxFrame(c, fields); });
}

// --- control -----------------------------------------------------------------------------------------------------

void TRemoteControlTransmitter::SendControlRequest()
{
    if (m_host.IsBlacklisted(LoginName))
        return;
    m_host.SendServerFrame(MediaFrame(code::RcControlRequest, LoginName));
    fireEvent(m_host.EventSender(), m_host.Events().OnSendedRemoteControlTransmiteControlRequest, LoginName);
}

// Sends and reports the answer but changes no grant; m_localGrant is raised only in
// SendBeControlResponse.
void TRemoteControlTransmitter::SendControlResponse(bool accept)
{
    m_host.SendServerFrame(MediaFrame(code::RcControlResponse, LoginName, U8(accept ? 1 : 0)));
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteControlResponse, LoginName, accept);
}

// The grant is assigned anew on each call, so accept = false also withdraws an earlier one. A yes
// on the viewing side or before the link is up leaves it false.
void TRemoteControlTransmitter::SendBeControlResponse(bool accept)
{
    m_host.SendServerFrame(MediaFrame(code::RcBeControlResponse, LoginName, U8(accept ? 1 : 0)));
    // The one place where this desktop is given into the peer's hands: our own user's answer, on the sharing side.
    m_localGrant = accept && IsRequester && Connected;
    // Made at the first grant and kept until Stop; after a withdrawal m_localGrant alone holds
    // input back.
    if (m_localGrant && !m_replayer) {
        QString why;
        m_replayer = m_devices.MakeInputReplayer(&why);
        if (!m_replayer) {
            qCWarning(lcMedia) << "remote control not available:" << why;
            m_localGrant = false;
        }
    }
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteBeControlResponse, LoginName, accept);
}

// Ends control but not the session: the screen keeps being sent, and the replayer stays for a
// later grant.
void TRemoteControlTransmitter::SendCancelControl()
{
    m_host.SendServerFrame(MediaFrame(code::RcCancelControl, LoginName));
    m_localGrant = m_peerGrant = false;
    fireEvent(m_host.EventSender(), m_host.Events().OnCancelControlRemoteControlTransmite, LoginName);
}

// Without a grant or a link the event is dropped silently. The sharing side does not rely on this
// check; replay tests its own m_localGrant.
void TRemoteControlTransmitter::SendInputEvent(const RemoteInputRecord &record)
{
    if (m_peerGrant && Connected)
        sendOnBox(MediaFrame(code::RcInputEvent, LoginName, record.ToPayload()));
}

void TRemoteControlTransmitter::HandleControlRequest()
{
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteControlRequest, LoginName);
}

// This frame gives no permission to send input; m_peerGrant is raised only in
// HandleBeControlResponse.
void TRemoteControlTransmitter::HandleControlResponse(bool accepted)
{
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteControlResponse, LoginName, accepted);
}

void TRemoteControlTransmitter::HandleBeControlResponse(bool accepted)
{
    // A viewer learns that it may send input. On the sharing side the peer's word grants nothing.
    if (!IsRequester)
        m_peerGrant = accepted && Connected;
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteBeControlResponse, LoginName,
              accepted);
}

void TRemoteControlTransmitter::HandleCancelControl()
{
    // Accepted from the peer in both roles, because it can only take control away.
    m_localGrant = m_peerGrant = false;
    fireEvent(m_host.EventSender(), m_host.Events().OnCancelControlRemoteControlTransmite, LoginName);
}

// --- the stream ----------------------------------------------------------------------------------------------------

void TRemoteControlTransmitter::HandleBoxFrame(uint8_t c, const QByteArray &f)
{
    if (!Connected)
        return;
    // The credit is set to 1, not counted up, so repeated acknowledgements cannot save up several
    // pictures.
    if (IsRequester) {
        // Sharing side: acknowledgements and input only.
        if (c == code::RcImageAck)
            m_credits = 1;
        else if (c == code::RcInputEvent)
            replay(f);
        return;
    }
    switch (c) {
    case code::RcScreenSize:
        if (f.size() >= 8) {
            ScreenWidth = le<int32_t>(f, 0);
            ScreenHeight = le<int32_t>(f, 4);
            fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteScreenSize, LoginName,
                      ScreenWidth, ScreenHeight);
        }
        break;
    case code::RcCursorPos:
        if (f.size() >= 8) {
            const QPoint p(le<int32_t>(f, 0), le<int32_t>(f, 4));
            if (p != CursorPos) {
                CursorPos = p;
                fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteCursorPos, LoginName,
                          CursorPos);
            }
        }
        break;
    case code::RcImageHeader:
        // Five 16-bit fields, in the order sendChangedArea writes them: left, top, width, height,
        // chunk count.
        if (f.size() >= 10)
            handleImagePiece(m_assembler.AddHeader(
                {le<int16_t>(f, 0), le<int16_t>(f, 2), le<int16_t>(f, 4), le<int16_t>(f, 6), le<int16_t>(f, 8)}));
        break;
    case code::RcImageChunk:
        // Two bytes of index, then the data. A frame with the index alone passes here, and
        // AddChunk ignores it as empty.
        if (f.size() >= 2)
            handleImagePiece(m_assembler.AddChunk(le<uint16_t>(f, 0), f.mid(2)));
        break;
    default:
        break;
    }
}

void TRemoteControlTransmitter::handleImagePiece(TScreenImageAssembler::Result result)
{
    // Pending sends no acknowledgement, so a lost chunk leaves the sharer waiting until
    // AckTimeoutMs has passed.
    if (result == TScreenImageAssembler::Result::Pending)
        return;
    if (result == TScreenImageAssembler::Result::Image) {
        const QRect a = m_assembler.Area();
        fireEvent(m_host.EventSender(), m_host.Events().OnGettedRemoteControlTransmiteScreenImage, LoginName, a.left(),
                  a.top(), a.width(), a.height(), CursorPos, m_assembler.Image());
    }
    // Whole or broken, the sharer may send the next picture.
    sendOnBox(MediaFrame(code::RcImageAck, LoginName));
}

void TRemoteControlTransmitter::replay(const QByteArray &fields)
{
    if (!m_localGrant || !m_replayer) {
        // Said once per run of refused frames: a viewer without control sends a frame for every mouse move.
        if (!m_refusedInputLogged)
            qCWarning(lcMedia) << "input from" << LoginName << "dropped: control of this desktop is not granted";
        m_refusedInputLogged = true;
        return;
    }
    m_refusedInputLogged = false;
    if (const auto record = RemoteInputRecord::FromPayload(fields))
        ReplayInputRecord(*record, *m_replayer);
}

void TRemoteControlTransmitter::StartSendScreen()
{
    if (!IsRequester || !Connected)
        return;
    if (!m_screen) {
        QString why;
        m_screen = m_devices.MakeScreenSource(&why);
        // The timer is not running at this point, so a failed start leaves nothing behind and can
        // be tried again.
        if (!m_screen)
            throw zam::Exception(QStringLiteral("远程协助不可用：") + why);
        m_tracker = std::make_unique<TScreenChangeTracker>(*m_screen);
    }
    // The credit lets the first picture go without an acknowledgement, and the empty m_sentCursor
    // makes the first tick look at the pointer at once.
    ScreenWidth = ScreenHeight = 0;
    m_credits = 1;
    m_sentCursor.reset();
    m_timer.start();
}

void TRemoteControlTransmitter::stopSendScreen()
{
    // The timer goes first because screenTick uses m_screen and m_tracker unchecked; the tracker
    // goes before the source it was built on.
    m_timer.stop();
    m_tracker.reset();
    m_screen.reset();
}

void TRemoteControlTransmitter::screenTick()
{
    // Done before the credit test, so the pointer keeps moving on the viewer while a picture is
    // unacknowledged.
    sendCursorPos();
    // A picture sent at tick 1000 holds back the next until an acknowledgement or tick 4000. The
    // screen is not polled meanwhile, so no pictures queue up behind a slow link.
    if (m_credits == 0) {
        if (zam::tickDiff(m_waitingSince, zam::GetTickCount()) < AckTimeoutMs)
            return;
        m_credits = 1;
    }
    try {
        switch (m_tracker->Poll()) {
        case TScreenChangeTracker::SizeChanged:
            // The size goes ahead of the picture, so the viewer is told the new dimensions first.
            sendScreenSize();
            sendChangedArea();
            break;
        case TScreenChangeTracker::AreaChanged:
            sendChangedArea();
            break;
        default:
            break;
        }
    } catch (const std::exception &e) {
        qCWarning(lcMedia) << "screen sharing step failed:" << e.what();
    }
}

void TRemoteControlTransmitter::sendCursorPos()
{
    // The screen pictures hold no pointer; the viewer draws it where this says.
    const uint32_t now = zam::GetTickCount();
    if (m_sentCursor && zam::tickDiff(m_cursorCheckedAt, now) < CursorEveryMs)
        return;
    m_cursorCheckedAt = now;
    const std::optional<QPoint> p = m_screen->CursorPos();
    if (!p || p == m_sentCursor)
        return;
    m_sentCursor = p;
    // Negative coordinates survive the cast: -5 travels as 0xFFFFFFFB and the viewer reads it back
    // as int32_t.
    sendOnBox(MediaFrame(code::RcCursorPos, LoginName, U32(uint32_t(p->x())) + U32(uint32_t(p->y()))));
}

void TRemoteControlTransmitter::sendScreenSize()
{
    // Called only after SizeChanged, and relies on the changed rectangle covering the whole screen
    // then.
    const QRect r = m_tracker->ChangedRect();
    ScreenWidth = r.width();
    ScreenHeight = r.height();
    sendOnBox(MediaFrame(code::RcScreenSize, LoginName, U32(uint32_t(ScreenWidth)) + U32(uint32_t(ScreenHeight))));
}

void TRemoteControlTransmitter::sendChangedArea()
{
    const QRect r = m_tracker->ChangedRect();
    const QByteArray packed = ScreenPicture::PackArea(m_tracker->Screen(), r);
    const auto chunks = TScreenImageAssembler::Split(packed);
    // Nothing is sent for such a picture and the credit is kept, so the next tick polls again
    // without waiting.
    if (chunks.empty() || chunks.size() > size_t(TScreenImageAssembler::MaxChunks))
        return;
    sendOnBox(MediaFrame(code::RcImageHeader, LoginName,
                         le16(int16_t(r.left())) + le16(int16_t(r.top())) + le16(int16_t(r.width())) +
                             le16(int16_t(r.height())) + le16(int16_t(chunks.size()))));
    for (size_t i = 0; i < chunks.size(); ++i)
        sendOnBox(MediaFrame(code::RcImageChunk, LoginName, le16(int16_t(i)) + chunks[i]));
    // Taken only once the header and all chunks are handed over, so the timeout counts from the
    // end of sending.
    m_credits = 0;
    m_waitingSince = zam::GetTickCount();
}

} // namespace zam::media
