/*
 * Checks TBotEncrypty's scrambling and the way its key advances from frame to frame. Known results
 * pin down single steps, and an independent inverse, Unscrambler, follows hundreds of random
 * frames. Both ends keep a key of 8 bytes that changes with the plain bytes, so frames must be
 * undone in the order they were made.
 */
#include "client/protocol/BotEncrypty.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <array>

using namespace zam;

namespace {

// The receiving end, written from the wire description: each plain byte is the cipher byte xor the previous cipher
// byte xor the key byte of its position; the key then takes the end-around-carry sum of the plain bytes.
struct Unscrambler
{
    std::array<uint8_t, 8> key;
    QByteArray undo(const QByteArray &cipher)
    {
        QByteArray plain(cipher.size(), '\0');
        for (int n = 0; n < cipher.size(); ++n) {
            const uint8_t c = uint8_t(cipher[n]);
            const uint8_t prev = n ? uint8_t(cipher[n - 1]) : 0;
            plain[n] = char(n ? (c ^ prev ^ key[n % 8]) : (c ^ key[0]));
        }
        // A loop of its own, because the whole frame is decoded with the old key: byte 8 uses
        // key[0] again and must not see the sum with byte 0.
        for (int n = 0; n < plain.size(); ++n) {
            int s = key[n % 8] + uint8_t(plain[n]);
            if (s > 255)
                s -= 255;
            key[n % 8] = uint8_t(s);
        }
        return plain;
    }
};

const uint8_t HelloKey[8] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};

} // namespace

TEST(Scrambler, ZeroPayloadIsTheRunningXorOfTheKeyAndKeepsTheKey)
{
    TBotEncrypty e;
    e.SetKey(HelloKey);
    QByteArray buf(3 + 12, '\0');
    e.Transform(buf.data(), 3, 12);
    EXPECT_EQ(buf.left(3), QByteArray(3, '\0')) << "header stays plain";
    uint8_t expect = HelloKey[0];
    EXPECT_EQ(uint8_t(buf[3]), expect);
    // With HelloKey the bytes run 11, 33, 00, 44 in hex. Twelve bytes also cover the return to key
    // byte 0 at n = 8.
    for (int n = 1; n < 12; ++n) {
        expect ^= HelloKey[n % 8];
        EXPECT_EQ(uint8_t(buf[3 + n]), expect) << n;
    }
    EXPECT_EQ(e.Key, e.InitialKey);
}

TEST(Scrambler, KeyUpdateCarriesEndAround)
{
    struct Case
    {
        uint8_t key0, plain0, next0;
    };
    const Case cases[] = {
        {0xF0, 0x0F, 0xFF}, // 255 stays
        {0xF0, 0x10, 0x01}, // 256 becomes 1
        {0xFF, 0xFF, 0xFF}, // 510 becomes 255
        {0x00, 0x01, 0x01},
    };
    for (const Case &c : cases) {
        uint8_t key[8] = {c.key0, 1, 2, 3, 4, 5, 6, 7};
        TBotEncrypty e;
        e.SetKey(key);
        char b[1] = {char(c.plain0)};
        e.Transform(b, 0, 1);
        EXPECT_EQ(e.Key[0], c.next0) << int(c.key0) << "+" << int(c.plain0);
        EXPECT_EQ(e.Key[1], 1) << "positions without bytes keep their value";
        EXPECT_EQ(e.InitialKey[0], c.key0);
    }
}

TEST(Scrambler, EmptyPayloadsLeaveTheKeyAndConsecutiveFramesUseNewKeys)
{
    TBotEncrypty e;
    e.SetKey(HelloKey);
    QByteArray header("\x1e\x03\x00", 3);
    // Lengths of 0 and below must be ignored.
    e.Transform(header.data(), 3, 0);
    e.Transform(header.data(), 3, -5);
    EXPECT_EQ(e.Key, e.InitialKey);

    QByteArray a("abcdefgh"), b("abcdefgh");
    // For the first byte, a gives 0x61 ^ 0x11 = 0x70. The key byte becomes 0x72, so b gives 0x13.
    e.Transform(a.data(), 0, int(a.size()));
    e.Transform(b.data(), 0, int(b.size()));
    EXPECT_NE(a, b);
}

TEST(Scrambler, ManyFramesOfAnySizeUnscrambleWithTheAdvancingKey)
{
    TBotEncrypty e;
    e.SetKey(HelloKey);
    Unscrambler u;
    std::copy(std::begin(HelloKey), std::end(HelloKey), u.key.begin());
    // The fixed seed repeats the same frames on each run.
    QRandomGenerator rng(7);
    for (int i = 0; i < 500; ++i) {
        QByteArray plain(int(rng.bounded(0, 300)), '\0');
        for (auto &ch : plain)
            ch = char(rng.bounded(256));
        // Adding 255 leaves a nonzero key byte as it was and turns 0 into 255.
        if (i % 50 == 0)
            plain.fill(char(0xFF));
        QByteArray wire = plain;
        e.Transform(wire.data(), 0, int(wire.size()));
        // Stops at the first mismatch, since the keys may disagree from then on.
        ASSERT_EQ(u.undo(wire), plain) << "frame " << i;
    }
    EXPECT_EQ(e.Key, u.key);
}
