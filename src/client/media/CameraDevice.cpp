/*
 * Films with a Qt camera and passes each frame to OnFrame as a call picture. Start builds the
 * chain of camera, capture session and sink; the sink's signal is queued to this object's thread
 * and converted there. Stop takes the chain down again, and Start and the destructor both rely on
 * it.
 */
#include "client/media/CameraDevice.h"

#include "client/media/DeviceChoice.h"

#include "base/Logging.h"
#include "client/media/XvidCodec.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstring>

namespace zam::media {

TQtCamera::TQtCamera(int deviceIndex)
    : m_deviceIndex(deviceIndex)
{
}

TQtCamera::~TQtCamera()
{
    Stop();
}

bool TQtCamera::Start()
{
    // Drops a chain from an earlier Start, so starting twice leaves one camera running.
    Stop();
    const QCameraDevice device =
        PickDevice(QMediaDevices::videoInputs(), QMediaDevices::defaultVideoInput(), m_deviceIndex);
    if (device.isNull()) {
        qCWarning(lcMedia) << "no camera for video calls";
        return false;
    }
    m_camera = std::make_unique<QCamera>(device);
    m_session = std::make_unique<QMediaCaptureSession>();
    m_sink = std::make_unique<QVideoSink>();
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink.get());
    QObject::connect(
        m_sink.get(), &QVideoSink::videoFrameChanged, this,
        [this](const QVideoFrame &frame) {
            // OnFrame is looked up for each frame, so it can be set after Start; while it is
            // empty, frames are not converted.
            if (OnFrame)
                OnFrame(ToCallPicture(frame));
        },
        Qt::QueuedConnection);
    m_camera->start();
    // Catches only an error already known when start returns. Stop then frees the half-started
    // chain, so a failed Start leaves nothing behind.
    if (m_camera->error() != QCamera::NoError) {
        qCWarning(lcMedia) << "camera busy:" << m_camera->errorString();
        Stop();
        return false;
    }
    return true;
}

void TQtCamera::Stop()
{
    if (m_camera)
        m_camera->stop();
    // The session goes first because it points to both the camera and the sink.
    m_session.reset();
    m_sink.reset();
    m_camera.reset();
}

bool TQtCamera::IsRunning() const
{
    return m_camera && m_camera->isActive();
}

QByteArray TQtCamera::ToCallPicture(const QVideoFrame &frame)
{
    return VideoFormat::FromImage(frame.toImage());
}

} // namespace zam::media
