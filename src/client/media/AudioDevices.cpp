/*
 * Opens the microphone and speaker of a voice call through Qt Multimedia, and makes the camera,
 * shared screen and input replay objects. Recorded bytes arrive through readyRead and leave as
 * sample vectors through OnData; Play writes such vectors the other way, into the sink. Both Open
 * methods begin with Close, so an object holds at most one stream, and a null source or sink means
 * closed. The factory asks for the device choice at each sound or camera Make call, so a new
 * choice counts from the next object made.
 */
#include "client/media/AudioDevices.h"

#include "base/Logging.h"
#include "client/media/CameraDevice.h"
#include "client/media/DeviceChoice.h"
#include "client/media/GsmCodec.h"
#include "client/media/InputReplay.h"
#include "client/media/ScreenSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace zam::media {

namespace {

// Recording and playback share this format, whose rate is the codec's own, so samples pass between
// device and codec without conversion.
QAudioFormat voiceFormat()
{
    QAudioFormat f;
    f.setSampleRate(TGsmCodec::SampleRate);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

} // namespace

TQtAudioInput::TQtAudioInput(int deviceIndex)
    : m_deviceIndex(deviceIndex)
{
}

TQtAudioInput::~TQtAudioInput()
{
    Close();
}

bool TQtAudioInput::Open()
{
    Close();
    const QAudioDevice device =
        PickDevice(QMediaDevices::audioInputs(), QMediaDevices::defaultAudioInput(), m_deviceIndex);
    if (device.isNull() || !device.isFormatSupported(voiceFormat())) {
        qCWarning(lcMedia) << "no microphone for voice calls";
        return false;
    }
    m_source = new QAudioSource(device, voiceFormat(), this);
    m_io = m_source->start();
    // The source exists by now, so it has to be deleted again, or IsOpen would report true after a
    // failed Open.
    if (!m_io) {
        Close();
        return false;
    }
    // The source lives on this (the main) thread: readyRead arrives here, and we hand on a copy of the samples.
    connect(m_io, &QIODevice::readyRead, this, [this] {
        if (!m_io)
            return;
        const QByteArray bytes = m_io->readAll();
        // Two bytes make one sample: 320 bytes give 160.
        std::vector<int16_t> samples(size_t(bytes.size()) / 2);
        std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
        if (OnData && !samples.empty())
            OnData(samples);
    });
    return true;
}

void TQtAudioInput::Close()
{
    if (!m_source)
        return;
    // The device behind m_io belongs to the source, so deleting the source is enough and m_io is
    // only cleared.
    m_source->stop();
    delete m_source;
    m_source = nullptr;
    m_io = nullptr;
}

TQtAudioOutput::TQtAudioOutput(int deviceIndex)
    : m_deviceIndex(deviceIndex)
{
}

TQtAudioOutput::~TQtAudioOutput()
{
    Close();
}

bool TQtAudioOutput::Open()
{
    Close();
    const QAudioDevice device =
        PickDevice(QMediaDevices::audioOutputs(), QMediaDevices::defaultAudioOutput(), m_deviceIndex);
    if (device.isNull() || !device.isFormatSupported(voiceFormat())) {
        qCWarning(lcMedia) << "no speaker for voice calls";
        return false;
    }
    m_sink = new QAudioSink(device, voiceFormat(), this);
    m_io = m_sink->start();
    if (!m_io) {
        Close();
        return false;
    }
    return true;
}

void TQtAudioOutput::Close()
{
    if (!m_sink)
        return;
    m_sink->stop();
    delete m_sink;
    m_sink = nullptr;
    m_io = nullptr;
}

void TQtAudioOutput::Play(const std::vector<int16_t> &samples)
{
    // Without a started sink the samples are dropped. The length is in bytes, so 160 samples are
    // written as 320.
    if (m_io)
        m_io->write(reinterpret_cast<const char *>(samples.data()), qint64(samples.size() * 2));
}

void TQtAudioOutput::Flush()
{
    // Restarting the sink drops its buffer.
    if (!m_sink)
        return;
    m_sink->stop();
    // The device to write to has to be taken anew after each start, since Play goes through m_io.
    m_io = m_sink->start();
}

std::unique_ptr<IScreenSource> TQtMediaDevices::MakeScreenSource(QString *whyNot)
{
    const QString reason = RemoteControlUnavailableReason();
    if (!reason.isEmpty()) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    }
    // The desktop was found fit above, but the constructor can still throw; the caller sees both
    // failures as a null result, with the reason stored if whyNot was given.
    try {
        return std::make_unique<TX11ScreenSource>();
    } catch (const std::exception &e) {
        if (whyNot)
            *whyNot = QString::fromUtf8(e.what());
        return nullptr;
    }
}

std::unique_ptr<IInputReplayer> TQtMediaDevices::MakeInputReplayer(QString *whyNot)
{
    const QString reason = RemoteControlUnavailableReason();
    if (!reason.isEmpty()) {
        if (whyNot)
            *whyNot = reason;
        return nullptr;
    }
    try {
        return std::make_unique<TXTestInputReplayer>();
    } catch (const std::exception &e) {
        if (whyNot)
            *whyNot = QString::fromUtf8(e.what());
        return nullptr;
    }
}

// The fixed positions are wrapped in a function that returns them, so the Make methods work alike
// for both constructors.
TQtMediaDevices::TQtMediaDevices(int microphone, int speaker, int camera)
    : m_choice([=] {
        return DeviceChoice{microphone, speaker, camera};
    })
{
}

TQtMediaDevices::TQtMediaDevices(DeviceChoiceSource choice)
    : m_choice(std::move(choice))
{
}

std::unique_ptr<IAudioInput> TQtMediaDevices::MakeAudioInput()
{
    return std::make_unique<TQtAudioInput>(m_choice().microphone);
}

std::unique_ptr<IAudioOutput> TQtMediaDevices::MakeAudioOutput()
{
    return std::make_unique<TQtAudioOutput>(m_choice().speaker);
}

std::unique_ptr<ICamera> TQtMediaDevices::MakeCamera()
{
    return std::make_unique<TQtCamera>(m_choice().camera);
}

} // namespace zam::media
