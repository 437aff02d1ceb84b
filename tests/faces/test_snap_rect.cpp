// The screen capture's selection as a table of mouse steps.

#include "app/chat/faces/SnapRect.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zam::app::faces;

namespace {

struct Step
{
    SnapEvent event;
    QPoint pos;
};
Step down(int x, int y)
{
    return {SnapEvent::LeftDown, {x, y}};
}
Step move(int x, int y)
{
    return {SnapEvent::Move, {x, y}};
}
Step up(int x, int y)
{
    return {SnapEvent::LeftUp, {x, y}};
}
Step dbl(int x, int y)
{
    return {SnapEvent::DoubleClick, {x, y}};
}
Step right(int x, int y)
{
    return {SnapEvent::RightDown, {x, y}};
}

// A selection from (100, 100) to (300, 200) on an 800 x 600 screen, left selected.
std::vector<Step> selected()
{
    // The later cases build on this rectangle, 200 wide and 100 high, with the button already
    // released.
    return {down(100, 100), move(200, 150), move(300, 200), up(300, 200)};
}

// The first list is taken by copy, so a case can append its own steps to selected().
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(SnapRect, MouseStepsAsATable)
{
    struct Case
    {
        const char *what;
        std::vector<Step> steps;
        SnapState state;
        QRect bounds;
        SnapOutcome last;
    };
    // Sizes are plain differences of the corners: (10, 10) to (50, 40) gives 40 x 30. Body drags
    // keep the size and stop at the screen: a pull by 750 both ways ends at 800 - 200 = 600 and
    // 600 - 100 = 500. The right side pulled to 50 passes the left one at 100, which leaves 50 to
    // 100. The bottom-right corner, grabbed one pixel off at (301, 201), lands on the pointer at
    // (400, 260) and not at (399, 259).
    const Case cases[] = {
        {"nothing yet", {}, SnapState::Idle, QRect(0, 0, 0, 0), SnapOutcome::None},
        {"drawing", {down(10, 10), move(50, 40)}, SnapState::Drawing, QRect(10, 10, 40, 30), SnapOutcome::None},
        {"drawn backwards is ordered on release",
         {down(300, 200), move(100, 100), up(100, 100)},
         SnapState::Selected,
         QRect(100, 100, 200, 100),
         SnapOutcome::None},
        {"selected", selected(), SnapState::Selected, QRect(100, 100, 200, 100), SnapOutcome::None},
        {"a click without moving selects nothing",
         {down(5, 5), up(5, 5)},
         SnapState::Selected,
         QRect(5, 5, 0, 0),
         SnapOutcome::None},
        {"moving the body",
         selected() + std::vector<Step>{move(150, 150), down(150, 150), move(170, 140), up(170, 140)},
         SnapState::Selected, QRect(120, 90, 200, 100), SnapOutcome::None},
        {"dragged against the top-left edge it stops without shrinking",
         selected() + std::vector<Step>{move(150, 150), down(150, 150), move(0, 0), up(0, 0)}, SnapState::Selected,
         QRect(0, 0, 200, 100), SnapOutcome::None},
        {"dragged against the bottom-right edge it stops at the screen",
         selected() + std::vector<Step>{move(150, 150), down(150, 150), move(900, 900), up(900, 900)},
         SnapState::Selected, QRect(600, 500, 200, 100), SnapOutcome::None},
        {"the right side pulled past the left turns over",
         selected() + std::vector<Step>{move(300, 150), down(300, 150), move(50, 150), up(50, 150)},
         SnapState::Selected, QRect(50, 100, 50, 100), SnapOutcome::None},
        {"the bottom-right corner", selected() + std::vector<Step>{move(301, 201), down(301, 201), move(400, 260)},
         SnapState::Adjusting, QRect(100, 100, 300, 160), SnapOutcome::None},
        {"the top-right corner moves by the drag",
         selected() + std::vector<Step>{move(300, 100), down(300, 100), move(310, 90), up(310, 90)},
         SnapState::Selected, QRect(100, 90, 210, 110), SnapOutcome::None},
        {"outside every zone nothing moves",
         selected() + std::vector<Step>{move(500, 500), down(500, 500), move(520, 520), up(520, 520)},
         SnapState::Selected, QRect(100, 100, 200, 100), SnapOutcome::None},
        {"a double click takes the selection", selected() + std::vector<Step>{dbl(150, 150)}, SnapState::Selected,
         QRect(100, 100, 200, 100), SnapOutcome::Accept},
        {"a right click drops the selection", selected() + std::vector<Step>{right(150, 150)}, SnapState::Idle,
         QRect(0, 0, 0, 0), SnapOutcome::None},
        {"a second right click closes", selected() + std::vector<Step>{right(150, 150), right(150, 150)},
         SnapState::Idle, QRect(0, 0, 0, 0), SnapOutcome::Cancel},
        {"a right click while drawing closes",
         {down(1, 1), move(9, 9), right(9, 9)},
         SnapState::Drawing,
         QRect(1, 1, 8, 8),
         SnapOutcome::Cancel},
        {"a double click with nothing selected does nothing",
         {dbl(5, 5)},
         SnapState::Idle,
         QRect(0, 0, 0, 0),
         SnapOutcome::None},
    };
    for (const Case &c : cases) {
        TSnapRect snap;
        snap.Screen = QSize(800, 600);
        // The screen size is set before the reset and has to survive it, since the cases that stop
        // at an edge depend on it.
        SnapReset(snap);
        // Each step overwrites the outcome, so a case checks only what its final step returned.
        // With no steps it stays None.
        SnapOutcome last = SnapOutcome::None;
        for (const Step &s : c.steps)
            last = SnapMouse(snap, s.event, s.pos);
        EXPECT_EQ(snap.State, c.state) << c.what;
        EXPECT_EQ(snap.Bounds(), c.bounds) << c.what;
        EXPECT_EQ(last, c.last) << c.what;
    }
}

TEST(SnapRect, HandlesBeatTheBodyAndSetTheCursor)
{
    struct Case
    {
        QPoint at;
        int handle;
        SnapCursor cursor;
    };
    // Handles count clockwise from the top-left corner, 1 to 8; 0 is the body and -1 is outside.
    // The corner (100, 100) must answer 1 and not 0. The zones are not symmetric: (98, 148) lies
    // two pixels before the middle of the left side and still hits, while (302, 202) lies two
    // pixels past the bottom-right corner and misses.
    const Case cases[] = {
        {{150, 150}, 0, SnapCursor::SizeAll}, {{100, 100}, 1, SnapCursor::SizeFDiag},
        {{200, 99}, 2, SnapCursor::SizeVer},  {{301, 101}, 3, SnapCursor::SizeBDiag},
        {{300, 150}, 4, SnapCursor::SizeHor}, {{300, 200}, 5, SnapCursor::SizeFDiag},
        {{199, 201}, 6, SnapCursor::SizeVer}, {{100, 200}, 7, SnapCursor::SizeBDiag},
        {{98, 148}, 8, SnapCursor::SizeHor},  {{302, 202}, -1, SnapCursor::Default},
        {{50, 50}, -1, SnapCursor::Default},
    };
    for (const Case &c : cases) {
        TSnapRect snap;
        snap.Screen = QSize(800, 600);
        for (const Step &s : selected())
            SnapMouse(snap, s.event, s.pos);
        // A move with the button up only looks for the zone under the pointer, and the handle and
        // cursor are read from that.
        SnapMouse(snap, SnapEvent::Move, c.at);
        EXPECT_EQ(snap.HandleIndex, c.handle) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(snap.Cursor, c.cursor) << c.at.x() << "," << c.at.y();
    }
}

TEST(SnapRect, TheInformationBoxKeepsOnScreen)
{
    const QSize screen(800, 600);
    // The box is 160 x 90 and keeps 5 pixels of distance. Above the selection that gives y = 200 -
    // 90 - 5 = 105. With the top at 40 the result would be -55, so the box goes inside at 40 + 5 =
    // 45. At x = 705 it would reach 865 on a screen 800 wide, so it moves left to 700 - 160 - 5 =
    // 535.
    EXPECT_EQ(InfoBoxRect(QRect(100, 200, 50, 50), screen), QRect(105, 105, 160, 90)); // above
    EXPECT_EQ(InfoBoxRect(QRect(100, 40, 50, 50), screen), QRect(105, 45, 160, 90));   // no room above
    EXPECT_EQ(InfoBoxRect(QRect(700, 200, 50, 50), screen), QRect(535, 105, 160, 90)); // no room right
}
