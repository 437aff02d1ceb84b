// The user picker: its selection rules, and the window over a recording client with its tick boxes clicked.
#include "PeopleTestUtil.h"
#include "login/LoginFixture.h"

#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/dialogs/people/PickerClientAdapter.h"
#include "app/dialogs/people/SearchForm.h"
#include "app/dialogs/people/SeeInformationForm.h"
#include "app/dialogs/people/SelUserForm.h"
#include "app/dialogs/people/SelUserSelection.h"
#include "app/services/ClientEvents.h"
#include "app/services/ShellServices.h"
#include "app/shell/PeoplePickerAssembly.h"
#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/assembly/ProtocolParts.h"
#include "client/org/OrgPart.h"
#include "controls/contacts/ContacterTreeView.h"
#include "controls_contacts/FakeContacts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace peopletest;

namespace {
// Two trees of one organisation: the own unit and the city directory, both holding "zs", "ls" and the own user.
struct PickerTrees
{
    // Declared before the trees because both keep its address as their source, so it has to be
    // destroyed after them.
    FakeContacts data;
    zam::TZamtrelContacterTreeView unit, city;
    PickerTrees()
    {
        data.branches["d"] = {QStringLiteral("总公司"), ""};
        // Both trees get the same rows under the same branch, so a login can be ticked in one and
        // not in the other, which is the situation the selection has to resolve.
        for (auto *tree : {&unit, &city}) {
            tree->SetSource(&data);
            tree->ShowCheckBox = true;
            tree->AddBranch("D");
            for (const char *login : {"zs", "ls", "Alice"})
                tree->AddEmployee(login, "D");
        }
        data.add("zs", "张三");
        data.add("ls", "李四");
        data.add("Alice", "Alice");
    }
    // Changes only the row's flag and tells nobody; a test calls the selection itself afterwards,
    // where a click in the window would do so. The row must exist, since the result of the search
    // is used unchecked.
    static void tick(zam::TZamtrelContacterTreeView &tree, const char *login, bool on)
    {
        tree.FindEmployee(login)->Checked = on;
    }
};
} // namespace

// The selection gets the own login through a callback, here in lower case while the tree holds
// "Alice", so the comparison has to ignore case.
TEST(PeoplePicker, TheOwnUserIsNeverSelectedAndEveryChangeIsTold)
{
    PickerTrees t;
    TSelUserSelection selection([] { return QStringLiteral("alice"); });
    int told = 0;
    selection.OnSelectionChange = [&] { ++told; };
    // This login is in neither tree. It has to survive every step below, which shows that a tick
    // changes only the user it belongs to.
    selection.GetSelectedUsers() << "ww";
    t.tick(t.unit, "Alice", true);
    selection.TreeItemChecked(*t.unit.FindEmployee("Alice"));
    EXPECT_EQ(selection.GetSelectedUsers(), QStringList{"ww"}) << "the own login, whatever its case";
    t.tick(t.unit, "Alice", false);
    selection.TreeItemChecked(*t.unit.FindEmployee("Alice"));
    t.tick(t.unit, "zs", true);
    selection.TreeItemChecked(*t.unit.FindEmployee("zs"));
    // The same tick reported twice: the list must not grow, but the change is still told.
    selection.TreeItemChecked(*t.unit.FindEmployee("zs"));
    EXPECT_EQ(selection.GetSelectedUsers(), (QStringList{"ww", "zs"})) << "no duplicates";
    t.tick(t.unit, "zs", false);
    selection.TreeItemChecked(*t.unit.FindEmployee("zs"));
    EXPECT_EQ(selection.GetSelectedUsers(), QStringList{"ww"});
    // One for each of the five TreeItemChecked calls: own user on and off, "zs" on twice and off
    // once. The calls that left the list as it was count too, while writing to the list directly
    // does not.
    EXPECT_EQ(told, 5);
}

// The city tree is the one being synced and the unit tree the one consulted. A user unticked in
// the city leaves only if the unit tree does not hold a tick for the same login.
TEST(PeoplePicker, ABranchSyncKeepsUsersStillTickedInTheOtherTree)
{
    const struct
    {
        bool unitTick, cityTick;
        bool otherHasUser;
        bool selected;
    } cases[] = {
        {true, false, true, true},   // ticked on the unit page, unticked in the city: stays
        {false, false, true, false}, // unticked in both: leaves
        {true, false, false, false}, // not in the other tree: leaves
        {false, true, true, true},   // ticked in the synced tree: joins
    };
    for (const auto &c : cases) {
        PickerTrees t;
        // The row is removed from the unit tree only, so the lookup there finds nothing and the
        // city's missing tick decides alone.
        if (!c.otherHasUser)
            t.unit.EmployeeItems.Delete(t.unit.EmployeeItems.IndexOf("zs"));
        TSelUserSelection selection([] { return QStringLiteral("alice"); });
        // The user starts out selected except in the joining case, where the tick in the city has
        // to add it.
        if (!c.cityTick)
            selection.GetSelectedUsers() << "zs";
        // The tick helper needs an existing row, so the case without one skips it.
        if (c.otherHasUser)
            t.tick(t.unit, "zs", c.unitTick);
        t.tick(t.city, "zs", c.cityTick);
        // The own user is ticked in every case, and the sync must leave it out each time.
        t.tick(t.city, "Alice", true);
        int told = 0;
        selection.OnSelectionChange = [&] { ++told; };
        selection.SyncSelection(t.city, &t.unit);
        EXPECT_EQ(selection.Holds("zs"), c.selected) << c.unitTick << c.cityTick << c.otherHasUser;
        EXPECT_FALSE(selection.Holds("alice"));
        // A sync tells the change once for the whole branch, not once per user, whether or not the
        // list changed.
        EXPECT_EQ(told, 1);
    }
}

namespace {
// A client with a fixed organisation, directory and team that notes what it is asked. It never
// answers a search or a download by itself: the test passes the answer to the window when it wants
// to, which makes every moment in between observable.
struct PickerClient : IUserPickerClient
{
    QStringList searches;
    bool loggedIn = true;
    QString OwnLogin() const override { return "alice"; }
    QList<PickerBranch> OrgBranches() const override
    {
        return {{"D", QStringLiteral("总公司"), ""}, {"E", QStringLiteral("研发中心"), "D"}};
    }
    // "ghost" belongs to a branch "Z" that OrgBranches does not return, and "Alice" differs in
    // case from the own login. Both differences are used by the tests.
    QList<PickerUser> OrgUsers() const override
    {
        return {{"zs", "E", QStringLiteral("张三"), "13800000000", {}, 1},
                {"ls", "D", QStringLiteral("李四"), {}, {}, 0},
                {"Alice", "D", QStringLiteral("Alice"), {}, {}, 1},
                {"ghost", "Z", QStringLiteral("无部门"), {}, {}, 1}};
    }
    // The two numbers are the counts shown for a branch, the total last. The root has none, so
    // opening it asks for no users. "R11" lies below "R1", so a download of "R1" has to name both.
    QList<PickerBranch> MoreBranches() const override
    {
        return {{"R", QStringLiteral("全市"), "0", 0, 0},
                {"R1", QStringLiteral("市局"), "R", 1, 2},
                {"R2", QStringLiteral("区局"), "R", 0, 1},
                {"R3", QStringLiteral("所"), "R", 0, 1},
                {"R11", QStringLiteral("科"), "R1", 0, 1}};
    }
    // The team mixes a user known to the organisation, one known only here, and a blank login that
    // must not become a row.
    QList<PickerTeam> Teams() const override
    {
        return {{"T1",
                 QStringLiteral("项目组"),
                 {{"zs", QStringLiteral("小张")}, {"ww", QStringLiteral("王五")}, {" ", "x"}}}};
    }
    std::optional<PickerUser> User(const QString &login) const override
    {
        // OrgUsers returns a temporary list that lives until the loop ends. The match is copied
        // into the result before that, so the caller holds a value of its own.
        for (const PickerUser &u : OrgUsers())
            if (u.login.compare(login, Qt::CaseInsensitive) == 0)
                return u;
        return std::nullopt;
    }
    void SendSearchUser(const QString &text) override
    {
        // Thrown before the text is noted, so the number of searches stays the same while offline.
        if (!loggedIn)
            throw Exception(QStringLiteral("必须先登录"));
        searches << text;
    }
    void RequestMoreBranches(const QString &id) override { requests << "branches " + id; }
    void RequestMoreUsers(const QString &ids) override { requests << "users " + ids; }
    // Branch and user requests share one list, so a test can check in which order they were sent.
    QStringList requests;
};

// Ticks a row the way a user does, with the mouse on its box, so the tree's own handling and the
// window's notification both run. It does not scroll: the branch must be open and the row in view.
// A failed check leaves only this helper, and the calling test goes on.
void clickCheck(zam::TZamtrelContacterTreeView &tree, const QString &login)
{
    const zam::TZamtrelEmployee *e = tree.FindEmployee(login);
    ASSERT_NE(e, nullptr) << login.toStdString();
    const int row = tree.RowOf(e);
    ASSERT_GE(row, 0) << login.toStdString() << " is not shown";
    // The box rectangle is relative to its row, and rows are 26 pixels high. Row 3 with row 1 at
    // the top therefore lies 52 pixels down, and the centre of the box is added to that.
    const QPoint at = QPoint(0, (row - tree.GetTopIndex()) * 26) + tree.NodeRects(row).CheckRect.center();
    QTest::mouseMove(tree.viewport(), at);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
}
} // namespace

TEST(PeoplePicker, TicksInTheOrganisationAndATeamMakeOneSelection)
{
    PickerClient client;
    QWidget owner;
    // The owner is the picker's parent and is declared after the client, so it takes the picker
    // with it while the client still exists.
    auto *picker = new TSelUserForm(client, &owner);
    QStringList told;
    picker->OnSelectionChange = [&](TSelUserForm *p) { told << p->GetSelectedUsers().join(','); };
    // The list is written to directly, which tells nobody; RefreshTicks then brings the boxes in
    // the trees into line with it.
    picker->GetSelectedUsers() << "ls";
    picker->RefreshTicks();
    picker->show();
    // The clicks below are aimed at positions in the tree, so the window has to be on screen and
    // laid out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("选择用户"));
    ASSERT_EQ(picker->PageControl->count(), 3);
    EXPECT_EQ(picker->PageControl->tabText(0) + picker->PageControl->tabText(1) + picker->PageControl->tabText(2),
              QStringLiteral("单位全市群组"));
    EXPECT_EQ(picker->UnitTree->FindEmployee("ghost"), nullptr) << "a user outside every branch is not shown";
    EXPECT_TRUE(picker->UnitTree->FindEmployee("ls")->Checked) << "pre-filled users come ticked";
    EXPECT_TRUE(picker->UnitTree->FindBranch("D")->Expanded) << "the own user's branch opens";
    EXPECT_FALSE(picker->UnitTree->FindBranch("E")->Expanded) << "other branches stay closed";
    // "zs" belongs to the closed branch "E". Without opening it, the row is not shown and cannot
    // be clicked.
    picker->UnitTree->SetExpanded(picker->UnitTree->FindBranch("E"), true);

    clickCheck(*picker->UnitTree, "zs");
    clickCheck(*picker->UnitTree, "Alice");
    EXPECT_EQ(picker->GetSelectedUsers(), (QStringList{"ls", "zs"})) << "never the own user";
    clickCheck(*picker->UnitTree, "ls");
    // The click on the own user is told as well, with an unchanged list, hence the repeated
    // "ls,zs". The last click removes "ls", which was ticked from the start.
    EXPECT_EQ(told, (QStringList{"ls,zs", "ls,zs", "zs"}));
    picker->grab().save(artifactDir() + "/user-picker-unit.png");

    picker->PageControl->setCurrentIndex(2);
    // Position 0 is the client's only team. Its members are built with ticks taken from the
    // selection made on the unit page.
    picker->ChangeTeam(0);
    EXPECT_EQ(picker->edtSelectTeam->text(), QStringLiteral("项目组"));
    ASSERT_NE(picker->TeamTree->FindEmployee("ww"), nullptr);
    EXPECT_EQ(picker->TeamTree->FindEmployee(" "), nullptr) << "blank members are skipped";
    EXPECT_TRUE(picker->TeamTree->FindEmployee("zs")->Checked) << "members already chosen come ticked";
    EXPECT_FALSE(picker->TeamTree->FindEmployee("ww")->Checked);
    // Lets the pending layout and paint events of the newly shown page run before a position in it
    // is clicked.
    QCoreApplication::processEvents();
    clickCheck(*picker->TeamTree, "ww");
    // The pages share one selection: the team's member is added behind the user chosen on the unit
    // page.
    EXPECT_EQ(picker->GetSelectedUsers(), (QStringList{"zs", "ww"}));
    picker->grab().save(artifactDir() + "/user-picker-team.png");

    picker->close();
    EXPECT_TRUE(picker->isVisible()) << "the picker goes with its owner only";
}

TEST(PeoplePicker, TheSearchBoxSendsEachChangeAndLeavingItEmptyReturnsToTheDirectory)
{
    PickerClient client;
    QWidget owner;
    auto *picker = new TSelUserForm(client, &owner);
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    picker->PageControl->setCurrentIndex(1);
    EXPECT_TRUE(picker->CityTree->FindBranch("R")->Expanded);
    EXPECT_TRUE(picker->CityTree->isVisible());
    EXPECT_EQ(picker->edtSearchMoreUser->text(), QStringLiteral("查找联系人..."));
    picker->edtSearchMoreUser->setFocus();
    // Entering the box is what removes the prompt, so the focus change has to be processed before
    // the text is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->edtSearchMoreUser->text(), QString()) << "the prompt goes when the box is entered";
    QTest::keyClicks(picker->edtSearchMoreUser, "zh");
    // Every keystroke sends the whole text so far, not just the new letter.
    EXPECT_EQ(client.searches, (QStringList{"z", "zh"}));
    // Selected before the answer arrives, so the row has to come out ticked when it is built.
    picker->GetSelectedUsers() << "zs";
    // The client only noted the search, so the answer is handed over here. It puts the result tree
    // in the directory's place on the same page.
    picker->SearchUserResult(
        {{"zs", "", QStringLiteral("张三"), {}, {}, 1}, {"zh", "", QStringLiteral("张华"), {}, {}, 0}});
    EXPECT_TRUE(picker->SearchTree->isVisible());
    EXPECT_FALSE(picker->CityTree->isVisible());
    EXPECT_TRUE(picker->SearchTree->FindEmployee("zs")->Checked);
    picker->grab().save(artifactDir() + "/user-picker-search.png");
    client.loggedIn = false;
    // The client throws on this key press. The exception has to be caught on the window's side,
    // because it must not travel back through Qt's event handling.
    QTest::keyClick(picker->edtSearchMoreUser, 'a');
    EXPECT_EQ(client.searches.size(), 2) << "offline: nothing sent, no crash";
    picker->edtSearchMoreUser->clear();
    // The directory comes back when the empty box loses the focus, so the focus is given to
    // another control.
    picker->spbRefreshBranchUsers->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(picker->edtSearchMoreUser->text(), QStringLiteral("查找联系人..."));
    EXPECT_TRUE(picker->CityTree->isVisible());
}

// An answer of thousands shows its first screenful at once and builds the rest on the event loop: the rows come in
// the order a whole answer always had, without duplicates, ticked from the selection as they are built, a row built
// late ticks like any other, and a newer answer replaces an unfinished one completely.
TEST(PeoplePicker, ALargeSearchAnswerFillsLaterRowsInOrderWithTheirTicks)
{
    PickerClient client;
    QWidget owner;
    auto *picker = new TSelUserForm(client, &owner);
    QStringList told;
    picker->OnSelectionChange = [&](TSelUserForm *p) { told << p->GetSelectedUsers().join(','); };
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    picker->PageControl->setCurrentIndex(1);
    // Large enough that the answer cannot be built in one go, so a state with some rows present
    // and others still to come can be examined.
    constexpr int many = 6000;
    QList<PickerUser> answer;
    for (int i = 0; i < many; ++i)
        answer.append({QStringLiteral("u%1").arg(i), "", QStringLiteral("用户%1").arg(i), {}, {}, i % 2});
    // Rows are shown from the end of the answer to its start, so this second "u10" is met first
    // and takes row 0, and the earlier entry of that login is the one skipped. The blank login
    // after it gives no row.
    answer.append({"u10", "", QStringLiteral("重复"), {}, {}, 1});
    answer.append({" ", "", QStringLiteral("空"), {}, {}, 1});
    // Close to the start of the answer and so close to the end of the tree: its row is built late
    // and has to find its tick then.
    picker->GetSelectedUsers() << "u3";

    picker->SearchUserResult(answer);
    zam::TZamtrelContacterTreeView &tree = *picker->SearchTree;
    EXPECT_TRUE(tree.isVisible());
    ASSERT_GT(picker->SearchRowsToCome(), 0) << "the rest is left for the event loop";
    // At 26 pixels a row, the rows already built must at least cover the visible height.
    EXPECT_GE(tree.ExpandedItemCount() * 26, tree.viewport()->height()) << "the first screenful is there at once";
    EXPECT_EQ(tree.FindEmployee("u3"), nullptr);
    clickCheck(tree, "u5999");
    EXPECT_EQ(picker->GetSelectedUsers(), (QStringList{"u3", "u5999"}));
    // Added between two batches. Rows built later have to read the selection as it is at that
    // moment, not as it was when the answer came.
    picker->GetSelectedUsers() << "u1";
    picker->grab().save(artifactDir() + "/user-picker-large-search.png");

    // qWaitFor runs the event loop, which is what builds the remaining rows, and gives up after
    // ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->SearchRowsToCome() == 0; }, 10000));
    // The answer has 6002 entries; the repeated login and the blank one give no rows, which leaves
    // 6000.
    ASSERT_EQ(tree.ExpandedItemCount(), many) << "no duplicate, no blank login";
    // A row's node has to be cast before its login can be read. The cast holds because this tree
    // contains users only.
    EXPECT_EQ(static_cast<zam::TZamtrelEmployee *>(tree.RowAt(0).Node)->LoginName, "u10")
        << "the last of the answer comes first, as a whole answer always showed";
    EXPECT_EQ(static_cast<zam::TZamtrelEmployee *>(tree.RowAt(1).Node)->LoginName, "u5999");
    EXPECT_EQ(static_cast<zam::TZamtrelEmployee *>(tree.RowAt(many - 1).Node)->LoginName, "u0");
    EXPECT_TRUE(tree.FindEmployee("u3")->Checked) << "pre-selected, built late";
    EXPECT_TRUE(tree.FindEmployee("u1")->Checked) << "selected while the rows were coming";
    EXPECT_TRUE(tree.FindEmployee("u5999")->Checked);
    EXPECT_FALSE(tree.FindEmployee("u4")->Checked);

    // The click helper does not scroll, so the last row is brought into view first.
    tree.SetScrollBarTop(tree.RowOf(tree.FindEmployee("u0")));
    QCoreApplication::processEvents();
    told.clear();
    clickCheck(tree, "u0");
    EXPECT_EQ(told, (QStringList{"u3,u5999,u1,u0"})) << "a late row ticks and the owner is told";
    picker->grab().save(artifactDir() + "/user-picker-large-search-end.png");
    // "u3" is row 5996, three above "u0" at row 5999, so it can be clicked without scrolling
    // again.
    clickCheck(tree, "u3");
    EXPECT_EQ(picker->GetSelectedUsers(), (QStringList{"u5999", "u1", "u0"}));

    // A newer answer while an older one is still being filled: nothing of the older one comes afterwards.
    picker->SearchUserResult(answer);
    ASSERT_GT(picker->SearchRowsToCome(), 0);
    // Two rows fit into one batch, so any further row afterwards could only come from the answer
    // this one replaced.
    picker->SearchUserResult({{"zs", "", QStringLiteral("张三"), {}, {}, 1}, {"u0", "", "u0", {}, {}, 1}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->SearchRowsToCome() == 0; }, 10000));
    for (int i = 0; i < 20; ++i) // room for any batch of the older answer that were still due
        QCoreApplication::processEvents();
    EXPECT_EQ(tree.ExpandedItemCount(), 2);
    EXPECT_EQ(tree.FindEmployee("u5999"), nullptr);
    // Still selected from the clicks above; a new answer replaces the rows and leaves the
    // selection alone.
    EXPECT_TRUE(tree.FindEmployee("u0")->Checked);
}

// One download runs at a time. A click on another branch queues it, an answer fills the current
// branch and starts the next, and an empty answer counts as one too. The clicks are passed to the
// window directly, so no branch has to be in view.
TEST(PeoplePicker, DirectoryBranchesDownloadOneAtATimeInClickOrder)
{
    PickerClient client;
    QWidget owner;
    auto *picker = new TSelUserForm(client, &owner);
    // This user arrives only with the download of "R1", inside its sub-branch, and is there to be
    // found ticked.
    picker->GetSelectedUsers() << "u2";
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    picker->PageControl->setCurrentIndex(1);
    EXPECT_EQ(client.requests, QStringList{}) << "an empty root asks for no users";
    zam::TZamtrelContacterTreeView &city = *picker->CityTree;
    // The first click on "R1" starts its download at once. "R2" and "R3" wait, and the second
    // click on "R1" changes nothing because that branch is already being fetched.
    for (const char *id : {"R1", "R2", "R1", "R3"})
        picker->TreeBranchClick(city, *city.FindBranch(id));
    EXPECT_EQ(client.requests, (QStringList{"branches R1", "users R1,R11"})) << "a branch with its sub-branches";
    EXPECT_EQ(picker->PendingBranches(), (QStringList{"R2", "R3"}));
    // The placeholder row marks the branch being downloaded. It moves on with the queue and is
    // gone once nothing is left to fetch.
    ASSERT_NE(city.FindEmployee(zam::DownloadingPlaceholderName()), nullptr);
    EXPECT_EQ(city.FindEmployee(zam::DownloadingPlaceholderName())->BranchID, QStringLiteral("R1"));
    picker->grab().save(artifactDir() + "/user-picker-downloading.png");

    // The users and the new branch counts arrive together. "u2" belongs to "R11", so one answer
    // fills both the clicked branch and the one below it.
    picker->CityUsersArrived(
        {{"u1", "R1", QStringLiteral("用户一"), {}, {}, 1}, {"u2", "R11", QStringLiteral("用户二"), {}, {}, 0}},
        {{"R11", QStringLiteral("科"), "R1", 1, 3}});
    EXPECT_NE(city.FindEmployee("u1"), nullptr);
    EXPECT_TRUE(city.FindEmployee("u2")->Checked) << "selected users come ticked";
    // The total is taken from the answer and not counted from the rows: only one user of this
    // branch was delivered.
    EXPECT_EQ(city.FindBranch("R11")->TotalCount, 3) << "counts as the server reports them";
    // mid(2) skips the pair sent for "R1"; every branch adds one request for its sub-branches and
    // one for its users.
    EXPECT_EQ(client.requests.mid(2), (QStringList{"branches R2", "users R2"})) << "the next queued branch follows";
    EXPECT_EQ(city.FindEmployee(zam::DownloadingPlaceholderName())->BranchID, QStringLiteral("R2"));
    picker->CityUsersArrived({}, {});
    EXPECT_EQ(city.FindBranch("R2")->Children.size(), 0u) << "an empty answer leaves the branch empty";
    EXPECT_EQ(client.requests.mid(4), (QStringList{"branches R3", "users R3"}));
    picker->CityUsersArrived({}, {});
    EXPECT_EQ(city.FindEmployee(zam::DownloadingPlaceholderName()), nullptr);
    EXPECT_TRUE(picker->PendingBranches().isEmpty());
    const int sent = client.requests.size();
    // "R11" was never clicked itself. It counts as loaded because the request for "R1" named it
    // too.
    picker->TreeBranchClick(city, *city.FindBranch("R11"));
    EXPECT_EQ(client.requests.size(), sent) << "a loaded branch is not asked again";
}

// The picker over the real client against the messaging fake: the own organisation of an enterprise server, the
// directory's branches downloaded as they are clicked, the quick search, and a team's members by their captions.
class PickerOnline : public LoginFixture
{
};

TEST_F(PickerOnline, ThePickerListsTheOrganisationDownloadsBranchesAndSearchesOverTheClient)
{
    ASSERT_TRUE(fake.command({{"cmd", "config"}, {"work_mode", 1}}).value("ok").toBool());
    // The two helpers keep the organisation below readable. Names go through fromUtf8 because they
    // reach the helper as plain UTF-8 bytes.
    const auto branch = [](const char *id, const char *parent, const char *name, int total) {
        return QJsonObject{{"id", id}, {"parent", parent}, {"name", QString::fromUtf8(name)}, {"total", total}};
    };
    const auto member = [](const char *login, const char *name, const char *branchId) {
        return QJsonObject{{"login", login}, {"display", QString::fromUtf8(name)}, {"branch", branchId}};
    };
    ASSERT_TRUE(fake.command({{"cmd", "org_set"},
                              {"branches", QJsonArray{branch("1", "0", "总公司", 3), branch("2", "1", "研发部", 2)}},
                              {"members", QJsonArray{member("dave", "戴夫", "1"), member("bob", "鲍勃", "2"),
                                                     member("carol", "卡罗", "2")}},
                              {"own_branches", QJsonArray{"1", "2"}}})
                    .value("ok")
                    .toBool());
    fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "x"}, {"display_name", "鲍勃"}, {"branch", "2"}});
    fake.command(
        {{"cmd", "add_user"}, {"login", "carol"}, {"password", "x"}, {"display_name", "卡罗"}, {"branch", "2"}});
    makeClient();
    // The protocol parts and the events are attached before the login, so nothing the server sends
    // during it arrives ahead of them.
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents clientEvents(*client);
    loginAlice();
    // The whole directory tree, as the server sends it to the main window's directory page.
    const int session =
        fake.command({{"cmd", "sessions"}}).value("sessions").toArray().first().toObject().value("id").toInt();
    ASSERT_TRUE(fake.command({{"cmd", "org_push"}, {"session", session}, {"code", 95}}).value("ok").toBool());
    // A second adapter on the same client, used only to see when the organisation and the
    // directory have arrived. The picker is built after that, so it starts with complete data.
    PickerClientAdapter probe(*client, clientEvents, {}, {});
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            // Kept in a variable because OrgUsers returns a new list on each call, and begin and
            // end must come from the same one.
            const QList<PickerUser> users = probe.OrgUsers();
            return probe.MoreBranches().size() == 2 && !probe.OrgBranches().isEmpty() &&
                   std::any_of(users.begin(), users.end(),
                               [](const PickerUser &u) { return u.login == QLatin1String("bob"); });
        },
        15000))
        << fake.log().toStdString();

    // "bob" is known to the organisation and has no alias here; "erin" is not in the organisation,
    // so the alias is the only name for her row.
    const QList<PickerTeam> teams{{"T1", QStringLiteral("项目组"), {{"bob", ""}, {"erin", QStringLiteral("艾琳")}}}};
    OwnedUserPicker owned(
        *client, clientEvents, [teams] { return teams; }, [] { return QString(); }, nullptr);
    TSelUserForm *picker = owned.Window();
    ASSERT_NE(picker, nullptr);
    // Chosen before her branch is downloaded, so the tick has to be set when the row arrives.
    picker->GetSelectedUsers() << "carol";
    picker->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
    EXPECT_NE(picker->UnitTree->FindEmployee("bob"), nullptr) << "the own organisation";

    // The root's users come by themselves; a click on the unloaded sub-branch downloads its users.
    zam::TZamtrelContacterTreeView &city = *picker->CityTree;
    picker->PageControl->setCurrentIndex(1);
    ASSERT_TRUE(zamtest::waitFor([&] { return city.FindEmployee("dave") != nullptr; }, 15000))
        << fake.log().toStdString();
    // The branch is used through its pointer in the next step, so the test stops here if it is not
    // there.
    ASSERT_NE(city.FindBranch("2"), nullptr);
    picker->TreeBranchClick(city, *city.FindBranch("2"));
    EXPECT_NE(city.FindEmployee(zam::DownloadingPlaceholderName()), nullptr);
    ASSERT_TRUE(zamtest::waitFor([&] { return city.FindEmployee("carol") != nullptr; }, 15000))
        << fake.log().toStdString();
    EXPECT_EQ(city.FindEmployee(zam::DownloadingPlaceholderName()), nullptr);
    EXPECT_TRUE(city.FindEmployee("carol")->Checked) << "a pre-selected user comes ticked";
    EXPECT_FALSE(city.FindEmployee("bob")->Checked);
    picker->grab().save(artifactDir() + "/user-picker-online-directory.png");

    // The search box asks the server; the answer lists the found users in place of the directory.
    picker->edtSearchMoreUser->setFocus();
    picker->edtSearchMoreUser->setText("carol");
    // setText does not emit textEdited, which Qt keeps for changes made by the user, so the signal
    // is sent by hand to start the search.
    emit picker->edtSearchMoreUser->textEdited("carol");
    ASSERT_TRUE(zamtest::waitFor([&] { return picker->SearchTree->FindEmployee("carol") != nullptr; }, 15000))
        << fake.log().toStdString();
    EXPECT_TRUE(picker->SearchTree->isVisible());

    // A team's members: the known user by the client's caption, the unknown one by the alias.
    picker->PageControl->setCurrentIndex(2);
    picker->ChangeTeam(0);
    EXPECT_EQ(picker->edtSelectTeam->text(), QStringLiteral("项目组"));
    ASSERT_NE(picker->TeamTree->FindEmployee("bob"), nullptr);
    ASSERT_NE(picker->TeamTree->FindEmployee("erin"), nullptr);
    picker->grab().save(artifactDir() + "/user-picker-online-team.png");

    // The modal choice of a team invitation and of the address book's import: what is ticked when OK is pressed;
    // nothing when cancelled.
    PeoplePickerAssembly assembly(*client, clientEvents, {}, {});
    for (const bool accept : {true, false}) {
        // ChooseUsers blocks in a modal dialog, so the step that operates it is queued beforehand.
        // With a delay of zero it runs as soon as the dialog's own event loop starts.
        QTimer::singleShot(0, [accept] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto *form = dialog->findChild<TSelUserForm *>();
            ASSERT_NE(form, nullptr);
            zam::TZamtrelEmployee *bob = form->UnitTree->FindEmployee("bob");
            ASSERT_NE(bob, nullptr);
            bob->Checked = true;
            // Setting the flag alone would not reach the selection; the callback reports the tick
            // as a click on the box would.
            form->UnitTree->OnItemChecked(bob);
            accept ? dialog->accept() : dialog->reject();
        });
        const std::optional<QStringList> chosen = assembly.ChooseUsers(nullptr);
        // Accepting gives exactly the ticked user, without the one chosen in the picker above,
        // since that selection is separate. Cancelling gives no value at all, not an empty list,
        // although the same box was ticked.
        EXPECT_EQ(chosen, accept ? std::optional<QStringList>(QStringList{"bob"}) : std::nullopt) << accept;
    }
}
