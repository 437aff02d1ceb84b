#pragma once

#include "client/media/DeviceChoice.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAudioSource;
class QAudioSink;
class QIODevice;

namespace zam::media {

// The microphone of a voice call: 8000 Hz mono 16-bit samples, handed over on the main thread.
class IAudioInput
{
public:
    virtual ~IAudioInput() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Samples as they come (any count); the call cuts them into voice frames.
    std::function<void(const std::vector<int16_t> &samples)> OnData;
};

// The speaker of a voice call.
class IAudioOutput
{
public:
    virtual ~IAudioOutput() = default;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual void Play(const std::vector<int16_t> &samples) = 0;
    // Drops what is queued and not yet heard (keeps the delay of a long call from growing).
    virtual void Flush() = 0;
};

class IScreenSource;
class IInputReplayer;
class ICamera;

// Makes the devices of a call: the desktop's (Qt Multimedia, X11) or a test's fakes.
class IMediaDevices
{
public:
    virtual ~IMediaDevices() = default;
    virtual std::unique_ptr<IAudioInput> MakeAudioInput() = 0;
    virtual std::unique_ptr<IAudioOutput> MakeAudioOutput() = 0;
    // The shared screen and the replay of the viewer's input; nil (with the reason) where the desktop does not allow
    // them (no X server, Wayland).
    virtual std::unique_ptr<IScreenSource> MakeScreenSource(QString *whyNot) = 0;
    virtual std::unique_ptr<IInputReplayer> MakeInputReplayer(QString *whyNot) = 0;
    virtual std::unique_ptr<ICamera> MakeCamera() = 0;
};

// Microphone over QAudioSource. The device is the one at position `deviceIndex` of the default-first list
// (DeviceChoice.h), else the default one; Open fails when there is none or it cannot take 8000 Hz mono 16-bit.
class TQtAudioInput : public QObject, public IAudioInput
{
public:
    explicit TQtAudioInput(int deviceIndex = -1);
    ~TQtAudioInput() override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_source != nullptr; }

private:
    int m_deviceIndex;
    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_io;
};

class TQtAudioOutput : public QObject, public IAudioOutput
{
public:
    explicit TQtAudioOutput(int deviceIndex = -1);
    ~TQtAudioOutput() override;
    bool Open() override;
    void Close() override;
    bool IsOpen() const override { return m_sink != nullptr; }
    void Play(const std::vector<int16_t> &samples) override;
    void Flush() override;

private:
    int m_deviceIndex;
    QAudioSink *m_sink = nullptr;
    QPointer<QIODevice> m_io;
};

// The desktop's devices: Qt Multimedia for sound and camera, X11 for the shared screen and the input replay. Each call
// takes the devices the user chose at the moment it opens them.
class TQtMediaDevices : public IMediaDevices
{
public:
    // Fixed positions (tests, tools); -1 or a position past the list takes the system's default device.
    explicit TQtMediaDevices(int microphone = 0, int speaker = 0, int camera = 0);
    explicit TQtMediaDevices(DeviceChoiceSource choice);
    std::unique_ptr<IAudioInput> MakeAudioInput() override;
    std::unique_ptr<IAudioOutput> MakeAudioOutput() override;
    std::unique_ptr<IScreenSource> MakeScreenSource(QString *whyNot) override;
    std::unique_ptr<IInputReplayer> MakeInputReplayer(QString *whyNot) override;
    std::unique_ptr<ICamera> MakeCamera() override;

private:
    DeviceChoiceSource m_choice;
};

} // namespace zam::media
