/*
 * Stands in for cameras and sound hardware: a call through the device interface changes plain
 * public fields, and starts and stops append a line to one shared log, so a test can check both
 * the state and the order of events afterwards. A start is logged before its index is looked at,
 * so a refused attempt shows up too, while a stop is logged only if something was running. Volume
 * changes and list queries leave no entry. Start indexes are positions in the lists as they stand
 * at the time of the call, so emptying a list in mid-test acts like unplugging the devices.
 */
#pragma once

#include "base/Exception.h"
#include "sovik/MediaDevices.h"

#include <QImage>
#include <QStringList>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

// Devices for the wizard's tests: lists set by the test, every operation written to a log, failures on request, and
// a coloured test card as the camera's picture.
class FakeMediaDevices : public zam::sovik::IMediaDevices
{
public:
    QList<zam::sovik::MediaDevice> cameras, microphones, speakers;
    QStringList log;
    bool failPreview = false;
    bool cameraOpen = false, previewRunning = false, playing = false, looping = false;
    int previewCamera = -1, soundSpeaker = -1, loopMic = -1, loopSpeaker = -1;
    double speakerVolume = 0.8, micVolume = 0.6;

    static QList<zam::sovik::MediaDevice> named(std::initializer_list<const char *> names)
    {
        QList<zam::sovik::MediaDevice> out;
        // The default flag is worked out before the entry is appended, so the first name alone
        // gets it: {"A", "B"} gives A true and B false. An empty list of names gives an empty
        // result.
        for (const char *n : names)
            out.append({QByteArray(n), QString::fromUtf8(n), out.isEmpty()});
        return out;
    }

    QList<zam::sovik::MediaDevice> Cameras() const override { return cameras; }
    QList<zam::sovik::MediaDevice> Microphones() const override { return microphones; }
    QList<zam::sovik::MediaDevice> Speakers() const override { return speakers; }

    void StartPreview(int camera, QVideoSink *sink) override
    {
        log << QStringLiteral("preview %1").arg(camera);
        // Both -1 and an index equal to the list size are refused. The throw comes before any
        // field is written, so the earlier state stands.
        if (failPreview || camera < 0 || camera >= cameras.size())
            throw zam::Exception(QString::fromUtf8("无法打开摄像机：测试"));
        cameraOpen = previewRunning = true;
        previewCamera = camera;
        if (sink)
            sink->setVideoFrame(testCard());
    }
    // Leaves cameraOpen set: stopping the picture does not disconnect the camera.
    void StopPreview() override
    {
        if (previewRunning)
            log << QStringLiteral("stop preview");
        previewRunning = false;
    }
    bool CameraOpen() const override { return cameraOpen; }

    void StartTestSound(int speaker) override
    {
        log << QStringLiteral("sound %1").arg(speaker);
        if (speaker < 0 || speaker >= speakers.size())
            throw zam::Exception(QString::fromUtf8("找不到所选的扬声器。"));
        playing = true;
        soundSpeaker = speaker;
        emit TestSoundStarted();
    }
    void StopTestSound() override
    {
        if (!playing)
            return;
        log << QStringLiteral("stop sound");
        // Cleared before the signal, so a slot that asks TestSoundPlaying() sees false. The early
        // return above keeps a repeated stop from signalling twice.
        playing = false;
        emit TestSoundStopped();
    }
    bool TestSoundPlaying() const override { return playing; }

    void StartLoopback(int microphone, int speaker) override
    {
        log << QStringLiteral("loopback %1 %2").arg(microphone).arg(speaker);
        // No range check here, unlike the preview and the test sound: an index of -1 would be
        // recorded as a running loop-back, so a caller that should not have started shows up in
        // the test.
        looping = true;
        loopMic = microphone;
        loopSpeaker = speaker;
    }
    void StopLoopback() override
    {
        if (looping)
            log << QStringLiteral("stop loopback");
        looping = false;
    }
    bool LoopbackRunning() const override { return looping; }

    void SetSpeakerVolume(double v) override { speakerVolume = v; }
    double SpeakerVolume() const override { return speakerVolume; }
    void SetMicrophoneVolume(double v) override { micVolume = v; }
    double MicrophoneVolume() const override { return micVolume; }

    void hear(double left, double right) { emit InputLevel(left, right); }

    // Colour bars, as a camera's test card.
    static QVideoFrame testCard()
    {
        QImage img(320, 240, QImage::Format_ARGB32);
        const QRgb bars[] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000, 0xffc000c0, 0xffc00000, 0xff0000c0};
        // x * 7 / 320 picks the bar: x = 45 gives 0, x = 46 gives 1 and x = 319 gives 6, so the
        // index stays inside the seven colours. Rows below 180 are dark grey.
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                img.setPixel(x, y, y > 180 ? 0xff202020 : bars[x * 7 / img.width()]);
        QVideoFrame frame(QVideoFrameFormat(img.size(), QVideoFrameFormat::Format_BGRA8888));
        frame.map(QVideoFrame::WriteOnly);
        // Copied row by row because the frame may pad its rows beyond the 1280 bytes that 320
        // pixels of four bytes take.
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), img.constScanLine(y), size_t(img.width() * 4));
        frame.unmap();
        return frame;
    }
};
