#include <gtest/gtest.h>

#include "base/Exception.h"
#include "base/HexCipher.h"

using namespace zam;

namespace {
QString hexOf(const QByteArray &b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

QString thrownText(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("<nothing thrown>");
}
} // namespace

// Published DES test vectors (FIPS 81 ECB example and the classic single-block checks).
TEST(HexCipher, PublishedDesVectors)
{
    const struct
    {
        const char *key, *plain, *cipher;
    } cases[] = {
        {"0123456789ABCDEF", "4E6F772069732074", "3FA40E8A984D4815"},
        {"0123456789ABCDEF", "4E6F77206973207468652074696D6520666F7220616C6C20",
         "3FA40E8A984D48156A271787AB8883F9893D51EC4B563B53"},
        {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
        {"0E329232EA6D0D73", "8787878787878787", "0000000000000000"},
        // A weak key: it must still be usable, stored texts may have been made with one.
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cipher);
        const QByteArray key = QByteArray::fromHex(c.key);
        const QByteArray plain = QByteArray::fromHex(c.plain);
        EXPECT_EQ(hexOf(EncryptStr(plain, key)), QLatin1String(c.cipher));
        EXPECT_EQ(DecryptStr(QByteArray::fromHex(c.cipher), key), plain);
        EXPECT_EQ(DecryptHexToBytes(QString::fromLatin1(c.cipher).toLower(), key), plain);
    }
    // A key shorter than 8 bytes is filled with zero bytes; the empty key is the (weak) all-zero key, whose
    // published vector turns 8CA64DE9C1B123A7 into eight zero bytes, which decryption then strips.
    EXPECT_EQ(DecryptStr(QByteArray::fromHex("8CA64DE9C1B123A7"), QByteArray()), QByteArray());
}

TEST(HexCipher, PaddingAndKeyRules)
{
    EXPECT_EQ(EncryptStrHex(QString(), "k"), QString());
    for (const char *text : {"a", "abcdefgh", "abcdefghi", "0123456789abcdef"}) {
        SCOPED_TRACE(text);
        const QString hex = EncryptStrHex(QString::fromLatin1(text), "secret");
        const qsizetype blocks = (qstrlen(text) + 7) / 8;
        EXPECT_EQ(hex.size(), blocks * 16);
        EXPECT_EQ(hex, hex.toUpper());
        EXPECT_EQ(DecryptStrHex(hex, "secret"), QString::fromLatin1(text));
        EXPECT_EQ(DecryptStrHex(hex.toLower(), "secret"), QString::fromLatin1(text));
    }
    // Only the first 8 key bytes count; a short key equals itself padded with zeros.
    EXPECT_EQ(EncryptStrHex("message", "12345678abc"), EncryptStrHex("message", "12345678xyz"));
    EXPECT_NE(EncryptStrHex("message", "12345678"), EncryptStrHex("message", "12345677"));
    EXPECT_EQ(EncryptStr("message", QByteArray("key")), EncryptStr("message", QByteArray("key\0\0\0\0\0", 8)));
    // Texts and keys are GBK bytes.
    const QString chinese = QString::fromUtf8("代理密码：中文");
    EXPECT_EQ(DecryptStrHex(EncryptStrHex(chinese, QString::fromUtf8("钥匙")), QString::fromUtf8("钥匙")), chinese);
}

TEST(HexCipher, ZeroBytesAndPartialBlocks)
{
    EXPECT_EQ(thrownText([] { EncryptStr(QByteArray("abc\0", 4), "k"); }),
              QLatin1String("Error: the last char is NULL char."));
    // Inner zero bytes survive; zero bytes before the end of the fill are lost with it.
    const QByteArray inner("a\0b", 3);
    EXPECT_EQ(DecryptStr(EncryptStr(inner, "k"), "k"), inner);
    // A trailing partial block and an odd last hex digit are ignored.
    const QByteArray c = EncryptStr("abcdefghij", "k");
    EXPECT_EQ(DecryptStr(c + "xyz", "k"), QByteArray("abcdefghij"));
    EXPECT_EQ(DecryptStr(c.left(8), "k"), QByteArray("abcdefgh"));
    EXPECT_EQ(DecryptHexToBytes(hexOf(c) + "F", "k"), QByteArray("abcdefghij"));
}

TEST(HexCipher, HexTexts)
{
    EXPECT_EQ(HexToInt(QString()), 0);
    EXPECT_EQ(HexToInt("ff"), 255);
    EXPECT_EQ(HexToInt("0A"), 10);
    EXPECT_EQ(HexToInt("7FFFFFFF"), 0x7FFFFFFF);
    for (const char *bad : {"0G", "x1", " 1", "-1", "1."}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(thrownText([&] { HexToInt(QString::fromLatin1(bad)); }), QLatin1String("Error: not a Hex String"));
    }
    EXPECT_EQ(thrownText([] { DecryptStrHex("3FA40E8A984D481G", "k"); }), QLatin1String("Error: not a Hex String"));
}

// A key made once reads and writes exactly what the one-call functions do, over many texts in a row.
TEST(HexCipher, KeyMadeOnceMatchesTheOneCallForms)
{
    const QByteArray key("0123abcd");
    const HexCipherKey once(key);
    const QByteArray texts[] = {"", "a", "exactly8", "nine byte", QByteArray("\xC4\xE3\xBA\xC3 gbk"),
                                QByteArray(1000, 'x')};
    QByteArray out("left from before");
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.left(20).toStdString());
        const QString hex = EncryptBytesHex(text, key);
        EXPECT_EQ(once.EncryptHex(text), hex);
        for (const QByteArray &form : {hex.toLatin1(), hex.toLower().toLatin1(), hex.toLatin1() + "F"}) {
            ASSERT_TRUE(once.DecryptHex(form.constData(), form.size(), out));
            EXPECT_EQ(out, text);
            EXPECT_EQ(out, DecryptHexToBytes(QString::fromLatin1(form), key));
        }
    }
    for (const char *bad : {"3FA40E8A984D481G", "3FA40E8A 84D4810", "\xC3\xA9" "A40E8A984D4810"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(once.DecryptHex(bad, qsizetype(strlen(bad)), out));
    }
    EXPECT_EQ(thrownText([&] { once.EncryptHex(QByteArray("ends in zero", 13)); }),
              QLatin1String("Error: the last char is NULL char."));
}
