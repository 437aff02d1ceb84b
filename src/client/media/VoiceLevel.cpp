/*
 * Measures the loudness of a block of samples by reducing it to 8 bits and averaging the distance
 * from the middle.
 */
#include "client/media/VoiceLevel.h"

#include <cmath>
#include <cstdlib>

namespace zam::media {

namespace {
constexpr int Pcm8BufferBytes = 2000;
}

std::optional<QByteArray> ConvertToPcm8(const std::vector<int16_t> &samples)
{
    if (samples.size() > size_t(Pcm8BufferBytes))
        return std::nullopt;
    QByteArray out(qsizetype(samples.size()), '\0');
    // -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
    for (size_t i = 0; i < samples.size(); ++i)
        out[qsizetype(i)] = char(uint8_t((samples[i] >> 8) + 128));
    return out;
}

int CalcVolume(const uint8_t *pcm, int count)
{
    if (count <= 0 || !pcm)
        return 0;
    long long sum = 0;
    for (int i = 0; i < count; ++i)
        sum += std::abs(int(pcm[i]) - 127);
    // The fraction is cut off before scaling, so the level moves in steps of about 1548; a block
    // of bytes 128 has mean 1 and gives 1548.
    const long long mean = sum / count;
    return int(std::lround(double(mean) / 127.0 * 65535.0 * 3.0));
}

int VoiceLevel(const std::vector<int16_t> &samples)
{
    const auto pcm = ConvertToPcm8(samples);
    return pcm ? CalcVolume(reinterpret_cast<const uint8_t *>(pcm->constData()), int(pcm->size())) : 0;
}

} // namespace zam::media
