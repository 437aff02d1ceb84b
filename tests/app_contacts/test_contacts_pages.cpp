// The contact pages with a client held in memory: the organisation and friends trees are built when the user list
// arrives and follow state changes; the filter lists matches as the user types; the row menu follows the page and the
// selection; a double click opens a chat. Renders go to ${build}/artifacts/contacts/.
#include "ContactPagesFixture.h"

using namespace zam;
using namespace zam::app;
using namespace contactstest;


// Page numbers as these tests use them: 1 the organisation, 2 the more-user page, 3 the friends, 4
// the teams, 5 the latest contacts. The views are looked up without a user list having been
// announced in this test, so registration must not wait for user data.
TEST_F(ContactPagesTest, ViewsAreRegisteredByLanguageKeyAndPagesSwitch)
{
    for (const QString &key : {ViewKeys::MyContacters, ViewKeys::Friends})
        EXPECT_NE(pages->ContacterTreeViews().Find(key), nullptr) << key.toStdString();
    for (const QString &key : {ViewKeys::Latests, ViewKeys::Teams, ViewKeys::Search, ViewKeys::Strangers,
                               ViewKeys::Blacklists, ViewKeys::SystemMessage})
        EXPECT_NE(pages->ContacterListViews().Find(key), nullptr) << key.toStdString();
    EXPECT_NE(pages->ContacterTreeViews().Find("lvmycontacters"), nullptr) << "keys ignore letter case";
    // Captions are the shown words and change with the language, so the view registry must not
    // answer to them. The friends tree differs: its root group does carry the caption as its
    // branch id.
    EXPECT_EQ(pages->ContacterTreeViews().Find(pages->Captions().Caption(ViewKeys::MyContacters)), nullptr)
        << "a caption is no key";
    EXPECT_EQ(pages->GetSelectedPageKey(), ViewKeys::MyContacters);
    pages->SelectContactPage(3);
    EXPECT_EQ(pages->GetSelectedPageKey(), ViewKeys::Friends);
    // A page number out of range is ignored: the selection stays at 3 instead of falling back to
    // the first page.
    pages->SelectContactPage(9);
    EXPECT_EQ(pages->SelectedPage(), 3) << "no such page";
}

// Calls the client's callbacks directly in place of a server. The trees are rebuilt inside the
// call, so the expectations can follow at once, with no waiting or event loop.
TEST_F(ContactPagesTest, TheOrganisationIsBuiltWhenTheUserListArrives)
{
    // Starts at -1 because 0 would be a valid count; a value left at -1 shows that the callback
    // did not run.
    int shown = -1;
    pages->OnOrganisationShown = [&](int n) { shown = n; };
    client.OnUserListReady();
    TZamtrelContacterTreeView *tree = org();
    ASSERT_NE(tree, nullptr);
    // Five people are placed: me, zhangsan, lisi, wangwu and zhaoliu. The two corp users are left
    // out and asked for from the client instead.
    EXPECT_EQ(shown, 5);
    EXPECT_EQ(tree->BranchItems.Count(), 6);
    TZamtrelBranch *company = tree->FindBranch("1");
    ASSERT_NE(company, nullptr);
    EXPECT_EQ(tree->FindBranch("3")->ParentBranch, tree->FindBranch("2"));
    // One less than the five placed, because zhaoliu sits in the looping branches, which do not
    // hang below branch 1.
    EXPECT_EQ(company->TotalCount, 4) << "me, zhangsan, lisi, wangwu";
    EXPECT_EQ(company->OnlineCount, 3);
    EXPECT_EQ(tree->FindEmployee("corp-guest"), nullptr) << "branch U stands outside";
    EXPECT_EQ(tree->FindEmployee("corp-lost"), nullptr);
    EXPECT_EQ(client.requested, QStringList({"corp-lost", "corp-guest"}));
    // The own branch is opened down to the own user.
    EXPECT_TRUE(company->Expanded);
    EXPECT_TRUE(tree->FindBranch("2")->Expanded);
    // The looping branches are shown once each, with their member.
    ASSERT_NE(tree->FindEmployee("zhaoliu"), nullptr);

    // Online alerts: none while the tree was built, one when lisi comes online.
    QStringList alerts;
    // The first build ran before this provider was set. With both hints switched on, the second
    // list is what really tests that building a tree raises no alerts.
    pages->NoticeOptionsProvider = [] {
        HintAndSoundOptions o;
        o.ShowHintOnOnline = o.ShowHintOnOffline = true;
        return o;
    };
    pages->OnOnlineAlert = [&](const QString &login, bool online) { alerts << login + (online ? "+" : "-"); };
    client.OnUserListReady();
    EXPECT_TRUE(alerts.isEmpty());
    // The new state climbs through the parents: the company goes from 3 online to 4, and branch 3,
    // further down, shows 1.
    client.SetState("lisi", 1);
    EXPECT_EQ(alerts, QStringList({"lisi+"})) << "one alert, though two trees show lisi";
    EXPECT_EQ(company->OnlineCount, 4);
    EXPECT_EQ(tree->FindBranch("3")->OnlineCount, 1);
    // State 5 still has a person behind it, yet the count treats it like 0: the company drops from
    // 4 back to 3.
    client.SetState("zhangsan", 5);
    EXPECT_EQ(company->OnlineCount, 3) << "hidden counts as offline";

    // A second friend list (a new login) adds nobody twice.
    client.OnUserListReady();
    // This is the third list for the same tree. Still five nodes means that people already placed
    // are updated or replaced, not appended.
    EXPECT_EQ(tree->GetEmployeeNodeCount(), 5);
}

// Custom groups come from GroupsProvider, which has to be set before the user list is announced,
// since the friends tree is built at that moment.
TEST_F(ContactPagesTest, TheFriendsTreeHasTheRootGroupAndTheCustomGroups)
{
    GroupOptions groups;
    groups.ShowGroup = true;
    // The first group deliberately names the own user and an unknown login. Saved groups may hold
    // such leftovers, and the tree must skip them rather than make rows for them.
    groups.GroupOrder = {{"同事", {"zhangsan", "me", "nobody"}}, {"家人", {}}};
    pages->GroupsProvider = [&] { return groups; };
    client.notFriends = {"corp-lost"};
    client.OnUserListReady();
    TZamtrelContacterTreeView *tree = friends();
    // In this tree the root group's branch id is its caption and a custom group's id is its name,
    // so FindBranch takes either text.
    const QString root = pages->Captions().Caption(ViewKeys::Friends);
    ASSERT_NE(tree->FindBranch(root), nullptr);
    ASSERT_NE(tree->FindBranch("同事"), nullptr);
    EXPECT_EQ(tree->FindBranch("同事")->ParentBranch, tree->FindBranch(root));
    EXPECT_EQ(tree->FindEmployee("zhangsan")->ParentBranch, tree->FindBranch("同事"));
    EXPECT_EQ(tree->FindEmployee("lisi")->ParentBranch, tree->FindBranch(root));
    EXPECT_EQ(tree->FindEmployee("me"), nullptr) << "the own user is no friend of himself";
    EXPECT_EQ(tree->FindEmployee("corp-lost"), nullptr);
    EXPECT_EQ(tree->FindEmployee("nobody"), nullptr);

    // Moving a friend: from the root into a group, and out again by "remove from group".
    std::vector<GroupOptions> saved;
    // Stores a copy of the options at every change, so that the move into the group and the
    // removal from it can be checked separately.
    pages->OnGroupsChanged = [&](const GroupOptions &g) { saved.push_back(g); };
    // MoveToGroup takes no user: it works on the selected row, so the selection must come first.
    tree->Select(tree->FindEmployee("lisi"));
    pages->MoveToGroup("家人");
    EXPECT_EQ(tree->FindEmployee("lisi")->ParentBranch, tree->FindBranch("家人"));
    ASSERT_EQ(saved.size(), 1u);
    // Index 1 is the second group, 家人. The saved options carry the whole group list, not just the
    // group that changed.
    EXPECT_EQ(saved[0].GroupOrder[1].Members, QStringList({"lisi"}));
    pages->SelectContactPage(3);
    // Nothing is selected anew: after the move the selection still leads to lisi. The menu must be
    // prepared before the trigger because its entries are set from the shown page and its
    // selection, which is why page 3 is chosen first.
    pages->PrepareUserItemMenu();
    pages->UserItemMenuEntries().removeUser->trigger();
    EXPECT_EQ(tree->FindEmployee("lisi")->ParentBranch, tree->FindBranch(root));
    EXPECT_TRUE(saved.back().GroupOrder[1].Members.isEmpty());
}

TEST_F(ContactPagesTest, TheFilterListsMatchesAsTheUserTypes)
{
    client.OnUserListReady();
    EXPECT_FALSE(pages->FilterActive());
    type("z");
    EXPECT_TRUE(pages->FilterActive());
    EXPECT_EQ(results(), QStringList({"zhangsan", "zhaoliu"})) << "the own user never shows";
    // The letters z and s do not stand next to each other in "zhangsan", so this match can only
    // come from the initials of the caption, not from the login name.
    type("zs");
    EXPECT_EQ(results(), QStringList({"zhangsan"})) << "pinyin initials of 张三";
    type("ZS");
    EXPECT_EQ(pages->LastFilterKeyword(), QStringLiteral("zs")) << "the same keyword in other letters is no new run";
    EXPECT_EQ(results(), QStringList({"zhangsan"}));
    type("写代");
    EXPECT_EQ(results(), QStringList({"zhangsan"})) << "the signature";
    type("qqq");
    EXPECT_TRUE(results().isEmpty());
    // isVisibleTo tells whether the label would show once its parent does. Plain isVisible would
    // also depend on the pages widget being on the screen, which this test does not arrange.
    EXPECT_TRUE(pages->FilterResultLabel()->isVisibleTo(pages.get()));
    EXPECT_EQ(pages->FilterResultLabel()->text(), QStringLiteral("\n\r  无搜索结果"));
    // Entry 3 is wangwu. Changing the record alone is not enough; OnUserChanged has to announce it
    // before the filter's index takes up the new caption.
    client.users[3].Caption = QStringLiteral("王qqq");
    client.OnUserChanged("wangwu");
    // "qq" is typed rather than "qqq" again, because a repeated keyword starts no new run and the
    // empty result would simply stay.
    type("qq");
    EXPECT_EQ(results(), QStringList({"wangwu"})) << "the index follows a changed caption";
    pages->CancelFilter();
    EXPECT_FALSE(pages->FilterActive());
    // The hint is real text in the box, not a placeholder, so the filter has to treat this exact
    // text as no keyword.
    EXPECT_EQ(pages->FilterBox()->text(), QStringLiteral("查找联系人..."));
}

// The menu entries are long-lived actions whose visible and enabled flags are set by
// PrepareUserItemMenu. After a change of page or selection it must run again before the flags are
// read.
TEST_F(ContactPagesTest, TheRowMenuFollowsThePageAndTheSelection)
{
    client.OnUserListReady();
    const UserItemMenuActions &a = pages->UserItemMenuEntries();
    pages->PrepareUserItemMenu();
    EXPECT_FALSE(a.sendMessage->isVisible()) << "nothing selected in the organisation";
    org()->Select(org()->FindEmployee("lisi"));
    pages->PrepareUserItemMenu();
    EXPECT_TRUE(a.sendMessage->isVisible() && a.sendMessage->isEnabled());
    EXPECT_FALSE(a.delFriend->isVisible());
    EXPECT_FALSE(a.manageGroup->isVisible());
    a.sendMessage->trigger();
    EXPECT_EQ(chats.opened, QStringList({"lisi"}));
    a.seeInformation->trigger();
    EXPECT_EQ(dialogs.information, QStringList({"lisi"}));

    // Each tree keeps its own selection: lisi is still selected in the organisation, but the menu
    // looks at the shown page, where nobody is.
    pages->SelectContactPage(3);
    pages->PrepareUserItemMenu();
    EXPECT_FALSE(a.sendMessage->isVisible()) << "the friends tree has no selection";
    EXPECT_TRUE(a.manageGroup->isVisible());
    friends()->Select(friends()->FindEmployee("wangwu"));
    pages->PrepareUserItemMenu();
    EXPECT_TRUE(a.delFriend->isVisible()) << "a friend of the root group";
    EXPECT_TRUE(a.removeUser->isVisible());
    // wangwu is in no custom group, so there is nothing to remove him from; the entry stays
    // visible but greyed.
    EXPECT_FALSE(a.removeUser->isEnabled());
}

TEST_F(ContactPagesTest, ADoubleClickOpensAChatButNotWithOneself)
{
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    actions.TreeItemDblClick(org()->FindEmployee("zhangsan"), false);
    EXPECT_EQ(chats.opened, QStringList({"zhangsan"}));
    actions.TreeItemDblClick(org()->FindEmployee("me"), false);
    // Comparing the whole list also proves that the chat with zhangsan raised no notice before
    // this one.
    EXPECT_EQ(notices.shown, QStringList({"提示: 对不起，不可以和自己对话！"}));
    actions.TreeItemIconButtonDblClick(org()->FindEmployee("me"), itCamera, false);
    EXPECT_EQ(notices.shown.size(), 2) << "the camera refuses oneself too";
    // The own login is recognised in other letters, "ME" for "me", and the refusal comes before
    // the note is asked for: no input box hook is set here to answer a box.
    actions.AddFriend("ME", "我");
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 不能添加自己为好友"));
    // A double click in the filter's results closes the filter and opens the chat.
    type("lisi");
    ASSERT_EQ(pages->FilterResultView()->Items.Count(), 1);
    actions.ListItemDblClick(pages->FilterResultView()->Items.Objects(0), false);
    EXPECT_EQ(chats.opened.last(), QStringLiteral("lisi"));
    EXPECT_FALSE(pages->FilterActive());
}

// Showing and hiding the card each hang on a timer. The test fires both by hand, so it covers the
// order of the steps but not the lengths of the delays.
TEST_F(ContactPagesTest, TheUserCardShowsAfterADelayAndMovesToTheNextUser)
{
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    actions.HeadImageEntered("zhangsan", 300);
    EXPECT_TRUE(actions.TimerForShowUserCard().isActive());
    EXPECT_EQ(actions.UserCard(), nullptr);
    // QTimer's timeout is a private signal, and the empty braces build its hidden argument.
    // Emitting it runs the connected slots immediately, without waiting for the delay.
    actions.TimerForShowUserCard().timeout({});
    ASSERT_NE(actions.UserCard(), nullptr);
    EXPECT_EQ(actions.UserCardLoginName(), QStringLiteral("zhangsan"));
    // From one head picture to the next: the shown card moves to the new user at once.
    actions.RequestHideUserCard();
    // Entering a second picture while the hide is pending cancels the hide and switches the card
    // without the show delay, so no second timeout is needed here.
    actions.HeadImageEntered("wangwu", 340);
    EXPECT_FALSE(actions.TimerForHideUserCard().isActive());
    EXPECT_EQ(actions.UserCardLoginName(), QStringLiteral("wangwu"));
    EXPECT_EQ(actions.UserCard()->Facts().caption, QStringLiteral("wangwu(电话中)"));
    actions.RequestHideUserCard();
    actions.TimerForHideUserCard().timeout({});
    // Objects given to deleteLater go away only when the event loop handles the deferred delete.
    // No loop runs inside the test, so these events are delivered by hand before the card is
    // expected to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(actions.UserCard(), nullptr);
}

TEST_F(ContactPagesTest, RendersOfTheOrganisationAndTheFilter)
{
    // Spreads 40 users over branches 2, 3 and 4. With i % 3 deciding both values, user0, user3 and
    // so on are online in branch 2, while the added users of branches 3 and 4 are offline.
    for (int i = 0; i < 40; ++i)
        client.Add(QString("user%1").arg(i), QString("员工%1号").arg(i), QString::number(2 + i % 3), i % 3 ? 0 : 1);
    client.OnUserListReady();
    pages->show();
    QCoreApplication::processEvents();
    // This local image hides the fixture's org() helper for the rest of the test, so the tree
    // cannot be reached by that name below.
    QImage org = pages->grab().toImage();
    EXPECT_TRUE(org.save(artifacts() + "/pages-organisation.png"));
    pages->SelectContactPage(3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pages->grab().toImage().save(artifacts() + "/pages-friends.png"));
    pages->SelectContactPage(1);
    type("员工1");
    QCoreApplication::processEvents();
    EXPECT_TRUE(pages->grab().toImage().save(artifacts() + "/pages-filter.png"));
    // "员工1" matches 员工1号 and 员工10号 to 员工19号, eleven of the added users, so the bound of 5 leaves
    // room.
    EXPECT_GT(results().size(), 5);
    // Something is drawn in the tree: not all of its pixels are the background.
    const QImage tree = org.copy(QRect(10, 80, 200, 200));
    // Counts pixels darker than mid grey in a cut of 200 by 200. The bound of 200 is half a
    // percent of its 40000 pixels, enough to tell text from an empty area without fixing the exact
    // look.
    int dark = 0;
    for (int y = 0; y < tree.height(); ++y)
        for (int x = 0; x < tree.width(); ++x)
            dark += qGray(tree.pixel(x, y)) < 128;
    EXPECT_GT(dark, 200);
}

// Walks through the lazy loading of a foreign organisation. The client records what it is asked as
// "code arguments" in sent, and the test plays the server by filling moreBranches or moreUsers and
// then firing the matching callback.
TEST_F(ContactPagesTest, AnotherServersOrganisationLoadsABranchAtATimeAndRefreshes)
{
    pages->ShowMoreUserServer("10.0.0.2", "分公司");
    EXPECT_EQ(client.sent, QStringList({"209 10.0.0.2 0"}));
    client.sent.clear();
    client.moreBranches = {{"100", "0", "分公司", 5, 40}, {"101", "100", "一部", 2, 10}, {"102", "100", "二部", 0, 8}};
    client.OnMoreBranchList();
    TZamtrelContacterTreeView *tree = pages->ContacterTreeViews().Find(ViewKeys::MoreUser);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree, pages->MoreUser().Tree());
    EXPECT_TRUE(tree->FindBranch("100")->Expanded);
    EXPECT_EQ(tree->FindBranch("101")->ParentBranch, tree->FindBranch("100"));
    // No member of branch 100 is loaded yet, and its two departments add up to only 18, so 40 can
    // come only from the number in the branch record, not from counting nodes.
    EXPECT_EQ(tree->FindBranch("100")->TotalCount, 40) << "the server's counts";
    EXPECT_EQ(client.sent, QStringList({"106 100 10.0.0.2"})) << "the members of a new root with people";
    client.sent.clear();

    // Opening two departments: the second waits until the first one's members came.
    pages->MoreUser().ExpandBranchOnDemand(tree->FindBranch("101"));
    pages->MoreUser().ExpandBranchOnDemand(tree->FindBranch("102"));
    // Opening 101 again while its load is pending must not queue it twice; the list of requested
    // branches below still names it once.
    pages->MoreUser().ExpandBranchOnDemand(tree->FindBranch("101"));
    EXPECT_EQ(client.sent, QStringList({"209 10.0.0.2 101", "106 101 10.0.0.2"}));
    // The branch being loaded stays at the head and the waiting ones follow. The root's own member
    // request is not in this list, otherwise 101 would have had to wait for it.
    EXPECT_EQ(pages->MoreUser().RequestedBranches(), QStringList({"101", "102"}));
    // While a branch loads, a placeholder employee with this text as its login stands in for its
    // members; it goes once the answer is in and then appears under the next queued branch.
    ASSERT_NE(tree->FindEmployee("正在下载用户"), nullptr);
    client.sent.clear();
    // The member answer lists bare logins; branch, caption and state are taken from the client's
    // user records, so these must exist before the callback fires.
    client.Add("b1", "分一", "101", 1);
    client.Add("b2", "分二", "101", 0);
    client.moreUsers = {"b1", "b2"};
    client.OnMoreUserList();
    EXPECT_EQ(tree->FindEmployee("b1")->ParentBranch, tree->FindBranch("101"));
    EXPECT_TRUE(pages->MoreUser().Loaded("101"));
    EXPECT_EQ(pages->MoreUser().RequestedBranches(), QStringList({"102"}));
    EXPECT_EQ(client.sent, QStringList({"209 10.0.0.2 102", "106 102 10.0.0.2"})) << "the queued one now";
    ASSERT_NE(tree->FindEmployee("正在下载用户"), nullptr);
    EXPECT_EQ(tree->FindEmployee("正在下载用户")->ParentBranch, tree->FindBranch("102"));
    // An empty answer names no branch, yet it must finish the load of 102. Otherwise the
    // placeholder would stay and the queue would stand still.
    client.moreUsers.clear();
    client.OnMoreUserList();
    EXPECT_EQ(tree->FindEmployee("正在下载用户"), nullptr);
    EXPECT_TRUE(pages->MoreUser().RequestedBranches().isEmpty());

    // The refresh: the departments every five minutes, then the opened departments' members.
    client.sent.clear();
    pages->MoreUser().TimerForGetBranchOnlineStates().timeout({});
    EXPECT_EQ(client.sent, QStringList({"209 10.0.0.2 0"}));
    // The refresh runs in two steps: asking for the departments starts a second timer, and the
    // members are asked for when that one fires.
    EXPECT_TRUE(pages->MoreUser().TimerForGetBranchUsersOnlineStates().isActive());
    client.sent.clear();
    pages->MoreUser().TimerForGetBranchUsersOnlineStates().timeout({});
    ASSERT_EQ(client.sent.size(), 2);
    // One request covers the root and both opened departments. Each id is followed by a comma, the
    // last one too, and the server's address comes after the list.
    EXPECT_EQ(client.sent[1], QStringLiteral("106 100,101,102, 10.0.0.2"));

    // The same root again: updated in place; another root: a new tree.
    client.moreBranches[1].OnlineCount = 7;
    client.OnMoreBranchList();
    // An answer with the same root keeps the tree object, so node pointers and opened branches
    // survive; the count of 101 goes from 2 to 7 in place.
    EXPECT_EQ(pages->MoreUser().Tree(), tree);
    EXPECT_EQ(tree->FindBranch("101")->OnlineCount, 7);
    client.moreBranches = {{"200", "0", "另一公司", 1, 1}};
    client.OnMoreBranchList();
    ASSERT_NE(pages->MoreUser().Tree(), nullptr);
    // The old tree pointer is not used from here on, because a different root replaces the whole
    // tree. Code that keeps such a pointer has to fetch it again, from MoreUser or from the view
    // registry.
    EXPECT_EQ(pages->MoreUser().Tree()->FindBranch("101"), nullptr);
    EXPECT_EQ(pages->ContacterTreeViews().Find(ViewKeys::MoreUser), pages->MoreUser().Tree());
}

TEST_F(ContactPagesTest, TheMenuCommandsActOnTheContactOfTheShownPage)
{
    // Must be filled before the user list is announced, as the latest contacts are read from the
    // history at that point.
    client.recent = {"wangwu", "lisi"};
    client.OnUserListReady();
    TZamtrelContacterListView *latest = pages->ContacterListViews().Find(ViewKeys::Latests);
    ASSERT_EQ(latest->Items.Count(), 2) << "the latest contacts come from the history";
    // Sets the flag on every row, so earlier selections are cleared too; a login that is not in
    // the list, such as "nobody", leaves no row selected.
    const auto selectRow = [](TZamtrelContacterListView *view, const QString &login) {
        for (int i = 0; i < view->Items.Count(); ++i)
            view->Items.Objects(i)->Selected = view->Items.Strings(i) == login;
    };
    struct Case
    {
        const char *name;
        int page;
        std::function<void()> select;
        QString expected;
    };
    // The select functions run inside the loop, not while the table is built. Rows of the same
    // page share its tree, so the branch case also shows that selecting a branch replaces lisi,
    // and the result is empty.
    const Case cases[] = {
        {"organisation, nobody", 1, [&] {}, ""},
        {"organisation, a person", 1, [&] { org()->Select(org()->FindEmployee("lisi")); }, "lisi"},
        {"organisation, a branch", 1, [&] { org()->Select(org()->FindBranch("2")); }, ""},
        {"friends, a person", 3, [&] { friends()->Select(friends()->FindEmployee("wangwu")); }, "wangwu"},
        {"latest, the second row", 5, [&] { selectRow(latest, "lisi"); }, "lisi"},
        {"latest, nothing", 5, [&] { selectRow(latest, "nobody"); }, ""},
        {"the filter's row over the page", 1,
         [&] {
             org()->Select(org()->FindEmployee("lisi"));
             type("zhangsan");
             selectRow(pages->FilterResultView(), "zhangsan");
         },
         "zhangsan"},
    };
    for (const Case &c : cases) {
        // Results of an active filter take precedence over the page, as the last case shows with
        // zhangsan over lisi, so a leftover filter would falsify the next case.
        pages->CancelFilter();
        pages->SelectContactPage(c.page);
        c.select();
        EXPECT_EQ(pages->GetSelectedLoginName(), c.expected) << c.name;
    }

    // The send and history entries of the latest page open the row's chat; the history has no window of its own here,
    // the chat window opens with the recent history.
    pages->CancelFilter();
    pages->SelectContactPage(5);
    selectRow(latest, "wangwu");
    pages->PrepareUserItemMenu();
    const UserItemMenuActions &a = pages->UserItemMenuEntries();
    ASSERT_TRUE(a.showHistory->isVisible() && a.showHistory->isEnabled());
    a.sendMessage->trigger();
    a.showHistory->trigger();
    EXPECT_EQ(chats.opened, QStringList({"wangwu", "wangwu"}));
    a.seeInformation->trigger();
    EXPECT_EQ(dialogs.information, QStringList({"wangwu"}));
}

TEST_F(ContactPagesTest, ChangingARemarkAsksAndSendsOnlyAChange)
{
    // The mixed case matters: it lets the cases below tell an unchanged remark from one that
    // differs in letter case alone.
    client.users[size_t(client.index.value("lisi"))].Remark = "xiaoLi";
    client.OnUserListReady();
    org()->Select(org()->FindEmployee("lisi"));
    const UserItemMenuActions &a = pages->UserItemMenuEntries();
    QString asked;
    struct Case
    {
        const char *name;
        std::optional<QString> answer; // nothing: cancelled
        QStringList sent;
    };
    // The answer is trimmed before it is compared, so " xiaoLi " equals the current remark and
    // nothing goes out. The comparison respects letter case, and an empty answer is a valid change
    // that sends an empty remark.
    const Case cases[] = {
        {"cancelled", std::nullopt, {}},
        {"unchanged", QStringLiteral(" xiaoLi "), {}},
        {"letter case only", QStringLiteral("xiaoli"), {"148 lisi xiaoli"}},
        {"cleared", QStringLiteral(""), {"148 lisi "}},
    };
    for (const Case &c : cases) {
        client.sent.clear();
        // The hook acts as the user on the input box and has to end it with accept or reject. It
        // is set anew for each case because it refers to that case's answer.
        SetInputBoxHookForTest([&](TMyInputBoxForm &box) {
            asked =
                box.windowTitle() + "|" + box.EditInput()->text() + "|" + QString::number(box.EditInput()->maxLength());
            if (c.answer) {
                box.EditInput()->setText(*c.answer);
                box.accept();
            } else {
                box.reject();
            }
        });
        a.changeRemark->trigger();
        // Every case finds the old remark in the box: sending does not change the local record,
        // which in the online client waits for the server's echo.
        EXPECT_EQ(asked, QStringLiteral("修改备注名称|xiaoLi|50")) << c.name;
        EXPECT_EQ(client.sent, c.sent) << c.name;
    }
    // The own remark is refused before any box; a refusal of the client is shown.
    asked.clear();
    org()->Select(org()->FindEmployee("me"));
    a.changeRemark->trigger();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(notices.shown.last(), QStringLiteral(": 不允许修改自己的备注名称！"));
    org()->Select(org()->FindEmployee("lisi"));
    // The hook of the last case is still in place and accepts with an empty text, so the command
    // gets as far as the client, whose refusal is then shown as a notice.
    client.refuse = "必须先登录";
    a.changeRemark->trigger();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 必须先登录"));
    // The hook is set through a free function and refers to locals of this test, so it must be
    // cleared before they go out of scope.
    SetInputBoxHookForTest(nullptr);
}

// Two kinds of friend are compared: wangwu, in the root group, can be deleted, while lisi, in a
// custom group, can only be moved back to the root group.
TEST_F(ContactPagesTest, DeletingAFriendAsksAndOnlyTheRootGroupIsDeleted)
{
    GroupOptions groups;
    groups.ShowGroup = true;
    groups.GroupOrder = {{"同事", {"lisi"}}};
    pages->GroupsProvider = [&] { return groups; };
    client.OnUserListReady();
    pages->SelectContactPage(3);
    const UserItemMenuActions &a = pages->UserItemMenuEntries();
    const QString question = QStringLiteral("确认删除: 确实要将选中的用户从好友列表中删除吗？");

    // Declined: nothing sent, the row stays.
    notices.answer = false;
    friends()->Select(friends()->FindEmployee("wangwu"));
    pages->PrepareUserItemMenu();
    ASSERT_TRUE(a.delFriend->isVisible() && a.delFriend->isEnabled());
    a.delFriend->trigger();
    EXPECT_EQ(notices.asked, QStringList({question}));
    EXPECT_TRUE(client.sent.isEmpty());
    EXPECT_NE(friends()->FindEmployee("wangwu"), nullptr);

    // Agreed: sent, and the row leaves the tree and the filter.
    notices.answer = true;
    // Works without a new selection because the declined question left wangwu's row selected.
    a.delFriend->trigger();
    EXPECT_EQ(client.sent, QStringList({"31 wangwu"}));
    EXPECT_EQ(friends()->FindEmployee("wangwu"), nullptr);
    type("wangwu");
    EXPECT_TRUE(results().isEmpty());
    // Closing the filter hands the menu commands back to the friends tree; with the filter open
    // they would look for a row in its results.
    pages->CancelFilter();

    // A friend of a custom group: asked, never sent.
    client.sent.clear();
    friends()->Select(friends()->FindEmployee("lisi"));
    // Calls the command directly instead of through the menu, so the rule about the root group is
    // checked in the command itself and not just in the entry's flags.
    pages->DeleteSelectedFriend();
    EXPECT_EQ(notices.asked.last(), question);
    EXPECT_TRUE(client.sent.isEmpty());

    // Removing from the group asks with the group's name, then moves the friend to the root group.
    pages->PrepareUserItemMenu();
    ASSERT_TRUE(a.removeUser->isEnabled());
    notices.answer = false;
    a.removeUser->trigger();
    EXPECT_EQ(notices.asked.last(), QStringLiteral("确认删除: 确实要将选中的用户从同事删除吗？"));
    EXPECT_EQ(friends()->FindEmployee("lisi")->ParentBranch->BranchID, QStringLiteral("同事"));
    notices.answer = true;
    a.removeUser->trigger();
    EXPECT_EQ(friends()->FindEmployee("lisi")->ParentBranch->BranchID, pages->Captions().Caption(ViewKeys::Friends));

    // The server takes a friend off the list.
    ASSERT_NE(friends()->FindEmployee("zhaoliu"), nullptr);
    // The login arrives in other letters and must still find the row. The check before it makes
    // sure that zhaoliu was there at all, or his absence afterwards would prove nothing.
    client.OnFriendRemoved("ZHAOLIU");
    EXPECT_EQ(friends()->FindEmployee("zhaoliu"), nullptr);

    // A refused delete (logged out) is shown and keeps the row.
    client.refuse = "必须先登录";
    friends()->Select(friends()->FindEmployee("zhangsan"));
    pages->PrepareUserItemMenu();
    a.delFriend->trigger();
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 必须先登录"));
    // The row may be taken out only after the client has accepted the delete; removing it first
    // would show a friend as gone who is still on the list.
    EXPECT_NE(friends()->FindEmployee("zhangsan"), nullptr);
}

TEST_F(ContactPagesTest, RowButtonsWithoutAWindowHereSayWhy)
{
    client.users[size_t(client.index.value("lisi"))].Email = "lisi@example.com";
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    const struct
    {
        const char *name;
        std::function<void()> act;
        QString shown;
    } cases[] = {
        {"SMS", [&] { actions.TreeItemIconButtonDblClick(org()->FindEmployee("lisi"), itSMS, false); },
         "提示: " + NoSMSWindowText()},
        {"web mail", [&] { actions.OpenEmail("lisi"); }, "提示: " + NoWebMailText()},
    };
    for (const auto &c : cases) {
        // Cleared for each case so that the comparison with a one-entry list also catches a second
        // notice.
        notices.shown.clear();
        c.act();
        EXPECT_EQ(notices.shown, QStringList({c.shown})) << c.name;
    }
    notices.shown.clear();
    actions.OpenEmail("nobody");
    EXPECT_TRUE(notices.shown.isEmpty()) << "a user the client does not know: nothing";
    // The card stands in for the information window: shown at once for that user.
    actions.ShowUserCard("lisi");
    ASSERT_NE(actions.UserCard(), nullptr);
    EXPECT_EQ(actions.UserCard()->LoginName(), QStringLiteral("lisi"));
    EXPECT_TRUE(actions.UserCard()->isVisible());
}

TEST_F(ContactPagesTest, AFriendRequestAsksForTheNoteAndSendsIt)
{
    client.OnUserListReady();
    ContactActions &actions = pages->Actions();
    QString prompt;
    // The note is typed with blanks around it, and the frame checked below carries it trimmed.
    SetInputBoxHookForTest([&](TMyInputBoxForm &box) {
        prompt = box.windowTitle() + "|" + box.Hint()->text();
        box.EditInput()->setText("  我是张三  ");
        box.accept();
    });
    actions.AddFriend("lisi", "李四");
    EXPECT_EQ(prompt, QStringLiteral("添加好友|添加 李四<lisi> 为好友。附加说明："));
    EXPECT_EQ(client.sent, QStringList({"15 lisi 我是张三"}));
    EXPECT_EQ(notices.shown.last(), QStringLiteral("提示: 已向 李四<lisi> 发送了添加好友的请求。"));
    client.sent.clear();
    // Rejecting the box differs from accepting an empty note: the whole request is dropped.
    SetInputBoxHookForTest([](TMyInputBoxForm &box) { box.reject(); });
    actions.AddFriend("lisi", "李四");
    EXPECT_TRUE(client.sent.isEmpty()) << "cancelled";
    SetInputBoxHookForTest(nullptr);
}

// The box searches the server chosen by ShowMoreUserServer, whose address becomes part of frame
// 110, so a server must be shown before anything is typed.
TEST_F(ContactPagesTest, TheMoreUserBoxSearchesTheShownServer)
{
    pages->ShowMoreUserServer("10.0.0.2", "分公司");
    client.sent.clear();
    QLineEdit *box = pages->findChild<QLineEdit *>("edtSearchMoreUser");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), FilterHintText());
    QWidget *panel = pages->findChild<QWidget *>("pnlSearchMoreUser");
    QLabel *hint = pages->findChild<QLabel *>("LblSearchHint");
    TZamtrelContacterListView *view = pages->ContacterListViews().Find(ViewKeys::MoreUser);
    ASSERT_TRUE(panel && hint && view);
    // isVisible is true only if every parent is shown as well, so the checks below need both the
    // right page and the shown window.
    pages->SelectContactPage(2);
    pages->show();

    box->setText("  li ");
    // The keyword goes out trimmed, directly on the change of the text, and the hint reports the
    // running search until the answer arrives.
    EXPECT_EQ(client.sent, QStringList({"110 10.0.0.2 li"}));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(hint->text().endsWith("正在查询,请稍侯。"));
    client.searchResults = {"lisi", "zhaoliu"};
    client.OnSearchUserResult();
    EXPECT_EQ(view->Items.Count(), 2);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(hint->isVisible());

    box->setText("nobody");
    client.searchResults.clear();
    // List and hint take turns: an answer with hits shows the list and hides the hint, an empty
    // one brings the hint back with a different text.
    client.OnSearchUserResult();
    EXPECT_EQ(view->Items.Count(), 0) << "a new keyword empties the list";
    EXPECT_EQ(hint->text(), QStringLiteral("没有找到相关记录"));
    EXPECT_TRUE(hint->isVisible());

    // The hint text closes the panel and sends nothing.
    client.sent.clear();
    // Reset changes the text back to the hint, which fires the same text change as typing. It must
    // be recognised as no keyword, or the hint itself would be searched for.
    pages->MoreUserSearchBox().Reset();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(client.sent.isEmpty());
}

// The manager edits its own copy of the groups. Nothing reaches the pages until the form is
// accepted, and then the complete list is handed over in one change.
TEST_F(ContactPagesTest, TheGroupManagerEditsTheGroupsAndTheTreeFollowsOnOK)
{
    GroupOptions groups;
    groups.ShowGroup = true;
    groups.GroupOrder = {{"同事", {"lisi"}}, {"家人", {}}};
    pages->GroupsProvider = [&] { return groups; };
    std::vector<GroupOptions> saved;
    pages->OnGroupsChanged = [&](const GroupOptions &g) { saved.push_back(g); };
    client.OnUserListReady();
    QStringList answers;
    // Each opened box uses up one answer, so the list must hold at least as many as the steps
    // below open; takeFirst on an empty list is not allowed.
    SetInputBoxHookForTest([&](TMyInputBoxForm &box) {
        box.EditInput()->setText(answers.takeFirst());
        box.accept();
    });
    auto names = [](const std::vector<FriendGroup> &g) {
        QStringList out;
        for (const FriendGroup &x : g)
            out << x.Name;
        return out;
    };

    // Cancel changes nothing.
    SetGroupManagerHookForTest([&](TGroupManagerForm &form) {
        answers = {"朋友"};
        form.btAddClick();
        form.reject();
    });
    pages->UserItemMenuEntries().manageGroup->trigger();
    EXPECT_TRUE(saved.empty());

    SetGroupManagerHookForTest([&](TGroupManagerForm &form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("管理组"));
        EXPECT_FALSE(form.Button("btOK")->isEnabled());
        EXPECT_FALSE(form.Button("btDel")->isEnabled()) << "nothing selected";
        // Reserved and taken names are refused with the same message, blank ones silently.
        answers = {"我的好友", " 家人 ", "   ", "朋友"};
        // Of the four names, the reserved 我的好友 and the trimmed 家人, already taken, give one notice
        // each; the blank one is dropped without a word, and 朋友 is added at the end and selected.
        for (int i = 0; i < 4; ++i)
            form.btAddClick();
        EXPECT_EQ(notices.shown, QStringList({"提示: 指定的组已存在", "提示: 指定的组已存在"}));
        EXPECT_TRUE(form.Button("btOK")->isEnabled());
        EXPECT_EQ(names(form.Groups()), QStringList({"同事", "家人", "朋友"}));
        EXPECT_FALSE(form.Button("btDown")->isEnabled()) << "the new last one is selected";
        // Moves 朋友 from the last place above 家人, giving 同事, 朋友, 家人; the rename then changes the
        // first of them.
        form.btUpClick();
        form.ListBox()->setCurrentRow(0);
        EXPECT_FALSE(form.Button("btUp")->isEnabled());
        answers = {"老同事"};
        form.btRenameClick();
        EXPECT_EQ(names(form.Groups()), QStringList({"老同事", "朋友", "家人"}));
        // The members belong to the group entry and not to its name; losing them on a rename would
        // drop lisi back into the root group.
        EXPECT_EQ(form.Groups()[0].Members, QStringList({"lisi"})) << "the members stay with the renamed group";
        // Row 2 is 家人 after the move, so deleting it leaves 老同事 and 朋友.
        form.ListBox()->setCurrentRow(2);
        form.btDelClick();
        form.accept();
    });
    pages->UserItemMenuEntries().manageGroup->trigger();
    // One save for an add, a move, a rename and a delete: single edits are not reported.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(names(saved[0].GroupOrder), QStringList({"老同事", "朋友"}));
    // The provider still returns the old groups here, so the pages must keep the accepted list
    // themselves and not ask the provider again.
    EXPECT_EQ(names(pages->Groups().GroupOrder), QStringList({"老同事", "朋友"}));
    EXPECT_EQ(friends()->FindEmployee("lisi")->ParentBranch->BranchID, QStringLiteral("老同事"));
    EXPECT_NE(friends()->FindBranch("朋友"), nullptr);
    EXPECT_EQ(friends()->FindBranch("家人"), nullptr);
    SetGroupManagerHookForTest(nullptr);
    SetInputBoxHookForTest(nullptr);
}
