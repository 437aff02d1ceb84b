#include "base/HexCipher.h"

#include <nettle/des.h>

#include "base/Exception.h"
#include "base/Gbk.h"

namespace zam {

namespace {

struct DesKey
{
    des_ctx ctx;

    explicit DesKey(const QByteArray &key)
    {
        uint8_t raw[DES_KEY_SIZE] = {};
        memcpy(raw, key.constData(), static_cast<size_t>(qMin<qsizetype>(key.size(), DES_KEY_SIZE)));
        // DES ignores the parity bits, but some nettle versions refuse keys with bad parity; fixing them changes
        // nothing in the cipher. Weak keys are accepted too: stored texts were made with whatever key was set, and
        // nettle still builds the schedule for them (its result only reports the weakness).
        des_fix_parity(DES_KEY_SIZE, raw, raw);
        des_set_key(&ctx, raw);
    }
    ~DesKey() { memset(&ctx, 0, sizeof(ctx)); }
};

int hexDigit(char16_t u)
{
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

int hexDigit(QChar c)
{
    return hexDigit(c.unicode());
}

// Digit values by byte, -1 for the rest: one lookup per character on the history's hot path.
struct HexTable
{
    signed char value[256];
    HexTable()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = static_cast<signed char>(hexDigit(char16_t(i)));
    }
};
const HexTable kHex;

// ECB over the whole blocks of in (a trailing partial block is ignored) into out, zero bytes at the end removed.
void decryptBlocks(const des_ctx &ctx, const uint8_t *in, qsizetype size, QByteArray &out)
{
    const qsizetype whole = size / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    out.resize(whole);
    if (whole == 0)
        return;
    des_decrypt(&ctx, static_cast<size_t>(whole), reinterpret_cast<uint8_t *>(out.data()), in);
    qsizetype n = whole;
    while (n > 0 && out[n - 1] == '\0')
        --n;
    out.truncate(n);
}

[[noreturn]] void notHex()
{
    throw Exception(QStringLiteral("Error: not a Hex String"));
}

} // namespace

QByteArray EncryptStr(const QByteArray &text, const QByteArray &key)
{
    if (!text.isEmpty() && text.back() == '\0')
        throw Exception(QStringLiteral("Error: the last char is NULL char."));
    if (text.isEmpty())
        return {};
    QByteArray plain = text;
    if (const auto rest = plain.size() % DES_BLOCK_SIZE)
        plain.append(DES_BLOCK_SIZE - rest, '\0');
    DesKey k(key);
    QByteArray out(plain.size(), Qt::Uninitialized);
    // nettle's des_encrypt works block by block without chaining: ECB.
    des_encrypt(&k.ctx, static_cast<size_t>(plain.size()), reinterpret_cast<uint8_t *>(out.data()),
                reinterpret_cast<const uint8_t *>(plain.constData()));
    return out;
}

QByteArray DecryptStr(const QByteArray &cipher, const QByteArray &key)
{
    QByteArray out;
    if (cipher.size() < DES_BLOCK_SIZE)
        return out;
    DesKey k(key);
    decryptBlocks(k.ctx, reinterpret_cast<const uint8_t *>(cipher.constData()), cipher.size(), out);
    return out;
}

QString EncryptBytesHex(const QByteArray &text, const QByteArray &key)
{
    return QString::fromLatin1(EncryptStr(text, key).toHex().toUpper());
}

QString EncryptStrHex(const QString &text, const QString &key)
{
    return EncryptBytesHex(gbkEncode(text), gbkEncode(key));
}

QByteArray DecryptHexToBytes(const QString &hexText, const QByteArray &key)
{
    QByteArray cipher;
    cipher.reserve(hexText.size() / 2);
    for (qsizetype i = 0; i + 1 < hexText.size(); i += 2) {
        const int hi = hexDigit(hexText[i]);
        const int lo = hexDigit(hexText[i + 1]);
        if (hi < 0 || lo < 0)
            notHex();
        cipher.append(static_cast<char>(hi << 4 | lo));
    }
    return DecryptStr(cipher, key);
}

QString DecryptStrHex(const QString &hexText, const QString &key)
{
    return gbkDecode(DecryptHexToBytes(hexText, gbkEncode(key)));
}

struct HexCipherKey::Schedule : DesKey
{
    using DesKey::DesKey;
};

HexCipherKey::HexCipherKey(const QByteArray &key)
    : m_schedule(std::make_unique<Schedule>(key))
{
}

HexCipherKey::~HexCipherKey() = default;

QString HexCipherKey::EncryptHex(const QByteArray &text) const
{
    if (!text.isEmpty() && text.back() == '\0')
        throw Exception(QStringLiteral("Error: the last char is NULL char."));
    if (text.isEmpty())
        return {};
    QByteArray plain = text;
    if (const auto rest = plain.size() % DES_BLOCK_SIZE)
        plain.append(DES_BLOCK_SIZE - rest, '\0');
    QByteArray out(plain.size(), Qt::Uninitialized);
    des_encrypt(&m_schedule->ctx, static_cast<size_t>(plain.size()), reinterpret_cast<uint8_t *>(out.data()),
                reinterpret_cast<const uint8_t *>(plain.constData()));
    return QString::fromLatin1(out.toHex().toUpper());
}

bool HexCipherKey::DecryptHex(const char *hex, qsizetype size, QByteArray &out) const
{
    // The cipher bytes go into out and are deciphered where they lie (ECB allows it): the key holds no state of a
    // call, so threads may share it.
    const qsizetype bytes = size / 2;
    out.resize(bytes);
    auto *dst = reinterpret_cast<uint8_t *>(out.data());
    const auto *src = reinterpret_cast<const uint8_t *>(hex);
    for (qsizetype i = 0; i < bytes; ++i) {
        const int hi = kHex.value[src[2 * i]];
        const int lo = kHex.value[src[2 * i + 1]];
        if ((hi | lo) < 0)
            return false;
        dst[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    const qsizetype whole = bytes / DES_BLOCK_SIZE * DES_BLOCK_SIZE;
    if (whole > 0)
        des_decrypt(&m_schedule->ctx, static_cast<size_t>(whole), dst, dst);
    qsizetype n = whole;
    while (n > 0 && dst[n - 1] == 0)
        --n;
    out.truncate(n);
    return true;
}

int HexToInt(const QString &s)
{
    // Unsigned arithmetic: a long text wraps like the 32-bit integer it is read into, without undefined behaviour.
    uint32_t v = 0;
    for (QChar c : s) {
        const int d = hexDigit(c);
        if (d < 0)
            notHex();
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return static_cast<int>(v);
}

} // namespace zam
