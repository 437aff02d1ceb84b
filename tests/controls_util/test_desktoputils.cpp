/*
 * Exercises the desktop helpers on the real QApplication: what lands on the clipboard, that sound
 * files of any quality leave the caller unharmed, and that windows are raised and animated.
 * Playback and animation go on after the call returns, so those tests wait instead of checking at
 * once.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTemporaryDir>
#include <QWidget>

#include "common/TestUtil.h"
#include "controls/util/DesktopUtils.h"

using namespace zam;

TEST(DesktopUtils, ClipboardGetsOnlyTheGivenFormats)
{
    CopyHtmlToClipboard("plain words", QString::fromUtf8("<b>粗体</b>"));
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->html().contains(QString::fromUtf8("<b>粗体</b>")));
    EXPECT_EQ(data->text(), QString("plain words"));

    CopyHtmlToClipboard("only text", QString());
    // Fetched again because the second copy replaces the clipboard's data, and the earlier pointer
    // must not be used after that.
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(data->hasHtml());
    EXPECT_EQ(data->text(), QString("only text"));
}

TEST(DesktopUtils, SoundsNeverFailTheCaller)
{
    QTemporaryDir dir;
    PlaySoundFile(QString());
    PlaySoundFile(dir.path() + "/missing.wav");
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/bad.wav", "not a wave file"));
    PlaySoundFile(dir.path() + "/bad.wav");
    // 8-bit mono silence, a valid wave file.
    QByteArray wav = "RIFF";
    // 0x80 is the midpoint of unsigned 8-bit sound, hence silence. 800 samples at 8000 per second
    // last a tenth of a second.
    const QByteArray samples(800, '\x80');
    auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char *>(&v), 2); };
    // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of format chunk and 8 of
    // data header make 36, plus 800 samples is 836.
    wav += le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) +
           le16(8) + "data" + le32(samples.size()) + samples;
    ASSERT_TRUE(zamtest::writeFile(dir.path() + "/ok.wav", wav));
    PlaySoundFile(dir.path() + "/ok.wav");
    // The condition is never true, so this simply gives the playback its time.
    zamtest::waitFor([] { return false; }, 200);
    SUCCEED();
}

TEST(DesktopUtils, WindowsComeToTheFront)
{
    QWidget w;
    w.resize(200, 100);
    w.showMinimized();
    ASSERT_TRUE(zamtest::waitFor([&] { return w.isVisible(); }));
    ForceForegroundWindow(&w);
    EXPECT_FALSE(w.isMinimized());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(ForceForegroundWindow(nullptr));

    // The animation frame goes away by itself.
    const int before = QApplication::topLevelWidgets().size();
    AnimateToTray(&w, false);
    AnimateToTray(&w, true, QRect(10, 10, 20, 20));
    // The window itself stays visible and is left out of the count.
    EXPECT_TRUE(zamtest::waitFor([&] {
        int visible = 0;
        for (QWidget *t : QApplication::topLevelWidgets())
            visible += t->isVisible() && t != &w ? 1 : 0;
        return visible == 0;
    }));
    // Hidden is not enough: the frames must also be deleted, which brings the number of top-level
    // widgets back to where it was.
    EXPECT_TRUE(zamtest::waitFor([&] { return QApplication::topLevelWidgets().size() == before; }));
}
