// The group client's event table, fed frame by frame as the service would send them, without a network.

#include "RecordingMainForm.h"

#include "client/group/Group.h"
#include "client/group/SocketIoFrame.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh client with an empty group list and a recording form, since GoogleTest
// builds a new fixture object for every test. Tests send events and then compare the form's calls,
// the ids in requested and the client's group list.
class GroupEvents : public ::testing::Test
{
protected:
    GroupEvents()
        : group(form, &form)
    {
        // Written with a capital on purpose: the service data says "alice", so tests about the own
        // login also prove that the comparison ignores letter case.
        group.LoginName = QStringLiteral("Alice");
        // Ids asked for through this callback are collected apart from the form. They show up in
        // requested and not in form.calls, where RequestWebGroupInfo stands for requests made
        // directly to the window.
        group.SetOnRequestGroupInfo([this](const QString &id) { requested << id; });
    }

    // Builds a complete frame text and hands it to the client's message entry, so parsing the
    // frame and finding the handler by name are exercised along with the handler itself.
    void send(const QString &name, const QJsonObject &args)
    {
        group.SocketMessage(zam::socketio::eventPacket(name, args));
    }

    // Group 7 with alice, bob and bobby, alice and bob managing it.
    void seedGroup()
    {
        // Members are keyed by an entry id, "1" to "3", that differs from the login name. Tests
        // use this to tell the two apart: entry "2" is bob. The login bobby begins with bob, so a
        // comparison by part of a name would hit the wrong member.
        QJsonObject users;
        const char *logins[] = {"alice", "bob", "bobby"};
        for (int i = 0; i < 3; ++i) {
            const QString id = QString::number(i + 1);
            users.insert(id, QJsonObject{{"id", id},
                                         {"serverid", "s"},
                                         {"userid", logins[i]},
                                         {"alias", QString::fromUtf8(logins[i]).toUpper()},
                                         {"timestamp", 5}});
        }
        // The values are chosen for their conversions. Auth 258 is 1 * 256 + 2, so its low byte is
        // 2. The intro holds a backslash with r and one with n as written characters, which become
        // a real line break, while the bracketed forms in the notice become the plain characters
        // \r\n.
        send("group.info.response", {{"groups", QJsonArray{QJsonObject{{"id", "7"},
                                                                       {"name", "研发"},
                                                                       {"creator", "alice"},
                                                                       {"type", false},
                                                                       {"auth", 258},
                                                                       {"intro", "a\\r\\nb"},
                                                                       {"notice", "n[\\r][\\n]"},
                                                                       {"managers", QJsonArray{"alice", "bob"}},
                                                                       {"users", users}}}}});
        // The information itself makes the client update the group's item. Dropping that call here
        // lets a test compare form.calls with exactly what its own event caused.
        form.clear();
    }

    // Null when the list has no such group, which is how the tests check that a group was dropped.
    TZamtrelTeamNew *team(const QString &id = QStringLiteral("7")) { return group.GetTeamList().Find(id); }

    // Must stay above group: members are built in the order of declaration, and the client gets a
    // reference to the form in its constructor.
    RecordingMainForm form;
    TGroup group;
    QStringList requested;
};

TEST_F(GroupEvents, SubscribeRebuildsTheListAndAsksForEachGroup)
{
    // Group 7 is put in first so that the answer, which names only 1 and 2, has something to
    // remove. The list is replaced, not added to.
    seedGroup();
    send("group.subscribe.response", {{"groups", QJsonArray{"1", 2}}});
    ASSERT_EQ(group.GetTeamList().Count(), 2);
    EXPECT_TRUE(team("1"));
    EXPECT_TRUE(team("2")); // numeric ids read as texts
    EXPECT_FALSE(team("7"));
    EXPECT_EQ(requested, (QStringList{"1", "2"}));

    // An empty array is a valid answer and empties the list. A groups value that is no array is a
    // different case and leaves the list alone, as MalformedEventsAreIgnored shows.
    send("group.subscribe.response", {{"groups", QJsonArray{}}});
    EXPECT_EQ(group.GetTeamList().Count(), 0);
}

TEST_F(GroupEvents, GroupInformationFillsTheGroup)
{
    seedGroup();
    TZamtrelTeamNew *t = team();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Name, QStringLiteral("研发"));
    EXPECT_EQ(t->Creator, QStringLiteral("alice"));
    EXPECT_EQ(t->Auth, 2); // the low byte
    EXPECT_FALSE(t->IsMultiTalk);
    EXPECT_EQ(t->Intro, QStringLiteral("a\r\nb"));
    EXPECT_EQ(t->Notice, QStringLiteral("n\\r\\n"));
    // Managers are kept as one text in which each name ends with a line break, the last one too.
    // Adding and removing rely on that ending.
    EXPECT_EQ(t->Managers, QStringLiteral("alice\nbob\n"));
    ASSERT_EQ(t->Members().size(), 3u);
    // FindMember takes the entry id, not the login name.
    EXPECT_EQ(t->FindMember("2")->UserID, QStringLiteral("bob"));
    EXPECT_EQ(t->FindMember("2")->Alias, QStringLiteral("BOB"));
    EXPECT_EQ(t->FindMember("2")->Timestamp, 5);
    // The member object is also kept as JSON text, beginning with the key of the first entry.
    EXPECT_TRUE(t->UsersText.startsWith(QStringLiteral("{\"1\":")));

    // A second answer neither repeats the managers nor the members.
    seedGroup();
    EXPECT_EQ(team()->Managers, QStringLiteral("alice\nbob\n"));
    EXPECT_EQ(team()->Members().size(), 3u);
}

TEST_F(GroupEvents, InformationAboutAnUnknownGroupAddsItAndUpdatesItsItem)
{
    // Name, creator, managers and users are left out: an entry with no more than an id and a type
    // is enough to add the group.
    send("group.info.response", {{"groups", QJsonArray{QJsonObject{{"id", "9"}, {"type", true}}}}});
    ASSERT_TRUE(team("9"));
    EXPECT_TRUE(team("9")->IsMultiTalk);
    EXPECT_EQ(form.calls, QStringList{"UpdateWebGroupItem(9)"});
}

TEST_F(GroupEvents, MembersLeaveByLoginName)
{
    seedGroup();
    // Entry ids are no login names: "2" names nobody, BOB is bob whatever the case.
    send("group.member.remove.broadcast", {{"id", "7"}, {"users", QJsonArray{"2", "BOB"}}});
    EXPECT_TRUE(team()->FindMember("2") == nullptr);
    EXPECT_TRUE(team()->FindMember("3")); // bobby stays
    // The item is updated once per name in the event, so two names give two calls, even though "2"
    // matched no member.
    EXPECT_EQ(form.count("UpdateWebGroupItem(7)"), 2);

    // Alice, bobby and the entry ids 1 and 3 were left after the removal; with bobby gone too, one
    // member remains.
    send("group.member.leave.broadcast", {{"id", "7"}, {"userid", "bobby"}});
    EXPECT_EQ(team()->Members().size(), 1u);
}

TEST_F(GroupEvents, OwnRemovalEndsTheGroupOnceEvenWithMoreNamesAfterIt)
{
    struct Case
    {
        const char *event;
        const char *call;
    };
    // The same removal is told differently by event: the broadcast counts as leaving the group,
    // the answer to the own request as the group's end.
    const Case cases[] = {
        {"group.member.remove.broadcast", "WebGroupQuitted(7)"},
        {"group.member.remove.response", "WebGroupDisbanded(7)"},
    };
    for (const Case &c : cases) {
        seedGroup();
        // The own login comes first and bob after it. Taking out the own login drops the whole
        // group, so the handler has to stop there; going on to bob would work on a group that no
        // longer exists.
        send(c.event, {{"id", "7"}, {"users", QJsonArray{"alice", "bob"}}});
        // The complete list is compared, so a second notice or an item update for bob would fail
        // as well.
        EXPECT_EQ(form.calls, QStringList{c.call}) << c.event;
        EXPECT_FALSE(team()) << c.event;
    }
}

TEST_F(GroupEvents, EventsForAnUnknownGroupChangeNothing)
{
    seedGroup();
    // Each event names group 8 while the list holds 7. Several carry alice, the own login, to make
    // sure that her removal elsewhere does not end group 7 or send a notice to the window.
    const QList<QPair<QString, QJsonObject>> events{
        {"group.member.remove.broadcast", {{"id", "8"}, {"users", QJsonArray{"alice"}}}},
        {"group.member.remove.response", {{"id", "8"}, {"users", QJsonArray{"alice"}}}},
        {"group.remove.broadcast", {{"id", "8"}}},
        {"group.remove.response", {{"id", "8"}}},
        {"group.member.leave.response", {{"id", "8"}}},
        {"group.member.leave.broadcast", {{"id", "8"}, {"userid", "alice"}}},
        {"group.manager.add.response", {{"id", "8"}, {"managers", QJsonArray{"x"}}}},
        {"group.manager.remove.broadcast", {{"id", "8"}, {"managers", QJsonArray{"alice"}}}},
        {"group.update.response", {{"group", QJsonObject{{"id", "8"}, {"name", "x"}}}}},
        {"group.member.update.broadcast", {{"id", "8"}, {"users", QJsonArray{QJsonObject{{"id", "1"}}}}}},
    };
    for (const auto &e : events)
        send(e.first, e.second);
    EXPECT_TRUE(form.calls.isEmpty()) << form.calls.join(' ').toStdString();
    EXPECT_EQ(group.GetTeamList().Count(), 1);
    EXPECT_EQ(team()->Members().size(), 3u);
}

TEST_F(GroupEvents, DissolvedAndLeftGroupsAreToldThenDropped)
{
    // The answer to a removal drops the group here with ret false, and the event table test gets
    // the same result with ret true. The last row spells the login ALICE and must still count as
    // the own one.
    const QList<QPair<QString, QJsonObject>> cases{
        {"group.remove.response", {{"id", "7"}, {"ret", false}}},
        {"group.remove.broadcast", {{"id", "7"}}},
        {"group.member.leave.response", {{"id", "7"}}},
        {"group.member.leave.broadcast", {{"id", "7"}, {"userid", "ALICE"}}},
    };
    for (const auto &c : cases) {
        // Each case drops group 7, so it has to be put back before the next one.
        seedGroup();
        send(c.first, c.second);
        // One notice per event is all this checks; which notice belongs to which event is compared
        // in the event table test.
        EXPECT_EQ(form.calls.size(), 1) << c.first.toStdString();
        EXPECT_FALSE(team()) << c.first.toStdString();
    }
}

TEST_F(GroupEvents, ManagersAreWholeLines)
{
    seedGroup();
    // Bobby is new although his name begins with an existing line, and bob is already there. The
    // result must gain one line for bobby and no second one for bob.
    send("group.manager.add.broadcast", {{"id", "7"}, {"managers", QJsonArray{"bobby", "bob"}}});
    EXPECT_EQ(team()->Managers, QStringLiteral("alice\nbob\nbobby\n"));
    // Removing bob must take out the line "bob" and leave "bobby" whole; cutting the first match
    // of the letters from the text would not guarantee that.
    send("group.manager.remove.response", {{"id", "7"}, {"managers", QJsonArray{"bob"}}});
    EXPECT_EQ(team()->Managers, QStringLiteral("alice\nbobby\n"));
    // Two events, two requests: the first event names two managers but asks for the group data
    // just once.
    EXPECT_EQ(form.count("RequestWebGroupInfo(7)"), 2);
}

TEST_F(GroupEvents, UpdateSetsWhatItCarries)
{
    seedGroup();
    // The new values are written into the group at once, and the full data is requested as well.
    // The event has no intro, and a missing field must not empty the stored text.
    send("group.update.response",
         {{"group", QJsonObject{{"id", "7"}, {"name", "新名"}, {"notice", "x\\r\\ny"}, {"auth", 1}}}});
    EXPECT_EQ(team()->Name, QStringLiteral("新名"));
    EXPECT_EQ(team()->Notice, QStringLiteral("x\r\ny"));
    EXPECT_EQ(team()->Intro, QStringLiteral("a\r\nb")); // not in the answer: kept
    EXPECT_EQ(team()->Auth, 1);
    EXPECT_EQ(form.calls, QStringList{"RequestWebGroupInfo(7)"});
}

TEST_F(GroupEvents, MemberAliases)
{
    seedGroup();
    send("group.member.update.response",
         {{"id", "7"}, {"users", QJsonArray{QJsonObject{{"id", "3"}, {"alias", "小鲍"}}, QJsonObject{{"id", "99"}}}}});
    // Members are found by entry id here, unlike in the removal events, which go by login name.
    // Entry 99 does not exist and is passed over, and the two entries together cause a single item
    // update.
    EXPECT_EQ(team()->FindMember("3")->Alias, QStringLiteral("小鲍"));
    EXPECT_EQ(form.calls, QStringList{"UpdateWebGroupItem(7)"});
}

TEST_F(GroupEvents, RequestsForGroupData)
{
    struct Case
    {
        const char *event;
        QJsonObject args;
        QStringList calls;
    };
    // Group 5 is not in the list, and the requests must go out all the same. A new group is
    // requested for type 0 and not for type 1. For an application, ret "0" means accepted, "1"
    // refused and "5" that nobody may join; "9" is unknown and does nothing.
    const Case cases[] = {
        {"group.member.add.response", {{"id", "5"}}, {"RequestWebGroupInfo(5)"}},
        {"group.member.add.broadcast", {{"id", "5"}}, {"RequestWebGroupInfo(5)"}},
        {"group.update.broadcast", {{"id", "5"}}, {"RequestWebGroupInfo(5)"}},
        {"group.add.broadcast", {{"id", "5"}, {"type", 0}}, {"RequestWebGroupInfo(5)"}},
        {"group.add.broadcast", {{"id", "5"}, {"type", 1}}, {}},
        {"group.member.apply.confirm",
         {{"groupid", "5"}, {"userid", "carol"}, {"msg", "让我进"}},
         {"WebGroupApplyReceived(5,carol,让我进)"}},
        {"group.member.apply.response",
         {{"groupid", "5"}, {"ret", "5"}},
         {"ShowInformation(申请加入的群组不允许任何人加入！！！,提示)"}},
        {"group.member.apply.response",
         {{"groupid", "5"}, {"ret", "1"}, {"msg", "不行"}},
         {"JoinTeamResponse(5,管理员,不行,refused)"}},
        {"group.member.apply.response",
         {{"groupid", "5"}, {"ret", "0"}, {"msg", ""}},
         {"RequestWebGroupInfo(5)", "JoinTeamResponse(5,管理员,,accepted)"}},
        {"group.member.apply.response", {{"groupid", "5"}, {"ret", "9"}}, {}},
    };
    for (const Case &c : cases) {
        form.clear();
        send(c.event, c.args);
        // The order counts too: for an accepted application the group data is requested before the
        // answer is passed on.
        EXPECT_EQ(form.calls, c.calls) << c.event << " " << form.calls.join(' ').toStdString();
    }
}

TEST_F(GroupEvents, CreateResultGoesToAnOpenDialog)
{
    // Here ret false means success: the group is added, its data requested and the dialog told
    // "ok". With ret true the dialog gets the service's message and the list stays as it was.
    send("group.add.response", {{"id", "11"}, {"ret", false}, {"msg", ""}});
    EXPECT_TRUE(team("11"));
    EXPECT_EQ(form.calls, (QStringList{"RequestWebGroupInfo(11)", "ShowCreateResult(,11,ok)"}));

    form.clear();
    send("group.add.response", {{"id", ""}, {"ret", true}, {"msg", "名称重复"}});
    EXPECT_EQ(form.calls, QStringList{"ShowCreateResult(名称重复,,failed)"});
    EXPECT_EQ(group.GetTeamList().Count(), 1); // a failure adds no group

    form.clear();
    // The dialog may have been closed before the answer arrives. The new group's data is still
    // requested, and only the result display falls away.
    form.createDialogOpen = false;
    send("group.add.response", {{"id", "12"}, {"ret", false}});
    EXPECT_EQ(form.calls, QStringList{"RequestWebGroupInfo(12)"});
}

TEST_F(GroupEvents, SearchResultGoesToAnOpenDialog)
{
    send("group.search.response", {{"groups", QJsonArray{QJsonObject{{"id", "1"}, {"name", "甲"}, {"creator", "bob"}},
                                                         QJsonObject{{"id", 2}}, QJsonObject{{"name", "no id"}}}}});
    // Three entries were sent and two arrive: the one without an id is left out. The numeric id 2
    // is read as the text "2", and its missing name does not matter.
    ASSERT_EQ(form.searchResult.size(), 2u);
    EXPECT_EQ(form.searchResult[0].Name, QStringLiteral("甲"));
    EXPECT_EQ(form.searchResult[0].Creator, QStringLiteral("bob"));
    EXPECT_TRUE(form.searchResult[0].Text.isEmpty());
    EXPECT_EQ(form.searchResult[1].ID, QStringLiteral("2"));

    form.clear();
    // With the search dialog closed there is nobody to show the result to, so the answer causes no
    // call.
    form.searchDialogOpen = false;
    send("group.search.response", {{"groups", QJsonArray{}}});
    EXPECT_TRUE(form.calls.isEmpty());
}

TEST_F(GroupEvents, PendingPicturesAreUploadedWhenTheServiceLacksThem)
{
    const QString a = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString b = QStringLiteral("fedcba9876543210fedcba9876543210");
    // A pending entry maps the picture's hash to its local path and its group. The client needs it
    // later, because the service names pictures by hash.
    group.AddPendingUpload(a, {QStringLiteral("/tmp/a.png"), QStringLiteral("7")});
    group.AddPendingUpload(b, {QStringLiteral("/tmp/b.png"), QStringLiteral("7")});
    // For each picture, ret 0 asks for the upload and ret 1 does not. Picture a is uploaded and
    // its entry removed; b causes no upload and its entry stays.
    send("group.say.response", {{"id", "m1"},
                                {"groupid", "7"},
                                {"imgs", QJsonArray{QJsonObject{{"ret", 0}, {"hash", a}, {"file", "a.png"}},
                                                    QJsonObject{{"ret", 1}, {"hash", b}, {"file", "b.png"}}}}});
    // The path comes from the pending entry, not from the answer, which carries just "a.png".
    EXPECT_EQ(form.calls, QStringList{QStringLiteral("UploadWebGroupFile(7,/tmp/a.png,%1)").arg(a)});
    EXPECT_EQ(group.PendingUploads().count(a), 0u);
    EXPECT_EQ(group.PendingUploads().count(b), 1u);

    // The confirmed upload removes the entry of b, the last one, and nothing is pending any more.
    send("file.upload.response", {{"files", QJsonArray{QJsonObject{{"ret", 0}, {"hash", b}}}}});
    EXPECT_TRUE(group.PendingUploads().empty());
}

TEST_F(GroupEvents, SayBroadcastShowsTheLineAndFetchesStoredPictures)
{
    const QString hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
    // Of the three pictures just the first is fetched: the second has a hash that is not
    // hexadecimal, and the third has ret 0, meaning it is not stored yet. The first one's file
    // name loses its folders, so "../../x.png" becomes "x.png" and cannot lead out of the picture
    // folder.
    send("group.say.broadcast", {{"id", "m9"},
                                 {"groupid", "7"},
                                 {"sender", "bob"},
                                 {"style", QJsonArray{"宋体", "9", "$0000FF", "fsItalic"}},
                                 {"msg", "<b>hi</b>\\r\\nthere"},
                                 {"timestamp", 1700000000600.0},
                                 {"imgs", QJsonArray{QJsonObject{{"ret", 1}, {"hash", hash}, {"file", "../../x.png"}},
                                                     QJsonObject{{"ret", 1}, {"hash", "../../etc"}, {"file", "y.png"}},
                                                     QJsonObject{{"ret", 0}, {"hash", hash}, {"file", "z.png"}}}}});
    // The download is asked for before the message is shown. The hash keeps its capital letters,
    // and the message is shown although group 7 is not in this client's list.
    EXPECT_EQ(form.calls, (QStringList{QStringLiteral("DownloadWebGroupFile(%1,x.png,0)").arg(hash),
                                       QStringLiteral("ShowWebGroupMessage(7)")}));
    ASSERT_EQ(form.messages.size(), 1u);
    const auto &m = form.messages[0];
    EXPECT_EQ(m.sender, QStringLiteral("bob"));
    EXPECT_EQ(m.text, QStringLiteral("<b>hi</b>\r\nthere")); // plain text: the view escapes it
    // The event lists family, size, colour and then styles. The result follows the order of a font
    // text instead, with the styles third and the colour last, and takes the names over as they
    // came.
    EXPECT_EQ(m.style, QStringLiteral("\"宋体\", 9, [fsItalic], [$0000FF]"));
    // The service counts in milliseconds and the result is rounded, not cut: 1700000000600 / 1000
    // = 1700000000.6 gives 1700000001.
    EXPECT_EQ(m.stamp, 1700000001);
    EXPECT_EQ(m.time.toSecsSinceEpoch(), 1700000001);
    // That second is 2023-11-14 22:13:21 in UTC, and the expected text is eight hours ahead of it.
    EXPECT_EQ(m.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QStringLiteral("2023-11-15 06:13:21"))
        << "the service's zone, whatever the machine's";
    EXPECT_EQ(m.id, QStringLiteral("m9"));
}

TEST_F(GroupEvents, StoredPicturesOfALaterUpload)
{
    const QString hash = QStringLiteral("00ff");
    // The first name loses its drive and folders and becomes "b.gif". ".." leaves no usable file
    // name and "nothex" is no hexadecimal hash, so neither causes a download. A short hash such as
    // "00ff" is accepted.
    send("group.file.broadcast", {{"files", QJsonArray{QJsonObject{{"file", "C:\\a\\b.gif"}, {"hash", hash}},
                                                       QJsonObject{{"file", ".."}, {"hash", hash}},
                                                       QJsonObject{{"file", "ok.gif"}, {"hash", "nothex"}}}}});
    EXPECT_EQ(form.calls, QStringList{"DownloadWebGroupFile(00ff,b.gif,0)"});
}

TEST_F(GroupEvents, MalformedEventsAreIgnored)
{
    seedGroup();
    // From top to bottom: text that is no frame or broken JSON, unknown or missing event names,
    // known events with fields of the wrong type, and at the end frames of other socket.io 0.9
    // kinds, which carry no event.
    const char *frames[] = {
        "",
        "garbage",
        "5:::",
        "5:::{",
        "5:::null",
        "5:::{\"name\":\"group.unknown\",\"args\":[{\"id\":\"7\"}]}",
        "5:::{\"args\":[{\"id\":\"7\"}]}",
        "5:::{\"name\":\"group.subscribe.response\",\"args\":[{\"groups\":\"7\"}]}",
        "5:::{\"name\":\"group.subscribe.response\",\"args\":\"x\"}",
        "5:::{\"name\":\"group.info.response\",\"args\":[{\"groups\":[{\"id\":{}}]}]}",
        "5:::{\"name\":\"group.info.response\",\"args\":[{\"groups\":{}}]}",
        "5:::{\"name\":\"group.say.broadcast\",\"args\":[{\"imgs\":5}]}",
        "5:::{\"name\":\"group.member.remove.broadcast\",\"args\":[{\"id\":\"7\",\"users\":\"alice\"}]}",
        "5:::{\"name\":\"group.member.leave.broadcast\",\"args\":[{\"id\":[\"7\"],\"userid\":\"alice\"}]}",
        "5:::{\"name\":\"group.manager.add.response\",\"args\":[{\"id\":\"7\",\"managers\":[{},[]]}]}",
        "0::",
        "1::",
        "7:::1+0",
        "8::",
    };
    // One client takes the frames in a row, so the checks below also notice damage that an early
    // frame left behind.
    for (const char *f : frames)
        group.SocketMessage(QString::fromUtf8(f));
    // The one call comes from the manager event: its id is valid, so the group data is requested,
    // but the two entries are no texts and add no manager.
    EXPECT_EQ(form.calls, QStringList{"RequestWebGroupInfo(7)"}) << form.calls.join(' ').toStdString();
    // Group 7 is still there, so the subscription answers with a wrong groups or args value did
    // not clear the list.
    ASSERT_TRUE(team());
    EXPECT_EQ(team()->Members().size(), 3u);
    EXPECT_EQ(team()->Managers, QStringLiteral("alice\nbob\n"));
}

// Each name of the table runs the handler of its own kind: every event goes to a fresh client holding group 7 (alice,
// bob, bobby; alice and bob managing it, alice the own login), and what it did to the window and to the group is
// compared with what that kind of event must do. Two handlers swapped in the table fail here.
TEST(GroupEventTable, EachNameDoesWhatItsEventMeans)
{
    const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
    struct Case
    {
        const char *event;
        QJsonObject args;
        // Written as three parts: the calls to the form, then group 7 with its members and
        // managers, or "no group 7", and last the ids asked for with the four counts. A side
        // effect in any of these places therefore changes the text.
        const char *effect;
    };
    // Rows stand in the order of TGroup::EventNames(), which the end of the test compares. The
    // information row shows a rule worth knowing: an answer without managers empties the managers,
    // while one without users keeps the members.
    const Case cases[] = {
        {"group.subscribe.response",
         {{"groups", QJsonArray{"9"}}},
         " | no group 7 | asked for 9; groups 1, pending uploads 1, messages 0, found 0"},
        {"group.add.response",
         {{"id", "11"}, {"ret", false}, {"msg", ""}},
         "RequestWebGroupInfo(11) ShowCreateResult(,11,ok) | 研发: alice,bob,bobby; managing alice bob | asked for ; "
         "groups 2, pending uploads 1, messages 0, found 0"},
        {"group.remove.response",
         {{"id", "7"}, {"ret", true}},
         "WebGroupDisbanded(7) | no group 7 | asked for ; groups 0, pending uploads 1, messages 0, found 0"},
        {"group.say.response",
         {{"id", "m1"},
          {"groupid", "7"},
          {"imgs", QJsonArray{QJsonObject{{"ret", 0}, {"hash", hash}, {"file", "a.png"}}}}},
         "UploadWebGroupFile(7,/tmp/a.png,0123456789abcdef0123456789abcdef) | 研发: alice,bob,bobby; managing alice "
         "bob | asked for ; groups 1, pending uploads 0, messages 0, found 0"},
        {"group.say.broadcast",
         {{"id", "m9"}, {"groupid", "7"}, {"sender", "bob"}, {"msg", "hi"}},
         "ShowWebGroupMessage(7) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 1, found 0"},
        {"group.info.response",
         {{"groups", QJsonArray{QJsonObject{{"id", "7"}, {"name", "改"}}}}},
         "UpdateWebGroupItem(7) | 改: alice,bob,bobby; managing  | asked for ; groups 1, pending uploads 1, messages "
         "0, found 0"},
        {"group.member.add.response",
         {{"id", "5"}},
         "RequestWebGroupInfo(5) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 0, found 0"},
        {"group.member.remove.response",
         {{"id", "7"}, {"users", QJsonArray{"bob"}}},
         "UpdateWebGroupItem(7) | 研发: alice,bobby; managing alice bob | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 0"},
        {"group.add.broadcast",
         {{"id", "5"}, {"type", 0}},
         "RequestWebGroupInfo(5) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 0, found 0"},
        {"group.remove.broadcast",
         {{"id", "7"}},
         "WebGroupDisbanded(7) | no group 7 | asked for ; groups 0, pending uploads 1, messages 0, found 0"},
        {"group.member.add.broadcast",
         {{"id", "5"}},
         "RequestWebGroupInfo(5) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 0, found 0"},
        {"group.member.remove.broadcast",
         {{"id", "7"}, {"users", QJsonArray{"bob"}}},
         "UpdateWebGroupItem(7) | 研发: alice,bobby; managing alice bob | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 0"},
        {"group.member.leave.response",
         {{"id", "7"}},
         "WebGroupQuitted(7) | no group 7 | asked for ; groups 0, pending uploads 1, messages 0, found 0"},
        {"group.member.leave.broadcast",
         {{"id", "7"}, {"userid", "bobby"}},
         "UpdateWebGroupItem(7) | 研发: alice,bob; managing alice bob | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 0"},
        {"group.manager.add.response",
         {{"id", "7"}, {"managers", QJsonArray{"bobby"}}},
         "RequestWebGroupInfo(7) | 研发: alice,bob,bobby; managing alice bob bobby | asked for ; groups 1, pending "
         "uploads 1, messages 0, found 0"},
        {"group.manager.add.broadcast",
         {{"id", "7"}, {"managers", QJsonArray{"bobby"}}},
         "RequestWebGroupInfo(7) | 研发: alice,bob,bobby; managing alice bob bobby | asked for ; groups 1, pending "
         "uploads 1, messages 0, found 0"},
        {"group.manager.remove.response",
         {{"id", "7"}, {"managers", QJsonArray{"bob"}}},
         "RequestWebGroupInfo(7) | 研发: alice,bob,bobby; managing alice | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 0"},
        {"group.update.response",
         {{"group", QJsonObject{{"id", "7"}, {"name", "新名"}}}},
         "RequestWebGroupInfo(7) | 新名: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 0, found 0"},
        {"group.update.broadcast",
         {{"id", "7"}},
         "RequestWebGroupInfo(7) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads "
         "1, messages 0, found 0"},
        {"group.manager.remove.broadcast",
         {{"id", "7"}, {"managers", QJsonArray{"bob"}}},
         "RequestWebGroupInfo(7) | 研发: alice,bob,bobby; managing alice | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 0"},
        {"group.search.response",
         {{"groups", QJsonArray{QJsonObject{{"id", "1"}, {"name", "甲"}}}}},
         "ShowSearchResult(1) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads 1, "
         "messages 0, found 1"},
        {"group.member.apply.confirm",
         {{"groupid", "7"}, {"userid", "carol"}, {"msg", "进"}},
         "WebGroupApplyReceived(7,carol,进) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, "
         "pending uploads 1, messages 0, found 0"},
        {"group.member.apply.response",
         {{"groupid", "5"}, {"ret", "1"}, {"msg", "不行"}},
         "JoinTeamResponse(5,管理员,不行,refused) | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, "
         "pending uploads 1, messages 0, found 0"},
        {"group.file.broadcast",
         {{"files", QJsonArray{QJsonObject{{"file", "b.gif"}, {"hash", hash}}}}},
         "DownloadWebGroupFile(0123456789abcdef0123456789abcdef,b.gif,0) | 研发: alice,bob,bobby; managing alice bob | "
         "asked for ; groups 1, pending uploads 1, messages 0, found 0"},
        {"file.upload.response",
         {{"files", QJsonArray{QJsonObject{{"ret", 0}, {"hash", hash}}}}},
         " | 研发: alice,bob,bobby; managing alice bob | asked for ; groups 1, pending uploads 0, messages 0, found 0"},
        {"group.member.update.response",
         {{"id", "7"}, {"users", QJsonArray{QJsonObject{{"id", "3"}, {"alias", "小鲍"}}}}},
         "UpdateWebGroupItem(7) | 研发: alice,bob,bobby=小鲍; managing alice bob | asked for ; groups 1, pending "
         "uploads 1, messages 0, found 0"},
        {"group.member.update.broadcast",
         {{"id", "7"}, {"users", QJsonArray{QJsonObject{{"id", "3"}, {"alias", "小鲍"}}}}},
         "UpdateWebGroupItem(7) | 研发: alice,bob,bobby=小鲍; managing alice bob | asked for ; groups 1, pending "
         "uploads 1, messages 0, found 0"},
    };
    QStringList covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        covered << QString::fromUtf8(c.event);
        RecordingMainForm form;
        TGroup group(form, &form);
        group.LoginName = QStringLiteral("Alice");
        QStringList asked;
        group.SetOnRequestGroupInfo([&](const QString &id) { asked << id; });
        // One upload is pending from the start, so the count shows which events use it up:
        // group.say.response and file.upload.response bring it to 0, the others leave it at 1.
        group.AddPendingUpload(hash, {QStringLiteral("/tmp/a.png"), QStringLiteral("7")});
        QJsonObject users;
        const char *logins[] = {"alice", "bob", "bobby"};
        for (int i = 0; i < 3; ++i) {
            const QString id = QString::number(i + 1);
            // No alias is set here, unlike in GroupEvents::seedGroup, so a member prints as the
            // bare login until an event gives it an alias.
            users.insert(id, QJsonObject{{"id", id}, {"serverid", "s"}, {"userid", logins[i]}, {"timestamp", 5}});
        }
        group.SocketMessage(zam::socketio::eventPacket(
            "group.info.response", {{"groups", QJsonArray{QJsonObject{{"id", "7"},
                                                                      {"name", "研发"},
                                                                      {"creator", "alice"},
                                                                      {"type", false},
                                                                      {"managers", QJsonArray{"alice", "bob"}},
                                                                      {"users", users}}}}}));
        form.clear();
        // Whatever the setup asked for is dropped, so that the text describes the tested event
        // alone.
        asked.clear();
        group.SocketMessage(zam::socketio::eventPacket(QString::fromUtf8(c.event), c.args));

        // Without any call this is empty and the text begins with " | ", as in the rows for
        // group.subscribe.response and file.upload.response.
        QString effect = form.calls.join(' ');
        // Looked up after the event, since the event may have dropped the group or rebuilt the
        // list.
        const TZamtrelTeamNew *team = group.GetTeamList().Find(QStringLiteral("7"));
        if (!team) {
            effect += QStringLiteral(" | no group 7");
        } else {
            QStringList members;
            for (const auto &m : team->Members())
                members << m->UserID + (m->Alias.isEmpty() ? QString() : QStringLiteral("=") + m->Alias);
            // The managers are copied first, because replace changes the string it is called on.
            // "alice\nbob\n" becomes "alice bob " and is trimmed to "alice bob"; no managers at
            // all leave two blanks before the next bar.
            effect += QStringLiteral(" | %1: %2; managing %3")
                          .arg(team->Name, members.join(QLatin1Char(',')),
                               QString(team->Managers).replace(QLatin1Char('\n'), QLatin1Char(' ')).trimmed());
        }
        effect += QStringLiteral(" | asked for %1; groups %2, pending uploads %3, messages %4, found %5")
                      .arg(asked.join(QLatin1Char(',')))
                      .arg(group.GetTeamList().Count())
                      .arg(group.PendingUploads().size())
                      .arg(form.messages.size())
                      .arg(form.searchResult.size());
        EXPECT_EQ(effect.toStdString(), c.effect);
    }
    // Comparing the lists finds a name without a row as well as a row in the wrong place. A new
    // event therefore needs a row here at the same position as in the table.
    EXPECT_EQ(covered, TGroup::EventNames()) << "every name of the table, in its order";
}

TEST(GroupEventTable, EveryNameHasItsHandler)
{
    // Adding or removing an event means changing this count, and also the first or last name below
    // if the change is at an end of the table.
    EXPECT_EQ(TGroup::EventNames().size(), 27);
    EXPECT_EQ(TGroup::EventNames().first(), QStringLiteral("group.subscribe.response"));
    EXPECT_EQ(TGroup::EventNames().last(), QStringLiteral("group.member.update.broadcast"));
    // A copy is needed because removeDuplicates works in place. It returns how many entries it
    // took out, so 0 means that no name occurs twice.
    QStringList names = TGroup::EventNames();
    EXPECT_EQ(names.removeDuplicates(), 0);
}

} // namespace
