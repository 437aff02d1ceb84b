/*
 * Checks the NTLM hashes and responses against known values, then walks through the three messages
 * of a handshake: negotiate, a challenge assembled by hand, and authenticate. The parsed challenge
 * is passed on to authenticateMessage, so the server challenge and target information must survive
 * parsing for the last checks to hold. Fixed client inputs make the LM response repeatable.
 */
#include "client/net/Ntlm.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace zam::ntlm;

// Published example values of the NTLM protocol (user "User", domain "Domain", password "Password", server challenge
// 0123456789abcdef, client challenge aaaaaaaaaaaaaaaa).
TEST(Ntlm, ResponsesMatchThePublishedExamples)
{
    const QByteArray server = QByteArray::fromHex("0123456789abcdef");
    const QByteArray client = QByteArray::fromHex("aaaaaaaaaaaaaaaa");
    EXPECT_EQ(ntHash(QStringLiteral("Password")).toHex(), "a46ecfd7d3e5be03630ec990b6f5164d");
    EXPECT_EQ(ntlmV1Response(ntHash(QStringLiteral("Password")), server).toHex(),
              "67c43011f30298a2ad35ece64f16331c44bdbed927841f94");
    // The key for the version 2 responses depends on user and domain as well as on the password.
    const QByteArray owf = ntOwfV2(QStringLiteral("User"), QStringLiteral("Domain"), QStringLiteral("Password"));
    EXPECT_EQ(owf.toHex(), "0c868a403bfd7a93a3001ef22ef02e3f");
    // The last 8 bytes are the client challenge itself, appended to the 16-byte HMAC.
    EXPECT_EQ(lmV2Response(owf, server, client).toHex(), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
}

TEST(Ntlm, MessagesCarryTheirFieldsWhereTheProtocolPutsThem)
{
    const QByteArray t1 = negotiateMessage(QStringLiteral("ws1"), QStringLiteral("zamdom"));
    // The explicit size is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    ASSERT_TRUE(t1.startsWith(QByteArray("NTLMSSP\0\1\0\0\0", 12)));
    // A field is described by a 16-bit length, a 16-bit allocated size that is skipped here, and a
    // 32-bit offset from the start of the message.
    const auto field = [](const QByteArray &m, int at) {
        const int len = qFromLittleEndian<uint16_t>(m.constData() + at);
        const int off = int(qFromLittleEndian<uint32_t>(m.constData() + at + 4));
        return m.mid(off, len);
    };
    // Both names were passed in lower case: this message carries them in upper case, one byte per
    // character.
    EXPECT_EQ(field(t1, 16), "ZAMDOM");
    EXPECT_EQ(field(t1, 24), "WS1");

    // A challenge with target information asks for NTLMv2.
    QByteArray t2("NTLMSSP\0\2\0\0\0", 12);
    t2.resize(48, '\0');
    const QByteArray info = QByteArray::fromHex("02000c0044006f006d00610069006e000000000000");
    qToLittleEndian<uint16_t>(0, t2.data() + 12);
    qToLittleEndian<uint32_t>(0x00000201, t2.data() + 20);
    t2.replace(24, 8, QByteArray::fromHex("0123456789abcdef"));
    qToLittleEndian<uint16_t>(uint16_t(info.size()), t2.data() + 40);
    qToLittleEndian<uint16_t>(uint16_t(info.size()), t2.data() + 42);
    // The fixed part is 48 bytes long, so the target information appended next starts exactly at
    // this offset.
    qToLittleEndian<uint32_t>(48, t2.data() + 44);
    t2 += info;
    const Challenge c = parseChallenge(t2);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.serverChallenge.toHex(), "0123456789abcdef");
    EXPECT_EQ(c.targetInfo, info);

    const QByteArray t3 =
        authenticateMessage(QStringLiteral("Domain"), QStringLiteral("ws1"), QStringLiteral("User"),
                            QStringLiteral("Password"), c, QByteArray::fromHex("aaaaaaaaaaaaaaaa"), 1);
    ASSERT_TRUE(t3.startsWith(QByteArray("NTLMSSP\0\3\0\0\0", 12)));
    // Unlike the first message, names here are UTF-16 little-endian and keep their case.
    EXPECT_EQ(field(t3, 28), QByteArray("D\0o\0m\0a\0i\0n\0", 12));
    EXPECT_EQ(field(t3, 36), QByteArray("U\0s\0e\0r\0", 8));
    EXPECT_EQ(field(t3, 12).toHex(), "86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa");
    const QByteArray nt = field(t3, 20);
    // NTProofStr, then the blob that ends with the target information and four zero bytes.
    EXPECT_EQ(nt.size(), 16 + 28 + info.size() + 4);
    EXPECT_EQ(nt.mid(16 + 28, info.size()), info);
    const QByteArray owf = ntOwfV2(QStringLiteral("User"), QStringLiteral("Domain"), QStringLiteral("Password"));
    // The proof is recomputed over the server challenge and everything behind the proof, so it
    // holds only if the blob was sent exactly as it was hashed.
    EXPECT_EQ(nt.left(16), hmacMd5(owf, c.serverChallenge + nt.mid(16)));

    // An empty message, a long enough one of type 1 instead of 2, and a challenge cut at byte 20,
    // before the server challenge at 24.
    for (const QByteArray &bad :
         {QByteArray(), QByteArray("NTLMSSP\0\1\0\0\0", 12) + QByteArray(40, '\0'), t2.left(20)})
        EXPECT_FALSE(parseChallenge(bad).valid);
}
