#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <algorithm>

class QVideoSink;

namespace zam::sovik {

// The audio/video settings wizard reaches cameras, microphones and speakers only through this interface, so that the
// pages can be walked in tests with a fake and on machines without any device.
//
// - Lists: the wizard saves the position of the chosen entry, so every list has a stable order: the system's default
//   device first, the others in the order the system reports them (see OrderedDefaultFirst). The main program
//   resolves a saved position against the same order.
// - Operations that touch a device raise zam::Exception with a text for the user; the wizard shows it and stays on
//   its page.
// - Everything runs on the main thread; the provider hands its events over as Qt signals.
struct MediaDevice
{
    QByteArray id;
    QString name;
    bool isDefault = false;

    bool operator==(const MediaDevice &) const = default;
};

// The system's default device moved to the front; the rest keep their order.
template <typename T, typename IsDefault> QList<T> DefaultFirst(QList<T> devices, IsDefault isDefault)
{
    std::stable_partition(devices.begin(), devices.end(), isDefault);
    return devices;
}

class IMediaDevices : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~IMediaDevices() override = default;

    virtual QList<MediaDevice> Cameras() const = 0;
    virtual QList<MediaDevice> Microphones() const = 0;
    virtual QList<MediaDevice> Speakers() const = 0;

    // Camera preview into sink. Opening another camera closes the one that was open; StopPreview stops the picture
    // but keeps the camera open until another one is chosen or the provider goes away.
    virtual void StartPreview(int camera, QVideoSink *sink) = 0;
    virtual void StopPreview() = 0;
    virtual bool CameraOpen() const = 0;

    // The test sound, repeated until stopped; TestSoundStarted and TestSoundStopped tell when it really plays.
    virtual void StartTestSound(int speaker) = 0;
    virtual void StopTestSound() = 0;
    virtual bool TestSoundPlaying() const = 0;

    // The microphone heard on the speaker, with the level of each recorded buffer. Stopping stops both the input
    // and the player, so nothing keeps playing a stale buffer.
    virtual void StartLoopback(int microphone, int speaker) = 0;
    virtual void StopLoopback() = 0;
    virtual bool LoopbackRunning() const = 0;

    // Volumes 0..1 of what the wizard plays and records (there is no system mixer to reach here).
    virtual void SetSpeakerVolume(double volume) = 0;
    virtual double SpeakerVolume() const = 0;
    virtual void SetMicrophoneVolume(double volume) = 0;
    virtual double MicrophoneVolume() const = 0;

signals:
    void TestSoundStarted();
    void TestSoundStopped();
    // Peak of the last recorded buffer per channel, 0..1 (mono input gives the same value twice).
    void InputLevel(double left, double right);
    // A device failed after it was started (a camera unplugged, a player that lost its output).
    void Failed(const QString &text);
};

} // namespace zam::sovik
