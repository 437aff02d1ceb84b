// The contact pages over the real protocol client against the messaging fake working in enterprise mode: the login
// asks for the own branches, then the friend list; the pages build the organisation from both and follow the state
// frames of the server.
#include "login/LoginFixture.h"

#include "FakeContactDialogs.h"
#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactDialogs.h"
#include "app/contacts/ContactPages.h"
#include "app/contacts/ContactsClientAdapter.h"
#include "app/services/ClientEvents.h"
#include "app/services/ShellServices.h"
#include "base/Gbk.h"
#include "client/assembly/ProtocolParts.h"
#include "client/core/ChatMessages.h"
#include "common/FakeUserNotices.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QJsonArray>
#include <QLineEdit>

#include <optional>

using namespace zam;
using namespace zam::app;

namespace {

// The one-byte-length GBK text at the start of a payload, and what follows.
QString s8(const QByteArray &payload, int &at)
{
    const int n = quint8(payload.at(at));
    const QString text = zam::gbkDecode(payload.mid(at + 1, n));
    at += 1 + n;
    return text;
}

QJsonObject branch(const char *id, const char *parent, const char *name)
{
    return {{"id", id}, {"parent", parent}, {"name", QString::fromUtf8(name)}};
}

} // namespace

class ContactsOnline : public LoginFixture
{
};

TEST_F(ContactsOnline, TheOrganisationOfAnEnterpriseServerIsShownAndFollowsStates)
{
    ASSERT_TRUE(fake.command({{"cmd", "config"}, {"work_mode", 1}}).value("ok").toBool());
    const QJsonArray branches{branch("1", "0", "公司"), branch("2", "1", "研发"), branch("3", "2", "测试"),
                              branch("4", "5", "甲"), branch("5", "4", "乙")};
    ASSERT_TRUE(
        fake.command(
                {{"cmd", "org_set"}, {"branches", branches}, {"own_branches", QJsonArray{"1", "2", "3", "4", "5"}}})
            .value("ok")
            .toBool());
    fake.command({{"cmd", "add_user"}, {"login", "bob"}, {"password", "x"}, {"display_name", "鲍勃"}, {"branch", "3"}});
    fake.command(
        {{"cmd", "add_user"}, {"login", "carol"}, {"password", "x"}, {"display_name", "卡罗"}, {"branch", "4"}});
    fake.command({{"cmd", "add_user"}, {"login", "guest-dan"}, {"password", "x"}, {"branch", "U"}});
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    ContactsClientAdapter adapter(*client, events);
    adapter.Attach();
    NoChatWindows chats;
    NoContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    ContactPages pages({adapter, chats, dialogs, notices, {}});
    int shown = -1;
    pages.OnOrganisationShown = [&](int n) { shown = n; };

    loginAlice();
    ASSERT_TRUE(zamtest::waitFor([&] { return shown >= 0; }, 15000)) << fake.log().toStdString();
    TZamtrelContacterTreeView *tree = pages.ContacterTreeViews().Find(ViewKeys::MyContacters);
    ASSERT_NE(tree, nullptr);
    // alice has no branch of the table: she is not placed; bob is, and carol in the looping branches.
    EXPECT_EQ(tree->BranchItems.Count(), 5);
    ASSERT_NE(tree->FindEmployee("bob"), nullptr);
    EXPECT_EQ(tree->FindEmployee("bob")->ParentBranch, tree->FindBranch("3"));
    EXPECT_EQ(tree->FindBranch("3")->ParentBranch, tree->FindBranch("2"));
    EXPECT_NE(tree->FindEmployee("carol"), nullptr);
    EXPECT_EQ(tree->FindEmployee("guest-dan"), nullptr) << "branch U stands outside the organisation";
    // Users outside the organisation are asked for with force, then all together in one name list (frame 161).
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 161).isEmpty(); }, 15000)) << fake.log().toStdString();
    ASSERT_EQ(framesOf(fake, 161).size(), 1);
    {
        const QByteArray names = framesOf(fake, 161).first().payload;
        ASSERT_GE(names.size(), 2);
        const int n = quint8(names.at(0)) | (quint8(names.at(1)) << 8);
        EXPECT_EQ(zam::gbkDecode(names.mid(2, n)), QStringLiteral("guest-dan"));
        bool forced = false;
        for (const auto &f : framesOf(fake, 6))
            forced = forced || (f.payload.startsWith(char(1)) && f.payload.mid(1) == "guest-dan");
        EXPECT_TRUE(forced) << "the details of guest-dan are asked for with force";
    }
    EXPECT_EQ(tree->FindBranch("1")->OnlineCount, 0);
    EXPECT_EQ(tree->FindBranch("1")->TotalCount, 1);

    // bob comes online: the server tells alice's client, the branches count him.
    const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
    ASSERT_FALSE(sessions.isEmpty());
    const int session = sessions.first().toObject().value("id").toInt();
    const QByteArray frame = QByteArray(1, 3) + "bob" + QByteArray(1, 1);
    fake.command({{"cmd", "send"}, {"session", session}, {"code", 8}, {"payload", QString::fromLatin1(frame.toHex())}});
    EXPECT_TRUE(zamtest::waitFor([&] { return tree->FindBranch("1")->OnlineCount == 1; }, 15000));
    EXPECT_EQ(tree->FindBranch("3")->OnlineCount, 1);
    // The single-field look-ups the trees use answer as the whole record does.
    for (const char *login : {"bob", "CAROL", "nobody"}) {
        SCOPED_TRACE(login);
        ContactUser full;
        int state = -1;
        QString branchId;
        const bool known = adapter.FindUser(login, full);
        EXPECT_EQ(known, QByteArray(login) != "nobody");
        EXPECT_EQ(adapter.FindUserState(login, state), known);
        EXPECT_EQ(adapter.FindUserBranch(login, branchId), known);
        if (known) {
            EXPECT_EQ(state, full.LoginState);
            EXPECT_EQ(branchId, full.BranchID);
        }
    }

    // The filter finds the friends of the list.
    pages.FilterBox()->setText("鲍");
    EXPECT_EQ(pages.FilterResultView()->Items.Count(), 1);

    client->Logout();
    EXPECT_TRUE(zamtest::waitFor([&] { return tree->GetEmployeeNodeCount() == 0; }, 15000));
}

TEST_F(ContactsOnline, TheMenuCommandsSendTheirFrames)
{
    addUser(fake, "bob", "x", "Bob");
    addUser(fake, "carol", "x", "Carol");
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    ContactsClientAdapter adapter(*client, events);
    adapter.Attach();
    NoChatWindows chats;
    NoContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    ContactActions::Hooks hooks;
    QString answer;
    hooks.askText = [&](const QString &, const QString &, const QString &, int) -> std::optional<QString> {
        return answer;
    };
    ContactPages pages({adapter, chats, dialogs, notices, hooks});
    int shown = -1;
    pages.OnOrganisationShown = [&](int n) { shown = n; };
    loginAlice();
    ASSERT_TRUE(zamtest::waitFor([&] { return shown >= 0; }, 15000)) << fake.log().toStdString();
    TZamtrelContacterTreeView *friendsTree = pages.ContacterTreeViews().Find(ViewKeys::Friends);
    ASSERT_TRUE(zamtest::waitFor([&] { return friendsTree->FindEmployee("bob") != nullptr; }, 15000));
    pages.SelectContactPage(3);

    // The remark: frame 148 with the three remark lines; the server's echo sets it on the user.
    friendsTree->Select(friendsTree->FindEmployee("bob"));
    answer = "老鲍";
    pages.UserItemMenuEntries().changeRemark->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 148).isEmpty(); }, 15000));
    int at = 0;
    const QByteArray remark = framesOf(fake, 148).first().payload;
    EXPECT_EQ(s8(remark, at), QStringLiteral("bob"));
    ContactUser bob;
    EXPECT_TRUE(zamtest::waitFor([&] { return adapter.FindUser("bob", bob) && bob.Remark == "老鲍"; }, 15000));

    // Deleting the friend: frame 31 with the login, and the row leaves the tree.
    pages.UserItemMenuEntries().delFriend->trigger();
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 31).isEmpty(); }, 15000));
    at = 0;
    EXPECT_EQ(s8(framesOf(fake, 31).first().payload, at), QStringLiteral("bob"));
    EXPECT_EQ(friendsTree->FindEmployee("bob"), nullptr);
    EXPECT_FALSE(adapter.IsFriend("bob"));

    // A friend request to the user just deleted: frame 15 with the note and no mutual flag.
    answer = " 还是朋友 ";
    pages.Actions().AddFriend("bob", "Bob");
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 15).isEmpty(); }, 15000))
        << notices.shown.join(' ').toStdString();
    const QByteArray request = framesOf(fake, 15).first().payload;
    at = 0;
    EXPECT_EQ(s8(request, at), QStringLiteral("bob"));
    EXPECT_EQ(s8(request, at), QStringLiteral("还是朋友"));
    EXPECT_EQ(quint8(request.at(at)), 0);
    // A friend still on the list is refused by the client, and the user told.
    pages.Actions().AddFriend("carol", "Carol");
    EXPECT_TRUE(notices.shown.last().contains("carol"));

    // The more-user box: frame 110 for the shown server, the answer fills the list.
    pages.SelectContactPage(2);
    pages.findChild<QLineEdit *>("edtSearchMoreUser")->setText("car");
    ASSERT_TRUE(zamtest::waitFor([&] { return !framesOf(fake, 110).isEmpty(); }, 15000));
    TZamtrelContacterListView *found = pages.ContacterListViews().Find(ViewKeys::MoreUser);
    ASSERT_TRUE(zamtest::waitFor([&] { return found->Items.Count() > 0; }, 15000)) << fake.log().toStdString();
    EXPECT_NE(found->FindItem("carol"), nullptr);
}

TEST_F(ContactsOnline, FriendRequestsAndAnswersShowTheirNoticesAndAnAcceptedFriendJoinsTheTree)
{
    addUser(fake, "bob", "x", "Bob");
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    ContactsClientAdapter adapter(*client, events);
    adapter.Attach();
    NoChatWindows chats;
    zam::test::FakeContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    ContactPages pages({adapter, chats, dialogs, notices, {}});
    QStringList lines, alerts;
    pages.OnNoticeLine = [&](const QString &t) { lines << t; };
    pages.OnAlert = [&](const QString &t) { alerts << t; };
    int shown = -1;
    pages.OnOrganisationShown = [&](int n) { shown = n; };
    loginAlice();
    ASSERT_TRUE(zamtest::waitFor([&] { return shown >= 0; }, 15000)) << fake.log().toStdString();
    TZamtrelContacterTreeView *friendsTree = pages.ContacterTreeViews().Find(ViewKeys::Friends);
    const int session =
        fake.command({{"cmd", "sessions"}}).value("sessions").toArray().first().toObject().value("id").toInt();
    auto push = [&](int code, const QByteArray &payload) {
        fake.command(
            {{"cmd", "send"}, {"session", session}, {"code", code}, {"payload", QString::fromLatin1(payload.toHex())}});
    };
    auto text = [](const QString &t) {
        const QByteArray b = zam::gbkEncode(t);
        return QByteArray(1, char(b.size())) + b;
    };

    // A request: a notice line and the request window with the note.
    push(15, text("erin") + text("我是艾琳"));
    ASSERT_TRUE(zamtest::waitFor([&] { return !dialogs.requests.isEmpty(); }, 15000)) << fake.log().toStdString();
    EXPECT_EQ(dialogs.requests, QStringList{"erin:我是艾琳"});
    EXPECT_EQ(lines.value(0), QStringLiteral("erin 请求加您为好友"));

    // Accepted by dave: he shows in the friends tree at once, with a notice line and an alert.
    ASSERT_EQ(friendsTree->FindEmployee("dave"), nullptr);
    push(16, text("dave") + QByteArray(1, 1) + text(""));
    ASSERT_TRUE(zamtest::waitFor([&] { return friendsTree->FindEmployee("dave") != nullptr; }, 15000))
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.value(1), QStringLiteral("您已将 dave 添加至好友列表"));
    EXPECT_EQ(alerts.value(0), QStringLiteral("您已将 dave 添加至好友列表"));
    EXPECT_NE(friendsTree->FindEmployee("bob"), nullptr);

    // Refused, with and without a reason.
    const struct
    {
        const char *reason, *alert;
    } refusals[] = {{"", "frank 拒绝了您添加好友的请求\r\n理由：无"},
                    {"不认识", "frank 拒绝了您添加好友的请求\r\n理由：不认识"}};
    for (const auto &r : refusals) {
        const qsizetype before = alerts.size();
        push(16, text("frank") + QByteArray(1, 0) + text(QString::fromUtf8(r.reason)));
        ASSERT_TRUE(zamtest::waitFor([&] { return alerts.size() > before; }, 15000));
        EXPECT_EQ(alerts.last(), QString::fromUtf8(r.alert));
        EXPECT_EQ(lines.last(), QStringLiteral("frank 拒绝了您添加好友的请求"));
    }
    EXPECT_EQ(friendsTree->FindEmployee("frank"), nullptr);

    // A message from bob, and one of the own echoed to dave: each tops the latest contacts.
    TZamtrelContacterListView *latest = pages.ContacterListViews().Find(ViewKeys::Latests);
    ASSERT_TRUE(client->OnReceivedMessage);
    client->OnReceivedMessage(client.get(), std::make_shared<TZamtrelMessage>("bob", "alice", "", "你好", false));
    ASSERT_GT(latest->Items.Count(), 0);
    EXPECT_EQ(latest->Items.Strings(0), QStringLiteral("bob"));
    TZamtrelMessage own("alice", "dave", "", "在吗", false);
    client->OnSendedMessage(client.get(), &own);
    EXPECT_EQ(latest->Items.Strings(0), QStringLiteral("dave"));
}

TEST_F(ContactsOnline, QuittingAndDissolvingSelectedTeamsSendTheServersTeamCommands)
{
    makeClient();
    TZamtrelProtocolParts::Attach(*client);
    TClientEvents events(*client);
    ContactsClientAdapter adapter(*client, events);
    adapter.Attach();
    NoChatWindows chats;
    NoContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    ContactPages pages({adapter, chats, dialogs, notices, {}});
    // Team records as the group service keeps them: the first was made by the user (letter case aside).
    const QHash<QString, QString> creators{{"T-own", "ALICE"}, {"T-bob", "bob"}, {"T-carol", "carol"}};
    pages.TeamCreatorOf = [&](const QString &team) { return creators.value(team); };
    int shown = -1;
    pages.OnOrganisationShown = [&](int n) { shown = n; };
    loginAlice();
    ASSERT_TRUE(zamtest::waitFor([&] { return shown >= 0; }, 15000)) << fake.log().toStdString();

    pages.SelectContactPage(4);
    TZamtrelContacterListView *teams = pages.ContacterListViews().Find(ViewKeys::Teams);
    for (const QString &team : creators.keys())
        teams->Items.Add(team);
    QStringList order;
    for (int i = 0; i < teams->Items.Count(); ++i) {
        teams->Items.Objects(i)->Selected = true;
        order << teams->Items.Strings(i);
    }
    pages.PrepareTeamListMenu();
    ASSERT_TRUE(pages.TeamListMenuEntries().quitOrDisbandSelected->isVisible());
    pages.TeamListMenuEntries().quitOrDisbandSelected->trigger();

    // One frame per team in list order: 120 ends the own team, 121 leaves the others, each with the team id.
    ASSERT_TRUE(zamtest::waitFor([&] { return framesOf(fake, 120).size() + framesOf(fake, 121).size() == 3; }, 15000))
        << fake.log().toStdString();
    QStringList sent;
    for (const auto &f : fake.received(0, 0, 0)) {
        if (f.code != 120 && f.code != 121)
            continue;
        int at = 0;
        sent << QString::number(f.code) + " " + s8(f.payload, at);
    }
    QStringList expected;
    for (const QString &team : order)
        expected << (team == "T-own" ? "120 " : "121 ") + team;
    EXPECT_EQ(sent, expected);
}
