/*
 * Runs a video call from the answer to the last picture. The answering side opens a box and
 * announces it in SendResponse; the requester attaches to it in HandleConnected and announces its
 * own link in return. From then on camera pictures go through cameraFrame into m_queue, and the
 * timer's sendTick encodes and sends them as credits allow. Chunks from the peer go through
 * HandleChunk into m_slots and, once whole, to the decoder and the event.
 */
#include "client/media/VideoTransmitter.h"

#include "base/Logging.h"
#include "base/TickClock.h"
#include "client/core/ZamtrelClientEvents.h"
#include "client/media/AudioDevices.h"
#include "client/media/CameraDevice.h"
#include "client/media/MediaCodes.h"
#include "client/media/MediaFrames.h"
#include "client/media/MediaHost.h"
#include "client/media/XvidCodec.h"

#include <QImage>
#include <QPointer>
#include <QtEndian>

namespace zam::media {

namespace {

// The entries are matched by position, so their order has to follow the members of CallWire.
const CallWire VideoWire{code::VideoRequest,
                         code::VideoResponse,
                         code::VideoCancel,
                         code::VideoStop,
                         &TZamtrelClientEvents::OnSendedVideoTransmiteRequest,
                         &TZamtrelClientEvents::OnGettedVideoTransmiteResponse,
                         &TZamtrelClientEvents::OnGettedCancelVideoTransmite,
                         &TZamtrelClientEvents::OnGettedStopVideoTransmite};

// One owner shared by all calls; the QPointer turns null by itself when the window is destroyed.
QPointer<QObject> &captureWindowOwner()
{
    static QPointer<QObject> owner;
    return owner;
}

} // namespace

TVideoTransmitter::TVideoTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id, const QString &loginName,
                                     bool isRequester)
    : TCallTransmitter(host, id, loginName, isRequester, VideoWire)
    , m_devices(devices)
    , m_queue(zam::tickClock())
{
    m_sendTimer.setInterval(10);
    QObject::connect(&m_sendTimer, &QTimer::timeout, this, [this] { sendTick(); });
}

TVideoTransmitter::~TVideoTransmitter()
{
    Stop();
}

// HandleChunk and sendTick test the codec pointers and Connected, so a late chunk or tick finds
// nothing to do.
void TVideoTransmitter::Stop()
{
    releaseBox();
    stopCapture();
    m_encoder.reset();
    m_decoder.reset();
    Connected = false;
}

void TVideoTransmitter::SetCaptureWindowOwner(QObject *window)
{
    captureWindowOwner() = window;
}

QObject *TVideoTransmitter::CaptureWindowOwner()
{
    return captureWindowOwner();
}

bool TVideoTransmitter::Capturing() const
{
    return m_camera && m_camera->IsRunning();
}

void TVideoTransmitter::SendResponse(bool accept)
{
    if (!sendAnswer(accept))
        return;
    setUpCodec();
    openPeerLink();
}

void TVideoTransmitter::HandleResponse(bool accepted)
{
    Accepted = accepted;
    Refused = !accepted;
    if (accepted)
        setUpCodec();
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedVideoTransmiteResponse, LoginName, accepted);
}

void TVideoTransmitter::setUpCodec()
{
    m_encoder = std::make_unique<TXvidEncoder>();
    m_decoder = std::make_unique<TXvidDecoder>();
    m_queue.Reset();
    m_slots.Reset();
}

void TVideoTransmitter::openPeerLink()
{
    QPointer<TVideoTransmitter> alive(this);
    const uint32_t box = m_host.OpenPeerBox(LoginName);
    // The call may be deleted or lose its acceptance while the box is being opened. The pointer is
    // tested first because Accepted is itself a member.
    if (!alive || !Accepted)
        return;
    bindVideoBox(box);
    sendConnected();
}

void TVideoTransmitter::sendConnected()
{
    // Both openPeerLink and HandleConnected come through here; on the answering side the second
    // call must not announce the link again.
    if (m_connectedSent)
        return;
    m_connectedSent = true;
    m_slots.Reset();
    m_host.SendServerFrame(MediaFrame(code::VideoConnected, LoginName, U32(BoxId())));
}

void TVideoTransmitter::HandleConnected(uint32_t announcedBoxId)
{
    // The peer's word connects only a call that was accepted, and only once.
    if (!Accepted || Connected)
        return;
    // The answering side has already bound its box in openPeerLink. An announced id of 0 leaves
    // nothing to attach to, and the call then does not count as direct.
    if (IsRequester && announcedBoxId)
        bindVideoBox(m_host.AttachPeerBox(LoginName, announcedBoxId));
    Connected = true;
    // The window offers the large pictures only when they travel on a direct link, never on the relay.
    const bool direct = BoxId() != 0 && announcedBoxId != 0 && m_host.BoxIsDirect(BoxId());
    QPointer<TVideoTransmitter> alive(this);
    fireEvent(m_host.EventSender(), m_host.Events().OnGettedVideoTransmiteConnectted, LoginName, direct, direct);
    // A handler of the event may delete this call, so no member is touched before this test.
    if (!alive)
        return;
    startCapture();
    sendConnected();
}

void TVideoTransmitter::bindVideoBox(uint32_t boxId)
{
    bindBox(boxId, {code::VideoChunk, code::VideoChunkAck}, [this](uint8_t c, const QByteArray &fields) {
        if (c == code::VideoChunk)
            HandleChunk(fields);
        else
            HandleAck();
    });
}

void TVideoTransmitter::startCapture()
{
    stopCapture();
    m_camera = m_devices.MakeCamera();
    if (!m_camera)
        return;
    m_camera->OnFrame = [this](const QByteArray &bgr) { cameraFrame(bgr); };
    // Without a camera this side only watches.
    if (!m_camera->Start()) {
        m_camera.reset();
        return;
    }
    m_credits = 1;
    m_sendTimer.start();
    // The owner is read once per capture: a window set later has no effect on a camera already
    // running. Only the capture stops when it closes; box and decoder stay, so reception goes on.
    if (QObject *owner = captureWindowOwner())
        QObject::connect(owner, &QObject::destroyed, this, [this] { stopCapture(); });
}

void TVideoTransmitter::stopCapture()
{
    m_sendTimer.stop();
    if (m_camera) {
        // The callback holds a bare this, so it is taken away before the camera is stopped and
        // released.
        m_camera->OnFrame = nullptr;
        m_camera->Stop();
        m_camera.reset();
    }
}

void TVideoTransmitter::cameraFrame(const QByteArray &bgr)
{
    if (!Connected || bgr.size() != VideoFormat::FrameBytes)
        return;
    // The result is ignored on purpose of the preview: the event below shows the picture even when
    // a full queue dropped it.
    m_queue.Push(reinterpret_cast<const uint8_t *>(bgr.constData()), int(bgr.size()));
    fireEvent(m_host.EventSender(), m_host.Events().OnCapturedVideoImage, LoginName, VideoFormat::ToImage(bgr));
}

void TVideoTransmitter::sendTick()
{
    if (!Connected || m_credits <= 0 || !m_encoder)
        return;
    const auto picture = m_queue.Take();
    if (!picture)
        return;
    const QByteArray encoded = m_encoder->Encode(reinterpret_cast<const uint8_t *>(picture->constData()),
                                                 int(picture->size()), m_queue.Quant());
    // The picture is already out of the queue, so it is skipped for good, but it costs no credit
    // and no frame number.
    if (encoded.isEmpty() || encoded.size() > TVideoFrameSlots::MaxFrameBytes)
        return;
    m_frameNumber = (m_frameNumber + 1) % 100;
    // Credits are tested per picture and spent per chunk, so they may go below zero: a picture of
    // three chunks takes them from 1 to -2, and the third acknowledgement brings back the 1 that
    // lets the next picture go.
    for (const auto &chunk : TVideoFrameSlots::Split(encoded, m_frameNumber)) {
        // Five bytes lead each chunk: u16 LE picture size, count, index, frame number. The first
        // chunk of three for 10000 bytes in frame 1 starts with 10 27 03 00 01 in hex.
        QByteArray fields(5, '\0');
        qToLittleEndian<uint16_t>(uint16_t(chunk.frameBytes), fields.data());
        fields[2] = char(chunk.chunkCount);
        fields[3] = char(chunk.index);
        fields[4] = char(chunk.frameNumber);
        sendOnBox(MediaFrame(code::VideoChunk, LoginName, fields + chunk.bytes));
        --m_credits;
    }
    ++m_framesSent;
}

void TVideoTransmitter::HandleAck()
{
    if (Connected)
        ++m_credits;
}

void TVideoTransmitter::HandleChunk(const QByteArray &f)
{
    // Five header bytes and at least one byte of picture.
    if (!Connected || !m_decoder || f.size() < 6)
        return;
    TVideoFrameSlots::Chunk chunk;
    chunk.frameBytes = qFromLittleEndian<uint16_t>(f.constData());
    chunk.chunkCount = uint8_t(f[2]);
    chunk.index = uint8_t(f[3]);
    chunk.frameNumber = uint8_t(f[4]);
    chunk.bytes = f.mid(5);
    QByteArray frame;
    const auto result = m_slots.Add(chunk, frame);
    if (result == TVideoFrameSlots::Result::Dropped)
        return;
    // Acknowledged before decoding, and for a repeated chunk too, so a picture that fails to
    // decode does not hold up the sender. A dropped chunk gets no answer.
    sendOnBox(MediaFrame(code::VideoChunkAck, LoginName));
    if (result != TVideoFrameSlots::Result::Frame)
        return;
    QByteArray bgr;
    if (m_decoder->Decode(frame, bgr))
        fireEvent(m_host.EventSender(), m_host.Events().OnReceivedVideoImage, LoginName, VideoFormat::ToImage(bgr));
}

} // namespace zam::media
