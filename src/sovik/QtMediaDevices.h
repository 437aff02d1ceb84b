/*
 * Declares the Qt-backed provider and its state: one group of owned objects for each activity,
 * plus two volumes that outlast them. Start methods build a group and stop methods release it,
 * except that StopPreview keeps the camera. Null pointers mark what is not running, so the methods
 * test them instead of keeping more flags.
 */
#pragma once

#include "sovik/MediaDevices.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QCameraDevice>

#include <memory>

class QAudioSink;
class QAudioSource;
class QCamera;
class QMediaCaptureSession;

namespace zam::sovik {

class LoopbackBuffer;
class LoopingBuffer;

// The devices of this machine through Qt Multimedia.
class QtMediaDevices : public IMediaDevices
{
    Q_OBJECT

public:
    explicit QtMediaDevices(QObject *parent = nullptr);
    // Defined in the source file, where the forward-declared types are complete; the unique_ptr
    // members need that to delete them.
    ~QtMediaDevices() override;

    QList<MediaDevice> Cameras() const override;
    QList<MediaDevice> Microphones() const override;
    QList<MediaDevice> Speakers() const override;

    void StartPreview(int camera, QVideoSink *sink) override;
    void StopPreview() override;
    bool CameraOpen() const override;

    void StartTestSound(int speaker) override;
    void StopTestSound() override;
    bool TestSoundPlaying() const override;

    void StartLoopback(int microphone, int speaker) override;
    void StopLoopback() override;
    bool LoopbackRunning() const override;

    void SetSpeakerVolume(double volume) override;
    double SpeakerVolume() const override { return m_speakerVolume; }
    void SetMicrophoneVolume(double volume) override;
    double MicrophoneVolume() const override { return m_micVolume; }

    // The devices in the order the wizard lists them (default first).
    static QList<QCameraDevice> OrderedCameras();
    static QList<QAudioDevice> OrderedAudioInputs();
    static QList<QAudioDevice> OrderedAudioOutputs();

private:
    void closeCamera();
    void readMicrophone();

    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
    // Id of the open camera, empty when none is; StartPreview compares it to decide whether to
    // reopen.
    QByteArray m_cameraId;

    // Members are destroyed in reverse order, so the sound would go before this sink;
    // StopTestSound must release them first.
    std::unique_ptr<QAudioSink> m_testSink;
    std::unique_ptr<LoopingBuffer> m_testSound;
    bool m_testPlaying = false;

    std::unique_ptr<QAudioSource> m_micSource;
    QIODevice *m_micDevice = nullptr; // owned by m_micSource
    QAudioFormat m_micFormat;
    std::unique_ptr<LoopbackBuffer> m_loopbackQueue;
    std::unique_ptr<QAudioSink> m_loopbackSink;

    double m_speakerVolume = 1.0;
    double m_micVolume = 1.0;
};

} // namespace zam::sovik
