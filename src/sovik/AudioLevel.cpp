/*
 * Measures how loud a PCM buffer is and places such a peak on a decibel scale. PeakLevel walks the
 * frames, has sampleAt turn each sample into a fraction of full scale and keeps the largest
 * magnitude per side. LogScalePosition keeps no state and takes one peak at a time.
 */
#include "sovik/AudioLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zam::sovik {

namespace {

double sampleAt(const char *p, QAudioFormat::SampleFormat f)
{
    switch (f) {
    case QAudioFormat::UInt8:
        return (static_cast<unsigned char>(*p) - 128) / 128.0;
    case QAudioFormat::Int16: {
        qint16 v;
        // Copied rather than cast, because a sample's address in the byte buffer need not be
        // aligned for its type.
        std::memcpy(&v, p, sizeof v);
        return v / 32768.0;
    }
    case QAudioFormat::Int32: {
        qint32 v;
        std::memcpy(&v, p, sizeof v);
        return v / 2147483648.0;
    }
    case QAudioFormat::Float: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

} // namespace

StereoLevel PeakLevel(const QByteArray &pcm, const QAudioFormat &format)
{
    const int bytesPerSample = format.bytesPerSample();
    const int channels = format.channelCount();
    if (bytesPerSample <= 0 || channels <= 0)
        return {};
    const qsizetype frameBytes = qsizetype(bytesPerSample) * channels;
    // Integer division ignores a cut-off last frame: 10 bytes of 16-bit stereo count as 2 frames.
    const qsizetype frames = pcm.size() / frameBytes;
    double peak[2] = {0, 0};
    const char *data = pcm.constData();
    for (qsizetype i = 0; i < frames; ++i) {
        const char *frame = data + i * frameBytes;
        for (int c = 0; c < std::min(channels, 2); ++c) {
            const double v = std::fabs(sampleAt(frame + c * bytesPerSample, format.sampleFormat()));
            peak[c] = std::max(peak[c], v);
        }
    }
    if (channels == 1)
        peak[1] = peak[0];
    // Float samples may exceed full scale, so the result is capped.
    return {std::min(peak[0], 1.0), std::min(peak[1], 1.0)};
}

double LogScalePosition(double peak, double rangeDb)
{
    if (peak <= 0 || rangeDb <= 0)
        return 0;
    const double db = 20.0 * std::log10(peak);
    // With a 35 dB range, a peak of 0.1 is -20 dB and lands at 15 / 35, about 0.43.
    return std::clamp((db + rangeDb) / rangeDb, 0.0, 1.0);
}

} // namespace zam::sovik
