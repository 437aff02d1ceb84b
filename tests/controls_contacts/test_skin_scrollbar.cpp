// The skinned scroll bar: layout, auto-repeat, paging and dragging, driven by hand.
#include "FakeContacts.h"

#include "controls/contacts/ContacterListView.h"
#include "controls/scrollbar/SkinScrollBar.h"

#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;

namespace {
// Members are constructed in the order written, so the pacers and the contacts exist before the
// view and outlive it when the fixture is destroyed.
struct SkinScrollBar : ::testing::Test
{
    ManualPacers manual;
    FakeContacts users;
    TZamtrelContacterListView view;
    TSkinScrollBar *bar = nullptr;
    // Row numbers are padded to three digits (u000 to u099), so sorting by text and by number
    // gives the same order.
    explicit SkinScrollBar(int rows = 100)
    {
        view.SetSource(&users);
        ApplyContactLook(view, "Vista");
        view.resize(200, 300);
        for (int i = 0; i < rows; ++i)
            users.add(QString("u%1").arg(i, 3, 10, QChar('0')), QString("n%1").arg(i, 3, 10, QChar('0')));
        // The additions sit between BeginUpdate and EndUpdate, so the list is filled as one
        // change; the bar is fetched after that and is not deleted by the fixture.
        view.Items.BeginUpdate();
        for (int i = 0; i < rows; ++i)
            view.Items.Add(QString("u%1").arg(i, 3, 10, QChar('0')));
        view.Items.EndUpdate();
        view.show();
        bar = view.ScrollBar();
    }
    int top() const { return view.GetTopIndex(); }
};
} // namespace

TEST_F(SkinScrollBar, LaysOutFromTheRowsAndHidesWhenTheyFit)
{
    EXPECT_EQ(bar->BarWidth(), 16);
    EXPECT_EQ(view.viewport()->width(), 200 - 16);
    // 300 px hold 8 rows of 35 with 20 left over. Adding those 20 makes the height 3520 and the
    // scroll range 3220, exactly 92 rows, so the last position also starts on a row edge.
    EXPECT_EQ(bar->ContentHeight, 100 * 35 + 300 % 35);
    EXPECT_EQ(bar->ThumbTopY(), 17 + 1);
    view.SetTopIndex(view.verticalScrollBar()->maximum());
    EXPECT_EQ(bar->ThumbRect().top(), 17 + 1 + bar->ThumbTravel);
    view.Items.BeginUpdate();
    // Deleting from the end keeps the index valid as the count shrinks. The three rows left need
    // 105 of the 300 px.
    while (view.Items.Count() > 3)
        view.Items.Delete(view.Items.Count() - 1);
    view.Items.EndUpdate();
    EXPECT_EQ(bar->BarWidth(), 0);
    EXPECT_EQ(view.viewport()->width(), 200);
}

TEST_F(SkinScrollBar, ArrowRepeatsAfterTenQuietPasses)
{
    QTest::mousePress(bar, Qt::LeftButton, {}, bar->BottomButtonRect().center());
    EXPECT_EQ(top(), 1);
    EXPECT_EQ(bar->RepeatClock().interval(), 50);
    // The press has already moved one row. Ten passes of 50 ms are the waiting time before
    // repeating, and passes 11 and 12 then move one row each, from 1 to 3.
    for (int pass = 1; pass <= 10; ++pass)
        bar->RepeatClock().fire();
    EXPECT_EQ(top(), 1);
    bar->RepeatClock().fire();
    bar->RepeatClock().fire();
    EXPECT_EQ(top(), 3);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->BottomButtonRect().center());
    EXPECT_FALSE(bar->RepeatClock().isActive());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->TopButtonRect().center());
    EXPECT_EQ(top(), 2);
}

TEST_F(SkinScrollBar, TrackPagesTowardsThePointerButNotNearTheThumb)
{
    const QRect thumb = bar->ThumbRect();
    // Nine pixels below the thumb is still on the track, but too close to count as a page request.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, thumb.bottom() + 9));
    EXPECT_EQ(top(), 0);
    // A page is 8 whole rows, or 280 px of content. The check after the release converts that to
    // thumb pixels over the 3220 px scroll range, so the thumb may stop up to a page short of the
    // pointer.
    const int page = view.verticalScrollBar()->pageStep();
    EXPECT_EQ(page, 300 / 35);
    const QPoint far(8, bar->BottomButtonRect().top() - 2);
    QTest::mousePress(bar, Qt::LeftButton, {}, far);
    EXPECT_EQ(top(), page);
    // From row 8 to the last position, 92, is 11 pages, so 200 passes are far more than needed and
    // paging cannot end merely because they ran out.
    for (int pass = 0; pass < 200; ++pass)
        bar->RepeatClock().fire();
    QTest::mouseRelease(bar, Qt::LeftButton, {}, far);
    // Paging stopped once the thumb reached the pointer, before the end.
    EXPECT_GE(bar->ThumbRect().bottom(), far.y() - page * 35 * bar->ThumbTravel / (bar->ContentHeight - 300) - 1);
    EXPECT_LE(top(), view.verticalScrollBar()->maximum());
    // The press alone gives one page; more than that proves that holding the button repeated.
    EXPECT_GT(top(), page);
}

TEST_F(SkinScrollBar, DraggingTheThumbScrollsWholeRows)
{
    const QPoint grab = bar->ThumbRect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    EXPECT_TRUE(bar->ThumbDragging);
    // Pixels per row on the track.
    const double perRow = double(bar->ThumbTravel) / (bar->ContentHeight - 300) * 35;
    QTest::mouseMove(bar, grab + QPoint(0, int(perRow * 0.4)));
    EXPECT_EQ(top(), 0); // less than a row
    // Both moves are measured from the grab point. Adding 0.5 before the cast rounds to the
    // nearest pixel, which keeps the distance close to 10.6 rows.
    QTest::mouseMove(bar, grab + QPoint(0, int(perRow * 10.6 + 0.5)));
    EXPECT_EQ(top(), 11); // 10.6 rows round up
    QTest::mouseRelease(bar, Qt::LeftButton, {}, grab);
    EXPECT_FALSE(bar->ThumbDragging);
}

TEST_F(SkinScrollBar, LowViewsDropTheThumbAndThenTheBar)
{
    // Buttons 17 + 17; thumb caps 4 + 4 and two pixels more need 44.
    view.resize(200, 40);
    // 40 px lies between the 34 for the buttons and the 44 for a thumb, so the bar stays without
    // one.
    EXPECT_EQ(bar->BarWidth(), 16);
    EXPECT_FALSE(bar->ThumbVisible());
    EXPECT_TRUE(bar->ThumbRect().isNull());
    // 30 px cannot hold even the two buttons.
    view.resize(200, 30);
    EXPECT_EQ(bar->BarWidth(), 0);
    EXPECT_FALSE(bar->isVisible());
    view.resize(200, 300);
    EXPECT_TRUE(bar->ThumbVisible());
}

TEST_F(SkinScrollBar, PiecesShowHoverAndDownPictures)
{
    using P = ScrollBarPictures;
    const QPoint arrow = bar->TopButtonRect().center();
    QTest::mouseMove(bar, arrow);
    EXPECT_EQ(bar->StateOf(P::TopButton), P::Hover);
    EXPECT_EQ(bar->StateOf(P::ThumbMiddle), P::Normal);
    QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(bar->StateOf(P::TopButton), P::Down);
    // The pointer is still over the arrow after the release, so the piece falls back to Hover and
    // not to Normal.
    QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
    EXPECT_EQ(bar->StateOf(P::TopButton), P::Hover);
    QTest::mouseMove(bar, bar->ThumbRect().center());
    // The pointer is at the centre of the thumb, yet its top piece lights up too: the thumb reacts
    // as a whole.
    EXPECT_EQ(bar->StateOf(P::ThumbTop), P::Hover);
    EXPECT_EQ(bar->StateOf(P::TopButton), P::Normal);
}
