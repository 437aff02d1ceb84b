#include <gtest/gtest.h>

#include "base/Gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

using namespace zam;

TEST(Gbk, RoundTripAndLength)
{
    const QString text = QStringLiteral("宋体 abc 中文");
    const QByteArray bytes = gbkEncode(text);
    EXPECT_EQ(bytes.size(), 4 + 1 + 3 + 1 + 4);
    EXPECT_EQ(bytes.left(2), QByteArray("\xCB\xCE"));
    EXPECT_EQ(gbkDecode(bytes), text);
    EXPECT_EQ(gbkLength(text), 13);
    EXPECT_EQ(gbkLength(QString()), 0);
}

TEST(Gbk, CutNeverSplitsADoubleByteCharacter)
{
    struct Case
    {
        QString text;
        int max;
        QString expected;
    } cases[] = {
        {QStringLiteral("中文"), 4, QStringLiteral("中文")},
        {QStringLiteral("中文"), 3, QStringLiteral("中")},
        {QStringLiteral("中文"), 1, QString()},
        {QStringLiteral("a中文"), 2, QStringLiteral("a")},
        {QStringLiteral("a中文"), 3, QStringLiteral("a中")},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(gbkCut(c.text, c.max), c.expected) << c.text.toStdString() << " " << c.max;
        EXPECT_EQ(gbkCutBytes(gbkEncode(c.text), c.max), gbkEncode(c.expected)) << c.text.toStdString();
    }
}

TEST(Gbk, CutBytesReadsCharactersFromTheStart)
{
    // "\xB0\xA1" is one character; its trail byte 0xA1 also looks like a lead byte.
    const QByteArray bytes("\xB0\xA1\xB0\xA1x", 5);
    EXPECT_EQ(gbkCutBytes(bytes, 3), QByteArray("\xB0\xA1"));
    EXPECT_EQ(gbkCutBytes(bytes, 4), QByteArray("\xB0\xA1\xB0\xA1"));
    // A lone lead byte at the end counts as one byte.
    EXPECT_EQ(gbkCutBytes(QByteArray("ab\xB0", 3), 3), QByteArray("ab\xB0", 3));
}

TEST(Gbk, SevenBitTextsConvertAsTheConverterDoes)
{
    // Every seven-bit character alone and in a longer text, and the first byte past them, against the converter.
    QStringEncoder encoder("GBK");
    QStringDecoder decoder("GBK");
    QString all;
    for (char16_t c = 0; c < 0x81; ++c) {
        const QString one(QChar{c});
        if (c < 0x80)
            all += one;
        EXPECT_EQ(gbkEncode(one), QByteArray(encoder.encode(one))) << int(c);
        const QByteArray byte(1, char(c));
        EXPECT_EQ(gbkDecode(byte), QString(decoder.decode(byte))) << int(c);
    }
    EXPECT_EQ(gbkEncode(all), QByteArray(encoder.encode(all)));
    EXPECT_EQ(gbkDecode(gbkEncode(all)), all);
}
