/*
 * Exercises the friends part of one or two logged-in clients against the fake server: searches,
 * friend requests and answers, blacklist effects, remarks, password and name changes. listen()
 * turns client callbacks into entries of a Seen record, and the tests wait on that record, then
 * compare the client's lists with the requests the fake decoded. Answers arrive asynchronously, so
 * a wait has to come before a check of state that depends on one. Tests that edit the local
 * blacklist must log in with the settled variant, because the server's own list would replace the
 * edit.
 */
#include "ProtoFixture.h"

#include "base/Digests.h"
#include "base/Exception.h"
#include "client/contacts/FriendsPart.h"
#include "client/protocol/MessageFrame.h"
#include "client/settings/UserInfoCache.h"

#include <gtest/gtest.h>

using zamtest::waitFor;

namespace {

// What one client reported. Events and results pile up over a test, while records holds just the
// rows of the latest paged answer.
struct Seen
{
    QStringList events;
    QStringList results; // paged search answers
    std::vector<TSearchResultRecord> records;
    int searches = 0;
};

// The callbacks hold a reference to s, so it must outlive their use. The fixture keeps its records
// as members, and TearDown() resets the clients before those members are destroyed.
void listen(TZamtrelClient &c, Seen &s)
{
    c.OnSearchResult = [&s](QObject *, int count, int pages, int page,
                            const std::vector<std::shared_ptr<TSearchResultRecord>> &rows) {
        s.results << QStringLiteral("Search:%1:%2:%3").arg(count).arg(pages).arg(page);
        // Rows are replaced, not appended, so an answer without rows leaves the list empty instead
        // of showing the previous ones.
        s.records.clear();
        for (const auto &r : rows)
            s.records.push_back(*r);
    };
    c.OnSearchUserResult = [&s](QObject *) { ++s.searches; };
    c.OnAddFriendRequest = [&s](QObject *, const QString &n, const QString &t) {
        s.events << "Request:" + n + ":" + t;
    };
    c.OnAddFriendResponse = [&s](QObject *, const QString &n, const QString &t, bool ok) {
        // The flag is written as a number, so an accepted answer from dave with the text "ok"
        // reads "Response:dave:ok:1".
        s.events << QStringLiteral("Response:%1:%2:%3").arg(n, t).arg(ok);
    };
    c.OnChangePasswordResult = [&s](QObject *, bool ok, const QString &p) {
        s.events << QStringLiteral("Password:%1:%2").arg(ok).arg(p);
    };
    c.OnUserInformationReady = [&s](QObject *, TZamtrelUser *u) { s.events << "Info:" + u->LoginName; };
    c.OnRemovedUser = [&s](QObject *, const QString &n) { s.events << "Removed:" + n; };
}

// Returns the text of the exception the call throws. A call that does not throw gives an empty
// string, which fails the comparison with the expected message.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class FriendsAgainstFake : public ProtoFixture
{
protected:
    void SetUp() override
    {
        ProtoFixture::SetUp();
        addUser("alice");
        // The names overlap on purpose for the searches: "bob" also matches "bobby", and "ab" is
        // the start of both "abc1" and "abd".
        addUser("bob", {{"display_name", "Bob"}, {"sex", 1}, {"description", QString::fromUtf8("研发")}});
        addUser("bobby", {{"display_name", "Bobby"}, {"sex", 0}});
        addUser("abc1");
        addUser("abd");
        addUser("dave");
    }
    // settled: also waits for the server's blacklist, for tests that edit the local blacklist.
    void loginAlice(bool settled = false)
    {
        if (settled)
            loginSettled(a, "alice");
        else
            login(a, "alice");
        // Comes after the login because login() creates the client; it leaves the friend list and
        // blacklist callbacks, which the login waits use, in place.
        listen(*a.client, sa);
    }
    TZamtrelFriendsPart &friends(Side &s) { return s.parts->Friends(); }
    QJsonArray sent(int code, int min = 1) { return requests("friends_requests", min, code); }
    // Looks for the exact text anywhere in the list, so an earlier equal event also ends the wait.
    // Clear the events first when the same one is expected twice.
    bool waitEvent(Seen &s, const QString &e)
    {
        return waitFor([&] { return s.events.contains(e); }, 10000);
    }

    Seen sa, sb;
};

TEST_F(FriendsAgainstFake, PagedSearchSendsTheCriteriaAndDeliversTheRows)
{
    loginAlice();
    friends(a).SearchUsers(1, "bob", QString::fromUtf8("区域1"), 2, 1, true);
    ASSERT_TRUE(waitFor([&] { return !sa.results.isEmpty(); }));
    // The search arguments are type, keyword, area, sex, page and fuzzy, and the decoded request
    // shows that each lands in its own field.
    const QJsonObject req = sent(13).last().toObject();
    EXPECT_EQ(req.value("type").toInt(), 1);
    EXPECT_EQ(req.value("keyword").toString(), "bob");
    EXPECT_EQ(req.value("page").toInt(), 1);
    EXPECT_EQ(req.value("fuzzy").toInt(), 1);
    EXPECT_EQ(req.value("sex").toInt(), 2);
    EXPECT_EQ(req.value("area").toString(), QString::fromUtf8("区域1"));
    EXPECT_EQ(sa.results.last(), "Search:2:1:1");
    ASSERT_EQ(sa.records.size(), 2u);
    EXPECT_EQ(sa.records[0].LoginName, "bob");
    EXPECT_EQ(sa.records[0].Sex, 1);
    EXPECT_EQ(sa.records[0].DisplayName, "Bob");
    EXPECT_EQ(sa.records[0].Description, QString::fromUtf8("研发"));
    EXPECT_EQ(sa.records[0].LoginState, 0);
    EXPECT_EQ(sa.records[1].LoginName, "bobby");

    // Users online now: an empty keyword; alice is the one online.
    friends(a).SearchUsers(0, "", "", 2, 1, false);
    ASSERT_TRUE(waitFor([&] { return sa.results.size() == 2; }));
    // Asking for at least two requests makes sure that last() is the second search and not the
    // first one again.
    EXPECT_EQ(sent(13, 2).last().toObject().value("keyword").toString(), "");
    ASSERT_EQ(sa.records.size(), 1u);
    EXPECT_EQ(sa.records[0].LoginName, "alice");
    EXPECT_EQ(sa.records[0].LoginState, 1);
}

TEST_F(FriendsAgainstFake, SearchAnswersWithSpareLinesEmptyTextAndBadRows)
{
    loginAlice();
    // Five lines make a row: login, sex, display name, description and state. In the first text
    // the unreadable sex "x" still leaves b in the result, and the spare lines after it form no
    // full row. An empty text is a valid answer without rows. In the last text the state "busy" is
    // no number, so a is dropped and b stays.
    struct Case
    {
        QByteArray text;
        QStringList logins;
    } cases[] = {
        {"a\n1\nA\nd\n0\nb\nx\nB\nd\n1\nspare\nspare\n", {"a", "b"}},
        {"", {}},
        {"a\n1\nA\nd\nbusy\nb\n0\nB\nd\n3\n", {"b"}},
    };
    int fired = 0;
    for (const Case &c : cases) {
        // Count 9, pages 2 and page 1 come from the header and are reported as sent, however many
        // rows the text yields.
        ASSERT_TRUE(fake.send(sessionOf("alice"), 14,
                              zam::MessageFrameWriter(0).u32(9).u32(2).u32(1).bytes(c.text).frame().mid(3)));
        // The result text is the same for all cases, so only the growing number of results tells a
        // new answer from the previous one.
        ASSERT_TRUE(waitFor([&] { return sa.results.size() > fired; }));
        ++fired;
        EXPECT_EQ(sa.results.last(), "Search:9:2:1");
        QStringList got;
        for (const auto &r : sa.records)
            got << r.LoginName;
        EXPECT_EQ(got, c.logins) << c.text.constData();
    }
    // The records are those of the last case, whose single row b has sex 0.
    EXPECT_EQ(sa.records[0].Sex, 0);
}

TEST_F(FriendsAgainstFake, QuickSearchKeepsOnlyTheAnswerToTheLastKeystroke)
{
    loginAlice();
    // Holds back the answer for "ab" so that it arrives after the one for "abc"; this has to be
    // set before the searches go out.
    ASSERT_TRUE(command({{"cmd", "friends_config"}, {"delays", QJsonObject{{"ab", 300}}}}).value("ok").toBool());
    friends(a).SendSearchUser("ab", "s1");
    friends(a).SendSearchUser("abc", "s1");
    EXPECT_EQ(friends(a).KeyWord(), "abc");
    ASSERT_TRUE(waitFor([&] { return sa.searches == 1; }));
    const QJsonArray reqs = sent(110, 2);
    EXPECT_EQ(reqs[0].toObject().value("keyword").toString(), "ab");
    EXPECT_EQ(reqs[1].toObject().value("server_id").toString(), "s1");
    ASSERT_EQ(friends(a).SearchUserList().size(), 1u);
    EXPECT_EQ(friends(a).SearchUserList()[0]->LoginName, "abc1");
    // The late answer for "ab" goes out; a search sent after that is answered at once on the same link, so when its
    // answer is there, the late one was handled before it: dropped, it never became a result.
    ASSERT_TRUE(waitFor([&] {
        // Without new settings, the same command serves as a query: its reply lists the keywords
        // the fake has already answered.
        return command({{"cmd", "friends_config"}}).value("answered").toArray().contains(QJsonValue("ab"));
    }));
    friends(a).SendSearchUser("abd", "s1");
    ASSERT_TRUE(waitFor([&] { return sa.searches == 2; }));
    ASSERT_EQ(friends(a).SearchUserList().size(), 1u);
    EXPECT_EQ(friends(a).SearchUserList()[0]->LoginName, "abd");
    // Two results for three searches, "abc" and "abd"; a third would mean that the late answer for
    // "ab" had been let through.
    EXPECT_EQ(sa.searches, 2);
}

TEST_F(FriendsAgainstFake, AddFriendRefusesTheOwnNameAndFriendsAndNeedsTheLogin)
{
    loginAlice();
    // The name is trimmed and compared without regard to case, so " ALICE " is still the own name.
    EXPECT_EQ(messageOf([&] { friends(a).AddFriend(" ALICE ", "", false); }), QString::fromUtf8("不能添加自己"));
    EXPECT_EQ(messageOf([&] { friends(a).AddFriend("bob", "", false); }), QString::fromUtf8("bob 已在列表中"));
    a.client->Logout();
    // "zed" is neither the own name nor a friend, so the missing login is the reason left for the
    // refusal.
    EXPECT_EQ(messageOf([&] { friends(a).AddFriend("zed", "", false); }), QString::fromUtf8("必须先登录"));
    EXPECT_EQ(messageOf([&] { friends(a).ChangePassword("a", "b"); }), QString::fromUtf8("必须先登录"));
}

TEST_F(FriendsAgainstFake, FriendRequestAndAnswerBetweenTwoClients)
{
    loginAlice();
    login(b, "dave");
    listen(*b.client, sb);
    // Everyone starts as everyone's friend at the fake: alice forgets dave to ask again.
    a.users().FriendList.Remove("dave");
    friends(a).AddFriend("dave", QString::fromUtf8("我是爱丽丝"), true);
    ASSERT_TRUE(waitEvent(sb, QString::fromUtf8("Request:alice:我是爱丽丝")));
    // The call asked for a mutual request, but dave had not asked alice before, so the flag goes
    // out as 0.
    EXPECT_EQ(sent(15).last().toObject().value("mutual").toInt(), 0);
    EXPECT_EQ(friends(b).FriendRequestList(), QStringList{"alice"});

    // Mutual goes only to someone who asked.
    friends(b).SendAddFriend("alice", "", true);
    friends(b).SendAddFriend("bob", "", true);
    // Entry 0 is alice's request from above; 1 and 2 are dave's. Only alice had asked him, so the
    // flag is 1 for her and 0 for bob.
    const QJsonArray asks = sent(15, 3);
    EXPECT_EQ(asks[1].toObject().value("mutual").toInt(), 1);
    EXPECT_EQ(asks[2].toObject().value("mutual").toInt(), 0);

    friends(b).AnswerAddFriendRequest(" alice ", "ok", true);
    ASSERT_TRUE(waitEvent(sa, "Response:dave:ok:1"));
    EXPECT_EQ(sent(16).last().toObject().value("login").toString(), "alice");
    // Stops the test if dave is not in the list, since the wait below dereferences what Find
    // returns.
    ASSERT_TRUE(a.users().FriendList.Find("dave"));
    // The new friend's information is asked for at once.
    ASSERT_TRUE(waitFor([&] { return a.users().FriendList.Find("dave")->DisplayName == "dave"; }));
}

TEST_F(FriendsAgainstFake, RequestFromABlacklistedUserIsRefusedWithoutAnEvent)
{
    loginAlice();
    loginSettled(b, "dave");
    listen(*b.client, sb);
    // Edits only the list in dave's client, so it is that client which has to turn the request
    // down when it arrives.
    b.users().Blacklist.Add(std::make_unique<TZamtrelUser>("alice", nullptr, false));
    friends(a).SendAddFriend("dave", "hi", false);
    // The sender sees an ordinary refusal whose text is the blocked tag, with 0 for not accepted.
    ASSERT_TRUE(waitEvent(sa, "Response:dave:" + TZamtrelFriendsPart::BlockedTag() + ":0"));
    EXPECT_TRUE(sb.events.filter("Request:").isEmpty()) << sb.events.join(",").toStdString();
    EXPECT_TRUE(friends(b).FriendRequestList().isEmpty());
}

TEST_F(FriendsAgainstFake, AnswerFromAUserOnTheOwnBlacklistTakesHimOffIt)
{
    loginAlice(true);
    login(b, "dave");
    listen(*b.client, sb);
    // Accepted by someone on the own blacklist: the user leaves the blacklist and the server is told.
    a.users().FriendList.Remove("dave");
    a.users().Blacklist.Add(std::make_unique<TZamtrelUser>("dave", nullptr, false));
    friends(b).SendAnswerAddFriend("alice", "yes", true);
    ASSERT_TRUE(waitEvent(sa, "Response:dave:yes:1"));
    // The removal and the frame to the server may trail the answer's event by a turn of the loop and a hop.
    EXPECT_TRUE(waitFor([&] { return sa.events.contains("Removed:dave"); })) << sa.events.join(",").toStdString();
    EXPECT_FALSE(a.users().Blacklist.Contains("dave"));
    EXPECT_TRUE(a.users().FriendList.Contains("dave"));
    EXPECT_TRUE(waitFor([&] {
        // Goes through all frames received from alice's session, because the frame with code 35
        // need not be the last one.
        bool told = false;
        for (const auto &f : fake.received(0, sessionOf("alice"), 0))
            told |= f.code == 35;
        return told;
    }));
}

TEST_F(FriendsAgainstFake, RemarksTravelWithOneMarkerEachAndComeBackClean)
{
    loginAlice();
    TZamtrelUser *bob = a.users().FriendList.Find("bob");
    bob->RemarkTel = "110";
    friends(a).ChangeRemark("bob", "");
    ASSERT_TRUE(waitEvent(sa, "Info:bob"));
    // Each remark is sent on its own line with "NONE" appended, even when empty. The empty remark
    // becomes "NONE" and the telephone remark "110" becomes "110NONE".
    EXPECT_EQ(sent(148).last().toObject().value("text").toString(), "NONE\n110NONE\nNONE");
    EXPECT_EQ(bob->Remark, "");
    EXPECT_EQ(bob->RemarkTel, "110");
    // Without this, the wait after the next change would be satisfied by the first "Info:bob".
    sa.events.clear();
    // The line break must go because lines separate the remarks in the request. The lower-case
    // "none" belongs to the remark and has to survive when the appended marker is removed.
    friends(a).ChangeRemark("bob", QString::fromUtf8("老\n王none"));
    ASSERT_TRUE(waitEvent(sa, "Info:bob"));
    EXPECT_EQ(sent(148, 2).last().toObject().value("text").toString(),
              QString::fromUtf8("老王noneNONE\n110NONE\nNONE"));
    EXPECT_EQ(bob->Remark, QString::fromUtf8("老王none"));
    zam::settings::TUserInfoCacheFields cached;
    // The changed remark must also reach the cache for bob, not just the user object in memory.
    ASSERT_TRUE(zam::settings::LoadUserInfoCache(a.client->UserContext(), "bob", cached));
    EXPECT_EQ(cached.Remark, QString::fromUtf8("老王none"));
    friends(a).ChangeRemarkMobile("bob", "13\n9");
    ASSERT_TRUE(waitFor([&] { return bob->RemarkMobile == "139"; }));
    EXPECT_EQ(sent(148, 3).size(), 3);
}

TEST_F(FriendsAgainstFake, PasswordChangeSendsDigestsOnly)
{
    loginAlice();
    friends(a).ChangePassword(" wrong ", "new");
    // The old password is refused: the flag is 0 and the text that would carry the new digest is
    // empty.
    ASSERT_TRUE(waitEvent(sa, "Password:0:"));
    const QJsonObject refused = sent(25).last().toObject();
    // The digest is that of "wrong" without its blanks, so the password is trimmed before hashing.
    EXPECT_EQ(refused.value("old").toString(), zam::StringToMD5Hex(QString("wrong")));
    EXPECT_EQ(refused.value("new").toString(), zam::StringToMD5Hex(QString("new")));

    friends(a).ChangePassword("pw", QString::fromUtf8("新密码"));
    const QString digest = zam::StringToMD5Hex(QString::fromUtf8("新密码"));
    // On success the event carries the digest of the new password, not the password itself.
    ASSERT_TRUE(waitEvent(sa, "Password:1:" + digest));
    EXPECT_FALSE(a.client->Settings().HasSavedPassword());
    for (const auto &f : fake.received(0, sessionOf("alice"), 0))
        EXPECT_FALSE(f.payload.contains("pw\x01")) << "a password in clear";
}

TEST_F(FriendsAgainstFake, NameAndSignatureAndNotices)
{
    loginAlice();
    // Line breaks are removed and outer blanks trimmed before sending, inside the name as well: "
    // 爱\n丽丝 " goes out as "爱丽丝" and "sig\n" as "sig".
    friends(a).ChangeWatchword(QString::fromUtf8(" 爱\n丽丝 "), "sig\n");
    ASSERT_TRUE(waitFor([&] { return a.users().GetMyUser()->DisplayName == QString::fromUtf8("爱丽丝"); }));
    EXPECT_TRUE(sa.events.contains("Info:alice"));
    const QJsonObject req = sent(23).last().toObject();
    EXPECT_EQ(req.value("display").toString(), QString::fromUtf8("爱丽丝"));
    EXPECT_EQ(req.value("watchword").toString(), "sig");
    EXPECT_EQ(a.users().GetMyUser()->DisplayName, QString::fromUtf8("爱丽丝"));

    // Neither stranger was added to the fake, so only the outgoing requests are checked; the two
    // calls use different codes, 137 and 147.
    friends(a).SendQueryUser("stranger1");
    friends(a).RequestStrangerInfo("stranger2");
    EXPECT_EQ(sent(137).last().toObject().value("login").toString(), "stranger1");
    EXPECT_EQ(sent(147).last().toObject().value("login").toString(), "stranger2");
}
