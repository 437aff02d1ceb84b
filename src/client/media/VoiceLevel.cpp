#include "client/media/VoiceLevel.h"

#include <cmath>
#include <cstdlib>

namespace zam::media {

int VoiceLevel(const std::vector<int16_t> &samples)
{
    if (samples.empty())
        return 0;
    long long sum = 0;
    for (const int16_t s : samples) {
        const int u8 = (s >> 8) + 128; // the 8-bit unsigned sample
        sum += std::abs(u8 - 127);
    }
    const long long mean = sum / (long long)samples.size();
    return int(std::lround(double(mean) / 127.0 * 65535.0 * 3.0));
}

} // namespace zam::media
