#pragma once

#include "client/media/AudioDevices.h"
#include "client/media/CameraDevice.h"
#include "client/media/InputReplay.h"
#include "client/media/ScreenSource.h"

#include <QString>

#include <memory>
#include <vector>

// Microphone and speaker of a test: the test feeds the microphone and reads what the speaker played; the factory
// keeps the state after the call frees its devices, so a test can check that they were closed.
struct FakeAudioState
{
    bool inputOpen = false;
    bool outputOpen = false;
    int opened = 0;
    std::vector<int16_t> played;
    int flushes = 0;
    zam::media::IAudioInput *input = nullptr;
};

class FakeAudioInput : public zam::media::IAudioInput
{
public:
    explicit FakeAudioInput(std::shared_ptr<FakeAudioState> s)
        : m_s(std::move(s))
    {
        m_s->input = this;
    }
    ~FakeAudioInput() override
    {
        if (m_s->input == this)
            m_s->input = nullptr;
    }
    bool Open() override { return m_s->inputOpen = true, ++m_s->opened, true; }
    void Close() override { m_s->inputOpen = false; }
    bool IsOpen() const override { return m_s->inputOpen; }

private:
    std::shared_ptr<FakeAudioState> m_s;
};

class FakeAudioOutput : public zam::media::IAudioOutput
{
public:
    explicit FakeAudioOutput(std::shared_ptr<FakeAudioState> s)
        : m_s(std::move(s))
    {
    }
    bool Open() override { return m_s->outputOpen = true; }
    void Close() override { m_s->outputOpen = false; }
    bool IsOpen() const override { return m_s->outputOpen; }
    void Play(const std::vector<int16_t> &samples) override
    {
        m_s->played.insert(m_s->played.end(), samples.begin(), samples.end());
    }
    void Flush() override { ++m_s->flushes; }

private:
    std::shared_ptr<FakeAudioState> m_s;
};

struct FakeCameraState
{
    bool running = false;
    bool present = true;
    int started = 0;
    zam::media::ICamera *camera = nullptr;
};

class FakeCamera : public zam::media::ICamera
{
public:
    explicit FakeCamera(std::shared_ptr<FakeCameraState> s)
        : m_s(std::move(s))
    {
        m_s->camera = this;
    }
    ~FakeCamera() override
    {
        if (m_s->camera == this)
            m_s->camera = nullptr;
    }
    bool Start() override { return m_s->present && (m_s->running = true, ++m_s->started, true); }
    void Stop() override { m_s->running = false; }
    bool IsRunning() const override { return m_s->running; }

private:
    std::shared_ptr<FakeCameraState> m_s;
};

class FakeMediaDevices : public zam::media::IMediaDevices
{
public:
    std::shared_ptr<FakeCameraState> camera = std::make_shared<FakeCameraState>();
    std::unique_ptr<zam::media::ICamera> MakeCamera() override { return std::make_unique<FakeCamera>(camera); }
    // Shows one picture to the running camera (as the device would, on the main thread).
    void Film(const QByteArray &bgr)
    {
        if (camera->camera && camera->running && camera->camera->OnFrame)
            camera->camera->OnFrame(bgr);
    }

    std::shared_ptr<FakeAudioState> audio = std::make_shared<FakeAudioState>();
    std::unique_ptr<zam::media::IAudioInput> MakeAudioInput() override
    {
        return std::make_unique<FakeAudioInput>(audio);
    }
    std::unique_ptr<zam::media::IAudioOutput> MakeAudioOutput() override
    {
        return std::make_unique<FakeAudioOutput>(audio);
    }
    // The desktop of remote assistance: the X server of the test when it names one, else none.
    QString display;
    std::unique_ptr<zam::media::IScreenSource> MakeScreenSource(QString *whyNot) override
    {
        if (display.isEmpty()) {
            *whyNot = QStringLiteral("no X display");
            return nullptr;
        }
        return std::make_unique<zam::media::TX11ScreenSource>(display);
    }
    std::unique_ptr<zam::media::IInputReplayer> MakeInputReplayer(QString *whyNot) override
    {
        if (display.isEmpty()) {
            *whyNot = QStringLiteral("no X display");
            return nullptr;
        }
        return std::make_unique<zam::media::TXTestInputReplayer>(display);
    }
    // Speaks into the microphone of the running call (as the device would, on the main thread).
    void Speak(const std::vector<int16_t> &samples)
    {
        if (audio->input && audio->input->OnData && audio->inputOpen)
            audio->input->OnData(samples);
    }
};
