// The rules the team windows share, as tables.

#include "FakeTeams.h"

#include "app/teams/TeamRules.h"
#include "app/teams/TeamsGroupAdapter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace zam::app::teams;
using zam::test::FakeTeamsClient;

// The same login goes through all three predicates, so a row shows where they part. A manager line
// has to match whole and with letter case: "an" and "annie" miss "ann", and "carl" misses "Carl".
// The creator is matched without letter case, so "boss" fails as a listed manager and still passes
// as creator and editor.
TEST(TeamRules, ManagerAndCreatorRules)
{
    FakeTeamsClient c;
    // creator "Boss" is not among the manager lines; "ann" manages; "annie" only contains "ann".
    TZamtrelTeamNew &t = c.addTeam("1", "研发", "Boss", {"ann", "Carl"}, {"Boss", "ann", "annie", "carl"});
    struct Case
    {
        const char *login;
        bool listed, managerOrCreator, canEdit;
    } cases[] = {
        {"ann", true, true, true},   {"annie", false, false, false}, {"an", false, false, false},
        {"Carl", true, true, true},  {"carl", false, false, false},  {"boss", false, true, true},
        {"Boss", false, true, true}, {"", false, false, false},
    };
    for (const Case &k : cases) {
        // The expectations print no login of their own; the trace names the row that failed.
        SCOPED_TRACE(k.login);
        EXPECT_EQ(IsListedManager(t.Managers, k.login), k.listed);
        EXPECT_EQ(IsManagerOrCreator(t, k.login), k.managerOrCreator);
        EXPECT_EQ(CanEditTeam(t, k.login), k.canEdit);
    }
    // A blank manager text makes nobody but the creator an editor.
    TZamtrelTeamNew &blank = c.addTeam("2", "x", "boss", {}, {"boss"});
    // A lone line break has nothing on either side of it, and the empty login below must not be
    // taken for such an empty line.
    blank.Managers = QStringLiteral("\n");
    EXPECT_FALSE(CanEditTeam(blank, QString()));
    EXPECT_TRUE(CanEditTeam(blank, QStringLiteral("BOSS")));
}

TEST(TeamRules, JoinRuleEntriesAndBack)
{
    struct Case
    {
        // Index -1 stands for a rule the drop-down has no entry for. Rule and index differ from
        // the third entry on: rule 4 sits at index 2, while 2 and 3 have no entry.
        int auth, index;
    } cases[] = {{0, 0}, {1, 1}, {4, 2}, {2, -1}, {3, -1}, {255, -1}};
    for (const Case &k : cases) {
        EXPECT_EQ(JoinRuleIndex(k.auth), k.index) << k.auth;
        // Saving an untouched drop-down gives the rule back, also one without an entry.
        EXPECT_EQ(JoinRuleValue(JoinRuleIndex(k.auth), k.auth), k.auth) << k.auth;
    }
    // With an entry chosen the old rule in the second argument does not count: index 2 gives 4
    // although the old rule was 0. The old rule comes back only for index -1, as for 255 above.
    EXPECT_EQ(JoinRuleValue(2, 0), 4);
    // The texts must keep the order of the indexes, since this one is what rule 4 shows.
    EXPECT_EQ(JoinRuleTexts().at(2), QStringLiteral("任何人都不能加入该群"));
}

TEST(TeamRules, SavingMembersSendsTheDifference)
{
    FakeTeamsClient c;
    // The blank entry stands in the record but in no expected list, so a save must not report it
    // as removed.
    TZamtrelTeamNew &t = c.addTeam("1", "x", "alice", {"alice"}, {"alice", "Bob", "carol", "  ", "dave"});
    struct Case
    {
        QStringList rows;
        QStringList added, removed;
    } cases[] = {
        {{"alice", "bob", "carol", "dave"}, {}, {}},             // letter case does not count
        {{"alice", "carol"}, {}, {"Bob", "dave"}},               // two removed
        {{"alice", "bob", "carol", "dave", "eve"}, {"eve"}, {}}, // one added
        {{"alice", "eve", "carol"}, {"eve"}, {"Bob", "dave"}},   // both at once
    };
    for (const Case &k : cases) {
        // Removed logins come in the record's spelling and order. For the rows alice, eve, carol
        // the record's Bob and dave have no row, and eve has no entry, which gives one addition
        // and two removals.
        const MemberChanges ch = DiffMembers(k.rows, t);
        EXPECT_EQ(ch.added, k.added) << k.rows.join(',').toStdString();
        EXPECT_EQ(ch.removed, k.removed) << k.rows.join(',').toStdString();
    }
    // An entry the window could not show never leaves through a save.
    const auto shown = [](const QString &login) { return login != QLatin1String("dave"); };
    // Without the filter dave would be a third removal, as he has no row either.
    EXPECT_EQ(DiffMembers({"alice"}, t, shown).removed, (QStringList{"Bob", "carol"}));
}

TEST(TeamRules, InvitationLists)
{
    // Members come first, then the chosen ones as they were spelled. The member "bob" is dropped
    // from the front because "Bob" is chosen, so nobody is invited twice.
    EXPECT_EQ(TeamInviteList({"dave", "Bob"}, {"alice", "bob", "carol"}),
              (QStringList{"alice", "carol", "dave", "Bob"}));
    EXPECT_EQ(TalkInviteList({"x", "y"}, "me", "peer"), (QStringList{"me", "peer", "x", "y"}));
    // A contact who is also among the chosen keeps his place there and is not put in front again.
    EXPECT_EQ(TalkInviteList({"x", "peer"}, "me", "peer"), (QStringList{"me", "x", "peer"}));
    // 799 chosen in a contact window become 801 entries: over the limit.
    QStringList many;
    for (int i = 0; i < 799; ++i)
        many << QStringLiteral("u%1").arg(i);
    // The list is not cut at the limit, so whoever sends it has to compare the size first.
    EXPECT_GT(TalkInviteList(many, "me", "peer").size(), MaxTeamMemberCount);
}

TEST(TeamRules, TeamShareAddress)
{
    struct Case
    {
        // A space becomes a plus sign, other text its UTF-8 bytes in lower-case hex; the tilde is
        // escaped while the marks before it stay. Escaping & and = keeps a value from starting a
        // parameter of its own.
        QString text, encoded;
    } cases[] = {
        {"Alice 王", "Alice+%e7%8e%8b"},
        {"a@b!$'()*-._~", "a@b!$'()*-._%7e"},
        {"a&isAdmin=1", "a%26isAdmin%3d1"},
        {"", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FormUrlEncode(k.text), k.encoded) << k.text.toStdString();
    EXPECT_EQ(
        TeamShareUrl("h:81", "alice", "1000", "张 三", true),
        QStringLiteral("http://h:81/home/index?loginname=alice&teamid=1000&displayname=%e5%bc%a0+%e4%b8%89&isAdmin=1"));
    // A team id of the service cannot make the page an administrator's.
    EXPECT_EQ(
        TeamShareUrl("h:81", "alice", "1000&isAdmin=1#", "a", false),
        QStringLiteral("http://h:81/home/index?loginname=alice&teamid=1000%26isAdmin%3d1%23&displayname=a&isAdmin=0"));
}

TEST(TeamRules, RowAndEndTexts)
{
    FakeTeamsClient c;
    TZamtrelTeamNew &team = c.addTeam("1", "研发部", "alice", {"alice"}, {"alice", "bob"});
    team.Intro = QStringLiteral("简介");
    // The first team is still read after this second addTeam, so the client must keep earlier
    // records where they are.
    TZamtrelTeamNew &talk = c.addTeam("2", "ignored", "bob", {}, {"alice", "bob", "carol"});
    // From here on the record's name and intro must not show: "ignored" and "hidden" give way to
    // the fixed caption and an empty second line.
    talk.IsMultiTalk = true;
    talk.Intro = QStringLiteral("hidden");
    EXPECT_EQ(TeamRow(team).caption, QStringLiteral("研发部"));
    EXPECT_EQ(TeamRow(team).secondLine, QStringLiteral("简介"));
    EXPECT_EQ(TeamRow(team).members, QStringLiteral("2个成员"));
    EXPECT_EQ(TeamRow(talk).caption, QStringLiteral("多人对话"));
    EXPECT_TRUE(TeamRow(talk).secondLine.isEmpty());
    EXPECT_EQ(QuitText(team), QStringLiteral("您 退出了群组: 研发部"));
    EXPECT_EQ(QuitText(talk), QStringLiteral("您 退出了 多人对话"));
    // The second argument is the own login and is compared with the creator without letter case,
    // so ALICE reads about herself as "您".
    EXPECT_EQ(DisbandText(team, "ALICE", "Alice"), QStringLiteral("您 解散了群组: 研发部"));
    EXPECT_EQ(DisbandText(team, "bob", "爱丽丝"), QStringLiteral("爱丽丝 解散了群组: 研发部"));
    // Without a display name the creator's login, bob, takes its place.
    EXPECT_EQ(DisbandText(talk, "alice", ""), QStringLiteral("bob 解散了 多人对话"));
}

TEST(TeamRules, CreationFrameIsBuiltByTheJsonWriter)
{
    // Pasted unescaped into the frame, this name would close its string and its object and open a
    // key "x".
    const QString frame = CreateTeamFrame(QStringLiteral("读书\"},\"x\":{\"俱乐部"), "alice", {"bob", "carol"});
    ASSERT_TRUE(frame.startsWith("5:::"));
    // The four characters of the "5:::" prefix are not JSON and have to go before parsing.
    const QJsonObject o = QJsonDocument::fromJson(frame.mid(4).toUtf8()).object();
    EXPECT_EQ(o["name"].toString(), "group.add");
    const QJsonObject args = o["args"].toArray().at(0).toObject();
    EXPECT_EQ(args["name"].toString(), QStringLiteral("读书\"},\"x\":{\"俱乐部"));
    // The default -1 keeps a missing or non-numeric type from passing as 0.
    EXPECT_EQ(args["type"].toInt(-1), 0);
    EXPECT_TRUE(args["type"].isDouble());
    EXPECT_EQ(args["creator"].toString(), "alice");
    EXPECT_EQ(args["users"].toArray(), (QJsonArray{"bob", "carol"}));
    // Name, type, creator and users make four; a key that got out of the team name would change
    // the count or the values above.
    EXPECT_EQ(args.keys().size(), 4);
}
