#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoSink;
class QVideoFrame;

namespace zam::media {

// The camera of a video call: pictures of 320 × 240 in 24-bit BGR, handed over on the main thread.
class ICamera
{
public:
    virtual ~ICamera() = default;
    // False when there is no camera or it is busy.
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
    std::function<void(const QByteArray &bgr)> OnFrame;
};

// The camera at position `deviceIndex` of the default-first list (DeviceChoice.h; else the default one) through QCamera
// and a QVideoSink. The sink may report frames on a thread of the camera back end: the frame handle goes to the main
// thread (queued, with this object as context) and is turned into our picture there.
class TQtCamera : public QObject, public ICamera
{
public:
    explicit TQtCamera(int deviceIndex = -1);
    ~TQtCamera() override;
    bool Start() override;
    void Stop() override;
    bool IsRunning() const override;

    // A camera picture of any size and format as our 320 × 240 BGR picture.
    static QByteArray ToCallPicture(const QVideoFrame &frame);

private:
    int m_deviceIndex;
    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QVideoSink> m_sink;
};

} // namespace zam::media
