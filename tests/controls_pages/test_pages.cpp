// The picture page controls: a click on a tab switches the page unless OnTabChanging says no, tabs that do not fit
// scroll with the two buttons and their hints, a release on a tab's transparent lower corner belongs to the next
// tab, and the work-area variant shows hints and its tab-management button.
#include "controls/buttons/SingleBorderHintWindow.h"
#include "controls/buttons/ZamtrelHoverImage.h"
#include "controls/pages/MivoPageControl.h"
#include "controls/pages/ZamtrelNoBorderPageControl.h"
#include "controls/pages/ZamtrelPageControl.h"
#include "controls_common/ControlsTestUtil.h"

#include "common/TestUtil.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam;
using controlstest::asset;

namespace {

// The prefix selects the three tab pictures, "Tab" for the strip or "ColumnTab" for the column;
// the background and the scroll button pictures are shared. The sizes expected in the tests below
// depend on these pictures.
void givePictures(TMivoPageControl &pc, const QString &prefix = "Tab")
{
    using P = TMivoPageControl;
    pc.SetPicture(P::TabPictureNormal, asset("Controls/Tabs/" + prefix + "Normal.png"));
    pc.SetPicture(P::TabPictureEnter, asset("Controls/Tabs/" + prefix + "Enter.png"));
    pc.SetPicture(P::TabPictureActive, asset("Controls/Tabs/" + prefix + "Active.png"));
    pc.SetPicture(P::TabPictureBack, asset("Controls/Tabs/TabBack.png"));
    pc.SetPicture(P::ScrollUPPictureNormal, asset("Controls/Tabs/ScrollUpNormal.png"));
    pc.SetPicture(P::ScrollUPPictureHover, asset("Controls/Tabs/ScrollUpHover.png"));
    pc.SetPicture(P::ScrollUPPictureDisabled, asset("Controls/Tabs/ScrollUpDisabled.png"));
    pc.SetPicture(P::ScrollDownPictureNormal, asset("Controls/Tabs/ScrollDownNormal.png"));
    pc.SetPicture(P::ScrollDownPictureHover, asset("Controls/Tabs/ScrollDownHover.png"));
    pc.SetPicture(P::ScrollDownPictureDisabled, asset("Controls/Tabs/ScrollDownDisabled.png"));
}

// Captions count from 0 like the page indexes, so a caption still tells which page it was after
// others have been removed.
void addPages(TMivoPageControl &pc, int count)
{
    for (int i = 0; i < count; ++i)
        pc.AddPage(new QLabel(QStringLiteral("page %1").arg(i)), QString::fromUtf8("页面%1").arg(i));
}

void click(QWidget *w, QPoint pos)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, pos);
}

} // namespace

TEST(MivoPageControl, ClickOnATabSwitchesUnlessTheOwnerSaysNo)
{
    TMivoPageControl pc;
    givePictures(pc);
    pc.resize(400, 200);
    addPages(pc, 3);
    pc.show();
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    QList<int> asked;
    bool allow = true;
    // The handler answers through its last argument, which arrives as true; leaving it alone would
    // permit the switch. The list records which tabs were asked about and in what order.
    pc.OnTabChanging = [&](QObject *sender, int index, bool &allowed) {
        EXPECT_EQ(sender, &pc);
        EXPECT_TRUE(allowed);
        asked << index;
        allowed = allow;
    };
    click(&pc, pc.TabRect(2).center());
    EXPECT_EQ(pc.ActivePageIndex(), 2);
    EXPECT_EQ(pc.Page(2)->isVisible(), true);
    EXPECT_FALSE(pc.Page(0)->isVisible());

    allow = false;
    click(&pc, pc.TabRect(1).center());
    // A refusal must leave both the index and the visible page as they were, not just one of them.
    EXPECT_EQ(pc.ActivePageIndex(), 2);
    EXPECT_TRUE(pc.Page(2)->isVisible());
    // A click on the active tab asks nothing.
    click(&pc, pc.TabRect(2).center());
    EXPECT_EQ(asked, QList<int>({2, 1}));

    // Changing the page in code does not ask.
    pc.SetActivePageIndex(0);
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    EXPECT_EQ(asked.size(), 2);
    // The page area lies under the strip.
    EXPECT_EQ(pc.PageRect().top(), 26);
}

TEST(MivoPageControl, TabsThatDoNotFitScrollWithHints)
{
    TMivoPageControl pc;
    givePictures(pc);
    pc.resize(300, 200);
    addPages(pc, 6);
    pc.show();
    ASSERT_TRUE(pc.ScrollButtonsShown());
    // That is 196 div 72, so two whole tabs are visible at a time and the last possible top index
    // is 6 - 2 = 4.
    EXPECT_EQ(pc.Capacity(), 2); // (300 - 72 - 14 - 14 - 4) div 72
    EXPECT_EQ(pc.TopIndex(), 0);
    // Nothing lies before the first tab, so the button is disabled and has an empty hint. The
    // other hint counts the tabs past the visible ones: 6 - 0 - 2 = 4.
    EXPECT_FALSE(pc.ScrollUpButton()->isEnabled());
    EXPECT_EQ(pc.ScrollUpButton()->toolTip(), "");
    EXPECT_EQ(pc.ScrollDownButton()->toolTip(), QString::fromUtf8("可下翻 4 页"));
    // A tab scrolled out of view has an empty rectangle. Callers must check for that before they
    // use its centre or edges.
    EXPECT_TRUE(pc.TabRect(2).isEmpty());

    click(pc.ScrollDownButton(), QPoint(5, 5));
    click(pc.ScrollDownButton(), QPoint(5, 5));
    // Now tabs 2 and 3 are visible, with two hidden before them and two after. The first visible
    // tab moves to the left edge.
    EXPECT_EQ(pc.TopIndex(), 2);
    EXPECT_EQ(pc.ScrollUpButton()->toolTip(), QString::fromUtf8("可上翻 2 页"));
    EXPECT_EQ(pc.ScrollDownButton()->toolTip(), QString::fromUtf8("可下翻 2 页"));
    EXPECT_TRUE(pc.TabRect(1).isEmpty());
    EXPECT_EQ(pc.TabRect(2).left(), 0);
    // Two of these three clicks bring the top index from 2 to 4; the third meets a disabled button
    // and must not push it further.
    click(pc.ScrollDownButton(), QPoint(5, 5));
    click(pc.ScrollDownButton(), QPoint(5, 5));
    click(pc.ScrollDownButton(), QPoint(5, 5)); // disabled at the end
    EXPECT_EQ(pc.TopIndex(), 4);
    EXPECT_FALSE(pc.ScrollDownButton()->isEnabled());
    click(pc.ScrollUpButton(), QPoint(5, 5));
    EXPECT_EQ(pc.TopIndex(), 3);
    // Wider again: everything fits, the buttons go and the strip starts at the first tab.
    pc.resize(800, 200);
    // Six tabs of 72 px take 432 of the 800 px. The top index must return to 0, or the first tabs
    // would stay hidden with no button to bring them back.
    EXPECT_FALSE(pc.ScrollButtonsShown());
    EXPECT_EQ(pc.TopIndex(), 0);
    EXPECT_FALSE(pc.TabRect(5).isEmpty());
}

TEST(MivoPageControl, StripTooLowForTheButtonsShowsOnlyWhatFits)
{
    TMivoPageControl pc;
    givePictures(pc);
    // Ten pixel high pictures for the normal and active states make the strip lower than the
    // scroll buttons need.
    QImage flat(72, 10, QImage::Format_RGB32);
    flat.fill(Qt::lightGray);
    pc.SetPicture(TMivoPageControl::TabPictureNormal, flat);
    pc.SetPicture(TMivoPageControl::TabPictureActive, flat);
    pc.resize(300, 100);
    addPages(pc, 6);
    pc.show();
    EXPECT_FALSE(pc.ScrollButtonsShown());
    // Without the two 14 px buttons the sum is (300 - 72 - 4) div 72 = 3. Tabs 3 to 5 have no
    // rectangle and cannot be reached by a click here.
    EXPECT_EQ(pc.Capacity(), 3);
    EXPECT_FALSE(pc.TabRect(2).isEmpty());
    EXPECT_TRUE(pc.TabRect(3).isEmpty());
}

TEST(MivoPageControl, ReleaseOnTheTransparentLowerCornerGoesToTheNextTab)
{
    // One release position and the tab that should become active from it. The third case repeats
    // the first position without overlap, so there is no neighbour to pass the click to.
    struct Case
    {
        int overlap;
        int x;
        int expected;
    };
    // Tab 1 of a left column; the release is in its lowest row, on the transparent left edge or inside.
    const Case cases[] = {{6, 0, 2}, {6, 36, 1}, {0, 0, 1}};
    for (const Case &c : cases) {
        // A new control for every case keeps the active page of one case from deciding the next.
        TMivoPageControl pc;
        givePictures(pc);
        pc.SetTabPosition(TMivoPageControl::tpLeft);
        pc.SetOverlapHeight(c.overlap);
        pc.resize(400, 300);
        addPages(pc, 4);
        pc.show();
        const QRect tab = pc.TabRect(1);
        ASSERT_FALSE(tab.isEmpty());
        // Tabs are 26 px high and step by 26 less the overlap. With an overlap of 6, tab 1 covers
        // rows 20 to 45 and tab 2 starts at row 40, so the lowest row of tab 1 belongs to both and
        // the transparency at x decides. With no overlap tab 2 starts at 52.
        EXPECT_EQ(tab.top(), 26 - c.overlap);
        click(&pc, QPoint(c.x, tab.bottom()));
        EXPECT_EQ(pc.ActivePageIndex(), c.expected) << c.overlap << " " << c.x;
    }
}

TEST(MivoPageControl, RemovingPagesKeepsAValidActivePage)
{
    TMivoPageControl pc;
    givePictures(pc);
    addPages(pc, 3);
    pc.SetActivePageIndex(2);
    pc.RemovePage(2);
    // The removed page was both active and last, so the one before it takes over.
    EXPECT_EQ(pc.ActivePageIndex(), 1);
    pc.RemovePage(0);
    // The index drops from 1 to 0 because a page before the active one went away; the active page
    // itself stays the same, as its caption shows.
    EXPECT_EQ(pc.ActivePageIndex(), 0);
    EXPECT_EQ(pc.PageCaption(0), QString::fromUtf8("页面1"));
    pc.RemovePage(0);
    // With no pages left the index is -1, which is not a valid argument for Page or PageCaption.
    EXPECT_EQ(pc.ActivePageIndex(), -1);
    EXPECT_EQ(pc.PageCount(), 0);
}

TEST(ZamtrelPageControl, ColumnWithHintsAndTabManagementButton)
{
    TTZamtrelPageControl pc;
    givePictures(pc, "ColumnTab");
    pc.SetWebPanelImage(asset("Controls/Tabs/WebPanel.png"));
    pc.resize(300, 260);
    for (int i = 0; i < 3; ++i)
        pc.AddPage(new QLabel("x"), QString::fromUtf8("网页%1").arg(i), asset("Controls/Icons/Mail.png"));
    pc.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pc));
    // Column tabs are 36 px squares without overlap, so tab 1 starts at 36. The page begins at 38,
    // two pixels to the right of the column.
    EXPECT_EQ(pc.TabRect(1), QRect(0, 36, 36, 36));
    EXPECT_EQ(pc.PageRect().left(), 38);

    // Hovering a tab shows its caption in the hint window; leaving hides it.
    const QPoint over = pc.TabRect(2).center();
    // A move without buttons is built by hand and sent directly. sendEvent returns after the
    // control has handled it, so the hint can be checked at once and the real pointer does not
    // matter.
    QMouseEvent move(QEvent::MouseMove, over, pc.mapToGlobal(over), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&pc, &move);
    EXPECT_EQ(pc.HoveredTab(), 2);
    EXPECT_TRUE(pc.TabHintWindow()->isVisible());
    EXPECT_EQ(pc.TabHintWindow()->text(), QString::fromUtf8("网页2"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&pc, &leave);
    EXPECT_FALSE(pc.TabHintWindow()->isVisible());

    // The button under the column: its hint and its event.
    TZamtrelHoverImage *button = pc.WebPanelButton();
    EXPECT_EQ(button->Tag(), 100);
    // QRect::bottom() is the last row inside the rectangle, so a difference of 2 leaves one free
    // row between button and separator.
    EXPECT_EQ(button->geometry().bottom(), pc.SeparatorRect().top() - 2);
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(button, &enter);
    // The button uses the same hint window as the tabs, so its text replaces the caption of the
    // last hovered tab.
    EXPECT_EQ(pc.TabHintWindow()->text(), QString::fromUtf8("标签管理"));
    int clicked = 0;
    pc.OnWebPanelButtonClick = [&](QObject *sender) {
        // The event is set on the page control, but the sender it reports is the button.
        EXPECT_EQ(sender, button);
        ++clicked;
    };
    click(button, QPoint(5, 5));
    EXPECT_EQ(clicked, 1);
    // The pointer has not left the button; the click itself must hide the hint.
    EXPECT_FALSE(pc.TabHintWindow()->isVisible());

    // The tab switch works as in the strip.
    click(&pc, pc.TabRect(1).center());
    EXPECT_EQ(pc.ActivePageIndex(), 1);
}

TEST(ZamtrelNoBorderPageControl, PageFillsTheControl)
{
    TZamtrelNoBorderPageControl pc;
    auto *a = new QLabel("a");
    auto *b = new QLabel("b");
    pc.addWidget(a);
    pc.addWidget(b);
    pc.resize(200, 100);
    pc.show();
    pc.setCurrentIndex(1);
    // The current page has to cover the whole client area, which shows that no frame or margin is
    // left around it.
    EXPECT_EQ(b->geometry(), pc.rect());
    EXPECT_FALSE(pc.CopyRight().isEmpty());
}
