// The update window and its progress bar, rendered offscreen into ${build}/artifacts/online/*.png for people to look
// at, with the bar's drawing rules checked on its pixels.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>

#include "online/SkinProgressBar.h"
#include "online/UpdateEngine.h"
#include "online/UpdateForm.h"

using zam::online::SkinProgressBar;
using zam::online::UpdateEngine;
using zam::online::UpdateForm;

namespace {
QString artifactDir()
{
    const QByteArray build = qgetenv("ZAM_BUILD_DIR");
    const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/online";
    QDir().mkpath(dir);
    return dir;
}

bool isPiece(const QImage &img, int x, int y = 6)
{
    const QColor c = img.pixelColor(x, y);
    // The frame's background is grey-white; every look's full piece is clearly coloured.
    return qAbs(c.red() - c.green()) > 25 || qAbs(c.green() - c.blue()) > 25 || qAbs(c.red() - c.blue()) > 25;
}
} // namespace

TEST(OnlineWindow, RendersEachSkin)
{
    for (int skin = 0; skin < 3; ++skin) {
        UpdateForm form(QStringLiteral("1.0.0.1052"));
        form.applySkin(skin);
        form.setTitle(QStringLiteral("在线更新"));
        form.showStatus(QStringLiteral("正在执行更新任务:worker,12.50 KB"));
        form.showOverall(3, 8);
        form.showFileProgress(7000, 12800);
        form.showSpeed(QStringLiteral("125.00 KB/S"));
        form.showReceived(QStringLiteral("64.25 KB"));
        form.resize(409, 177);
        const QImage img = form.grab().toImage();
        ASSERT_EQ(img.size(), QSize(409, 177));
        EXPECT_TRUE(img.save(artifactDir() + QStringLiteral("/window_skin%1.png").arg(skin)));
        // The file bar at about 55 % is coloured on its left and empty on its right.
        const QImage bar = form.fileBar()->grab().toImage();
        EXPECT_TRUE(isPiece(bar, 10));
        EXPECT_FALSE(isPiece(bar, 300));
    }
}

TEST(OnlineWindow, ProgressBarLooksAndStyles)
{
    QImage sheet(420, 8 * 22 + 30, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int look = 0; look < 8; ++look) {
        SkinProgressBar bar;
        bar.resize(200, 13);
        bar.setProgressLook(look);
        bar.setValue(60);
        p.drawImage(10, 10 + look * 22, bar.grab().toImage());
        SkinProgressBar marquee;
        marquee.resize(180, 13);
        marquee.setProgressLook(look);
        marquee.setStyle(1);
        for (int v = 1; v <= 12; ++v)
            marquee.setValue(v);
        p.drawImage(230, 10 + look * 22, marquee.grab().toImage());
    }
    p.end();
    EXPECT_TRUE(sheet.save(artifactDir() + QStringLiteral("/progress_looks.png")));
}

TEST(OnlineWindow, BlockStyleDrawsWholeBlocksUpToTheValue)
{
    SkinProgressBar bar;
    bar.resize(200, 13);
    bar.setValue(50);
    QImage img = bar.grab().toImage();
    EXPECT_TRUE(isPiece(img, 94) && isPiece(img, 101)); // the tenth block, at 94
    EXPECT_FALSE(isPiece(img, 106));                    // 104 is not below 100
    bar.setValue(100);
    img = bar.grab().toImage();
    EXPECT_TRUE(isPiece(img, 194) && isPiece(img, 196)); // the last block, 3 pixels wide
    EXPECT_FALSE(isPiece(img, 198));
    bar.setValue(150); // out of range: ignored
    EXPECT_EQ(bar.Value(), 100);
    bar.setValue(20); // a fall starts over
    img = bar.grab().toImage();
    EXPECT_TRUE(isPiece(img, 34));
    EXPECT_FALSE(isPiece(img, 46));
    bar.setMin(-1);
    EXPECT_EQ(bar.Min(), 0);
    bar.setProgressLook(9);
    EXPECT_EQ(bar.ProgressLook(), 9);
}

TEST(OnlineWindow, MarqueeWrapsAtTheRightEnd)
{
    SkinProgressBar bar;
    bar.resize(100, 13);
    bar.setStyle(1);
    for (int v = 1; v <= 19; ++v) // the group at 4, 9, ..., 94
        bar.setValue(v);
    bar.setValue(20); // at 99: wipes, finds no room, wraps to 2
    bar.setValue(21); // paints at 2
    const QImage img = bar.grab().toImage();
    EXPECT_FALSE(isPiece(img, 95));
    bar.setMax(30);
    bar.setValue(30); // Max clears the bar
    const QImage cleared = bar.grab().toImage();
    for (int x = 4; x < 96; x += 4)
        EXPECT_FALSE(isPiece(cleared, x)) << x;
}

TEST(OnlineWindow, ClosingTheWindowAsksAndOnlyThenAsksTheRunToStop)
{
    UpdateForm form(QStringLiteral("1.0.0.1052"));
    int asked = 0;
    bool answer = false;
    form.CloseQuestion = [&] {
        ++asked;
        return answer;
    };
    form.show();
    // "No": the run goes on, the window stays.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form.stopRequested());
    EXPECT_TRUE(form.isVisible());
    // "Yes": the run is asked to stop; the window stays until the run has cleaned up.
    answer = true;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.stopRequested());
    EXPECT_TRUE(form.isVisible());
    // A second close while it stops asks nothing more.
    form.close();
    EXPECT_EQ(asked, 2);
}
