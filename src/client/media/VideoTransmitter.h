#pragma once

#include "client/media/CallTransmitter.h"
#include "client/media/VideoCaptureQueue.h"
#include "client/media/VideoFrameSlots.h"

#include <QTimer>

#include <memory>

namespace zam::media {

class IMediaHost;
class IMediaDevices;
class ICamera;
class TXvidEncoder;
class TXvidDecoder;

// One video call with one contact. Negotiation goes over the server link ('M' request, 'N' answer, 'O' cancel,
// 'P' stop, 'Q' link made, sent by each side once); pictures go as MPEG-4 frames in chunks of at most 4096 bytes
// ('R') over the call's box, each chunk acknowledged ('S'), and a new frame leaves only when the earlier ones were
// acknowledged. The camera's backlog steers the quantiser (TVideoCaptureQueue).
//
// Safe forms as for voice: no picture is taken, sent or shown before the call is connected; chunks come only from
// this call's box or, relayed, from its peer; every end of the call closes the camera.
class TVideoTransmitter : public TCallTransmitter
{
public:
    TVideoTransmitter(IMediaHost &host, IMediaDevices &devices, uint32_t id, const QString &loginName,
                      bool isRequester);
    ~TVideoTransmitter() override;

    void Stop() override;

    bool Capturing() const;
    int FramesSent() const { return m_framesSent; }
    int Quant() const { return m_queue.Quant(); }

    void SendResponse(bool accept);

    // The window that shows the call's pictures (the chat window). The camera is held only while it lives: when it
    // closes during a call, the camera is let go and this side goes on receiving only. Without one the camera is
    // held for the whole call.
    static void SetCaptureWindowOwner(QObject *window);
    static QObject *CaptureWindowOwner();

    void HandleResponse(bool accepted);
    void HandleConnected(uint32_t announcedBoxId);
    void HandleChunk(const QByteArray &fields);
    void HandleAck();

private:
    void setUpCodec();
    void openPeerLink();
    void sendConnected();
    void bindVideoBox(uint32_t boxId);
    void startCapture();
    void stopCapture();
    void cameraFrame(const QByteArray &bgr);
    void sendTick();

    IMediaDevices &m_devices;
    bool m_connectedSent = false;
    std::unique_ptr<ICamera> m_camera;
    std::unique_ptr<TXvidEncoder> m_encoder;
    std::unique_ptr<TXvidDecoder> m_decoder;
    TVideoCaptureQueue m_queue;
    TVideoFrameSlots m_slots;
    QTimer m_sendTimer;
    int m_credits = 1;
    int m_frameNumber = 0;
    int m_framesSent = 0;
};

} // namespace zam::media
