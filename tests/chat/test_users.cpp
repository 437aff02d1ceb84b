/*
 * Feeds the user directory the frames a server would send and reads back its lists, its users and
 * the frames it sends in reply. A friend list arrives in one or more pages, each a short header
 * and a text with seventeen lines per friend; it completes once the announced total is reached or
 * a page carries the last flag. The helpers build such pages from Friend values, and the fixture
 * counts how often completion is reported. Further tests cover state changes, strangers, cached
 * information, a lost link, and the containers and memory blocks that hold the users.
 */
#include "ChatTestHost.h"

#include "base/Exception.h"
#include "base/Gbk.h"
#include "client/core/PtoPBox.h"
#include "client/core/UserBlocks.h"
#include "client/core/UserList.h"
#include "client/protocol/CommandCodes.h"
#include "client/settings/ClientFolders.h"
#include "client/settings/UserInfoCache.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam;

namespace {

// One friend as the server would describe it. The defaults give an online user without leave text
// or display name, and with the marker NONE for an empty remark.
struct Friend
{
    Friend(const char *n, const char *s = "1", const char *l = "", const char *d = "", QString r = "NONE")
        : name(QString::fromUtf8(n))
        , state(s)
        , leave(l)
        , display(d)
        , remark(r)
    {
    }
    // Takes names built at run time, as in numbered(); a QString does not convert to the const
    // char * of the other constructor.
    Friend(const QString &n, const char *s = "1", const char *l = "", const char *d = "", QString r = "NONE")
        : name(n)
        , state(s)
        , leave(l)
        , display(d)
        , remark(r)
    {
    }
    QString name;
    QString state;
    QString leave;
    QString display;
    QString remark;
    // Not a constructor argument: the head-image test assigns it after construction.
    QString hash = "hash";
};

QString lines(const Friend &f)
{
    // The order is the wire order, so a field added or dropped here shifts all that follow. The
    // fixed values are the ones FriendFieldsAndTheRemarkMarker expects: 139 as mobile, 010 as
    // telephone, 45000.5 as update time, 1 for the camera, 0 for the microphone and B1 as branch.
    // The two markers after the remark differ in letter case on purpose.
    const QStringList l{f.name, f.state, f.leave,  f.display, "139",  "010", "a@b", "45000.5", "sign",
                        "0",    f.hash,  f.remark, "NONE",    "nOnE", "1",   "0",   "B1"};
    return l.join('\n');
}

// Builds one page of a list. total is the size of the whole list and first the position of this
// page in it; a negative count stands for the number of friends passed.
QByteArray friendFrame(int total, int first, const QList<Friend> &friends, int last = 0, int count = -1)
{
    QStringList parts;
    for (const Friend &f : friends)
        parts << lines(f);
    MessageFrameWriter w(0);
    w.u16(uint16_t(total)).u16(uint16_t(first)).u16(uint16_t(count < 0 ? friends.size() : count)).u8(uint8_t(last));
    // Entries are joined by the same newline that separates their fields, so nothing but the count
    // of seventeen lines tells where one friend ends and the next begins.
    w.bytes(gbkEncode(parts.join('\n')));
    return w.frame().mid(3);
}

QList<Friend> numbered(int from, int count)
{
    QList<Friend> out;
    for (int i = from; i < from + count; ++i)
        out.append(Friend(QStringLiteral("user%1").arg(i)));
    return out;
}

} // namespace

class Users : public ::testing::Test
{
protected:
    Users()
    {
        host.events.OnGettedFriendList = [this](QObject *) { ++completions; };
        host.core.Users.OnFriendListComplete = [this] { ++followUps; };
    }
    ChatTestHost host{QStringLiteral("me")};
    // The outward event and the directory's own follow-up are counted apart, because each has to
    // fire exactly once per list.
    int completions = 0;
    int followUps = 0;
};

TEST_F(Users, FriendListCompletesOnceWhateverTheFraming)
{
    // The cases run on one host, so each list also has to replace the previous one: the second
    // case expects 4 users, not 4 on top of 120. The pages of the first hold 51, 50 and 19
    // entries. In the third, the total of 3 counts entries sent, so the list completes although
    // two of them share a name and only 2 users remain.
    struct Case
    {
        const char *name;
        QList<QByteArray> frames;
        int expectedCount;
    } cases[] = {
        {"three pages by total",
         {friendFrame(120, 0, numbered(0, 50) << Friend{"ME"}, 0, 51), friendFrame(120, 51, numbered(50, 50)),
          friendFrame(120, 101, numbered(100, 19))},
         120},
        {"last flag before the total", {friendFrame(10, 0, numbered(0, 3) << Friend{"me"}, 1)}, 4},
        {"same name twice keeps the later entry",
         {friendFrame(3, 0, QList<Friend>{{"Dup", "1", "", "first"}, {"me"}, {"dup", "2", "away", "second"}})},
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        completions = followUps = 0;
        for (int i = 0; i < c.frames.size(); ++i) {
            // Checked before each page is fed, so completion on any page but the last fails the
            // test.
            EXPECT_EQ(completions, 0) << "completed early, before frame " << i;
            host.feed(cmd::FriendList, c.frames[i]);
        }
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(followUps, 1);
        EXPECT_EQ(host.core.Users.FriendList.Count(), c.expectedCount);
        ASSERT_NE(host.core.Users.GetCurrentUser(), nullptr);
    }
    // Looks at the list of the last case, which is still in place after the loop.
    TZamtrelUser *dup = host.core.Users.FriendList.Find("DUP");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->DisplayName, "second");
    EXPECT_EQ(dup->LeaveMessage, "away");
}

TEST_F(Users, FriendFieldsAndTheRemarkMarker)
{
    // The marker is cut only from the end of the text, in any letter case. "BobNONE" leaves "Bob",
    // "NONEsuch" stays whole, and "Nonesuch tester nOnE" keeps the space before the marker.
    struct Case
    {
        QString sent;
        QString remark;
    } cases[] = {{"NONE", ""},
                 {"none", ""},
                 {"BobNONE", "Bob"},
                 {"NONEsuch", "NONEsuch"},
                 {"Nonesuch tester nOnE", "Nonesuch tester "},
                 {"plain", "plain"}};
    QList<Friend> friends{{"me"}};
    for (int i = 0; i < int(std::size(cases)); ++i)
        friends.append(Friend(QStringLiteral("r%1").arg(i), "1", "", "R", cases[i].sent));
    host.feed(cmd::FriendList, friendFrame(friends.size(), 0, friends));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].sent.toStdString());
        // The capital R differs from the r sent, so this lookup also depends on names matching in
        // any case.
        TZamtrelUser *u = host.core.Users.FriendList.Find(QStringLiteral("R%1").arg(i));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->Remark, cases[i].remark);
        EXPECT_EQ(u->RemarkTel, "");
        EXPECT_EQ(u->RemarkMobile, "");
    }
    TZamtrelUser *u = host.core.Users.FriendList.Find("r0");
    EXPECT_EQ(u->Mobile, "139");
    EXPECT_EQ(u->Tel, "010");
    EXPECT_DOUBLE_EQ(u->SNSUpdateTime, 45000.5);
    EXPECT_EQ(u->HeadImageFileType, 0);
    EXPECT_TRUE(u->HasCamera);
    EXPECT_FALSE(u->HasMicrophone);
    EXPECT_EQ(u->BranchID, "B1");
}

TEST_F(Users, MalformedEntryIsSkippedAndTheListStillCompletes)
{
    host.own = QStringLiteral("ME");
    // Three of the six entries are unusable: a state that is not a number, an empty name and a
    // state of 9. Skipped entries still count towards the total of 6; otherwise the list would
    // wait for more pages and completions would stay 0.
    QList<Friend> friends{{"a"}, {"broken", "x1"}, {"me"}, {"", "1"}, {"b", "9"}, {"c"}};
    host.feed(cmd::FriendList, friendFrame(friends.size(), 0, friends));
    EXPECT_EQ(completions, 1);
    QStringList names;
    for (int i = 0; i < host.core.Users.FriendList.Count(); ++i)
        names << host.core.Users.FriendList.At(i)->LoginName;
    EXPECT_EQ(names, (QStringList{"a", "me", "c"}));
    // The server's letter case of the own name wins.
    EXPECT_EQ(host.own, "me");
}

// The own user is needed after login even if the server leaves it out, so it is then made from the
// login name.
TEST_F(Users, ListWithoutTheOwnEntryStillHasAnOwnUser)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, numbered(0, 2)));
    EXPECT_EQ(completions, 1);
    ASSERT_NE(host.core.Users.GetCurrentUser(), nullptr);
    EXPECT_EQ(host.core.Users.GetCurrentUser()->LoginName, "me");
}

TEST_F(Users, LookupIsCaseInsensitiveAndPrefersRealLists)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"Zhang.San"}}));
    TZamtrelUserList &temp = host.core.Users.TempUserList;
    EXPECT_EQ(host.core.Users.FindUser("ZHANG.SAN", false), host.core.Users.FriendList.Find("zhang.san"));
    // With false, an unknown name becomes a temporary user; with true it would become a stranger,
    // which is also saved.
    TZamtrelUser *stranger = host.core.Users.FindUser("Li.Si", false);
    EXPECT_EQ(temp.Count(), 1);
    EXPECT_EQ(host.core.Users.FindUser("li.si", false), stranger);
    // Asking for the box creates it. From here on only the box is compared, since the temporary
    // user leaves its list with the next frame.
    TZamtrelPtoPBox *box = stranger->GetPtoPBox();
    // The temporary copy goes once the name reaches a real list; the conversation's box goes on with the friend.
    host.feed(cmd::FriendList, friendFrame(3, 0, QList<Friend>{{"me"}, {"Zhang.San"}, {"LI.SI"}}));
    EXPECT_EQ(temp.Count(), 0);
    TZamtrelUser *friendUser = host.core.Users.FindUser("li.si", false);
    EXPECT_EQ(friendUser->LoginName, "LI.SI");
    EXPECT_EQ(friendUser->GetPtoPBox(), box);
    // A count of one shows that the box was handed over, not replaced by a second one.
    EXPECT_EQ(host.core.Boxes.Count(), 1);
}

TEST_F(Users, StateChangesOfOthersAndOfTheOwnUser)
{
    // Bob starts offline, which the first step below relies on.
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"bob", "0"}}));
    int ready = 0;
    host.events.OnUserInformationReady = [&](QObject *, TZamtrelUser *) { ++ready; };
    auto state = [](const QString &name, uint8_t s, const QString &leave = {}) {
        MessageFrameWriter w(0);
        w.s8(name).u8(s);
        if (leave.size())
            w.s8(leave);
        return w.frame().mid(3);
    };
    // The order matters: only the first step leaves the offline state, so it alone asks for
    // information. The last one also shows that "lunch" is cleared when the new state has no text.
    struct Step
    {
        const char *name;
        uint8_t state;
        QString leave;
        int infoRequests;
    } steps[] = {{"offline to online asks for the basic information", 1, "", 1},
                 {"online to away carries the text", 2, "lunch", 0},
                 {"do not disturb has no text", 4, "", 0}};
    TZamtrelUser *bob = host.core.Users.FriendList.Find("bob");
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        host.clearSent();
        host.feed(cmd::UserStateChanged, state("BOB", s.state, s.leave));
        EXPECT_EQ(bob->LoginState, s.state);
        EXPECT_EQ(bob->LeaveMessage, s.leave);
        EXPECT_EQ(host.sent(cmd::GetUserInformation).size(), s.infoRequests);
    }
    // One event for each of the three state changes. No information reply is fed in, so the event
    // does not wait for one.
    EXPECT_EQ(ready, 3);

    // Going offline frees the user's boxes.
    TZamtrelPtoPBox *box = bob->GetPtoPBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(host.core.Boxes.Count(), 1);
    host.feed(cmd::UserStateChanged, state("bob", 0));
    EXPECT_EQ(host.core.Boxes.Count(), 0);
    // The user's own pointer has to be cleared along with the box, or it would point to freed
    // memory.
    EXPECT_EQ(bob->PtoPBox, nullptr);

    // The server's confirmation of the own state copies the automatic mark.
    host.core.Users.AutoStateChosen = true;
    host.feed(cmd::UserStateChanged, state("me", 3, QString::fromUtf8("忙碌")));
    EXPECT_TRUE(host.core.Users.AutoStateActive);
    EXPECT_EQ(host.core.Users.CurrentLoginState(), 3);
    EXPECT_EQ(host.core.Users.CurrentLeaveMessage(), QString::fromUtf8("忙碌"));
}

TEST_F(Users, TruncatedStateFrameChangesNothing)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"bob", "1"}}));
    MessageFrameWriter w(0);
    w.s8("bob").u8(2); // away without its text
    // State 2 promises a text, but the frame ends after the state byte. The whole frame has to be
    // read before anything is stored; otherwise bob would be left at 2 with no text.
    host.feed(cmd::UserStateChanged, w.frame().mid(3));
    EXPECT_EQ(host.core.Users.FriendList.Find("bob")->LoginState, 1);
}

TEST_F(Users, BlacklistedFriendIsRemovedAndReported)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"bob"}}));
    QStringList added;
    host.events.OnAddedBlacklists = [&](QObject *, const QString &n) { added << n; };
    MessageFrameWriter w(0);
    w.s8("bob");
    // One frame moves bob from the friends to the blacklist, asks the server to delete him as a
    // friend, and reports both the removal and the addition.
    host.feed(cmd::AddedBlacklist, w.frame().mid(3));
    EXPECT_FALSE(host.core.Users.FriendList.Contains("bob"));
    EXPECT_TRUE(host.core.Users.Blacklist.Contains("BOB"));
    EXPECT_EQ(host.sent(cmd::DeleteFriend).size(), 1);
    EXPECT_EQ(host.removed, QStringList{"bob"});
    EXPECT_EQ(added, QStringList{"bob"});
}

TEST_F(Users, StrangersAreKeptBetweenRunsUntilTheyBecomeFriends)
{
    // The saved names hold two that must not be taken over: bob, who is a friend under another
    // letter case, and a blank one.
    host.strangers = {"wang", "bob", " "};
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"Bob"}}));
    TUserDirectory &users = host.core.Users;
    EXPECT_TRUE(users.StrangerList.Contains("WANG"));
    EXPECT_FALSE(users.StrangerList.Contains("bob")); // a friend is no stranger
    EXPECT_EQ(users.StrangerList.Count(), 1);

    users.FindUser("zhao", true);
    // A new stranger is saved at once, after those already there.
    EXPECT_EQ(host.strangers, (QStringList{"wang", "zhao"}));

    host.feed(cmd::FriendList, friendFrame(3, 0, QList<Friend>{{"me"}, {"Bob"}, {"Wang"}}));
    EXPECT_EQ(host.strangers, QStringList{"zhao"});
    // The removal is reported in the friend list's spelling, "Wang", not in the saved one.
    EXPECT_EQ(host.removed, QStringList{"Wang"});
}

// The head-image hash of a friend-list line names a file that the client deletes when its digest differs: a server
// must not be able to name any other file with it.
TEST_F(Users, HeadImageHashIsTakenOnlyAsADigest)
{
    // The user's folder depends on the login name, so this comes before any path is asked for.
    TZamtrelClientFolders::SetCurrentLoginName("me");
    const QString victim = TZamtrelClientFolders::GetUserPath() + "victim.JPG";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("precious");
    }
    // Kept are exactly 32 hexadecimal digits, turned to lower case. The third value has the right
    // length but ends in g, and the fourth is one digit short; both become empty, as do the two
    // paths.
    struct Case
    {
        QString sent;
        QString kept;
    } cases[] = {
        {"../victim", ""},
        {"../../../../../../../../tmp/x", ""},
        {"0123456789ABCDEF0123456789abcdeg", ""},
        {"0123456789abcdef0123456789abcde", ""},
        {"0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdef"},
    };
    QList<Friend> friends{{"me"}};
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Friend f(QStringLiteral("h%1").arg(i));
        f.hash = cases[i].sent;
        friends.append(f);
    }
    host.feed(cmd::FriendList, friendFrame(friends.size(), 0, friends));
    EXPECT_TRUE(QFile::exists(victim));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].sent.toStdString());
        TZamtrelUser *u = host.core.Users.FriendList.Find(QStringLiteral("h%1").arg(i));
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->HeadImageHashValue, cases[i].kept);
        // Even a hash set by hand never leaves the head-image folder.
        u->HeadImageHashValue = cases[i].sent;
        const QString name = u->GetHeadImageFileName();
        // An empty name is acceptable too: it refers to no file at all.
        EXPECT_TRUE(name.isEmpty() || name.startsWith(TZamtrelClientFolders::GetHeadImagesPath()))
            << name.toStdString();
    }
    EXPECT_TRUE(QFile::exists(victim));
    QFile::remove(victim);
}

// What the user's folder holds of a friend (the cached information, when the personal space was last seen) reaches
// the friends of every frame of a long list, not only those of the first frame.
TEST_F(Users, CachedInformationReachesFriendsOfEveryFrame)
{
    TZamtrelClientFolders::SetCurrentLoginName("me");
    const QStringList names{"early", "late"};
    for (const QString &name : names) {
        // This user exists only to write the cache files; it joins no list and is gone before the
        // frames arrive.
        TZamtrelUser cached(name, &host, false);
        cached.DisplayName = "cached " + name;
        ASSERT_TRUE(cached.SaveCachedInformation());
        ASSERT_TRUE(settings::SaveSNSSeenTime(*host.UserContext(), name, 44000.25));
    }
    host.feed(cmd::FriendList, friendFrame(4, 0, QList<Friend>{{"me"}, {"early"}}));
    // The second page starts at index 2 and brings the total to 4, so "late" is read in a
    // different frame from "early".
    host.feed(cmd::FriendList, friendFrame(4, 2, QList<Friend>{{"other"}, {"late"}}));
    ASSERT_EQ(completions, 1);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TZamtrelUser *u = host.core.Users.FriendList.Find(name);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->DisplayName, "cached " + name);
        EXPECT_DOUBLE_EQ(u->SNSSeenTime, 44000.25);
        // The list's own fields win over the cache.
        EXPECT_EQ(u->Mobile, "139");
    }
    TZamtrelUser *other = host.core.Users.FriendList.Find("other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->DisplayName, "");
    // Nothing was saved for this user, so it keeps the starting values: no display name and a seen
    // time of 2.0.
    EXPECT_DOUBLE_EQ(other->SNSSeenTime, 2.0);
}

// Organisation members and address-book contacts are not the connection's: a reconnect keeps them.
TEST_F(Users, ALostLinkKeepsBranchAndAddressBookUsers)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"bob"}}));
    TUserDirectory &users = host.core.Users;
    // The list owns the user, and the returned pointer is kept to show later that it is still the
    // same object.
    TZamtrelUser *member = users.BranchUserList.Add(std::make_unique<TZamtrelUser>("carol", &host));
    TZamtrelUser *contact = users.AddrBookUserList.Add(std::make_unique<TZamtrelUser>("entry-7", &host));
    // Gives the member a box, so that the loss of the link has something to take away from a user
    // who stays.
    member->GetPtoPBox();
    users.FindUser("zhao", true);
    users.FindUser("temp", false);
    host.core.ConnectionLost();
    EXPECT_EQ(users.FriendList.Count(), 0);
    EXPECT_EQ(users.StrangerList.Count(), 0);
    EXPECT_EQ(users.TempUserList.Count(), 0);
    EXPECT_EQ(users.GetCurrentUser(), nullptr);
    EXPECT_EQ(users.BranchUserList.Find("carol"), member);
    EXPECT_EQ(users.AddrBookUserList.Find("entry-7"), contact);
    EXPECT_EQ(member->PtoPBox, nullptr) << "its box went with the connection";
    EXPECT_EQ(host.core.Boxes.Count(), 0);
}

TEST_F(Users, DeleteFriendNeedsTheServer)
{
    host.feed(cmd::FriendList, friendFrame(2, 0, QList<Friend>{{"me"}, {"bob"}}));
    host.online = false;
    // Caught by hand because the message is checked as well as the throw. The friend still being
    // there afterwards shows that the online check comes before any change.
    try {
        host.core.Users.DeleteFriend("bob");
        ADD_FAILURE() << "deleted while offline";
    } catch (const zam::Exception &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("必须先登录"));
    }
    EXPECT_TRUE(host.core.Users.FriendList.Contains("bob"));
    host.online = true;
    host.clearSent();
    // The blanks around the name are trimmed both for the lookup and for the frame, which carries
    // plain "bob".
    host.core.Users.DeleteFriend("  bob ");
    EXPECT_FALSE(host.core.Users.FriendList.Contains("bob"));
    ASSERT_EQ(host.sent(cmd::DeleteFriend).size(), 1);
    MessageFrameReader r(host.sent(cmd::DeleteFriend)[0]);
    EXPECT_EQ(r.s8(), "bob");
}

TEST(UserCaptions, FixedWhateverTheLanguage)
{
    QTemporaryDir dir;
    const QString language = dir.filePath("English.lng");
    // The file offers English captions for one state and one sex, so a caption taken from it would
    // show up in the comparisons below.
    zamtest::writeFile(language, "[Captions]\nOnline=Online\nMale=Male\n");
    LoadStateCaptions(language);
    const char *const states[] = {"离线", "在线", "离开", "忙碌", "勿扰", "隐身"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(LoginStateCaption(i), QString::fromUtf8(states[i]));
    EXPECT_EQ(SexCaption(0), QString::fromUtf8("男"));
    EXPECT_EQ(SexCaption(1), QString::fromUtf8("女"));
    EXPECT_EQ(SexCaption(2), QString::fromUtf8("未设置"));
    EXPECT_TRUE(SexCaption(3).isEmpty());
    // A new user starts at 2, the value whose caption above means that the sex is not set.
    EXPECT_EQ(TZamtrelUser("x", nullptr, false).Sex, 2);
}

TEST(UserDirectory, ANewFriendListUpdatesTheUsersItKeepsInPlace)
{
    ChatTestHost host("me");
    // Both lists set the last flag and so complete in one frame.
    host.feed(cmd::FriendList, friendFrame(3, 0, {Friend("me"), Friend("bob", "1", "", "Bob"), Friend("carol")}, 1));
    // The pointer is held across the second list, as other holders of a user would do. Updating in
    // place keeps it valid, whereas rebuilding the list would leave it dangling.
    TZamtrelUser *bob = host.core.Users.FriendList.Find("bob");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->LoginState, 1);
    host.feed(cmd::FriendList, friendFrame(2, 0, {Friend("me"), Friend("bob", "3", "", "Robert")}, 1));
    // The same object, with the newer values; a user the new list leaves out is gone.
    EXPECT_EQ(host.core.Users.FriendList.Find("bob"), bob);
    EXPECT_EQ(bob->LoginState, 3);
    EXPECT_EQ(bob->DisplayName, QStringLiteral("Robert"));
    EXPECT_EQ(host.core.Users.FriendList.Count(), 2);
    EXPECT_EQ(host.core.Users.FriendList.Find("carol"), nullptr);
}

// A user list keeps the order of addition; a name added again in any letter case replaces the user there, at the end.
TEST_F(Users, UserListReplacesByNameInAnyCaseAndKeepsOrder)
{
    TZamtrelUserList list;
    list.Reserve(3);
    list.Add(std::make_unique<TZamtrelUser>("Alice", &host));
    TZamtrelUser *bob = list.Add(std::make_unique<TZamtrelUser>("bob", &host));
    // Reserving fewer places than there are users must neither drop nor move any.
    list.Reserve(1);
    TZamtrelUser *carol = list.Add(std::make_unique<TZamtrelUser>("carol", &host));
    // Adding "ALICE" frees the first "Alice", so no pointer to that one may be used afterwards.
    // The order goes from Alice, bob, carol to bob, carol, ALICE.
    TZamtrelUser *alice = list.Add(std::make_unique<TZamtrelUser>("ALICE", &host));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.At(0), bob);
    EXPECT_EQ(list.At(1), carol);
    EXPECT_EQ(list.At(2), alice);
    EXPECT_EQ(list.Find("alice"), alice);
    EXPECT_EQ(list.Find("Bob"), bob);
    // Growing the room far beyond the content must leave lookups by name working.
    list.Reserve(50000);
    EXPECT_EQ(list.Find("CAROL"), carol);
    // Take hands ownership to the caller, so carol stays valid until taken goes. The users behind
    // her move up, which puts ALICE at index 1.
    const std::unique_ptr<TZamtrelUser> taken = list.Take("Carol");
    EXPECT_EQ(taken.get(), carol);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Find("carol"), nullptr);
    EXPECT_EQ(list.At(1), alice);
}

// Users live in blocks of their own: thousands made, freed and made again keep their values apart, and what a list
// frees serves the next users instead of more blocks.
TEST(UserBlocks, ThousandsOfUsersComeAndGoWithoutGrowing)
{
    // A baseline, since users made elsewhere in the process may already hold blocks; the end is
    // compared with this and not with zero.
    const std::size_t before = userblocks::bytesInUse();
    auto fill = [](TZamtrelUserList &list, const QString &prefix) {
        list.Reserve(5000);
        for (int i = 0; i < 5000; ++i) {
            auto u = std::make_unique<TZamtrelUser>(prefix + QString::number(i), nullptr, false);
            u->DisplayName = QStringLiteral("名字%1").arg(i);
            u->SNSUpdateTime = i;
            list.Add(std::move(u));
        }
    };
    // Checks each user against values derived from its index, so two users sharing memory, or one
    // overwritten by a later one, would give a mismatch.
    auto intact = [](const TZamtrelUserList &list, const QString &prefix) {
        for (int i = 0; i < 5000; ++i) {
            const TZamtrelUser *u = list.Find(prefix + QString::number(i));
            if (!u || u->DisplayName != QStringLiteral("名字%1").arg(i) || u->SNSUpdateTime != i)
                return false;
        }
        return true;
    };
    TZamtrelUserList first, second;
    fill(first, "a");
    fill(second, "b");
    EXPECT_TRUE(intact(first, "a"));
    EXPECT_TRUE(intact(second, "b"));
    // Taken with both lists full, 10000 users in all.
    const std::size_t full = userblocks::bytesInUse();
    first.Clear();
    // Refilling while the second list is still alive shows two things: the 5000 freed places are
    // used again, as the byte count stays at full, and reusing them does not disturb the
    // neighbours.
    fill(first, "c");
    EXPECT_TRUE(intact(first, "c"));
    EXPECT_TRUE(intact(second, "b"));
    EXPECT_EQ(userblocks::bytesInUse(), full);
    first.Clear();
    second.Clear();
    // Once both lists are empty their blocks are given back, not kept for later.
    EXPECT_EQ(userblocks::bytesInUse(), before);
}
