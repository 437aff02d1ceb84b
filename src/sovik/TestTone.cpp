/*
 * Makes the sound of the speaker test and feeds it to a player without end. MakeTestTone computes
 * each frame as a number between -1 and 1 and putSample writes it in the format's sample type,
 * once per channel; LoopingBuffer then serves those bytes in a circle.
 */
#include "sovik/TestTone.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace zam::sovik {

namespace {

void putSample(char *p, QAudioFormat::SampleFormat f, double v)
{
    v = std::clamp(v, -1.0, 1.0);
    switch (f) {
    // Unsigned samples have their silence at 128: -1 gives 1, 0 gives 128 and 1 gives 255.
    case QAudioFormat::UInt8:
        *p = static_cast<char>(static_cast<unsigned char>(std::lround(128 + v * 127)));
        break;
    case QAudioFormat::Int16: {
        const qint16 s = static_cast<qint16>(std::lround(v * 32767));
        // Copied bytewise, since p is a plain char pointer with no promise of alignment.
        std::memcpy(p, &s, sizeof s);
        break;
    }
    case QAudioFormat::Int32: {
        const qint32 s = static_cast<qint32>(std::lround(v * 2147483647.0));
        std::memcpy(p, &s, sizeof s);
        break;
    }
    case QAudioFormat::Float: {
        const float s = static_cast<float>(v);
        std::memcpy(p, &s, sizeof s);
        break;
    }
    default:
        break;
    }
}

// A bell-like note: a quick attack, an exponential fade and a quiet octave overtone.
double chime(double t, double frequency)
{
    // The second note is called with t - 0.4 and stays silent until its start.
    if (t < 0)
        return 0;
    // Rises over the first 10 ms, for example 0.5 at 5 ms; a sudden start would click.
    const double attack = std::min(t / 0.01, 1.0);
    const double envelope = attack * std::exp(-t * 4.0);
    const double w = 2 * std::numbers::pi * frequency * t;
    return envelope * (0.8 * std::sin(w) + 0.2 * std::sin(2 * w));
}

} // namespace

QByteArray MakeTestTone(const QAudioFormat &format)
{
    const int rate = format.sampleRate();
    const int channels = format.channelCount();
    const int bytesPerSample = format.bytesPerSample();
    if (rate <= 0 || channels <= 0 || bytesPerSample <= 0)
        return {};
    constexpr double length = 1.6;
    // At 48000 Hz this is 76800 frames; two Int16 channels make 307200 bytes.
    const qsizetype frames = qsizetype(rate * length);
    QByteArray out(frames * channels * bytesPerSample, '\0');
    char *p = out.data();
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        // Each chime stays within 1, so the sum stays within 0.9 and is not clipped.
        const double v = 0.45 * (chime(t, 659.25) + chime(t - 0.4, 523.25));
        for (int c = 0; c < channels; ++c, p += bytesPerSample)
            putSample(p, format.sampleFormat(), v);
    }
    return out;
}

LoopingBuffer::LoopingBuffer(QByteArray data, QObject *parent)
    : QIODevice(parent)
    , m_data(std::move(data))
{
}

qint64 LoopingBuffer::bytesAvailable() const
{
    // Reports the full length wherever m_pos stands, because the data never runs out.
    return m_data.isEmpty() ? QIODevice::bytesAvailable() : m_data.size() + QIODevice::bytesAvailable();
}

qint64 LoopingBuffer::readData(char *data, qint64 maxSize)
{
    // Without this the loop below would not advance and would divide by zero.
    if (m_data.isEmpty())
        return 0;
    qint64 done = 0;
    while (done < maxSize) {
        const qint64 n = std::min<qint64>(maxSize - done, m_data.size() - m_pos);
        std::memcpy(data + done, m_data.constData() + m_pos, size_t(n));
        done += n;
        // Wraps at the end: with 10 bytes, position 8 and a request for 5, it copies 2, then 3
        // from the start, and stops at 3.
        m_pos = (m_pos + n) % m_data.size();
    }
    return done;
}

} // namespace zam::sovik
