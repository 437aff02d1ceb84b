/*
 * Checks the conversions between fonts or colours and their text form, such as "Arial", 12,
 * [Bold], [clRed]. Most tests run a table of rows through a writing call, a reading call or both,
 * with SCOPED_TRACE naming the row that fails. Reading goes from left to right into the caller's
 * font and colour, so the tests also pin which values stay as they were when a later part cannot
 * be read. Colour numbers carry blue, green and red from high to low byte, which makes 0x0000FF
 * red.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QGuiApplication>
#include <QPalette>

#include "base/Gbk.h"
#include "gfx/FontText.h"

using namespace zam;

namespace {
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}

QFont makeFont(const QString &family, int size, bool bold, bool italic, bool underline, bool strike)
{
    QFont f(family);
    f.setPointSize(size);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strike);
    return f;
}

// Compares just the six attributes that the text form carries. QFont's own == would also look at
// properties the text cannot hold, so it is not used here.
void expectSameFont(const QFont &a, const QFont &b)
{
    EXPECT_EQ(a.family(), b.family());
    EXPECT_EQ(a.pointSize(), b.pointSize());
    EXPECT_EQ(a.bold(), b.bold());
    EXPECT_EQ(a.italic(), b.italic());
    EXPECT_EQ(a.underline(), b.underline());
    EXPECT_EQ(a.strikeOut(), b.strikeOut());
}
} // namespace

TEST(FontText, WritesTheStoredForm)
{
    // The rows cover a named colour, a plain number (0x123456 has no name and becomes $ with eight
    // hex digits), a system colour with high byte FF, and clNone. Styles appear in the fixed order
    // Bold, Italic, Underline, Strikeout.
    const struct
    {
        QFont font;
        TColor color;
        const char *text;
    } cases[] = {
        {makeFont(u8("宋体"), 9, true, false, true, false), 0x000000, "\"宋体\", 9, [Bold|Underline], [clBlack]"},
        {makeFont("Arial", 12, false, false, false, false), 0x0000FF, "\"Arial\", 12, [], [clRed]"},
        {makeFont("Tahoma", 10, true, true, true, true), 0x123456,
         "\"Tahoma\", 10, [Bold|Italic|Underline|Strikeout], [$00123456]"},
        {makeFont(u8("微软雅黑"), 11, false, true, false, false), 0xFF00000F,
         "\"微软雅黑\", 11, [Italic], [clBtnFace]"},
        {makeFont("Courier New", 8, false, false, false, true), clNone, "\"Courier New\", 8, [Strikeout], [clNone]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FontToString(c.font, c.color, true), u8(c.text));
        // Every text reads back to the same font and colour.
        QFont back("Other");
        // Size, italic and colour start at values that differ from the rows, so a reader that
        // reports success but leaves one of them untouched fails the comparison.
        back.setPointSize(30);
        back.setItalic(true);
        TColor color = 0xABCDEF;
        ASSERT_TRUE(StringToFont(u8(c.text), back, color, true));
        expectSameFont(back, c.font);
        EXPECT_EQ(color, c.color);
    }
    // With the flag false the colour part is left out together with its comma, and the colour
    // argument has no effect on the text.
    EXPECT_EQ(FontToString(makeFont("A", 9, true, true, false, false), 0, false), QString("\"A\", 9, [Bold|Italic]"));
    EXPECT_EQ(FontStyleToString(makeFont("A", 9, true, true, false, false)), QString("Bold|Italic"));
    EXPECT_EQ(FontStyleToString(makeFont("A", 9, false, false, false, false)), QString());
}

TEST(FontText, QColorForm)
{
    const QFont f = makeFont("Arial", 9, false, false, false, false);
    // Red 0x80 lands in the lowest byte, giving 0x000080, which is the value named clMaroon.
    EXPECT_EQ(FontToString(f, QColor(0x80, 0, 0), true), QString("\"Arial\", 9, [], [clMaroon]"));
    EXPECT_EQ(FontToString(f, QColor(1, 2, 3), true), QString("\"Arial\", 9, [], [$00030201]")) << "0x00BBGGRR";
    QFont back;
    QColor color;
    ASSERT_TRUE(StringToFont("\"Arial\", 9, [], [$00030201]", back, color, true));
    EXPECT_EQ(color, QColor(1, 2, 3));
    ASSERT_TRUE(StringToFont("\"Arial\", 9, [], [clWindowText]", back, color, true));
    // A system colour has no fixed RGB value here: clWindowText is looked up in the application's
    // palette, so the expected colour is taken from there too.
    EXPECT_EQ(color, QGuiApplication::palette().color(QPalette::Active, QPalette::Text));
}

TEST(FontText, ReadingStopsAtTheFirstBadPart)
{
    // All four styles are on at the start, so a row that expects them kept can tell "not touched"
    // from "cleared by the empty brackets".
    const QFont start = makeFont("Start", 20, true, true, true, true);
    const TColor startColor = 0x00FF00;
    const struct
    {
        const char *text;
        const char *family;
        int size;
        bool styleKept;
        TColor color;
    } cases[] = {
        // Without the colour part, name and size are read; style and colour stay.
        {"\"Arial\", 12, [Bold]", "Arial", 12, true, startColor},
        // A size that is no number ends it after the name.
        {"\"Arial\", big, [Bold], [clRed]", "Arial", 20, true, startColor},
        // A colour that names nothing ends it before the style.
        {"\"Arial\", 12, [], [clNoSuchColour]", "Arial", 12, true, startColor},
        {"\"Arial\", 12, [], [$1234567890]", "Arial", 12, true, startColor},
        // Nothing that looks like a font text changes nothing.
        {"garbage", "Start", 20, true, startColor},
        {"", "Start", 20, true, startColor},
        // Colour names are read in any letter case, numbers in decimal too.
        {"\"Arial\", 12, [], [CLRED]", "Arial", 12, false, 0x0000FF},
        {"\"Arial\", 12, [], [255]", "Arial", 12, false, 255},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QFont f = start;
        TColor color = startColor;
        // The result is not looked at in this loop; the rows are about what is left in the font
        // and the colour. The number $1234567890 is refused because its ten hex digits need 40
        // bits.
        StringToFont(QString::fromLatin1(c.text), f, color, true);
        EXPECT_EQ(f.family(), QString::fromLatin1(c.family));
        EXPECT_EQ(f.pointSize(), c.size);
        EXPECT_EQ(f.bold() && f.italic() && f.underline() && f.strikeOut(), c.styleKept);
        EXPECT_EQ(color, c.color);
    }
    // Empty brackets clear every style.
    QFont f = start;
    TColor color = 0;
    ASSERT_TRUE(StringToFont("\"Arial\", 12, [], [clBlack]", f, color, true));
    EXPECT_FALSE(f.bold() || f.italic() || f.underline() || f.strikeOut());
    // Without the colour flag, a text without colour part reads no styles: every style goes off.
    f = start;
    ASSERT_TRUE(StringToFont("\"Arial\", 12, [Underline]", f, color, false));
    EXPECT_FALSE(f.bold() || f.italic() || f.underline() || f.strikeOut());
}

TEST(FontText, SizesReadAsTheyWereWritten)
{
    // Leading blanks, a plus sign and the hex forms $ and 0x are accepted; a trailing blank, a
    // suffix, a sign apart from its digits or a number beyond 32 bits is refused. Size 0 reads
    // successfully but leaves the 20 points. A negative size sets a pixel size, here 16 for -12,
    // and Qt then reports -1 for the points.
    const struct
    {
        const char *size;
        bool read;
        int points, pixels;
    } cases[] = {
        {" 12", true, 12, -1},           {"  12", true, 12, -1},   {" +12", true, 12, -1}, {" $C", true, 12, -1},
        {" 0x0c", true, 12, -1},         {" -12", true, -1, 16},   {" 0", true, 20, -1},   {" 12 ", false, 20, -1},
        {" 1 2", false, 20, -1},         {" 12pt", false, 20, -1}, {" ", false, 20, -1},   {" - 12", false, 20, -1},
        {" 99999999999", false, 20, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        QFont f = makeFont("Start", 20, true, false, false, false);
        TColor color = 0;
        // No blank stands between the comma and %1, so the blanks in the table are exactly what
        // the reader meets.
        const bool ok = StringToFont(QStringLiteral("\"Arial\",%1, [], [clBlack]").arg(QString::fromLatin1(c.size)), f,
                                     color, true);
        EXPECT_EQ(ok, c.read);
        EXPECT_EQ(f.family(), "Arial");
        EXPECT_EQ(f.pointSize(), c.points);
        EXPECT_EQ(f.pixelSize(), c.pixels);
        // The font starts bold and the text has empty brackets: bold goes off when the size was
        // read and stays on when reading ended at the size.
        EXPECT_EQ(f.bold(), !c.read);
    }
}

TEST(FontText, ColourTexts)
{
    const struct
    {
        TColor value;
        const char *text;
    } cases[] = {
        {0x000000, "clBlack"},       {0x000080, "clMaroon"},       {0x008000, "clGreen"},     {0x008080, "clOlive"},
        {0x800000, "clNavy"},        {0x800080, "clPurple"},       {0x808000, "clTeal"},      {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"},      {0x0000FF, "clRed"},          {0x00FF00, "clLime"},      {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},        {0xFF00FF, "clFuchsia"},      {0xFFFF00, "clAqua"},      {0xFFFFFF, "clWhite"},
        {0xC0DCC0, "clMoneyGreen"},  {0xF0CAA6, "clSkyBlue"},      {0xF0FBFF, "clCream"},     {0xA4A0A0, "clMedGray"},
        {0xFF000000, "clScrollBar"}, {0xFF000008, "clWindowText"}, {0xFF00001E, "clMenuBar"}, {0x1FFFFFFF, "clNone"},
        {0x20000000, "clDefault"},   {0x00010203, "$00010203"},    {0xFF000019, "$FF000019"}, {0x80000000, "$80000000"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorToString(c.value), QString::fromLatin1(c.text));
        // 0x55 is the value of no row, so a call that succeeds without writing its result is
        // noticed.
        TColor back = 0x55;
        ASSERT_TRUE(StringToColor(QString::fromLatin1(c.text), back));
        EXPECT_EQ(back, c.value);
    }
    TColor c = 0;
    EXPECT_TRUE(StringToColor("$ff", c));
    EXPECT_EQ(c, 0xFFu);
    // As a 32-bit number, -16777201 is 4294967296 - 16777201 = 4278190095, which is 0xFF00000F.
    EXPECT_TRUE(StringToColor("-16777201", c)) << "a signed decimal value";
    EXPECT_EQ(c, 0xFF00000Fu);
    EXPECT_FALSE(StringToColor("red", c));
    EXPECT_FALSE(StringToColor("", c));
    EXPECT_FALSE(StringToColor("$", c));
}
