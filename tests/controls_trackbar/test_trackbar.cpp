// The track bar: the thumb follows mouse drags and keys within MinValue..MaxValue, the level bar is drawn in its
// three colours, and a disabled bar drops its level.
#include "controls/trackbar/ZamtrelTrackBar.h"
#include "controls_common/ControlsTestUtil.h"

#include "gfx/SkinColor.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace zam;

namespace {
struct Bar : ::testing::Test
{
    TZamtrelTrackBar bar;
    QList<int> changes;
    Bar()
    {
        bar.resize(208, 20); // 200 pixels of travel for the 8-pixel thumb
        bar.SetMaxValue(200);
        bar.OnChange = [this](QObject *sender) {
            EXPECT_EQ(sender, &bar);
            changes << bar.Position();
        };
        bar.show();
    }
    void drag(int fromX, const QList<int> &toX)
    {
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(fromX, 10));
        for (int x : toX)
            QTest::mouseMove(&bar, QPoint(x, 10));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(toX.last(), 10));
    }
};
} // namespace

TEST_F(Bar, SetPositionFiresOnlyOnChange)
{
    bar.SetPosition(50);
    bar.SetPosition(50);
    bar.SetPosition(60);
    EXPECT_EQ(changes, QList<int>({50, 60}));
    EXPECT_EQ(bar.ThumbRect(), QRect(60, 0, 8, 20));
}

TEST_F(Bar, DragFollowsTheCursorAndStopsAtTheEnds)
{
    bar.SetPosition(50);
    changes.clear();
    // The thumb is at 50..57; grab it at 52 and move right in steps: it stays under the cursor.
    drag(52, {62, 72, 82});
    EXPECT_EQ(bar.Position(), 80);
    EXPECT_EQ(changes, QList<int>({60, 70, 80}));
    EXPECT_FALSE(bar.Dragging());

    drag(bar.ThumbRect().left() + 1, {500});
    EXPECT_EQ(bar.Position(), 200);
    drag(bar.ThumbRect().left() + 1, {-300});
    EXPECT_EQ(bar.Position(), 0);
    // A press beside the thumb does not drag.
    drag(150, {190});
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(Bar, DisabledBarDoesNotDragAndDropsItsLevel)
{
    bar.SetPeakValue(120);
    EXPECT_EQ(bar.PeakValue(), 120);
    bar.setEnabled(false);
    EXPECT_EQ(bar.PeakValue(), 0);
    bar.SetPeakValue(90);
    EXPECT_EQ(bar.PeakValue(), 0);
    drag(3, {100});
    EXPECT_EQ(bar.Position(), 0);
}

TEST_F(Bar, KeysMoveTheThumb)
{
    bar.setFocus();
    struct Case
    {
        Qt::Key key;
        int expected;
    };
    bar.SetPosition(100);
    const Case cases[] = {{Qt::Key_Right, 102}, {Qt::Key_Left, 100},  {Qt::Key_PageUp, 120}, {Qt::Key_PageDown, 100},
                          {Qt::Key_End, 200},   {Qt::Key_Right, 200}, {Qt::Key_Home, 0},     {Qt::Key_Down, 0}};
    for (const Case &c : cases) {
        QTest::keyClick(&bar, c.key);
        EXPECT_EQ(bar.Position(), c.expected) << c.key;
    }
}

TEST_F(Bar, LevelEndIsClampedAndDrawnInThreeColours)
{
    struct Case
    {
        int peak;
        int end;
    };
    // W = 208, range 200.
    const Case cases[] = {{0, 2}, {100, 104}, {200, 206}, {5000, 206}, {-10, 2}};
    for (const Case &c : cases) {
        bar.SetPeakValue(c.peak);
        EXPECT_EQ(bar.LevelEnd(), c.end) << c.peak;
    }
    bar.SetShowTrackBar(false);
    bar.SetPeakValue(200);
    const QImage img = bar.grab().toImage();
    const int y = 10;
    EXPECT_EQ(img.pixelColor(41, y), TColorToQColor(bar.PeekColor()));        // green below the middle
    EXPECT_EQ(img.pixelColor(141, y), TColorToQColor(bar.PeekMiddleColor())); // yellow past it
    EXPECT_EQ(img.pixelColor(191, y), TColorToQColor(bar.PeekHighColor()));   // red past four fifths
    EXPECT_EQ(img.pixelColor(4, y), QColor(Qt::white));                       // the first grid column
    EXPECT_EQ(img.pixelColor(7, y), QColor(Qt::white));
}

TEST_F(Bar, SkinColourRecoloursFrameAndThumbButNotTheLevel)
{
    bar.ChangeSkinColor(0x00C07030);
    EXPECT_EQ(bar.BorderColor(), ColorizeColor(0xBBBBBB, 0x00C07030));
    EXPECT_EQ(bar.BarColor(), ColorizeColor(0xF0F0F0, 0x00C07030));
    EXPECT_EQ(bar.PeekColor(), 0x00FF00u);
}
