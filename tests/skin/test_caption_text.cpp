// Shortening the caption to the room beside the caption buttons.
#include "controls/skin/CaptionText.h"

#include <QList>

#include <gtest/gtest.h>

using namespace zam;

TEST(CaptionText, ShortensWithDotsAndNeverDoublesThem)
{
    // Every UTF-16 unit 10 pixels wide, a surrogate pair one character.
    const auto measure = [](const QString &t) { return int(t.toUcs4().size()) * 10; };
    struct Case
    {
        QString text;
        int width;
        QString expected;
    };
    const Case cases[] = {
        {"abcdef", 60, "abcdef"},
        {"abcdefgh", 60, "abc..."},
        {"abc...xyz", 60, "abc..."},
        // Down to three characters, then character by character.
        {"abcd", 25, ".."},
        {"abc", 25, "ab"},
        {"abc", 5, ""},
        {"", 0, ""},
        {QString::fromUtf8("中文标题测试"), 50, QString::fromUtf8("中文...")},
        {QString::fromUtf8("a😀😀😀😀😀"), 55, QString::fromUtf8("a😀...")},
    };
    for (const Case &c : cases) {
        const QString got = FitCaptionText(c.text, c.width, measure);
        EXPECT_EQ(got, c.expected) << c.text.toStdString() << " in " << c.width;
        EXPECT_FALSE(got.contains("......"));
        EXPECT_TRUE(got.isValidUtf16()) << c.text.toStdString();
    }
}
