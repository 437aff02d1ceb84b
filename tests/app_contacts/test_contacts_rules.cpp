// The rules of the contact pages as tables: the filter with pinyin initials, the popup menus per page and
// selection, the user card's facts and place, branch counts with parent loops, privacy of phone numbers, the input
// box's kinds.
#include "app/contacts/ContactFilter.h"
#include "app/contacts/ContactRecords.h"
#include "app/contacts/MainMenus.h"
#include "app/contacts/OnlineNotices.h"
#include "app/contacts/OrgTree.h"
#include "app/contacts/UserCard.h"
#include "app/contacts/ViewKeys.h"
#include "app/services/MyInputBox.h"

#include <QLineEdit>
#include <QMenu>
#include <QValidator>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// One row of the filter table: the three texts of a contact, what is typed, and whether that
// contact must be found. The strings hold UTF-8 and go through fromUtf8 at the point of use.
struct FilterCase
{
    const char *caption, *login, *watchword, *typed;
    bool match;
};

} // namespace

// Each row runs twice, through the free function and through an index holding just that contact,
// so the two ways of matching cannot drift apart.
TEST(ContactFilter, MatchesCaptionLoginSignatureAndTheirPinyinInitials)
{
    // The rows with "ww01 abc" and "ww01abc" pin the separator: the searched text reads like "王伟
    // ww01 abc", so a keyword may span two fields only if it contains the space between them.
    const FilterCase cases[] = {
        {"张三", "zhangsan", "", "zs", true},           // initials of the caption
        {"张三", "zhangsan", "", "ZS", true},           // letter case aside
        {"张三", "zhangsan", "", "张", true},           // Chinese text as typed
        {"张三", "zhangsan", "", "ang", true},          // inside the login name
        {"张三", "zhangsan", "", "ls", false},          // no such initials
        {"王伟", "ww01", "研发中心的人", "yfzx", true}, // initials of the signature
        {"王伟", "ww01", "", "王伟 WW", true},          // caption and login joined by one space
        {"王伟", "ww01", "abc", "ww01 abc", true},      // login and signature joined by one space
        {"王伟", "ww01", "abc", "ww01abc", false},      // never across the join
        {"Li Na", "lina", "", "li n", true},            // the caption's own space
        {"李娜", "lina", "", "", false},                // nothing typed: nothing matches
    };
    for (const FilterCase &c : cases) {
        // The typed text is turned into a keyword once and given to both matchers. The last row
        // needs it to match nothing when the box is empty, although an empty string is contained
        // in every text.
        const QString k = FilterKeyword(QString::fromUtf8(c.typed));
        EXPECT_EQ(
            FilterMatches(QString::fromUtf8(c.caption), QString::fromUtf8(c.login), QString::fromUtf8(c.watchword), k),
            c.match)
            << c.caption << " / " << c.typed;
        // A fresh index per row: several rows share the login zhangsan or ww01, and an entry left
        // from an earlier row could answer for the current one.
        ContactFilterIndex index;
        ContactUser u;
        u.LoginName = QString::fromUtf8(c.login);
        u.Caption = QString::fromUtf8(c.caption);
        u.Watchword = QString::fromUtf8(c.watchword);
        index.Update(u);
        EXPECT_EQ(index.Matches(u.LoginName, k), c.match) << "index: " << c.caption << " / " << c.typed;
    }
}

// The own user is left out when matching, not when storing: "me" is indexed like the others and is
// passed to Match as the login to skip.
TEST(ContactFilter, TheIndexFollowsChangesAndLeavesTheOwnUserOut)
{
    ContactFilterIndex index;
    auto user = [](const char *login, const char *caption) {
        ContactUser u;
        u.LoginName = QString::fromUtf8(login);
        u.Caption = QString::fromUtf8(caption);
        return u;
    };
    // The caption 赵六 has the initials ZL, so "Z" would find this user too. Only the exclusion
    // keeps "me" out of the results below.
    index.Update(user("me", "赵六"));
    index.Update(user("a", "赵云"));
    index.Update(user("b", "钱七"));
    // The own login is given in capitals here and in small letters below; both must exclude "me".
    // User b is missing because 钱七 gives QQ.
    EXPECT_EQ(index.Match("Z", "ME"), QStringList({"a"}));
    // A second Update for the same login replaces the entry: 赵钱 gives ZQ, so b is now found, and
    // the count below stays at 3 instead of growing to 4.
    index.Update(user("b", "赵钱"));
    EXPECT_EQ(index.Match("Z", "me"), QStringList({"a", "b"}));
    EXPECT_EQ(index.Count(), 3);
}

namespace {

// One row of the menu table: the input and the expected state of the entries. The send value also
// serves for the information and history entries, which must follow it.
struct MenuCase
{
    const char *name;
    UserItemMenuInput in;
    // send, information, history, remark, delete friend, remove from group, move to group: enabled/visible
    MenuEntryState send, del, remove, group;
    // Only the visibility of these two entries is compared, not whether they are enabled.
    bool manageVisible, showGroupVisible;
    // The groups offered as targets, in order. A closing "-" stands for a separator; a wholly
    // empty list means that not even the separator is offered.
    QStringList groupItems;
};

// The defaults describe a page with nothing selected, no filter and groups switched off, so a case
// names only what differs. The flags are positional: to set a late one, all those before it must
// be written out.
UserItemMenuInput menuIn(const QString &page, int latest = 0, bool selected = false, bool root = true,
                         const QString &group = {}, bool filter = false, bool showGroup = false,
                         const QStringList &groups = {})
{
    UserItemMenuInput in;
    in.pageKey = page;
    in.latestSelected = latest;
    in.employeeSelected = selected;
    in.employeeInRootGroup = root;
    in.employeeGroup = group;
    in.filterActive = filter;
    in.showGroup = showGroup;
    in.groups = groups;
    return in;
}

// Leaves the server qualifier unset, since only the test of the full details depends on it and
// fills it in per case.
UserCardInput cardIn(const QString &login, bool known, bool own = false, bool isFriend = false, bool black = false,
                     int state = 0, const QString &leave = {})
{
    UserCardInput in;
    in.loginName = login;
    in.known = known;
    in.isOwn = own;
    in.isFriend = isFriend;
    in.isBlacklisted = black;
    in.state = state;
    in.leaveMessage = leave;
    return in;
}

} // namespace

TEST(UserItemMenu, EntriesFollowThePageAndTheSelection)
{
    // The first value is enabled, the second visible: grey is shown but cannot be chosen. The
    // filter row below uses the fourth combination, enabled but hidden.
    const MenuEntryState on{true, true}, off{false, false}, grey{false, true};
    const QString friends = ViewKeys::Friends;
    // The latest contacts page goes by the number of selected rows, not by a selected employee:
    // with one row the send entry is on, with two it is off.
    const UserItemMenuInput latestOne = menuIn(ViewKeys::Latests, 1);
    const UserItemMenuInput latestTwo = menuIn(ViewKeys::Latests, 2);
    const UserItemMenuInput orgNone = menuIn(ViewKeys::MyContacters);
    const UserItemMenuInput orgSel = menuIn(ViewKeys::MyContacters, 0, true);
    const UserItemMenuInput moreSel = menuIn(ViewKeys::MoreUser, 0, true);
    const UserItemMenuInput friendsNone = menuIn(friends);
    // In the root group the employee's group is the key of the friends page itself. No custom
    // group is his own, so both are offered; he can be deleted as a friend, but removing him from
    // a group is grey.
    const UserItemMenuInput friendsRoot =
        menuIn(friends, 0, true, true, friends, false, true, QStringList{"同事", "家人"});
    // The group he is already in is no target: of 同事 and 家人 only 家人 remains. Deleting gives way to
    // removing from the group.
    const UserItemMenuInput friendsGroup =
        menuIn(friends, 0, true, false, "同事", false, true, QStringList{"同事", "家人"});
    // With groups on but none created the separator still comes, so the list is "-" and the move
    // entry stays usable.
    const UserItemMenuInput friendsNoGroups = menuIn(friends, 0, true, true, friends, false, true, QStringList{});
    // Groups switched off: 同事 exists but is not offered, and the move entry is grey.
    const UserItemMenuInput friendsGroupsOff =
        menuIn(friends, 0, true, true, friends, false, false, QStringList{"同事"});
    // An active filter hides the move entry, yet its targets are still computed as for the
    // unfiltered custom group.
    const UserItemMenuInput friendsFiltered =
        menuIn(friends, 0, true, false, "同事", true, true, QStringList{"同事", "家人"});
    const MenuCase cases[] = {
        {"latest, one row", latestOne, on, off, off, off, false, false, {}},
        {"latest, two rows", latestTwo, off, off, off, off, false, false, {}},
        {"organisation, nothing", orgNone, off, off, off, off, false, false, {}},
        {"organisation, a person", orgSel, on, off, off, off, false, false, {}},
        {"other server, a person", moreSel, on, off, off, off, false, false, {}},
        {"friends, nothing", friendsNone, off, off, off, off, true, true, {}},
        {"friends, root group", friendsRoot, on, on, grey, on, true, true, {"同事", "家人", "-"}},
        {"friends, custom group", friendsGroup, on, off, on, on, true, true, {"家人", "-"}},
        {"friends, no groups yet", friendsNoGroups, on, on, grey, on, true, true, {"-"}},
        {"friends, groups off", friendsGroupsOff, on, on, grey, grey, true, true, {}},
        {"friends, filter on", friendsFiltered, on, off, on, {true, false}, true, true, {"家人", "-"}},
    };
    for (const MenuCase &c : cases) {
        const UserItemMenuState s = ComputeUserItemMenu(c.in);
        EXPECT_EQ(s.sendMessage, c.send) << c.name;
        EXPECT_EQ(s.seeInformation, c.send) << c.name;
        EXPECT_EQ(s.showHistory, c.send) << c.name;
        EXPECT_EQ(s.delFriend, c.del) << c.name;
        EXPECT_EQ(s.removeUser, c.remove) << c.name;
        EXPECT_EQ(s.group, c.group) << c.name;
        EXPECT_EQ(s.manageGroup.visible, c.manageVisible) << c.name;
        EXPECT_EQ(s.showGroupEntry.visible, c.showGroupVisible) << c.name;
        EXPECT_FALSE(s.goSpace.visible) << c.name;
        EXPECT_EQ(s.groupItems, c.groupItems) << c.name;
    }
}

// Checks the step from computed state to real actions, with the custom group case of the table
// above: what is computed as hidden must be hidden in the QMenu, and "-" must become a true
// separator.
TEST(UserItemMenu, TheBuiltMenuShowsTheComputedState)
{
    QMenu menu;
    const UserItemMenuActions a = BuildUserItemMenu(menu);
    ApplyUserItemMenu(
        a, ComputeUserItemMenu(menuIn(ViewKeys::Friends, 0, true, false, "同事", false, true, {"同事", "家人"})));
    EXPECT_FALSE(a.delFriend->isVisible());
    EXPECT_TRUE(a.removeUser->isVisible());
    EXPECT_TRUE(a.removeUser->isEnabled());
    EXPECT_EQ(a.group->title(), QStringLiteral("移动至组(&M)..."));
    // An ASSERT, because the next lines index into the list and would read past its end if an
    // entry were missing.
    ASSERT_EQ(a.group->actions().size(), 2);
    EXPECT_EQ(a.group->actions()[0]->text(), QStringLiteral("家人"));
    EXPECT_TRUE(a.group->actions()[1]->isSeparator());
}

// For one selected team the flag decides between disbanding and quitting, and between a caption to
// modify (修改) and one to view (查看). With three selected neither single entry applies; the combined
// one takes over and the caption is empty.
TEST(TeamAndAddressBookMenus, FollowTheSelection)
{
    struct
    {
        int n;
        bool mine;
        bool quit, disband, many;
        const char *caption;
    } cases[] = {
        {0, false, false, false, false, ""},
        {1, true, false, true, false, "修改群组详细资料(&D)..."},
        {1, false, true, false, false, "查看群组详细资料(&D)..."},
        {3, true, false, false, true, ""},
    };
    for (const auto &c : cases) {
        const TeamListMenuState s = ComputeTeamListMenu(c.n, c.mine);
        EXPECT_EQ(s.quit, c.quit) << c.n << c.mine;
        EXPECT_EQ(s.disband, c.disband) << c.n << c.mine;
        EXPECT_EQ(s.quitOrDisbandSelected, c.many) << c.n;
        EXPECT_EQ(s.sendMessage, c.n == 1);
        EXPECT_EQ(s.informationCaption, QString::fromUtf8(c.caption));
    }
    // A selected group offers the group commands, a selected contact the contact commands, and cut
    // goes with both. Paste is off in the first call and on in the second, like the third
    // argument.
    const AddrBookMenuState group = ComputeAddrBookMenu(true, false, false);
    EXPECT_TRUE(group.updateGroup && group.delGroup && group.importGroupUser && group.cut);
    EXPECT_FALSE(group.delGroupUser || group.paste);
    const AddrBookMenuState contact = ComputeAddrBookMenu(false, true, true);
    EXPECT_TRUE(contact.delGroupUser && contact.updateGroupUser && contact.setRemark && contact.cut && contact.paste);
    EXPECT_FALSE(contact.updateGroup);
}

// For a known user the caption drops the part up to the hyphen and adds the state: corp-wang
// becomes wang(离线). An unknown login stays whole and without a state, as x-li does. State 5 reads
// 隐身 to oneself but 离线 to a friend, so hiding is not given away. In states 2 and 3 the leave
// message is shown.
TEST(UserCard, FactsByRelationAndState)
{
    struct
    {
        const char *name;
        UserCardInput in;
        // The expected icons are 0 for a friend, 1 for a stranger, 2 for a blacklisted user and 3
        // for oneself.
        int icon;
        bool friendOrSelf;
        const char *caption;
    } cases[] = {
        {"stranger unknown", cardIn("x-li", false), 1, false, "x-li"},
        {"oneself hidden", cardIn("corp-me", true, true, false, false, 5), 3, true, "me(隐身)"},
        {"friend hidden", cardIn("corp-wang", true, false, true, false, 5), 0, true, "wang(离线)"},
        {"friend away", cardIn("zhao", true, false, true, false, 2, "开会中"), 0, true, "zhao(开会中)"},
        {"friend busy", cardIn("zhao", true, false, true, false, 3, "电话"), 0, true, "zhao(电话)"},
        {"blacklisted online", cardIn("qian", true, false, false, true, 1), 2, false, "qian(在线)"},
        {"stranger online", cardIn("sun", true, false, false, false, 4), 1, false, "sun(勿扰)"},
    };
    for (const auto &c : cases) {
        const UserCardFacts f = ComputeUserCard(c.in);
        EXPECT_EQ(f.relationIcon, c.icon) << c.name;
        EXPECT_EQ(f.isFriendOrSelf, c.friendOrSelf) << c.name;
        EXPECT_EQ(f.caption, QString::fromUtf8(c.caption)) << c.name;
    }
}

// A login belongs to the same server when the part before its hyphen equals the qualifier: p+1-sun
// fits p+1, p+2-sun does not. Being a friend or oneself is enough without that; being blacklisted
// does not take it away. An empty qualifier, as before login, must match nobody.
TEST(UserCard, FullDetailsGoToFriendsOneselfAndColleaguesOfTheSameServer)
{
    struct
    {
        const char *name;
        UserCardInput in;
        const char *qualifier;
        bool full;
    } cases[] = {
        {"friend", cardIn("p+2-zhao", true, false, true), "p+1", true},
        {"oneself", cardIn("p+1-me", true, true, false), "p+1", true},
        {"colleague of the same server", cardIn("p+1-sun", true, false, false), "p+1", true},
        {"stranger of another server", cardIn("p+2-sun", true, false, false), "p+1", false},
        {"stranger without a server part", cardIn("sun", true, false, false), "p+1", false},
        {"blacklisted colleague", cardIn("p+1-qian", true, false, false, true), "p+1", true},
        {"before login", cardIn("p+1-sun", true, false, false), "", false},
    };
    // The loop variable is not const because the qualifier is written into the case's input here.
    for (auto &c : cases) {
        c.in.serverQualifier = QString::fromUtf8(c.qualifier);
        EXPECT_EQ(ComputeUserCard(c.in).fullDetails, c.full) << c.name;
    }
    for (int relation = 0; relation < 4; ++relation)
        EXPECT_FALSE(RelationIcon(relation).isNull());
    // Compared as images, since that compares the pixels: a friend and a blacklisted user must
    // look different.
    EXPECT_NE(RelationIcon(0).toImage(), RelationIcon(2).toImage());
}

// The card sits 30 above the given height: 100 gives 70, 10 would give -20 and stops at 0, and 700
// would end at 846, so it moves up to 768 - 176 = 592. Sideways there is a gap of 2: 500 - 258 - 2
// = 240. From 100 that would be negative, so the card goes right, to 100 + 300 + 2 = 402.
TEST(UserCard, PlaceAndSlide)
{
    EXPECT_EQ(UserCardTop(100, 176, 768), 70);
    EXPECT_EQ(UserCardTop(10, 176, 768), 0);     // not above the screen
    EXPECT_EQ(UserCardTop(700, 176, 768), 592);  // ends at the bottom of the work area
    EXPECT_EQ(UserCardLeft(500, 300, 258), 240); // left of the main window
    EXPECT_EQ(UserCardLeft(100, 300, 258), 402); // at the left edge: on its right side
    // The slide moves 15 per step in either direction and never passes its target: 190 would reach
    // 205 but stops at 200.
    EXPECT_EQ(NextCardTop(100, 200), 115);
    EXPECT_EQ(NextCardTop(190, 200), 200);
    EXPECT_EQ(NextCardTop(300, 200), 285);
}

TEST(Organisation, BranchCountsSumTheSubtreeAndSurviveParentLoops)
{
    // Each row holds the branch, its parent, the name, and its own online and total counts without
    // those of its children.
    const std::vector<ContactBranch> branches = {{"1", "0", "公司", 1, 2},
                                                 {"2", "1", "研发", 3, 10},
                                                 {"3", "2", "测试", 1, 4},
                                                 {"4", "1", "市场", 0, 5},
                                                 // 5 and 6 name each other as parent; 7 names itself.
                                                 {"5", "6", "甲", 1, 1},
                                                 {"6", "5", "乙", 2, 2},
                                                 {"7", "7", "丙", 1, 3}};
    // The same two variables serve all calls, so each call must set them anew; sums added to the
    // old values would fail from the second call on.
    int online = 0, total = 0;
    // The whole tree under 1: online 1 + 3 + 1 + 0 = 5, total 2 + 10 + 4 + 5 = 21. The grandchild
    // 3 counts too.
    SumBranchUserCounts(branches, "1", online, total);
    EXPECT_EQ(online, 5);
    EXPECT_EQ(total, 21);
    SumBranchUserCounts(branches, "2", online, total);
    EXPECT_EQ(total, 14);
    // Going down from 5 leads to 6 and back to 5. Each is counted once, 1 + 2 = 3 for both sums,
    // and the walk must end.
    SumBranchUserCounts(branches, "5", online, total);
    EXPECT_EQ(online, 3);
    EXPECT_EQ(total, 3);
    SumBranchUserCounts(branches, "7", online, total);
    EXPECT_EQ(total, 3);
    // An unknown branch gives 0, not the 3 left by the call before.
    SumBranchUserCounts(branches, "99", online, total);
    EXPECT_EQ(total, 0);
}

// Secret 1 shows the numbers even to a stranger, 0 shows them to friends only, and 2 hides them
// from friends too while the owner still sees his own. Hidden numbers become a single "*", remark
// included.
TEST(ContactRecords, PrivacyHidesPhonesFromThoseNotAllowed)
{
    ContactUser u;
    // The blanks around the number are deliberate: the hint must show 010-1 without them.
    u.Tel = " 010-1 ";
    u.Mobile = "139";
    u.RemarkTel = "家";
    struct
    {
        int secret;
        bool own, isFriend;
        const char *hint;
    } cases[] = {
        {1, false, false, "备注:家 电话:010-1 手机:139"}, {2, false, true, "*"},
        {2, true, true, "备注:家 电话:010-1 手机:139"},   {0, false, false, "*"},
        {0, false, true, "备注:家 电话:010-1 手机:139"},
    };
    for (const auto &c : cases) {
        u.Secret = c.secret;
        EXPECT_EQ(ContactHintText(u, c.own, c.isFriend), QString::fromUtf8(c.hint)) << c.secret << c.own;
    }
    // The loop ends with Secret at 0, so it is set again before the checks that follow.
    u.Secret = 1;
    EXPECT_EQ(ContactSMSHint(u, false, true), QStringLiteral("139(双击发送手机短信息)"));
    // No mail address was set on this user, so the record must not claim one.
    const zam::ContactRecord r = MakeContactRecord(u);
    EXPECT_TRUE(r.HasTelephone && r.HasMobilePhone);
    EXPECT_FALSE(r.HasEmail);
}

// The kind of box is chosen from its caption alone, so rewording a caption can turn a password box
// into one that shows its text.
TEST(InputBox, CaptionsDecideStarsAndDigitsAndCancelKeepsTheDefault)
{
    EXPECT_EQ(InputBoxKindOf("解锁"), InputBoxKind::Password);
    EXPECT_EQ(InputBoxKindOf("输入密码"), InputBoxKind::Password);
    EXPECT_EQ(InputBoxKindOf("修改备注手机号码"), InputBoxKind::Phone);
    EXPECT_EQ(InputBoxKindOf("修改备注名称"), InputBoxKind::Text);

    TMyInputBoxForm password("解锁", "请输入密码", "", 16);
    EXPECT_EQ(password.EditInput()->echoMode(), QLineEdit::Password);
    TMyInputBoxForm phone("修改备注电话号码", "电话", "", 20);
    // QValidator::validate takes the text and the cursor position by reference, so both must be
    // variables.
    int pos = 0;
    QString ok = "010-123", bad = "010 12a";
    EXPECT_EQ(phone.EditInput()->validator()->validate(ok, pos), QValidator::Acceptable);
    // Invalid, not Intermediate: a line edit refuses such input while it is typed instead of
    // waiting for more.
    EXPECT_EQ(phone.EditInput()->validator()->validate(bad, pos), QValidator::Invalid);

    // The hook plays the user: it receives the box, fills it in and closes it, so no one has to
    // answer it during the test.
    SetInputBoxHookForTest([](TMyInputBoxForm &box) {
        box.EditInput()->setText("这是一个很长很长很长很长很长很长的名字");
        box.accept();
    });
    // The limit is 5 characters, not bytes: the long name is cut to its first five Chinese
    // characters.
    EXPECT_EQ(ShowInputBox("修改备注名称", "名称", "旧", 5), QStringLiteral("这是一个很"));
    SetInputBoxHookForTest([](TMyInputBoxForm &box) {
        box.EditInput()->setText("新");
        box.reject();
    });
    // The hook typed 新 before cancelling; the default 旧 must come back all the same.
    EXPECT_EQ(ShowInputBox("修改备注名称", "名称", "旧", 16), QStringLiteral("旧"));
    // The hook outlives this test unless it is removed, and would then answer boxes opened by
    // later tests.
    SetInputBoxHookForTest(nullptr);
}

// Sound is switched on for coming online and the alert for going offline, so each row shows which
// of the two was decided. In a silent row the direction was chosen so that a notice would come if
// the tested condition did not stop it.
TEST(OnlineNotices, SoundAndAlertByOptionsRowAndOwnState)
{
    HintAndSoundOptions o;
    o.PlaySoundOnOnline = true;
    o.OnlineSoundFile = "on.wav";
    o.ShowHintOnOffline = true;
    o.DontShowHintOnBusy = true;
    // The basic input is a row in a tree, seen by a logged-in user. Cases change only the field
    // they test; the rest, such as the friend flag, keeps the struct's defaults.
    auto in = [](bool online) {
        OnlineNoticeInput i;
        i.online = online;
        i.haveOwnUser = true;
        return i;
    };
    struct
    {
        const char *name;
        OnlineNoticeInput in;
        bool sound, alert;
    } cases[] = {
        {"online in a tree", in(true), true, false},
        {"offline in a tree", in(false), false, true},
        {"no own user yet",
         [&] {
             auto i = in(true);
             i.haveOwnUser = false;
             return i;
         }(),
         false, false},
        {"while building",
         [&] {
             auto i = in(true);
             i.building = true;
             return i;
         }(),
         false, false},
        {"own row",
         [&] {
             auto i = in(true);
             i.isOwnUser = true;
             return i;
         }(),
         false, false},
        {"busy on the phone",
         [&] {
             // State 3 silences the sound only together with the leave message 忙碌. The next case
             // has the same state with 开会 and still plays it.
             auto i = in(true);
             i.ownState = 3;
             i.ownLeaveMessage = "忙碌";
             return i;
         }(),
         false, false},
        {"busy otherwise",
         [&] {
             auto i = in(true);
             i.ownState = 3;
             i.ownLeaveMessage = "开会";
             return i;
         }(),
         true, false},
        {"latest contacts list",
         [&] {
             auto i = in(true);
             i.fromTree = false;
             i.inLatestView = true;
             return i;
         }(),
         false, false},
        {"list, no friend",
         [&] {
             // Outside the trees the relation counts: going offline raises no alert for someone
             // who is not a friend, but does in the next case, where the friend flag keeps its
             // default.
             auto i = in(false);
             i.fromTree = false;
             i.isFriend = false;
             return i;
         }(),
         false, false},
        {"list, friend",
         [&] {
             auto i = in(false);
             i.fromTree = false;
             return i;
         }(),
         false, true},
    };
    for (const auto &c : cases) {
        const OnlineNotice n = DecideOnlineNotice(o, c.in);
        EXPECT_EQ(n.playSound, c.sound) << c.name;
        EXPECT_EQ(n.showAlert, c.alert) << c.name;
    }
    // The decision carries the file to play, taken from the options.
    EXPECT_EQ(DecideOnlineNotice(o, in(true)).soundFile, QStringLiteral("on.wav"));
}
