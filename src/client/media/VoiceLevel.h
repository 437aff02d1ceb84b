#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace zam::media {

// The level meters of a voice call measure 8-bit PCM, as the wave devices hand it over: each decoded (or recorded)
// block is first turned into 8-bit unsigned samples, then measured.

// The 8-bit unsigned PCM of 16-bit samples (the high byte, moved to 0..255). nullopt when the block would not fit
// the conversion buffer of 2000 bytes (one voice frame gives 1600); the meters then show 0.
std::optional<QByteArray> ConvertToPcm8(const std::vector<int16_t> &samples);

// The level of 8-bit PCM on the scale the meters expect: the mean distance of the samples from the middle (127),
// over 127, times 65535 × 3, rounded (full scale gives about 198,000; not clamped). 0 for no samples.
int CalcVolume(const uint8_t *pcm, int count);

// ConvertToPcm8 and CalcVolume of one block; 0 when it cannot be converted.
int VoiceLevel(const std::vector<int16_t> &samples);

} // namespace zam::media
