/*
 * Runs camera preview, a looping test sound and microphone loop-back on Qt Multimedia, each with
 * its own objects. A start method resolves a list position against a freshly ordered default-first
 * list, built the same way as the one shown to the user. Recorded bytes go from readyRead to
 * readMicrophone, which measures them, queues them for the player and emits the level. The audio
 * starts first tear down their previous run, and a sink is destroyed before the buffer it pulls
 * from.
 */
#include "sovik/QtMediaDevices.h"

#include "base/Exception.h"
#include "sovik/AudioLevel.h"
#include "sovik/LoopbackBuffer.h"
#include "sovik/SovikLogging.h"
#include "sovik/TestTone.h"

#include <QAudioSink>
#include <QAudioSource>
#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace zam::sovik {

namespace {

// What the microphone records: 44.1 kHz, 16 bits, stereo, as the test page was designed for; the device's own
// format when it cannot do that.
QAudioFormat recordingFormat(const QAudioDevice &device)
{
    // Also used for the speaker in the test sound, so the fallback may be an output device's
    // preferred format.
    QAudioFormat f;
    f.setSampleRate(44100);
    f.setChannelCount(2);
    f.setSampleFormat(QAudioFormat::Int16);
    return device.isFormatSupported(f) ? f : device.preferredFormat();
}

// The preview wants a small picture: 320 x 240 at 15 frames a second or the nearest the camera offers.
QCameraFormat previewFormat(const QCameraDevice &device)
{
    const QList<QCameraFormat> formats = device.videoFormats();
    // A null format tells StartPreview to leave the camera at its own default.
    if (formats.isEmpty())
        return {};
    auto cost = [](const QCameraFormat &f) {
        const QSize s = f.resolution();
        const int sizeCost = std::abs(s.width() - 320) + std::abs(s.height() - 240);
        // The penalty outweighs moderate size differences: 640 x 480 at 30 frames costs 320 + 240
        // = 560, while 320 x 240 at 10 frames costs 1000 and loses.
        const int rateCost = f.maxFrameRate() >= 15 ? 0 : 1000;
        return sizeCost + rateCost;
    };
    return *std::min_element(formats.begin(), formats.end(),
                             [&](const QCameraFormat &a, const QCameraFormat &b) { return cost(a) < cost(b); });
}

// A null default matches no entry, so the list then keeps the system's order.
template <typename T> QList<T> defaultFirst(QList<T> list, const T &def)
{
    return DefaultFirst(std::move(list), [&](const T &d) { return !def.isNull() && d == def; });
}

template <typename T> QList<MediaDevice> describe(const QList<T> &list, const T &def)
{
    QList<MediaDevice> out;
    for (const T &d : list)
        out.append({d.id(), d.description(), !def.isNull() && d == def});
    return out;
}

// Turns a saved or chosen position into a device; -1 from an empty list and positions past the end
// both raise the given text.
template <typename T> T pick(const QList<T> &list, int index, const char *missing)
{
    if (index < 0 || index >= list.size())
        throw Exception(QString::fromUtf8(missing));
    return list.at(index);
}

} // namespace

QtMediaDevices::QtMediaDevices(QObject *parent)
    : IMediaDevices(parent)
{
}

// The explicit stops disconnect the handlers and end playback while the buffers still exist;
// member destruction alone would not keep that order.
QtMediaDevices::~QtMediaDevices()
{
    StopLoopback();
    StopTestSound();
    closeCamera();
}

QList<QCameraDevice> QtMediaDevices::OrderedCameras()
{
    return defaultFirst(QMediaDevices::videoInputs(), QMediaDevices::defaultVideoInput());
}

QList<QAudioDevice> QtMediaDevices::OrderedAudioInputs()
{
    return defaultFirst(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput());
}

QList<QAudioDevice> QtMediaDevices::OrderedAudioOutputs()
{
    return defaultFirst(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput());
}

QList<MediaDevice> QtMediaDevices::Cameras() const
{
    return describe(OrderedCameras(), QMediaDevices::defaultVideoInput());
}

QList<MediaDevice> QtMediaDevices::Microphones() const
{
    return describe(OrderedAudioInputs(), QMediaDevices::defaultAudioInput());
}

QList<MediaDevice> QtMediaDevices::Speakers() const
{
    return describe(OrderedAudioOutputs(), QMediaDevices::defaultAudioOutput());
}

// --- camera --------------------------------------------------------------------------------------------------------

void QtMediaDevices::StartPreview(int camera, QVideoSink *sink)
{
    const QCameraDevice device = pick(OrderedCameras(), camera, "找不到所选的摄像机。");
    // The id is compared, not the position, because positions can shift when devices come and go.
    // The same camera is simply restarted.
    if (!m_camera || m_cameraId != device.id()) {
        closeCamera();
        m_session = std::make_unique<QMediaCaptureSession>();
        m_camera = std::make_unique<QCamera>(device);
        m_cameraId = device.id();
        const QCameraFormat format = previewFormat(device);
        if (!format.isNull())
            m_camera->setCameraFormat(format);
        m_session->setCamera(m_camera.get());
        connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString &text) {
            if (error == QCamera::NoError)
                return;
            qCWarning(lcSovik) << "camera failed:" << text;
            emit Failed(QString::fromUtf8("摄像机出现错误：%1").arg(text));
        });
    }
    // Set on each call, so a camera that is kept open can draw into a new sink.
    m_session->setVideoSink(sink);
    m_camera->start();
    if (m_camera->error() != QCamera::NoError)
        throw Exception(QString::fromUtf8("无法打开摄像机：%1").arg(m_camera->errorString()));
}

void QtMediaDevices::StopPreview()
{
    if (m_camera)
        m_camera->stop();
}

bool QtMediaDevices::CameraOpen() const
{
    return m_camera != nullptr;
}

// Drops the session before the camera it refers to. Does nothing harmful when no camera is open.
void QtMediaDevices::closeCamera()
{
    if (m_camera)
        m_camera->stop();
    m_session.reset();
    m_camera.reset();
    m_cameraId.clear();
}

// --- speaker test --------------------------------------------------------------------------------------------------

void QtMediaDevices::StartTestSound(int speaker)
{
    // Resolved before the old sound is stopped: a bad position throws and leaves the running test
    // sound alone.
    const QAudioDevice device = pick(OrderedAudioOutputs(), speaker, "找不到所选的扬声器。");
    StopTestSound();
    const QAudioFormat format = recordingFormat(device);
    m_testSound = std::make_unique<LoopingBuffer>(MakeTestTone(format));
    m_testSound->open(QIODevice::ReadOnly);
    m_testSink = std::make_unique<QAudioSink>(device, format);
    m_testSink->setVolume(m_speakerVolume);
    // m_testPlaying is still false while start() runs, so a failed start is reported by the
    // exception alone and not by TestSoundStopped as well.
    connect(m_testSink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        // The player stopped by itself (device gone): the button must say so.
        if (state == QAudio::StoppedState && m_testPlaying) {
            m_testPlaying = false;
            emit TestSoundStopped();
        }
    });
    m_testSink->start(m_testSound.get());
    if (m_testSink->error() != QAudio::NoError || m_testSink->state() == QAudio::StoppedState) {
        m_testSink.reset();
        m_testSound.reset();
        throw Exception(QString::fromUtf8("无法在扬声器“%1”上播放测试声音。").arg(device.description()));
    }
    m_testPlaying = true;
    emit TestSoundStarted();
}

// The flag is cleared and the handler disconnected before stop(), so the state change cannot emit
// a second TestSoundStopped. The signal comes last, when the sink and buffer are gone and a
// receiver may start a new sound. Without a running sound nothing is emitted.
void QtMediaDevices::StopTestSound()
{
    const bool wasPlaying = m_testPlaying;
    m_testPlaying = false;
    if (m_testSink) {
        m_testSink->disconnect(this);
        m_testSink->stop();
    }
    m_testSink.reset();
    m_testSound.reset();
    if (wasPlaying)
        emit TestSoundStopped();
}

bool QtMediaDevices::TestSoundPlaying() const
{
    return m_testPlaying;
}

// --- microphone loop-back ------------------------------------------------------------------------------------------

void QtMediaDevices::StartLoopback(int microphone, int speaker)
{
    const QAudioDevice input = pick(OrderedAudioInputs(), microphone, "找不到所选的麦克风。");
    StopLoopback();
    // The player below is opened with this same format, so recorded bytes pass through the queue
    // without conversion.
    m_micFormat = recordingFormat(input);
    m_micSource = std::make_unique<QAudioSource>(input, m_micFormat);
    m_micSource->setBufferSize(4096);
    m_micSource->setVolume(m_micVolume);
    m_micDevice = m_micSource->start();
    // The device belongs to the source, so a failed start destroys only the source and clears the
    // pointer.
    if (!m_micDevice || m_micSource->error() != QAudio::NoError) {
        m_micSource.reset();
        m_micDevice = nullptr;
        throw Exception(QString::fromUtf8("无法打开麦克风“%1”。").arg(input.description()));
    }
    connect(m_micDevice, &QIODevice::readyRead, this, &QtMediaDevices::readMicrophone);

    // Without a speaker the level still shows; the user hears nothing.
    const QList<QAudioDevice> outputs = OrderedAudioOutputs();
    if (speaker < 0 || speaker >= outputs.size())
        return;
    // The queue bounds the echo's delay: 40 * 8192 = 327680 bytes, about 1.9 seconds at 44.1 kHz,
    // 16 bits, stereo (176400 bytes a second).
    m_loopbackQueue = std::make_unique<LoopbackBuffer>(40 * 8192, m_micFormat.bytesPerFrame());
    m_loopbackQueue->open(QIODevice::ReadWrite);
    m_loopbackSink = std::make_unique<QAudioSink>(outputs.at(speaker), m_micFormat);
    m_loopbackSink->setBufferSize(4 * 8192);
    m_loopbackSink->setVolume(m_speakerVolume);
    m_loopbackSink->start(m_loopbackQueue.get());
    // A player failure is signalled rather than thrown, because the microphone keeps running and
    // the level still shows.
    if (m_loopbackSink->error() != QAudio::NoError) {
        qCWarning(lcSovik) << "loop-back player failed:" << m_loopbackSink->error();
        m_loopbackSink.reset();
        m_loopbackQueue.reset();
        emit Failed(QString::fromUtf8("无法在扬声器“%1”上播放麦克风的声音。").arg(outputs.at(speaker).description()));
    }
}

// Drains what the microphone has ready. The level is emitted last, after the members have been
// used, so a receiver may stop the loop-back in response.
void QtMediaDevices::readMicrophone()
{
    if (!m_micDevice)
        return;
    const QByteArray pcm = m_micDevice->readAll();
    if (pcm.isEmpty())
        return;
    const StereoLevel level = PeakLevel(pcm, m_micFormat);
    if (m_loopbackQueue)
        m_loopbackQueue->Append(pcm);
    emit InputLevel(level.left, level.right);
}

// Disconnecting first keeps readMicrophone from running during the teardown. Each step checks for
// null, so this also works when only the input, or nothing, was started.
void QtMediaDevices::StopLoopback()
{
    if (m_micDevice)
        m_micDevice->disconnect(this);
    if (m_micSource) {
        m_micSource->stop();
    }
    m_micSource.reset();
    m_micDevice = nullptr;
    // The player goes with the input: it has nothing left to play.
    if (m_loopbackSink)
        m_loopbackSink->stop();
    m_loopbackSink.reset();
    m_loopbackQueue.reset();
}

// Reports the input only: it stays true when there is no speaker or the player failed.
bool QtMediaDevices::LoopbackRunning() const
{
    return m_micSource != nullptr;
}

void QtMediaDevices::SetSpeakerVolume(double volume)
{
    // Remembered even when nothing plays, so the next start uses it; 1.7 is stored as 1.0.
    m_speakerVolume = std::clamp(volume, 0.0, 1.0);
    if (m_testSink)
        m_testSink->setVolume(m_speakerVolume);
    if (m_loopbackSink)
        m_loopbackSink->setVolume(m_speakerVolume);
}

void QtMediaDevices::SetMicrophoneVolume(double volume)
{
    m_micVolume = std::clamp(volume, 0.0, 1.0);
    if (m_micSource)
        m_micSource->setVolume(m_micVolume);
}

} // namespace zam::sovik
