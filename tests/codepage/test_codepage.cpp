#include "codepage/CodePageTable.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

#include <cstdio>

using namespace zam;

namespace {

// The character a double-byte code stands for in the named code set, by the system's converter; nothing where the
// converter leaves the code undefined or puts it in the private-use area.
std::optional<char32_t> decodeChar(const char *codec, std::uint16_t code)
{
    QStringDecoder decoder(codec);
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    const QString text = decoder(QByteArrayView(bytes, 2));
    if (decoder.hasError() || text.size() != 1)
        return std::nullopt;
    const char16_t c = text.at(0).unicode();
    if (c == 0xFFFD || c < 0x80 || (c >= 0xE000 && c <= 0xF8FF) || QChar::isSurrogate(c))
        return std::nullopt;
    return c;
}

std::vector<std::uint16_t> big5Codes()
{
    std::vector<std::uint16_t> codes;
    for (unsigned lead = 0xA1; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail <= 0x7E || trail >= 0xA1)
                codes.push_back(std::uint16_t(lead << 8 | trail));
        }
    }
    return codes;
}

std::vector<std::uint16_t> gbCodes()
{
    std::vector<std::uint16_t> codes;
    for (unsigned first = 0xA1; first <= 0xF7; ++first) {
        for (unsigned second = 0xA1; second <= 0xFE; ++second)
            codes.push_back(std::uint16_t(first << 8 | second));
    }
    return codes;
}

std::string hex(std::uint16_t code)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", code);
    return text;
}

} // namespace

// Read before anything calls InitCodePageTables(): the tables must already be full, and no entry left unwritten
// (0 is neither a code nor the no-counterpart mark).
TEST(CodePageTable, TablesAreFullBeforeAnyCall)
{
    EXPECT_EQ(Big5ToGbTable.size(), 14758u);
    EXPECT_EQ(GbToBig5Table.size(), 8178u);
    for (std::size_t i = 0; i < Big5ToGbTable.size(); ++i)
        ASSERT_NE(Big5ToGbTable[i], 0) << "Big5 index " << i;
    for (std::size_t i = 0; i < GbToBig5Table.size(); ++i)
        ASSERT_NE(GbToBig5Table[i], 0) << "GB2312 index " << i;
    EXPECT_EQ(Big5ToGbTable.front(), kNoCounterpart); // the ideographic space
    EXPECT_EQ(GbToBig5Table.front(), kNoCounterpart);
}

TEST(CodePageTable, IndexFollowsTheByteRanges)
{
    struct Case
    {
        bool big5;
        std::uint16_t code;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {true, 0xA140, 0},
        {true, 0xA17E, 62},
        {true, 0xA1A1, 63},
        {true, 0xA1FE, 156},
        {true, 0xA240, 157},
        {true, 0xA4BA, 559},
        {true, 0xFEFE, 14757},
        {true, 0xA13F, std::nullopt},
        {true, 0xA17F, std::nullopt},
        {true, 0xA1A0, std::nullopt},
        {true, 0xA1FF, std::nullopt},
        {true, 0xA040, std::nullopt},
        {true, 0xFF40, std::nullopt},
        {true, 0x4140, std::nullopt},
        {false, 0xA1A1, 0},
        {false, 0xA1FE, 93},
        {false, 0xA2A1, 94},
        {false, 0xF7FE, 8177},
        {false, 0xA1A0, std::nullopt},
        {false, 0xA1FF, std::nullopt},
        {false, 0xA0A1, std::nullopt},
        {false, 0xF8A1, std::nullopt},
        {false, 0xA140, std::nullopt},
    };
    for (const Case &c : cases) {
        const auto index = c.big5 ? big5Index(c.code) : gbIndex(c.code);
        EXPECT_EQ(index, c.index) << (c.big5 ? "Big5 " : "GB2312 ") << hex(c.code);
    }
}

TEST(CodePageTable, KnownCounterparts)
{
    struct Case
    {
        bool big5;
        std::uint16_t code;
        std::uint16_t entry;
        const char *what;
    };
    const Case cases[] = {
        {true, 0xA140, 0x2020, "ideographic space: two blanks"},
        {true, 0xA141, 0xA3AC, "full-width comma: the same"},
        {true, 0xA14D, 0xA3AC, "small comma: the full-width comma"},
        {true, 0xA440, 0xD2BB, "一: the same"},
        {true, 0xA4BA, 0xC4DA, "內: 内"},
        {true, 0xB36F, 0xD5E2, "這: 这"},
        {true, 0xC6A4, 0x2020, "extension area: none"},
        {true, 0xFEFE, 0x2020, "undefined"},
        {false, 0xA1A1, 0x2020, "ideographic space: two blanks"},
        {false, 0xA1A2, 0xA142, "ideographic comma: the same"},
        {false, 0xA2A1, 0x2020, "undefined"},
        {false, 0xB0A1, 0xB0DA, "啊: the same"},
        {false, 0xB0AE, 0xB752, "爱: 愛"},
        {false, 0xB9FA, 0xB0EA, "国: 國"},
        {false, 0xD5E2, 0xB36F, "这: 這"},
        {false, 0xD7FA, 0x2020, "undefined"},
        {false, 0xD7FE, 0x2020, "undefined"},
        {false, 0xF7FE, 0x2020, "齄: none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.big5 ? "Big5 " : "GB2312 ") + hex(c.code) + " " + c.what);
        const std::size_t index = *(c.big5 ? big5Index(c.code) : gbIndex(c.code));
        EXPECT_EQ(c.big5 ? Big5ToGbTable[index] : GbToBig5Table[index], c.entry);
        const auto found = c.big5 ? big5ToGb(c.code) : gbToBig5(c.code);
        if (c.entry == kNoCounterpart)
            EXPECT_FALSE(found.has_value());
        else
            EXPECT_EQ(found, c.entry);
    }
    EXPECT_FALSE(big5ToGb(0xA17F).has_value());
    EXPECT_FALSE(gbToBig5(0xF8A1).has_value());
}

// Every entry is either two blanks or a code of the other set, only codes that their own set defines have one, and
// where the other set holds the very same character the entry is that character. The system's converter judges both
// code sets independently of the generator.
TEST(CodePageTable, EntriesAreCodesOfTheOtherSet)
{
    if (!QStringDecoder("GB2312").isValid() || !QStringDecoder("windows-950").isValid())
        GTEST_SKIP() << "no GB2312 or code page 950 converter here";

    struct Direction
    {
        const char *name;
        std::vector<std::uint16_t> codes;
        const char *sourceCodec;
        const char *targetCodec;
        std::optional<std::uint16_t> (*lookup)(std::uint16_t);
        bool (*targetInRange)(std::uint16_t);
    };
    const Direction directions[] = {
        {"Big5", big5Codes(), "windows-950", "GB2312", big5ToGb,
         [](std::uint16_t c) { return gbIndex(c).has_value(); }},
        {"GB2312", gbCodes(), "GB2312", "windows-950", gbToBig5,
         [](std::uint16_t c) { return big5Index(c) && (c >> 8) <= 0xF9; }},
    };
    for (const Direction &d : directions) {
        int twins = 0;
        for (std::uint16_t code : d.codes) {
            const auto entry = d.lookup(code);
            const auto source = decodeChar(d.sourceCodec, code);
            SCOPED_TRACE(std::string(d.name) + " " + hex(code) + " -> " + (entry ? hex(*entry) : "none"));
            if (entry) {
                ASSERT_TRUE(d.targetInRange(*entry));
                ASSERT_TRUE(source.has_value()) << "an undefined code has a counterpart";
                ASSERT_TRUE(decodeChar(d.targetCodec, *entry).has_value()) << "not a character of the other set";
            }
            if (!source || *source == U'\u3000')
                continue;
            QStringEncoder encoder(d.targetCodec);
            const QByteArray bytes = encoder(QString(QChar(char16_t(*source))));
            if (encoder.hasError() || bytes.size() != 2)
                continue;
            const std::uint16_t twin = std::uint16_t(std::uint8_t(bytes[0]) << 8 | std::uint8_t(bytes[1]));
            if (!d.targetInRange(twin) || !decodeChar(d.targetCodec, twin))
                continue;
            ++twins;
            ASSERT_TRUE(entry && decodeChar(d.targetCodec, *entry) == source)
                << "the same character is at " << hex(twin);
        }
        // Guards the check above against a converter that knows next to nothing.
        EXPECT_GT(twins, 4000) << d.name;
    }
}
