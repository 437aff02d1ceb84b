/*
 * Builds and reads the NTLM handshake messages as little-endian byte arrays. A caller sends the
 * result of negotiateMessage, gives the reply to parseChallenge and, once the Challenge is marked
 * valid, passes it to authenticateMessage, which does not check that mark itself. Each message is
 * a fixed-size header whose security buffers point at bytes appended behind it. The hash functions
 * feed one another: the password hash keys the NTLMv1 response directly, or the NTLMv2 key from
 * which both v2 responses are made. No state is kept between calls.
 */
#include "client/net/Ntlm.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QtEndian>

#include <nettle/des.h>
#include <nettle/hmac.h>
#include <nettle/md4.h>

namespace zam::ntlm {

namespace {

constexpr uint32_t NegotiateUnicode = 0x00000001;
constexpr uint32_t NegotiateOem = 0x00000002;
constexpr uint32_t RequestTarget = 0x00000004;
constexpr uint32_t NegotiateNtlm = 0x00000200;
constexpr uint32_t DomainSupplied = 0x00001000;
constexpr uint32_t WorkstationSupplied = 0x00002000;
constexpr uint32_t AlwaysSign = 0x00008000;

// The explicit length keeps the closing zero, which is part of the eight-byte signature.
const QByteArray Signature("NTLMSSP\0", 8);

// Low byte first whatever the host order, with no terminator: "A" becomes 41 00. A character
// outside the basic plane gives two units, so four bytes.
QByteArray utf16le(const QString &s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// Overwrites bytes in place, so the array must already reach past the field.
void putU16(QByteArray &b, int at, uint16_t v)
{
    qToLittleEndian(v, b.data() + at);
}

void putU32(QByteArray &b, int at, uint32_t v)
{
    qToLittleEndian(v, b.data() + at);
}

// A security buffer: length, allocated length, offset of the bytes appended to the message.
void putBuffer(QByteArray &msg, int at, const QByteArray &bytes)
{
    putU16(msg, at, uint16_t(bytes.size()));
    putU16(msg, at + 2, uint16_t(bytes.size()));
    // Must come before the append, while the size is still the offset where the bytes will start.
    // After a 32-byte header, a 4-byte domain gets offset 32 and the host behind it 36.
    putU32(msg, at + 4, uint32_t(msg.size()));
    msg.append(bytes);
}

// A descriptor that does not fit in the message, or points outside it, gives an empty array, the
// same as a zero length.
QByteArray readBuffer(const QByteArray &msg, int at)
{
    if (msg.size() < at + 8)
        return {};
    const uint16_t len = qFromLittleEndian<uint16_t>(msg.constData() + at);
    const uint32_t off = qFromLittleEndian<uint32_t>(msg.constData() + at + 4);
    // The offset is tested first so that the subtraction cannot go below zero. In a 48-byte
    // message, offset 40 with length 10 is refused because only 8 bytes remain.
    if (off > uint32_t(msg.size()) || len > msg.size() - off)
        return {};
    return msg.mid(off, len);
}

// Spreads the 56 key bits over eight bytes, seven in the upper bits of each, then encrypts one
// block. A low bit that gives way to parity moves to the next byte: key7[0] = 0x01 puts 0x80 into
// key[1]. The block must hold at least 8 bytes.
QByteArray desEncrypt(const unsigned char key7[7], const QByteArray &block)
{
    unsigned char key[8];
    key[0] = key7[0];
    key[1] = uint8_t(key7[0] << 7 | key7[1] >> 1);
    key[2] = uint8_t(key7[1] << 6 | key7[2] >> 2);
    key[3] = uint8_t(key7[2] << 5 | key7[3] >> 3);
    key[4] = uint8_t(key7[3] << 4 | key7[4] >> 4);
    key[5] = uint8_t(key7[4] << 3 | key7[5] >> 5);
    key[6] = uint8_t(key7[5] << 2 | key7[6] >> 6);
    key[7] = uint8_t(key7[6] << 1);
    des_fix_parity(8, key, key);
    des_ctx ctx;
    des_set_key(&ctx, key); // a weak key still encrypts; the protocol gives no other choice
    QByteArray out(8, '\0');
    des_encrypt(&ctx, 8, reinterpret_cast<uint8_t *>(out.data()), reinterpret_cast<const uint8_t *>(block.constData()));
    return out;
}

QByteArray oem(const QString &s)
{
    return s.toUpper().toLatin1();
}

} // namespace

QByteArray hmacMd5(const QByteArray &key, const QByteArray &data)
{
    hmac_md5_ctx ctx;
    hmac_md5_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t *>(key.constData()));
    hmac_md5_update(&ctx, size_t(data.size()), reinterpret_cast<const uint8_t *>(data.constData()));
    QByteArray out(MD5_DIGEST_SIZE, '\0');
    hmac_md5_digest(&ctx, MD5_DIGEST_SIZE, reinterpret_cast<uint8_t *>(out.data()));
    return out;
}

// MD4 over the UTF-16LE text; an empty password still yields 16 bytes.
QByteArray ntHash(const QString &password)
{
    const QByteArray p = utf16le(password);
    md4_ctx ctx;
    md4_init(&ctx);
    md4_update(&ctx, size_t(p.size()), reinterpret_cast<const uint8_t *>(p.constData()));
    QByteArray out(MD4_DIGEST_SIZE, '\0');
    md4_digest(&ctx, MD4_DIGEST_SIZE, reinterpret_cast<uint8_t *>(out.data()));
    return out;
}

QByteArray ntlmV1Response(const QByteArray &hash, const QByteArray &serverChallenge)
{
    QByteArray key = hash.left(16);
    // Padding 16 bytes to 21 gives three 7-byte DES keys; the last is hash bytes 14 and 15
    // followed by five zeros. Each encrypts the same 8-byte challenge, so the response has 24
    // bytes.
    key.resize(21, '\0');
    const auto *k = reinterpret_cast<const unsigned char *>(key.constData());
    return desEncrypt(k, serverChallenge) + desEncrypt(k + 7, serverChallenge) + desEncrypt(k + 14, serverChallenge);
}

QByteArray ntOwfV2(const QString &user, const QString &domain, const QString &password)
{
    // Only the user name is upper-cased: "Bob" and "BOB" give the same key, "Corp" and "CORP" do
    // not.
    return hmacMd5(ntHash(password), utf16le(user.toUpper() + domain));
}

QByteArray lmV2Response(const QByteArray &owf, const QByteArray &serverChallenge, const QByteArray &clientChallenge)
{
    // The client challenge follows the 16-byte MAC in clear, since the server needs it to compute
    // the same MAC.
    return hmacMd5(owf, serverChallenge + clientChallenge) + clientChallenge;
}

QByteArray negotiateMessage(const QString &host, const QString &domain)
{
    // These names go out in the OEM form although Unicode is offered, because no character set has
    // been agreed yet.
    const QByteArray d = oem(domain.trimmed());
    const QByteArray w = oem(host.trimmed());
    uint32_t flags = NegotiateUnicode | NegotiateOem | RequestTarget | NegotiateNtlm | AlwaysSign;
    if (!d.isEmpty())
        flags |= DomainSupplied;
    if (!w.isEmpty())
        flags |= WorkstationSupplied;
    QByteArray msg = Signature;
    // The header must have its full size before putBuffer runs, as payload offsets are taken from
    // the current size.
    msg.resize(32, '\0');
    putU32(msg, 8, 1);
    putU32(msg, 12, flags);
    putBuffer(msg, 16, d);
    putBuffer(msg, 24, w);
    return msg;
}

Challenge parseChallenge(const QByteArray &message)
{
    Challenge c;
    // The size test comes first and covers every fixed read below, up to the challenge in bytes 24
    // to 31. A refused message returns with valid still false.
    if (message.size() < 32 || !message.startsWith(Signature) ||
        qFromLittleEndian<uint32_t>(message.constData() + 8) != 2)
        return c;
    c.targetName = readBuffer(message, 12);
    c.flags = qFromLittleEndian<uint32_t>(message.constData() + 20);
    c.serverChallenge = message.mid(24, 8);
    // A shorter message has no target information descriptor. The field then stays empty, which
    // makes authenticateMessage choose NTLMv1.
    if (message.size() >= 48)
        c.targetInfo = readBuffer(message, 40);
    c.valid = true;
    return c;
}

QByteArray authenticateMessage(const QString &domain, const QString &host, const QString &user, const QString &password,
                               const Challenge &challenge, QByteArray clientChallenge, uint64_t timestamp)
{
    QByteArray lm, nt;
    if (!challenge.targetInfo.isEmpty()) {
        // Any length other than 8 counts as not given; two 32-bit random words fill the eight
        // bytes.
        if (clientChallenge.size() != 8) {
            clientChallenge = QByteArray(8, '\0');
            QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(clientChallenge.data()), 2);
        }
        if (timestamp == 0) {
            // 100-nanosecond intervals since 1601-01-01.
            timestamp = (uint64_t(QDateTime::currentMSecsSinceEpoch()) + 11644473600000ULL) * 10000ULL;
        }
        const QByteArray owf = ntOwfV2(user, domain, password);
        // Zero-filled, with two version bytes, the time at 8 and the client challenge at 16;
        // target information and four zeros follow.
        QByteArray temp(28, '\0');
        temp[0] = 1;
        temp[1] = 1;
        qToLittleEndian(timestamp, temp.data() + 8);
        temp.replace(16, 8, clientChallenge);
        temp += challenge.targetInfo;
        temp += QByteArray(4, '\0');
        // The MAC also covers the server challenge, but only temp is sent behind it, since the
        // server knows its own challenge. With 60 bytes of target information, temp has 92 bytes
        // and nt 108.
        nt = hmacMd5(owf, challenge.serverChallenge + temp) + temp;
        lm = lmV2Response(owf, challenge.serverChallenge, clientChallenge);
    } else {
        nt = ntlmV1Response(ntHash(password), challenge.serverChallenge);
        lm = nt;
    }
    const bool unicode = challenge.flags & NegotiateUnicode;
    auto text = [unicode](const QString &s) { return unicode ? utf16le(s) : s.toLatin1(); };
    const uint32_t flags = (unicode ? NegotiateUnicode : NegotiateOem) | RequestTarget | NegotiateNtlm | AlwaysSign;

    QByteArray msg = Signature;
    msg.resize(64, '\0');
    putU32(msg, 8, 3);
    putU32(msg, 60, flags);
    // The second argument picks the header slot, while the order of the calls sets the payload
    // order: domain, user, host, then the two responses.
    putBuffer(msg, 28, text(domain.trimmed()));
    putBuffer(msg, 36, text(user));
    putBuffer(msg, 44, text(host.trimmed()));
    putBuffer(msg, 12, lm);
    putBuffer(msg, 20, nt);
    putBuffer(msg, 52, QByteArray());
    return msg;
}

} // namespace zam::ntlm
