/*
 * Checks the rules behind the options dialog without opening it: key presses turned into hot-key
 * text, accepted input values, cache clearing, change detection, column hit tests and head
 * pictures. The hot-key tests feed presses to a HotKeyCapture, which keeps the last modifier
 * between calls, so both the order of presses and the lifetime of the object matter. The other
 * tests call free functions with plain values or with files prepared in a temporary folder.
 */
#include "app/dialogs/options/HotKeyCapture.h"
#include "app/dialogs/options/OptionsRules.h"

#include "base/Exception.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam::app::options;

namespace {

struct Press
{
    int key;
    Qt::KeyboardModifiers modifiers;
};

struct CaptureCase
{
    const char *name;
    QString before;
    std::vector<Press> presses;
    QString after;
};

// Replays presses into an edit's text the way the dialog does: a returned text replaces it, nothing keeps it.
QString replay(HotKeyCapture &capture, QString text, const std::vector<Press> &presses)
{
    // KeyDown returns an optional: an empty string inside it still replaces the text, which is how
    // Backspace turns "ALT+Q" into "", while no value leaves the text alone.
    for (const Press &p : presses)
        if (const auto t = capture.KeyDown(p.key, p.modifiers))
            text = *t;
    return text;
}

} // namespace

TEST(OptionsHotKeyCapture, PressesGiveOneModifierAndOneLetter)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const CaptureCase cases[] = {
        // On X11 a modifier's own press does not report it held yet; the next key does.
        {"ctrl then x (X11 reports)", "", {{Qt::Key_Control, none}, {Qt::Key_X, Qt::ControlModifier}}, "CTRL+X"},
        {"ctrl held, alt, then x: the last modifier wins",
         "",
         {{Qt::Key_Control, none},
          {Qt::Key_Alt, Qt::ControlModifier},
          {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier}},
         "ALT+X"},
        {"a modifier press reported held (other platforms)",
         "",
         {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Q, Qt::ShiftModifier}},
         "SHIFT+Q"},
        {"x alone leaves the text", "CTRL+ALT+S", {{Qt::Key_X, none}}, "CTRL+ALT+S"},
        {"backspace empties", "ALT+Q", {{Qt::Key_Backspace, none}}, ""},
        {"a digit with a modifier is no hot key",
         "ALT+Q",
         {{Qt::Key_Alt, none}, {Qt::Key_5, Qt::AltModifier}},
         "ALT+Q"},
        {"a function key changes nothing", "ALT+Q", {{Qt::Key_F5, Qt::ControlModifier}}, "ALT+Q"},
        {"a modifier alone changes nothing", "ALT+Q", {{Qt::Key_Control, none}}, "ALT+Q"},
        {"a letter with a held modifier pressed elsewhere", "", {{Qt::Key_Z, Qt::ControlModifier}}, "CTRL+Z"},
    };
    for (const CaptureCase &c : cases) {
        // Each case needs a fresh capture, since a modifier remembered from the previous case
        // would otherwise pair with the next letter.
        HotKeyCapture capture;
        EXPECT_EQ(replay(capture, c.before, c.presses), c.after) << c.name;
    }
}

TEST(OptionsHotKeyCapture, TheModifierIsSharedBetweenPresses)
{
    // Both edits share one capture: the modifier pressed for one edit is remembered for the next letter anywhere.
    HotKeyCapture capture;
    EXPECT_FALSE(capture.KeyDown(Qt::Key_Alt, Qt::NoModifier));
    EXPECT_EQ(capture.Modifier(), "Alt");
    EXPECT_EQ(capture.KeyDown(Qt::Key_S, Qt::AltModifier).value_or("-"), "ALT+S");
    // Control is reported held here, yet the remembered Alt decides the text: the stored modifier
    // outranks the reported one.
    EXPECT_EQ(capture.KeyDown(Qt::Key_D, Qt::ControlModifier).value_or("-"), "ALT+D");
}

TEST(OptionsRules, ProxyPortsMobileNumbersAndDefaults)
{
    EXPECT_EQ(DefaultProxyPort(0), std::nullopt);
    EXPECT_EQ(DefaultProxyPort(1), 1080);
    EXPECT_EQ(DefaultProxyPort(2), 808);

    // Blank input is accepted as no number; otherwise 11 characters must remain after trimming, so
    // 10 or 12 digits fail.
    const struct
    {
        const char *text;
        bool ok;
    } mobiles[] = {{"", true},
                   {"   ", true},
                   {"13800000001", true},
                   {" 13800000001 ", true},
                   {"1380000000", false},
                   {"138000000012", false}};
    for (const auto &m : mobiles)
        EXPECT_EQ(MobileNumberAcceptable(QString::fromLatin1(m.text)), m.ok) << m.text;

    EXPECT_TRUE(IsDefaultHotKey(" ctrl+alt+x ", DefaultReadMessageHotKey));
    EXPECT_FALSE(IsDefaultHotKey("ALT+X", DefaultReadMessageHotKey));
    EXPECT_EQ(OptionsPageTitles().size(), OptionsPageCount);
    // The trailing blank is part of the expected title.
    EXPECT_EQ(OptionsPageTitles().at(10), QStringLiteral("政务系统登陆设置 "));
}

TEST(OptionsRules, ClearingTheCacheRemovesOnlyPartialTransfers)
{
    QTemporaryDir dir;
    const QStringList removed = {"a.DATA", "b.RSUM", "c.data", "d.rsum"};
    // Near misses: the ending must come last and needs its dot, so "x.DATA.bak" and plain "DATA"
    // stay.
    const QStringList kept = {"keep.txt", "x.DATA.bak", "DATA", "photo.jpg"};
    for (const QString &name : removed + kept)
        ASSERT_TRUE(zamtest::writeFile(dir.filePath(name), "x"));
    // A folder with a matching name must be neither deleted nor counted, so the result below stays
    // 4.
    QDir(dir.path()).mkdir("sub.DATA");
    EXPECT_EQ(ClearCacheFolder(dir.path()), removed.size());
    for (const QString &name : removed)
        EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QDir(dir.filePath("sub.DATA")).exists());
    EXPECT_EQ(ClearCacheFolder(dir.filePath("missing")), 0);
}

TEST(OptionsRules, BusinessTripChangeTestCountsCase)
{
    // Each call after the first differs from the stored set in one respect: the flag, the case of
    // one text, the chosen text, or an added entry.
    const AutoResponseValues stored{{"出差", "Trip"}, true, "Trip"};
    EXPECT_FALSE(AutoResponseChanged(stored, {"出差", "Trip"}, true, "Trip"));
    EXPECT_TRUE(AutoResponseChanged(stored, {"出差", "Trip"}, false, "Trip"));
    EXPECT_TRUE(AutoResponseChanged(stored, {"出差", "trip"}, true, "Trip"));
    EXPECT_TRUE(AutoResponseChanged(stored, {"出差", "Trip"}, true, "出差"));
    EXPECT_TRUE(AutoResponseChanged(stored, {"出差", "Trip", "休假"}, true, "Trip"));
}

TEST(OptionsRules, RoutingListColumnHitTest)
{
    // Columns 80, 160, 80, 80: middles of columns 1..3 at 160, 280, 360.
    const QList<int> widths = {80, 160, 80, 80};
    // A hit lies within 8 pixels of a column's middle, both ends included. Column 2 spans 240 to
    // 320 with its middle at 280, so 272 and 288 hit while 271 and 289 give -1. Column 0 is never
    // a hit, even at its middle 40, and 500 lies beyond the total width of 400.
    const struct
    {
        int x;
        int column;
    } cases[] = {{160, 1}, {280, 2}, {272, 2}, {288, 2}, {289, -1}, {271, -1}, {360, 3}, {352, 3}, {40, -1}, {500, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(SysMsgColumnAt(c.x, widths), c.column) << c.x;
}

TEST(OptionsRules, HeadPictureBecomesA96PixelJpeg)
{
    QTemporaryDir dir;
    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    const QString source = dir.filePath("wide.png");
    ASSERT_TRUE(wide.save(source));
    const QString jpeg = MakeHeadImageJpeg(source);
    EXPECT_TRUE(jpeg.endsWith(".JPG"));
    EXPECT_TRUE(QFileInfo(jpeg).fileName().startsWith("TMP"));
    // Naming the format makes the load depend on the content, not on the file ending; a failed
    // load would give a null image of size 0x0.
    QImage out(jpeg, "JPEG");
    EXPECT_EQ(out.size(), QSize(96, 96));
    // A second call on the same source must give a new name, so it cannot overwrite the first
    // result.
    const QString second = MakeHeadImageJpeg(source);
    EXPECT_NE(second, jpeg);
    QFile::remove(jpeg);
    QFile::remove(second);
    ASSERT_TRUE(zamtest::writeFile(dir.filePath("broken.jpg"), "not a picture"));
    EXPECT_THROW(MakeHeadImageJpeg(dir.filePath("broken.jpg")), zam::Exception);
}
