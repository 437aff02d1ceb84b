#pragma once

#include <cstdint>
#include <vector>

namespace zam::media {

// The level the call's meters show for a block of voice, on the scale the meters expect: the mean distance of the
// 8-bit samples from the middle, over 127, times 65535 × 3 (full scale gives about 198,000; not clamped). 0 for an
// empty block.
int VoiceLevel(const std::vector<int16_t> &samples);

} // namespace zam::media
