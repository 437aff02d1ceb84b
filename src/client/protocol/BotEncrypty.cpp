#include "client/protocol/BotEncrypty.h"

#include <cstring>

namespace zam {

void TBotEncrypty::SetKey(const uint8_t *key8)
{
    std::memcpy(Key.data(), key8, 8);
    std::memcpy(InitialKey.data(), key8, 8);
}

void TBotEncrypty::Transform(char *buffer, int start, int count)
{
    if (count <= 0)
        return;
    auto *p = reinterpret_cast<uint8_t *>(buffer + start);
    const KeyBytes k = Key;
    KeyBytes next = Key;
    uint8_t prev = 0;
    for (int n = 0; n < count; ++n) {
        const uint8_t plain = p[n];
        // The next key is an 8-bit sum with end-around carry of the plain bytes into each position.
        unsigned s = unsigned(next[n & 7]) + plain;
        if (s > 255)
            s -= 255;
        next[n & 7] = uint8_t(s);
        const uint8_t c = n == 0 ? uint8_t(plain ^ k[0]) : uint8_t(plain ^ prev ^ k[n & 7]);
        p[n] = c;
        prev = c;
    }
    Key = next;
}

} // namespace zam
