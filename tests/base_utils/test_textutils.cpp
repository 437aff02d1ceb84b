/*
 * Runs the text helpers over tables of inputs and expected results: splitting, pinyin initials,
 * weather icons, Base64, HTML, clipboard data and hot keys. Several helpers work on GBK bytes
 * rather than on characters, so byte pairs and byte lengths explain results that look odd as text.
 * SCOPED_TRACE or a message names the input when a row fails.
 */
#include <gtest/gtest.h>

#include "base/Gbk.h"
#include "base/TextUtils.h"

using namespace zam;

namespace {
// The literals in this source are UTF-8; reading them as Latin-1 would turn each Chinese character
// into several others.
QString u8(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// The number of pieces is the number of separators plus one, so empty text gives one empty piece
// and a lone comma gives two.
TEST(TextUtils, SplittingKeepsEveryPiece)
{
    const struct
    {
        const char *text;
        QStringList pieces;
    } cases[] = {
        {"", {""}},      {"a", {"a"}}, {"a,b", {"a", "b"}}, {"a,,b", {"a", "", "b"}}, {"a,b,", {"a", "b", ""}},
        {",", {"", ""}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitString(QString::fromLatin1(c.text), u','), c.pieces);
    }
    EXPECT_EQ(SplitString(u8("张三\n李四"), u'\n'), QStringList({u8("张三"), u8("李四")}));

    EXPECT_EQ(SplitAtFirst("name=a=b", u'='), QStringList({"name", "a=b"}));
    // Without a separator the whole text lands in the second piece and the first stays empty, so a
    // caller can't take the first piece as the text itself.
    EXPECT_EQ(SplitAtFirst("plain", u'='), QStringList({"", "plain"}));
    EXPECT_EQ(TextAfterSeparator("CTRL+ALT+X", u'+'), QString("ALT+X"));
    EXPECT_EQ(TextAfterSeparator("X", u'+'), QString("X"));
    EXPECT_TRUE(IsMobileNumber("13800138000"));
    EXPECT_FALSE(IsMobileNumber("1380013800"));
    EXPECT_TRUE(IsMobileNumber("abcdefghijk")) << "only the length counts";
}

TEST(TextUtils, PinyinInitialsReadGbkPairs)
{
    // 张三 is D5C5 C8FD in GBK. With "a" (61) in front, the pairs become 61D5 and C5C8, and the
    // final FD has no partner. Plain ASCII such as "abc" also forms a pair, but one that yields no
    // letter.
    const struct
    {
        const char *text;
        const char *initials;
    } cases[] = {
        {"张三", "ZS"}, {"王小明", "WXM"},
        {"一", "Y"},    {"a张三", "P"}, // the leading letter shifts the pairs: 61D5 gives nothing, C5C8 gives P
        {"驿站", "Z"},                  // a code beyond the table adds nothing
        {"abc", ""},    {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetPinyinInitials(u8(c.text)), QString::fromLatin1(c.initials));
    }
}

TEST(TextUtils, WeatherWordsFirstInTableWins)
{
    // Position in the table decides, not position in the text: 多云转晴 starts with 多云 but still gets
    // the icon of 晴. Text such as "sunny" gives no file name at all, unlike 未知, which gives
    // 32.gif.
    const struct
    {
        const char *text;
        const char *icon;
    } cases[] = {
        {"晴", "0.gif"},     {"多云转晴", "0.gif"}, // 晴 comes before 多云 in the table
        {"雷阵雨", "3.gif"},                        // 阵雨 is found before 雷阵雨
        {"小雪", "14.gif"},  {"中雨转大雨", "8.gif"}, {"强沙尘暴", "20.gif"},
        {"未知", "32.gif"},  {"sunny", ""},           {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WeatherTextToIconFile(u8(c.text)), QString::fromLatin1(c.icon));
    }
}

TEST(TextUtils, Base64OfGbkBytes)
{
    EXPECT_EQ(Base64EncodeStr(""), QString());
    EXPECT_EQ(Base64EncodeStr("abcd"), QString("YWJjZA=="));
    // The expected text is built from the four GBK bytes, so encoding the UTF-8 form instead would
    // fail here.
    EXPECT_EQ(Base64EncodeStr(u8("中文")), QString::fromLatin1(QByteArray("\xD6\xD0\xCE\xC4").toBase64()));
    // 200 bytes encode to 268 characters, well past the 76 at which MIME encoders break lines; the
    // result must stay on one line.
    EXPECT_FALSE(Base64EncodeStr(QString(200, u'x')).contains(u'\n'));
}

TEST(TextUtils, TextToHtmlEscapesEverything)
{
    // Each special character is escaped once: an ampersand replaced after the angle brackets would
    // turn "&lt;" into "&amp;lt;". In a CR LF pair the CR shows as a hard space and the LF as a
    // break followed by a line feed.
    const struct
    {
        const char *text;
        const char *html;
    } cases[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"say \"hi\" 'x'", "say&nbsp;&quot;hi&quot;&nbsp;&#39;x&#39;"},
        {"a\r\nb", "a&nbsp;<br>\nb"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToHtml(u8(c.text), false), u8(c.html));
        // Linkify changes nothing where there is no address.
        EXPECT_EQ(TextToHtml(u8(c.text), true), u8(c.html));
    }
}

TEST(TextUtils, TextToHtmlLinks)
{
    // Both %1 markers are filled with the same text, so the argument must already be escaped, as
    // in the row with "&amp;".
    auto link = [](const QString &url) {
        return QStringLiteral("<a href=\"%1\" target=\"_blank\"><font color=\"#0000ff\">%1</font></a>").arg(url);
    };
    const struct
    {
        const char *text;
        QString html;
    } cases[] = {
        {"see http://a.com/x now", "see&nbsp;" + link("http://a.com/x") + "&nbsp;now"},
        {"http://a.com/中文", link("http://a.com/") + u8("中文")},
        // A blank further on ends the link, even after double-byte characters.
        {"http://a.com/中文 more", link(u8("http://a.com/中文")) + "&nbsp;more"},
        {"http://a.com/x中文 http://b", link(u8("http://a.com/x中文")) + "&nbsp;" + link("http://b")},
        {"http://a.com/x中文", link("http://a.com/x") + u8("中文")},
        {"go https://b.org/?a=1&b=2", "go&nbsp;" + link("https://b.org/?a=1&amp;b=2")},
        {"ftp://f.net/x\r\nnext", link("ftp://f.net/x") + "&nbsp;<br>\nnext"},
        {"two http://a http://b", "two&nbsp;" + link("http://a") + "&nbsp;" + link("http://b")},
        // A quote cannot break out of the attribute: the link ends before it.
        {"http://x.com/\"onmouseover=\"alert(1)", link("http://x.com/") + "&quot;onmouseover=&quot;alert(1)"},
        {"<http://x.com/>", "&lt;" + link("http://x.com/") + "&gt;"},
        // Other schemes are never made into links.
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToHtml(u8(c.text), true), c.html);
    }
}

TEST(TextUtils, ClipboardHtmlOffsets)
{
    // These 77 bytes, ten digits and a CR LF make 89, the start of the fragment. The end offset is
    // padded to ten digits, so the header length does not change with the fragment.
    const QByteArray header89 = "Version:0.9\r\nStartHTML:-1\r\nEndHTML:-1\r\nStartFragment:0000000089\r\nEndFragment:";
    for (const char *fragment : {"", "<b>x</b>", "<p>中文</p>"}) {
        SCOPED_TRACE(fragment);
        const QByteArray gbk = gbkEncode(u8(fragment));
        const QByteArray out = BuildClipboardHtml(u8(fragment));
        // The end counts GBK bytes, not characters: "<p>中文</p>" has 3 + 4 + 4 = 11 bytes, which
        // gives 0000000100.
        const QByteArray end = QByteArray::number(89 + gbk.size()).rightJustified(10, '0');
        EXPECT_EQ(out, header89 + end + "\r\n" + gbk + "\r\n");
        EXPECT_EQ(out.mid(89, gbk.size()), gbk) << "the fragment starts at byte 89";
    }
    EXPECT_TRUE(BuildClipboardHtml(QString("abc")).contains("EndFragment:0000000092\r\n"));
}

TEST(TextUtils, HotKeyTexts)
{
    // 64 and 91 lie just outside the letters 65 to 90 and must give no text.
    const struct
    {
        int key;
        const char *text;
    } keys[] = {{16, "Shift"}, {17, "Ctrl"}, {18, "Alt"}, {65, "A"}, {90, "Z"}, {64, ""}, {91, ""}, {0, ""}};
    for (const auto &k : keys)
        EXPECT_EQ(VirtualKeyToText(k.key), QString::fromLatin1(k.text)) << k.key;

    // Alt is 1, Ctrl is 2 and Shift is 4, so Ctrl with Alt gives 3. The pair is recognized just in
    // the order Ctrl, Alt; "alt+ctrl+X" gives 0, while letter case does not matter.
    const struct
    {
        const char *text;
        int flags;
    } hotKeys[] = {
        {"CTRL+ALT+X", 3}, {"ctrl+S", 2}, {"Shift+A", 4}, {"ALT+Z", 1}, {"alt+ctrl+X", 0}, {"X", 0}, {"", 0},
    };
    for (const auto &h : hotKeys)
        EXPECT_EQ(HotKeyModifierFlags(QString::fromLatin1(h.text)), h.flags) << h.text;
}
