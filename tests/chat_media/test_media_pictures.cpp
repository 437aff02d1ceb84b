// The pictures of the media panels are shipped and are what tools/chatart/draw_media_pictures.py draws: the tool runs
// into a temporary folder and every picture must match the committed one pixel for pixel, as Qt reads them.
#include "common/TestUtil.h"

#include <QImageReader>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Draws the pictures afresh into a temporary folder and compares them with those in the assets
// folder, then checks size and number of colours. Without the Python interpreter the test is
// skipped, not failed.
TEST(MediaPictures, CommittedPicturesMatchTheDrawingTool)
{
    if (!QFile::exists(QStringLiteral(ZAM_PYTHON)))
        GTEST_SKIP() << "no python3";
    QTemporaryDir dir;
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedChannels);
    tool.start(QStringLiteral(ZAM_PYTHON),
               {zamtest::sourceDir() + "/tools/chatart/draw_media_pictures.py", dir.path()});
    // Also false when the program could not be started, so the exit code below is read only from a
    // finished run.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << "python3-pil is listed in scripts/packages/assets.txt";

    const struct
    {
        const char *file;
        QSize size;
    } pictures[] = {
        {"Images/Audio.gif", {16, 16}},         {"Images/AudioClose.gif", {16, 16}},
        {"Images/Video.gif", {16, 16}},         {"Images/VideoClose.gif", {16, 16}},
        {"Images/RemoteControl.ico", {16, 16}}, {"Images/RemoteControlClose.gif", {16, 16}},
        {"Images/worldCam.jpg", {176, 144}},
    };
    for (const auto &p : pictures) {
        SCOPED_TRACE(p.file);
        // Both sides are brought to one pixel format, since files may be read with a palette and
        // the comparison is meant for colours.
        const QImage fresh = QImageReader(dir.filePath(p.file)).read().convertToFormat(QImage::Format_ARGB32);
        const QImage committed =
            QImageReader(zamtest::sourceDir() + "/assets/" + p.file).read().convertToFormat(QImage::Format_ARGB32);
        // Comes first because two unreadable pictures would compare as equal.
        ASSERT_FALSE(committed.isNull()) << "run tools/chatart/draw_media_pictures.py assets";
        EXPECT_EQ(committed.size(), p.size);
        EXPECT_TRUE(fresh == committed) << "differs: run the tool again";
        QSet<QRgb> colours;
        for (int y = 0; y < committed.height(); ++y)
            for (int x = 0; x < committed.width(); ++x)
                colours.insert(committed.pixel(x, y));
        // A picture of one flat colour would give a set of size 1.
        EXPECT_GT(colours.size(), 4) << "not a blank square";
    }
}
