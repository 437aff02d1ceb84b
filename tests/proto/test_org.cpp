/*
 * Tests how the client builds its branch lists and member lists from the organisation data a fake
 * server sends. A test describes the organisation with setOrg, then either has the client request
 * a part of it or has the fake push a record, and waits for the completion event before reading
 * the lists. Code 95 fills the main branch list, 210 the second, and 112, 113 and 250 concern the
 * own branches, while members go to the branch user list or the friend list. Events accumulate in
 * the fixture, so waits count them. The last test uses the branch list alone, without a server.
 */
#include "ProtoFixture.h"

#include "client/org/OrgPart.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <map>
#include <set>

using zamtest::waitFor;

namespace {

QJsonObject branch(const QString &id, const QString &parent, const QString &name, int online = 0, int total = 0)
{
    return {{"id", id}, {"parent", parent}, {"name", name}, {"online", online}, {"total", total}};
}

// The display name is the login in upper case, so "p1" is expected as "P1" and the two fields
// cannot be confused unnoticed.
QJsonObject member(const QString &login, const QString &branchId, int state = 0)
{
    return {{"login", login}, {"display", login.toUpper()}, {"branch", branchId}, {"state", state}};
}

// Used for "raw" pushes, where the test supplies the record's text itself. That way entries can be
// malformed or cut short, which the fake would not produce from branches and members.
QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

} // namespace

class OrgAgainstFake : public ProtoFixture
{
protected:
    void SetUp() override
    {
        ProtoFixture::SetUp();
        addUser("alice");
    }

    // The handlers are set once login is complete, so branch events during login are not recorded.
    // The enterprise test therefore looks at the resulting list instead of waiting for an event.
    void loginAlice()
    {
        login(a, "alice");
        org().OnHeadImageMissing = [this](const QString &n) { missingHeads << n; };
        TZamtrelClient &c = *a.client;
        c.OnGettedMoreBranchList = [this](QObject *) { events << "Branches"; };
        c.OnGettedMoreBranchList2 = [this](QObject *) { events << "Branches2"; };
        c.OnGettedBranchUser = [this](QObject *) { events << "BranchUser"; };
        c.OnGettedMoreUserList = [this](QObject *) { events << "MoreUsers"; };
        c.OnUsersBranchReady = [this](QObject *) { events << "UsersBranch"; };
    }

    TZamtrelOrgPart &org() { return a.parts->Org(); }
    TUserDirectory &users() { return a.users(); }

    // Describes the whole organisation to the fake and sends nothing to the client; a request or a
    // push must follow. A page size splits long lists over several frames, and own lists the ids
    // of the user's own branches.
    void setOrg(const QJsonArray &branches, const QJsonArray &members = {}, int page = 0, const QJsonArray &own = {})
    {
        ASSERT_TRUE(command({{"cmd", "org_set"},
                             {"branches", branches},
                             {"members", members},
                             {"page", page},
                             {"own_branches", own}})
                        .value("ok")
                        .toBool());
    }
    // The JSON is printed on failure because many tests push several records, and the line number
    // here would be the same for each.
    void push(QJsonObject c)
    {
        c.insert("cmd", "org_push");
        c.insert("session", sessionOf("alice"));
        ASSERT_TRUE(command(c).value("ok").toBool()) << QJsonDocument(c).toJson().toStdString();
    }
    // Waits until the event was fired n times.
    bool waitEvents(const QString &name, int n)
    {
        return waitFor([&] { return events.count(name) >= n; }, 10000);
    }
    // Ids in list order, so a comparison checks the order as well as the contents.
    QStringList ids(const TZamtrelBranchList &list)
    {
        QStringList out;
        for (int i = 0; i < list.Count(); ++i)
            out << list.At(i)->BranchID;
        return out;
    }

    QStringList events;
    QStringList missingHeads;
};

TEST_F(OrgAgainstFake, EnterpriseLoginFetchesOwnBranchesBeforeTheFriendList)
{
    // Switches the fake to the enterprise kind of login, and like setOrg below must come before
    // loginAlice, since the own branches are fetched while logging in.
    ASSERT_TRUE(fake.config(1));
    setOrg({branch("10", "0", QString::fromUtf8("总部")), branch("11", "10", QString::fromUtf8("研发部")),
            branch("12", "10", "x")},
           {}, 0, {"10", "11"});
    loginAlice();
    EXPECT_EQ(ids(org().UserBranchList), (QStringList{"10", "11"}));
    EXPECT_EQ(org().UserBranchList.Find("11")->BranchName, QString::fromUtf8("研发部"));
    // Entries that came through this request are marked with 1. Branches from the general list or
    // from code 250 keep 0, as other tests here check.
    EXPECT_EQ(org().UserBranchList.Find("11")->Flag, 1);
    EXPECT_EQ(requests("org_requests", 1, 112).size(), 1);
    // The friend list is asked for after the branches came.
    QList<int> order;
    for (const auto &f : fake.received(0, sessionOf("alice"), 0))
        if (f.code == 112 || f.code == 4)
            order << f.code;
    EXPECT_EQ(order, (QList<int>{112, 4}));
}

TEST_F(OrgAgainstFake, SubBranchesComeInPagesAndCompleteOnce)
{
    loginAlice();
    QJsonArray branches;
    // Ids run from 101 to 125, and the counts follow i so that an entry can be checked on its own:
    // for 125, i is 25, giving 25 online and 50 in total.
    for (int i = 1; i <= 25; ++i)
        branches << branch(QString::number(100 + i), "7", QStringLiteral("b%1").arg(i), i, 2 * i);
    QJsonArray members{member("m1", "101", 1)};
    // With 20 to a page, 25 branches need two pages. The client has to gather both before it
    // reports completion, hence one event for 25 entries below.
    setOrg(branches, members, 20);
    // Members of an old tree go when a complete branch list arrives.
    org().SendGetMoreUserList("101", "s1");
    ASSERT_TRUE(waitEvents("MoreUsers", 1));
    ASSERT_EQ(users().BranchUserList.Count(), 1);

    // The server id comes first and the parent is a number. SendGetMoreUserList takes them the
    // other way round, ids first and as text, so the two calls are easy to mix up.
    org().SendGetMoreBranchList(QString::fromUtf8("服务器1"), 7);
    ASSERT_TRUE(waitEvents("Branches", 1));
    const QJsonObject req = requests("org_requests", 1, 209).last().toObject();
    EXPECT_EQ(req.value("server_id").toString(), QString::fromUtf8("服务器1"));
    EXPECT_EQ(req.value("parent").toInt(), 7);
    EXPECT_EQ(org().BranchList.Count(), 25);
    EXPECT_EQ(events.count("Branches"), 1);
    const TZamtrelBranchInfo *b = org().BranchList.Find("125");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->ParentID, "7");
    EXPECT_EQ(b->OnlineCount, 25);
    EXPECT_EQ(b->TotalCount, 50);
    EXPECT_EQ(b->Flag, 0);
    EXPECT_EQ(users().BranchUserList.Count(), 0);
}

TEST_F(OrgAgainstFake, MemberRequestCarriesTheIdsAndUpdatesKnownMembersInPlace)
{
    loginAlice();
    setOrg({branch("1", "0", "a"), branch("2", "0", "b")},
           {member("p1", "1", 0), member("p2", "2", 1), member("p3", "3", 1)});
    // Several branches are requested at once as comma-separated ids. p3 belongs to branch 3, which
    // is not among them, so two members are expected.
    org().SendGetMoreUserList("1,2", QString::fromUtf8("服务器"));
    ASSERT_TRUE(waitEvents("MoreUsers", 1));
    const QJsonObject req = requests("org_requests", 1, 106).last().toObject();
    EXPECT_EQ(req.value("branch_ids").toString(), "1,2");
    EXPECT_EQ(req.value("server_id").toString(), QString::fromUtf8("服务器"));
    ASSERT_EQ(users().BranchUserList.Count(), 2);
    TZamtrelUser *p1 = users().BranchUserList.Find("p1");
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1->DisplayName, "P1");
    EXPECT_EQ(p1->LoginState, 0);
    // Set by hand to see whether the next reply touches it. The reply carries 7.25, and 42.5 must
    // survive although state, name and leave message are taken over.
    p1->SNSUpdateTime = 42.5;

    QJsonObject changed = member("p1", "1", 3);
    changed.insert("display", QString::fromUtf8("新名"));
    changed.insert("leave", QString::fromUtf8("开会"));
    changed.insert("sns", "7.25");
    setOrg({branch("1", "0", "a")}, {changed});
    org().SendGetMoreUserList("1", "s");
    ASSERT_TRUE(waitEvents("MoreUsers", 2));
    // Compares pointers: a member already known is updated, not replaced, so code that holds the
    // pointer keeps seeing the current user.
    EXPECT_EQ(users().BranchUserList.Find("p1"), p1);
    EXPECT_EQ(p1->LoginState, 3);
    EXPECT_EQ(p1->DisplayName, QString::fromUtf8("新名"));
    EXPECT_EQ(p1->LeaveMessage, QString::fromUtf8("开会"));
    EXPECT_EQ(p1->SNSUpdateTime, 42.5);
}

TEST_F(OrgAgainstFake, WalksAThreeLevelOrganisationLazily)
{
    loginAlice();
    // Three levels with three children each make 3 + 9 + 27 = 39 branches. Two members per branch
    // are checked further down.
    ASSERT_TRUE(command({{"cmd", "org_generate"}, {"levels", 3}, {"fanout", 3}, {"members_per_branch", 2}})
                    .value("branches")
                    .toInt() == 39);
    // What the organisation tree would keep: every branch opened and its members, fetched when opened.
    std::map<QString, QString> parents;
    // Kept outside the client because each complete branch list replaces the previous one and
    // empties the member list, so what was fetched for one branch is gone when the next is opened.
    std::map<QString, std::set<QString>> membersOf;
    std::vector<QString> toOpen{"0"};
    int lists = 0;
    while (!toOpen.empty()) {
        const QString open = toOpen.back();
        // Taken from the end, so the walk goes deep before it goes wide. Each branch is opened
        // once, and an empty list ends the descent.
        toOpen.pop_back();
        org().SendGetMoreBranchList("s", open.toUInt());
        // A branch without children must still complete: the walk waits for one event per request,
        // and the lowest 27 branches answer with an empty list.
        ASSERT_TRUE(waitEvents("Branches", ++lists));
        for (int i = 0; i < org().BranchList.Count(); ++i) {
            const TZamtrelBranchInfo *child = org().BranchList.At(i);
            // A reply holds direct children of the opened branch and nothing from deeper levels.
            EXPECT_EQ(child->ParentID, open);
            parents[child->BranchID] = child->ParentID;
            toOpen.push_back(child->BranchID);
        }
        // "0" is the parent of the top branches and not a branch itself, so it has no members to
        // fetch.
        if (open == "0")
            continue;
        const int before = events.count("MoreUsers");
        org().SendGetMoreUserList(open, "s");
        ASSERT_TRUE(waitEvents("MoreUsers", before + 1));
        for (int i = 0; i < users().BranchUserList.Count(); ++i)
            if (users().BranchUserList.At(i)->BranchID == open)
                membersOf[open].insert(users().BranchUserList.At(i)->LoginName);
    }
    EXPECT_EQ(parents.size(), 39u);
    EXPECT_EQ(membersOf.size(), 39u);
    int depthThree = 0;
    for (const auto &[id, parent] : parents) {
        EXPECT_EQ(membersOf[id].size(), 2u) << id.toStdString();
        int depth = 1;
        // Follows the parents up to "0". A branch on the lowest level passes two ancestors and so
        // reaches depth 3; there are 3 x 3 x 3 = 27 of these.
        for (QString p = parent; p != "0"; p = parents[p])
            ++depth;
        depthThree += depth == 3;
    }
    EXPECT_EQ(depthThree, 27);
}

TEST_F(OrgAgainstFake, SecondTreeLeavesTheFirstAlone)
{
    loginAlice();
    setOrg({branch("1", "0", "a"), branch("2", "1", "b")});
    push({{"code", 95}});
    ASSERT_TRUE(waitEvents("Branches", 1));
    push({{"code", 210}});
    ASSERT_TRUE(waitEvents("Branches2", 1));
    EXPECT_EQ(ids(org().BranchList), (QStringList{"1", "2"}));
    EXPECT_EQ(ids(org().BranchList2), (QStringList{"1", "2"}));
    // A first tree empties the second too.
    setOrg({branch("3", "0", "c")});
    push({{"code", 95}});
    ASSERT_TRUE(waitEvents("Branches", 2));
    EXPECT_EQ(ids(org().BranchList), (QStringList{"3"}));
    EXPECT_EQ(org().BranchList2.Count(), 0);
}

TEST_F(OrgAgainstFake, FriendStyleMembersOfflineThenOnline)
{
    loginAlice();
    QJsonObject online = member("zed", "5", 1);
    online.insert("watchword", "hi");
    online.insert("head_type", 1);
    online.insert("head_hash", "0123456789abcdef0123456789abcdef");
    // The text itself ends in the same letters as the marker the sender adds. Stripping
    // repeatedly, or wherever it occurs, would damage the remark.
    online.insert("remark", QString::fromUtf8("老王none"));
    online.insert("camera", true);
    QJsonObject offline = member("yan", "5", 0);
    QJsonObject evil = member("eve", "5", 2);
    // A path in place of a digest. The member must still be taken over, without the hash.
    evil.insert("head_hash", "../../../../etc/passwd");
    evil.insert("head_type", 1);
    setOrg({}, {offline, online, evil});
    push({{"code", 136}, {"branch", "5"}});
    ASSERT_TRUE(waitEvents("BranchUser", 1));
    // Code 136 delivers into the friend list, unlike code 106, whose members go to the branch user
    // list.
    TZamtrelUser *yan = users().FriendList.Find("yan");
    TZamtrelUser *zed = users().FriendList.Find("zed");
    TZamtrelUser *eve = users().FriendList.Find("eve");
    ASSERT_TRUE(yan && zed && eve);
    EXPECT_EQ(yan->BranchID, "5");
    EXPECT_EQ(yan->LoginState, 0);
    EXPECT_EQ(zed->BranchID, "5");
    EXPECT_EQ(zed->Watchword, "hi");
    EXPECT_EQ(zed->HeadImageFileType, 1);
    EXPECT_EQ(zed->HeadImageHashValue, "0123456789abcdef0123456789abcdef");
    // Only the one marker the sender appended goes.
    EXPECT_EQ(zed->Remark, QString::fromUtf8("老王none"));
    EXPECT_TRUE(zed->HasCamera);
    EXPECT_FALSE(zed->HasMicrophone);
    EXPECT_EQ(eve->HeadImageHashValue, "");
    EXPECT_EQ(eve->LeaveMessage, "");
    // The missing head image of the one valid hash is asked for; the bad one names no file.
    EXPECT_EQ(missingHeads, QStringList{"zed"});

    // Again: the same objects, updated.
    zed->SNSSeenTime = 3;
    push({{"code", 136}, {"branch", "5"}});
    ASSERT_TRUE(waitEvents("BranchUser", 2));
    EXPECT_EQ(users().FriendList.Find("zed"), zed);
}

TEST_F(OrgAgainstFake, UsersBranchAddsUnknownNamesToTheFriendListOnce)
{
    loginAlice();
    setOrg({branch("1", "0", "a"), branch("2", "1", "b")}, {}, 0, {"1", "2"});
    // An ordinary login does not fetch the own branches, so what the list holds later comes from
    // the code 250 push.
    ASSERT_EQ(org().UserBranchList.Count(), 0);
    // Each pair gives a login name and the branch it belongs to. "newbie" is unknown to the client
    // so far and must end up as a lasting friend list entry, not in the temporary list.
    push({{"code", 250}, {"pairs", QJsonArray{member("newbie", "2"), member("alice", "1")}}});
    ASSERT_TRUE(waitEvents("UsersBranch", 1));
    // Only the own branches' list marks its entries; views would take the mark for members already fetched.
    for (const char *id : {"1", "2"}) {
        ASSERT_TRUE(org().UserBranchList.Find(id));
        EXPECT_EQ(org().UserBranchList.Find(id)->Flag, 0) << id;
    }
    TZamtrelUser *newbie = users().FriendList.Find("newbie");
    ASSERT_TRUE(newbie);
    EXPECT_EQ(newbie->BranchID, "2");
    EXPECT_FALSE(users().TempUserList.Contains("newbie"));
    EXPECT_EQ(users().FriendList.Find("alice")->BranchID, "1");
    EXPECT_EQ(ids(org().UserBranchList), (QStringList{"1", "2"}));
    // Known branch ids are not added twice.
    push({{"code", 250}, {"pairs", QJsonArray{}}});
    ASSERT_TRUE(waitEvents("UsersBranch", 2));
    EXPECT_EQ(org().UserBranchList.Count(), 2);
}

TEST_F(OrgAgainstFake, MalformedEntriesAreSkippedAndTheListStillCompletes)
{
    loginAlice();
    // Five lines a branch: the second has a count that is no number.
    push({{"code", 95}, {"total", 3}, {"count", 3}, {"raw", hexOf("1\n0\na\n1\n2\n2\n0\nb\nmany\n2\n3\n0\nc\n0\n0")}});
    ASSERT_TRUE(waitEvents("Branches", 1));
    EXPECT_EQ(ids(org().BranchList), (QStringList{"1", "3"}));

    // Nine lines a member: a state that is no number drops that member only.
    users().BranchUserList.Clear();
    push({{"code", 106},
          {"total", 2},
          {"count", 2},
          {"raw", hexOf("p\nP\n1\nx\n\n\n\n2\n\nq\nQ\n1\n1\n\n\n\nnot-a-day\n")}});
    ASSERT_TRUE(waitEvents("MoreUsers", 1));
    ASSERT_EQ(users().BranchUserList.Count(), 1);
    EXPECT_EQ(users().BranchUserList.At(0)->LoginName, "q");
    EXPECT_EQ(users().BranchUserList.At(0)->SNSUpdateTime, 2.0);

    // Own branches whose text ends early: what came is the list, and the friend list is asked for.
    auto friendListAsks = [&] {
        int n = 0;
        for (const auto &f : fake.received(0, sessionOf("alice"), 0))
            n += f.code == 4;
        return n;
    };
    // Login has already asked for the friend list, so the request is recognised by a rising count.
    const int before = friendListAsks();
    // Here an entry has three lines: id, parent and name. The first is complete, the second breaks
    // off after its parent, and the third is missing, so branch 1 alone is kept. Continuing to the
    // friend list matters, as it waits for the branches.
    push({{"code", 113}, {"total", 3}, {"count", 3}, {"raw", hexOf("1\n0\na\n2\n0")}});
    ASSERT_TRUE(waitFor([&] { return friendListAsks() > before; }));
    EXPECT_EQ(ids(org().UserBranchList), QStringList{"1"});

    // A friend-style member whose state is no number: the rest cannot be read, the completion still comes.
    push({{"code", 136}, {"total", 2}, {"count", 2}, {"raw", hexOf("k\n0\n\nK\n\n\n\n9\nbad\nstate\n")}});
    ASSERT_TRUE(waitEvents("BranchUser", 1));
    EXPECT_EQ(users().FriendList.Find("k")->BranchID, "9");
    EXPECT_FALSE(users().FriendList.Contains("bad"));
}

TEST(BranchList, FindsByIdAndChildrenAndSurvivesParentLoops)
{
    // The list stands alone, so chains can be added that a well-formed organisation would not
    // contain: a, b and c name each other as parents in a ring, and self names itself.
    TZamtrelBranchList list;
    auto add = [&](const char *id, const char *parent) {
        auto b = std::make_unique<TZamtrelBranchInfo>();
        b->BranchID = id;
        b->ParentID = parent;
        // Ownership passes to the list, so b must not be used afterwards.
        list.Add(std::move(b));
    };
    add("1", "0");
    add("2", "1");
    add("3", "2");
    add("a", "b");
    add("b", "c");
    add("c", "a");
    add("self", "self");
    add("2", "9"); // the same id again: kept, the first is the one found
    EXPECT_EQ(list.Count(), 8);
    EXPECT_EQ(list.Find("2")->ParentID, "1");
    // Nearest ancestor first. The walk ends at "0" because no branch has that id, and it is not
    // reported.
    EXPECT_EQ(list.Ancestors("3"), (QStringList{"2", "1"}));
    // From a to b to c, whose parent is a again. The walk stops there without listing the start,
    // so a ring yields a finite result and self yields none.
    EXPECT_EQ(list.Ancestors("a"), (QStringList{"b", "c"}));
    EXPECT_EQ(list.Ancestors("self"), QStringList{});
    // Branch 2 is the one child of 1. The second entry with id 2 has parent 9 and is filed there.
    EXPECT_EQ(list.Children("1").size(), 1u);
    // Children are found by the parent id alone: no branch "0" is in the list, yet its child is
    // returned.
    EXPECT_EQ(list.Children("0").front()->BranchID, "1");
    list.Clear();
    // Clearing has to reset the lookups by id and by parent along with the entries, or they would
    // still point to destroyed branches.
    EXPECT_FALSE(list.Find("1"));
    EXPECT_TRUE(list.Children("1").empty());
}
