// The organisation tree: nesting, counts, check boxes, the selected employee's double row and its buttons.
#include "FakeContacts.h"

#include "controls/contacts/ContacterTreeView.h"
#include "controls/scrollbar/SkinScrollBar.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// Drives the organisation tree through a fake contact source, with real mouse, key and wheel
// events where behaviour depends on input. A node is made in two steps: the helpers first write a
// record into the source, then add the bare id or login to the view, which takes captions, parents
// and states from the source. Later changes follow the same path: the record is edited, then
// ContactChanged or NestBranches makes the view look again. The source is declared before the
// view, so it is destroyed after it. Tests read results from node counts, the list of visible rows
// and the rectangles of a row, which are relative to the node and are turned into viewport points
// by a helper.
struct OrgTree : ::testing::Test
{
    ManualPacers manual;
    FakeContacts data;
    TZamtrelContacterTreeView view;
    OrgTree()
    {
        view.SetSource(&data);
        ApplyContactLook(view, "Vista");
        view.resize(320, 400);
        view.show();
    }
    TZamtrelBranch *branch(const QString &id, const QString &parent, const QString &caption)
    {
        data.branches[id.toLower()] = {caption, parent};
        return view.AddBranch(id);
    }
    TZamtrelEmployee *employee(const QString &login, const QString &branchId, ContactState state)
    {
        data.add(login, login.toUpper(), state);
        return view.AddEmployee(login, branchId);
    }
    void setState(const QString &login, ContactState state)
    {
        data.users[login.toLower()].LoginState = state;
        view.ContactChanged(login);
    }
    QPoint rowPoint(const TZamtrelNodeData *node, const QPoint &inNode) const
    {
        return QPoint(0, (view.RowOf(node) - view.GetTopIndex()) * 26) + inNode;
    }
};

} // namespace

// Builds 总部 with 研发 inside it and follows each state change up both levels.
TEST_F(OrgTree, CountsFollowMembersAndStatesUpTheAncestors)
{
    auto *top = branch("1", "", QString::fromUtf8("总部"));
    auto *dev = branch("2", "1", QString::fromUtf8("研发"));
    employee("a", "2", ContactState::Online);
    employee("b", "2", ContactState::Offline);
    employee("c", "1", ContactState::Hidden);
    // The placeholder is a row like an employee's but counts for nobody: 研发 stays at two members
    // although it now holds three nodes.
    view.AddEmployee(DownloadingPlaceholderName(), "2");
    EXPECT_EQ(dev->ParentBranch, top);
    // Three members below 总部 are a and b by way of 研发 and c directly. Only a is on line, as c is
    // hidden, which gives 1/3.
    EXPECT_EQ(view.BranchText(top), QString::fromUtf8("总部(1/3)"));
    EXPECT_EQ(view.BranchText(dev), QString::fromUtf8("研发(1/2)"));
    EXPECT_EQ(view.OnlineNumeric, 1u);
    std::vector<QString> events;
    view.OnItemOnline = [&](TZamtrelEmployee *e) { events.push_back("on " + e->LoginName); };
    view.OnItemOffline = [&](TZamtrelEmployee *e) { events.push_back("off " + e->LoginName); };
    // Busy counts as on line, so b fires the on-line event. Hiding a then fires the off-line one,
    // and the number on line goes 1, 2, 1.
    setState("b", ContactState::Busy);
    setState("a", ContactState::Hidden);
    setState("c", ContactState::Offline); // hidden counts as offline: nothing changes
    EXPECT_EQ(events, (std::vector<QString>{"on b", "off a"}));
    EXPECT_EQ(top->OnlineCount, 1);
    view.ShowOnlineNumber = false;
    EXPECT_EQ(view.BranchText(top), QString::fromUtf8("总部(3)"));
    auto *empty = branch("3", "", "Empty");
    // With no members the brackets go too: the text is the caption alone, not "Empty(0)".
    EXPECT_EQ(view.BranchText(empty), "Empty");
    // Removing an employee takes its counts along; the placeholder changes none.
    view.EmployeeItems.Delete(view.EmployeeItems.IndexOf(DownloadingPlaceholderName()));
    // By now b is the only member on line, so its removal takes 总部 from three members to two and
    // from one on line to none.
    view.EmployeeItems.Delete(view.EmployeeItems.IndexOf("b"));
    EXPECT_EQ(top->TotalCount, 2);
    EXPECT_EQ(top->OnlineCount, 0);
    EXPECT_EQ(view.OnlineNumeric, 0u);
}

// Guards the way the caption and the numbers are joined. With chained QString::arg calls, a
// caption put in first would offer its own %1 and %2 to the next call, and the counts would land
// inside the name.
TEST_F(OrgTree, PlaceMarkersInABranchNameStayAsTheyAre)
{
    auto *lab = branch("1", "", QString::fromUtf8("第%2研究室%1"));
    employee("a", "1", ContactState::Online);
    employee("b", "1", ContactState::Offline);
    EXPECT_EQ(view.BranchText(lab), QString::fromUtf8("第%2研究室%1(1/2)"));
    view.ShowOnlineNumber = false;
    EXPECT_EQ(view.BranchText(lab), QString::fromUtf8("第%2研究室%1(2)"));
}

TEST_F(OrgTree, LateParentsNestAndParentLoopsStayFlat)
{
    // The parent id "p" is in the record but has no node yet, so the child waits at the root until
    // NestBranches runs after p is added.
    auto *child = branch("c", "p", "Child");
    EXPECT_EQ(child->ParentBranch, nullptr);
    auto *parent = branch("p", "", "Parent");
    view.NestBranches();
    EXPECT_EQ(child->ParentBranch, parent);
    // x names y as parent and y names x: one nests, the other stays, nothing hangs.
    auto *x = branch("x", "y", "X");
    auto *y = branch("y", "x", "Y");
    view.NestBranches();
    // The second pass starts with one of the pair already nested; it must not close the loop by
    // nesting the other.
    view.NestBranches();
    EXPECT_TRUE(x->ParentBranch == nullptr || y->ParentBranch == nullptr);
    // Counting walks from x up through its parents, so this would never return if x and y were
    // each other's parent.
    employee("e", "x", ContactState::Online);
    EXPECT_EQ(x->TotalCount, 1);
    view.grab(); // draws without looping
}

// A person who works in several branches has a node in each; a look-up by name, in any letter case, gives the node
// added first, and the next one once that is gone. Room reserved ahead for many changes none of it.
TEST_F(OrgTree, APersonInSeveralBranchesIsFoundByTheFirstNodeAdded)
{
    branch("1", "", "Top");
    branch("2", "1", "Mid");
    branch("3", "1", "Low");
    view.ReserveEmployees(5000);
    auto *first = employee("Sam", "2", ContactState::Online);
    // Added straight to the view, not through the helper, so that the three nodes share the one
    // record written for Sam.
    auto *second = view.AddEmployee("sam", "3");
    auto *third = view.AddEmployee("SAM", "1");
    // Finds the node by its address, because a search by name can't tell the three apart. FAIL
    // returns from the lambda only, so the test itself would go on.
    auto remove = [&](const TZamtrelEmployee *node) {
        for (int i = 0; i < view.EmployeeItems.Count(); ++i)
            if (view.EmployeeItems.Objects(i) == node)
                return view.EmployeeItems.Delete(i);
        FAIL() << "node not listed";
    };
    EXPECT_EQ(view.FindEmployee("sAm"), first);
    remove(first);
    EXPECT_EQ(view.FindEmployee("sam"), second);
    remove(second);
    EXPECT_EQ(view.FindEmployee("SAM"), third);
    remove(third);
    EXPECT_EQ(view.FindEmployee("sam"), nullptr);
    // Top held one node directly and the other two by way of Mid and Low; each removal has to
    // reach it.
    EXPECT_EQ(view.FindBranch("1")->TotalCount, 0);
}

TEST_F(OrgTree, DeletingABranchRemovesItsNodeAndKeepsItsMembers)
{
    auto *top = branch("1", "", "Top");
    branch("2", "1", "Mid");
    auto *low = branch("3", "2", "Low");
    employee("a", "3", ContactState::Online);
    view.SetExpanded(top, true);
    view.SetExpanded(view.FindBranch("2"), true);
    // Mid is taken out from between Top and Low while it is expanded. Low moves up to Top, and its
    // member stays in Top's count.
    view.BranchItems.Delete(view.BranchItems.IndexOf("2"));
    EXPECT_EQ(view.FindBranch("2"), nullptr);
    EXPECT_EQ(low->ParentBranch, top);
    EXPECT_EQ(top->TotalCount, 1);
    // The visible rows are walked to see that none still shows the deleted branch. Employee rows
    // have no BranchID, so they give an empty text, which passes.
    for (int i = 0; i < view.ExpandedItemCount(); ++i)
        EXPECT_NE(view.RowAt(i).Node->IsBranch() ? static_cast<TZamtrelBranch *>(view.RowAt(i).Node)->BranchID : "",
                  "2");
    view.grab();
    view.Clear();
    EXPECT_EQ(view.ExpandedItemCount(), 0);
}

// Emptying the whole tree at once leaves it as deleting every node one by one would: no node, no selection, the
// on-line number down by the members on line, and a tree that fills and counts again from nothing.
TEST_F(OrgTree, ClearingEmptiesTheTreeAndLetsItFillAgain)
{
    auto *top = branch("1", "", "Top");
    branch("2", "1", "Sub");
    employee("a", "2", ContactState::Online);
    auto *b = employee("b", "1", ContactState::Offline);
    // An empty branch id puts c at the root, outside any branch, yet it still counts towards the
    // on-line number.
    employee("c", "", ContactState::Online);
    view.AddEmployee(DownloadingPlaceholderName(), "2");
    view.SetExpanded(top, true);
    // Selecting b gives Clear a selected node to let go of, on top of the nodes themselves.
    view.Select(b);
    const unsigned onlineBefore = view.OnlineNumeric;
    view.Clear();
    // The two are a and c. Neither b, who is off line, nor the placeholder was ever in the number.
    EXPECT_EQ(view.OnlineNumeric, onlineBefore - 2);
    EXPECT_EQ(view.ExpandedItemCount(), 0);
    EXPECT_EQ(view.Selected(), nullptr);
    EXPECT_EQ(view.EmployeeItems.Count(), 0);
    EXPECT_EQ(view.BranchItems.Count(), 0);
    for (const char *login : {"a", "b", "c"})
        EXPECT_EQ(view.FindEmployee(login), nullptr) << login;
    EXPECT_EQ(view.FindBranch("1"), nullptr);
    view.grab();

    auto *again = branch("1", "", "Top");
    employee("b", "1", ContactState::Online);
    // The new Top starts from zero: one member, not the two employees counted below the old one
    // plus this one.
    EXPECT_EQ(again->TotalCount, 1);
    EXPECT_EQ(again->OnlineCount, 1);
    EXPECT_EQ(view.FindEmployee("b")->ParentBranch, again);
    view.grab();
}

// A large tree's employees are freed on the event loop after a clear: the tree is empty at once, the same logins
// come back at once, and a tree cleared twice over or destroyed before the freeing is done is whole.
TEST_F(OrgTree, ALargeTreeIsEmptyAtOnceWhenClearedAndFillsAgainBeforeTheOldRowsAreFreed)
{
    // Every third login is on line, from u0 to u11997, which makes 4000 of the 12000.
    auto fill = [&] {
        view.BeginUpdate();
        branch("1", "", "Top");
        for (int i = 0; i < 12000; ++i)
            employee(QStringLiteral("u%1").arg(i), "1", i % 3 ? ContactState::Offline : ContactState::Online);
        view.EndUpdate();
    };
    fill();
    const unsigned online = view.OnlineNumeric;
    view.Clear();
    EXPECT_EQ(view.OnlineNumeric, online - 4000);
    EXPECT_EQ(view.FindEmployee("u0"), nullptr);
    EXPECT_EQ(view.ExpandedItemCount(), 0);
    // No events are processed between the clear and this refill, so work left to the event loop
    // has had no chance to run, and old and new nodes with equal logins must not be mixed up.
    fill();
    EXPECT_EQ(view.FindBranch("1")->TotalCount, 12000);
    EXPECT_EQ(view.FindEmployee("u11999")->ParentBranch, view.FindBranch("1"));
    view.Clear(); // while the first clear's rows are still being freed
    fill();
    // Lets queued freeing run while the third set of nodes is in use. The count and the drawing
    // below would suffer if it touched a new node.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(view.FindBranch("1")->TotalCount, 12000);
    view.SetExpanded(view.FindBranch("1"), true);
    view.grab();
    view.Clear(); // left to the view's end
}

TEST_F(OrgTree, CheckingABranchCascadesDownItsShape)
{
    view.ShowCheckBox = true;
    view.AllowSelAll = true;
    auto *top = branch("1", "", "Top");
    auto *sub = branch("2", "1", "Sub");
    auto *a = employee("a", "2", ContactState::Online);
    auto *b = employee("b", "1", ContactState::Offline);
    auto *other = employee("o", "", ContactState::Online);
    // The check box settings are assigned directly, so the view is refreshed before its rectangles
    // are read.
    view.RefreshView();
    // The rectangle is relative to the node's own row; rowPoint adds the row's place in the
    // viewport before the click.
    const QRect check = view.NodeRects(view.RowOf(top)).CheckRect;
    ASSERT_FALSE(check.isNull());
    QTest::mouseMove(view.viewport(), rowPoint(top, check.center()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(top, check.center()));
    // Top is still collapsed, so the cascade has to follow the nodes themselves and not the
    // visible rows. The employee o is at the root, outside Top, and keeps its empty box.
    EXPECT_TRUE(top->Checked && sub->Checked && a->Checked && b->Checked);
    EXPECT_FALSE(other->Checked);
    // Without CheckEmployees only branches follow.
    sub->CheckEmployees = false;
    top->CheckEmployees = false;
    // The second click clears the box of Top and of Sub, while a and b keep the checks the first
    // click gave them.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(top, check.center()));
    EXPECT_FALSE(top->Checked || sub->Checked);
    EXPECT_TRUE(a->Checked && b->Checked);
    // An employee's own box fires OnItemChecked.
    view.SetExpanded(top, true);
    TZamtrelEmployee *checked = nullptr;
    view.OnItemChecked = [&](TZamtrelEmployee *e) { checked = e; };
    const QRect box = view.NodeRects(view.RowOf(b)).CheckRect;
    QTest::mouseMove(view.viewport(), rowPoint(b, box.center()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(b, box.center()));
    EXPECT_EQ(checked, b);
    // b was still checked from the first cascade, so this click clears it; the event fires for
    // clearing as well.
    EXPECT_FALSE(b->Checked);
}

TEST_F(OrgTree, SelectedEmployeeTakesTwoRowsWithItsButtonsBelow)
{
    auto *top = branch("1", "", "Top");
    ContactRecord &r = data.add("a", "Alice");
    r.HasTelephone = r.HasEmail = true;
    auto *a = view.AddEmployee("a", "1");
    auto *b = employee("b", "1", ContactState::Online);
    view.SetExpanded(top, true);
    // Top, a and b take one row each. Selecting a adds its attached row, which makes four.
    EXPECT_EQ(view.ExpandedItemCount(), 3);
    TZamtrelEmployee *selected = nullptr;
    view.OnSelectItemChanged = [&](TZamtrelEmployee *e) { selected = e; };
    // A row is 26 pixels high, so y = 13 is its middle; x = 200 lies on the row but left of the
    // buttons at the right edge.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(a, {200, 13}));
    EXPECT_EQ(selected, a);
    EXPECT_EQ(view.ExpandedItemCount(), 4);
    EXPECT_TRUE(view.RowAt(view.RowOf(a) + 1).Attached);
    const RowRects rects = view.NodeRects(view.RowOf(a));
    // The 48 pixel picture doesn't fit one 26 pixel row but fits the 52 pixels of two.
    EXPECT_EQ(rects.HeadImageRect.size(), QSize(48, 48));
    // Both rows of the selected node share one origin, the top of the upper row, so a y of 26 or
    // more is the lower row.
    EXPECT_GE(rects.TelephoneRect.top(), 26); // on the lower row
    std::vector<int> types;
    view.OnItemIconButtonClick = [&](QObject *sender, TZamtrelEmployee *e, TZamtrelContacterTreeNodeIconButtonType t) {
        EXPECT_EQ(sender, &view);
        EXPECT_EQ(e, a);
        types.push_back(t);
    };
    const QPoint tel = rowPoint(a, rects.TelephoneRect.center());
    QTest::mouseMove(view.viewport(), tel);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, tel);
    EXPECT_EQ(types, std::vector<int>{itTel});
    EXPECT_EQ(view.GetSelectedEmployee(), a); // a press on the attached row keeps the selection
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(b, {200, 13}));
    // Still four rows: the attached row has moved from a to b, and what follows a is now b's own
    // row.
    EXPECT_EQ(view.ExpandedItemCount(), 4);
    EXPECT_FALSE(view.RowAt(view.RowOf(a) + 1).Attached);
    // Unselected rows keep their buttons on the right, the camera only for contacts on line.
    const RowRects plain = view.NodeRects(view.RowOf(a));
    // A 20 pixel button starting 24 from the right leaves 4 pixels at the edge, and 3 above and
    // below in a 26 pixel row. The next one stands 24 further left.
    EXPECT_EQ(plain.TelephoneRect, QRect(view.viewport()->width() - 24, 3, 20, 20));
    EXPECT_EQ(plain.EmailRect, QRect(view.viewport()->width() - 48, 3, 20, 20));
}

TEST_F(OrgTree, HintAndBranchToggle)
{
    auto *top = branch("1", "", "Top");
    ContactRecord &r = data.add("dept-a", "Alice", ContactState::Busy);
    r.LeaveMessage = "away";
    auto *a = view.AddEmployee("dept-a", "1");
    TZamtrelBranch *clicked = nullptr;
    view.OnBranchClick = [&](QObject *, TZamtrelBranch *b) { clicked = b; };
    const QRect button = view.NodeRects(view.RowOf(top)).ButtonRect;
    ASSERT_FALSE(button.isNull());
    // One click on the button is enough to open the branch; on the caption, the double click
    // further down closes it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(top, button.center()));
    EXPECT_TRUE(top->Expanded);
    EXPECT_EQ(clicked, top);
    // The login "dept-a" shows as "a", followed by the leave message in full-width brackets, then
    // the name on a second line. Without the login state the brackets go as well.
    EXPECT_EQ(view.HintText(a, RowPart::Caption), QString::fromUtf8("a（away）\r\nAlice"));
    view.ShowLoginState = false;
    EXPECT_EQ(view.HintText(a, RowPart::Caption), QString::fromUtf8("a\r\nAlice"));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowPoint(top, {150, 13}));
    EXPECT_FALSE(top->Expanded);
}

TEST_F(OrgTree, MovingAndRecountingBranchesKeepsTheCounts)
{
    auto *a = branch("a", "", "A");
    auto *b = branch("b", "", "B");
    auto *c = branch("c", "a", "C");
    employee("x", "c", ContactState::Online);
    EXPECT_EQ(a->TotalCount, 1);
    // C goes beside B: at the root, taking its member's counts from A.
    view.MoveBranch("C", "B");
    EXPECT_EQ(c->ParentBranch, nullptr);
    EXPECT_EQ(a->TotalCount, 0);
    EXPECT_EQ(a->OnlineCount, 0);
    view.MoveBranch("A", "Missing"); // nothing happens
    EXPECT_EQ(a->ParentBranch, nullptr);
    // A recount sums the child branches.
    data.branches["c"].ParentID = "b";
    // The source now names b as c's parent, so nesting again moves C from the root into B.
    view.NestBranches();
    // The count is spoiled on purpose. B has no employees of its own, so a recount can only reach
    // 1 through C.
    b->TotalCount = 0;
    view.RecountBranch(b);
    EXPECT_EQ(b->TotalCount, 1);
    EXPECT_EQ(b->OnlineCount, 1);
}

TEST_F(OrgTree, EmployeeWhoseUserIsGoneDrawsNothingAndTakesNoClick)
{
    auto *top = branch("1", "", "Top");
    auto *gone = employee("gone", "1", ContactState::Online);
    view.SetExpanded(top, true);
    int clicks = 0;
    view.OnItemClick = [&](TZamtrelEmployee *) { ++clicks; };
    // Only the source loses the user. The node keeps its row in the tree, which is why rowPoint
    // still finds a place to click.
    data.users.remove("gone");
    view.ContactChanged("gone");
    EXPECT_EQ(top->OnlineCount, 0); // counted as offline now
    // The point lies on the node's row, yet the hit test answers -1, as if no item were there; the
    // click below therefore selects nothing.
    EXPECT_EQ(view.ItemAt(rowPoint(gone, {150, 13})), -1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowPoint(gone, {150, 13}));
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(view.GetSelectedEmployee(), nullptr);
    view.grab();
}

TEST_F(OrgTree, TreeScrollBarFollowsTheThumbToTheEnd)
{
    auto *top = branch("1", "", "Top");
    // With Top that makes 61 rows of 26 pixels, 1586 in all, far more than the 400 pixel view
    // shows.
    for (int i = 0; i < 60; ++i)
        employee(QString("e%1").arg(i), "1", ContactState::Online);
    view.SetExpanded(top, true);
    auto *bar = view.ScrollBar();
    ASSERT_EQ(bar->BarWidth(), 16);
    EXPECT_EQ(bar->RepeatPassMs(), 30);
    const QPoint grab = bar->ThumbRect().center();
    QTest::mousePress(bar, Qt::LeftButton, {}, grab);
    // Pulls the thumb to the bar's last pixel, beyond where its grabbed middle can go. The top
    // index has to stop exactly at the maximum.
    QTest::mouseMove(bar, QPoint(grab.x(), bar->height() - 1));
    EXPECT_EQ(view.GetTopIndex(), view.verticalScrollBar()->maximum());
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(grab.x(), bar->height() - 1));
    // The wheel scrolls one row.
    QWheelEvent up(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.viewport(), &up);
    EXPECT_EQ(view.GetTopIndex(), view.verticalScrollBar()->maximum() - 1);
}

TEST_F(OrgTree, HandlerThatRemovesItsEmployeeLeavesNothingDangling)
{
    auto *top = branch("1", "", "Top");
    employee("a", "1", ContactState::Online);
    view.AddEmployee("a", ""); // the same user twice
    // The handler deletes both of the user's nodes, including the one it was called for, while the
    // view is still handling the change. After it returns, neither node may be touched.
    view.OnItemOffline = [&](TZamtrelEmployee *) {
        while (view.EmployeeItems.IndexOf("a") >= 0)
            view.EmployeeItems.Delete(view.EmployeeItems.IndexOf("a"));
    };
    setState("a", ContactState::Offline);
    EXPECT_EQ(view.FindEmployee("a"), nullptr);
    EXPECT_EQ(top->TotalCount, 0);
    // The number is unsigned, so taking the same employee off twice would show as a huge value and
    // not as zero.
    EXPECT_EQ(view.OnlineNumeric, 0u);
    view.grab();
}

TEST_F(OrgTree, EmployeeCaptionBlinksWhenComingOnline)
{
    view.FlashCaptionOnOnline = true;
    auto *top = branch("1", "", "Top");
    auto *a = employee("a", "1", ContactState::Offline);
    view.SetExpanded(top, true);
    TZamtrelEmployee *flashed = nullptr;
    view.OnItemFlashCaption = [&](TZamtrelEmployee *e) { flashed = e; };
    setState("a", ContactState::Online);
    EXPECT_EQ(flashed, a);
    // The first colour is there as soon as the state changes, before any tick.
    EXPECT_EQ(a->CaptionColor, CaptionFlash::StepColor(0));
    // The ticks are fired by hand, so no real time passes. After 18 of them the blinking has ended
    // and the caption has its usual colour back.
    for (int i = 0; i < 18; ++i)
        a->CaptionFlashThread()->Clock().fire();
    EXPECT_FALSE(a->CaptionFlashing());
    EXPECT_EQ(a->CaptionColor, CaptionFlash::NoFlashColor);
    // Deleting a flashing employee stops its flashes with it.
    a->StartFlashImage(true);
    view.EmployeeItems.Delete(view.EmployeeItems.IndexOf("a"));
    EXPECT_EQ(view.FindEmployee("a"), nullptr);
}

TEST_F(OrgTree, KeyboardWalksTheVisibleNodesAndOpensBranches)
{
    auto *top = branch("1", "", "Top");
    auto *a = employee("a", "1", ContactState::Online);
    auto *b = employee("b", "1", ContactState::Online);
    view.Select(top);
    // Right opens the selected branch, which puts a and b among the visible rows that Down can
    // reach.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_TRUE(top->Expanded);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.Selected(), a);
    QTest::keyClick(&view, Qt::Key_Down); // over a's attached row
    EXPECT_EQ(view.Selected(), b);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.Selected(), a);
    // Home goes back to Top, the first row, so that Left has a branch to close.
    QTest::keyClick(&view, Qt::Key_Home);
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_FALSE(top->Expanded);
}
