#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace zam::sovik {

struct StereoLevel
{
    double left = 0;
    double right = 0;
};

// The peak of a buffer of interleaved samples per channel, 0..1; the first two channels count, mono is shown on
// both sides. Formats without samples (unknown, incomplete frames) give silence.
StereoLevel PeakLevel(const QByteArray &pcm, const QAudioFormat &format);

// Position 0..1 of a peak on a logarithmic scale of rangeDb decibels (0 at -rangeDb dB and below, 1 at full scale).
double LogScalePosition(double peak, double rangeDb);

} // namespace zam::sovik
