#pragma once

#include <array>
#include <cstdint>

namespace zam {

// The keyed byte transform of frames the client sends on its server link. The key comes in the server's hello and
// advances with every transformed frame, so both ends must transform frames in the order they travel.
class TBotEncrypty
{
public:
    using KeyBytes = std::array<uint8_t, 8>;

    // Loads the key of the hello into both the working and the initial key.
    void SetKey(const uint8_t *key8);
    // Transforms count bytes from start on in place and advances the key; a count of 0 or less does nothing.
    void Transform(char *buffer, int start, int count);
    // A whole frame: the payload after the 3 header bytes.
    void TransformFrame(char *frame, int size) { Transform(frame, 3, size - 3); }

    KeyBytes Key{};
    KeyBytes InitialKey{};
};

} // namespace zam
