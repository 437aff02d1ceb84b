// Report bodies, the operating-system code and the string unscrambler.
#include <gtest/gtest.h>

#include "toolkit/ToolReport.h"
#include "toolkit/ToolSystem.h"

using namespace zam::tools;

// Checks pure text functions against fixed results: masking and encoding of report text, system
// codes, scrambling, hex numbers and ids. The functions are called directly, without fixtures.
TEST(ReportText, MaskingAndEncoding)
{
    EXPECT_EQ(MaskReportWords("SELECT count(*) FROM t; --"), "[4] [8][26][21][25] FROM t[32] [19]");
    // Words are masked inside longer words too: the "and" in Standard becomes [14].
    EXPECT_EQ(MaskReportWords("Standard"), "St[14]ard");
    EXPECT_EQ(MaskReportWords("C:\\Apps\\"), "C[31][29]Apps[29]");
    // The message step first swaps ? and & for two-byte characters, whose bytes are then escaped.
    EXPECT_EQ(UrlEncodeReportText(ReportMessageText("a?b&c")), "a%A3%BFb%A9%7Dc");
    EXPECT_EQ(UrlEncodeReportText("x= y\t\n&[1]"), "x=%20y%09%0A&%5B1%5D");
    // The bytes are GBK; UTF-8 would give three.
    EXPECT_EQ(UrlEncodeReportText(QString::fromUtf8("中")), "%D6%D0");
}

TEST(ReportText, OperatingSystemCodes)
{
    EXPECT_EQ(GetOsCaptionCode("microsoft windows 7 enterprise"), 9);
    // The caption also contains "enterprise", but the server code wins.
    EXPECT_EQ(GetOsCaptionCode("microsoft windows server 2008 r2 enterprise"), 10);
    EXPECT_EQ(GetOsCaptionCode("microsoft windows xp professional"), 6);
    EXPECT_EQ(GetOsCaptionCode("microsoft windows 10 pro"), 0);
    EXPECT_EQ(GetOsCaptionCode(""), 0);
}

TEST(Unscrambler, RoundTripAndKeySign)
{
    for (const QString &plain : {QStringLiteral("http://"), QStringLiteral("Online"), QStringLiteral("在线更新 x")}) {
        for (int key : {1, 77, 4242, 32767}) {
            const QString stored = ScrambleText(key, plain);
            if (stored.isEmpty())
                continue; // a key that would store a NUL is not used
            EXPECT_NE(stored, plain);
            EXPECT_EQ(UnscrambleText(key, stored), plain);
            // The key's sign makes no difference.
            EXPECT_EQ(UnscrambleText(-key, stored), plain);
        }
    }
    // Too long a text is refused with an empty result.
    EXPECT_TRUE(UnscrambleText(5, QString(40000, u'x')).isEmpty());
}

#include "toolkit/ToolRegistry.h"

TEST(RegistryTexts, HexAndGuid)
{
    EXPECT_EQ(NumberToHex8(0), "00000000");
    EXPECT_EQ(NumberToHex8(255), "000000FF");
    // Only the low 32 bits are kept.
    EXPECT_EQ(NumberToHex8(4294967296ull + 1), "00000001");
    const QString guid = NewGuidText();
    EXPECT_EQ(guid.size(), 36);
    EXPECT_EQ(guid, guid.toUpper());
    EXPECT_FALSE(guid.contains(u'{'));
    // The machine id is made once and then kept.
    const QString id = GetMachineId();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(GetMachineId(), id);
}
