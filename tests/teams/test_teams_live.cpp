// The team windows against the real socket.io 0.9 group service: the round trips of creating, searching, inviting,
// renaming, quitting and dissolving, each seen in the other members' team lists and windows.

#include "FakeTeams.h"
#include "GroupServer.h"
#include "RecordingMainForm.h"

#include "app/teams/CreateTeamForm.h"
#include "app/teams/SearchTeamForm.h"
#include "app/teams/TeamBar.h"
#include "app/teams/TeamDialogs.h"
#include "app/teams/TeamList.h"
#include "app/teams/TeamsGroupAdapter.h"
#include "client/group/Group.h"
#include "client/group/GroupRequests.h"
#include "client/group/GroupSender.h"
#include "common/TestUtil.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam::app::teams;
using zamtest::GroupServer;
using zamtest::waitFor;

namespace {

// One logged-in user: a group client wired as the assembly wires it, with the team list, the team windows and a
// team bar fed by the group client's calls.
class LiveUser
{
public:
    // Takes the group client's calls and passes them on to this user's windows. The base class
    // runs first in each override, so the call is already recorded when the windows react.
    struct MainForm : RecordingMainForm
    {
        LiveUser *user = nullptr;
        void UpdateWebGroupItem(const QString &GroupID) override
        {
            RecordingMainForm::UpdateWebGroupItem(GroupID);
            user->list->Model().UpdateTeam(GroupID);
            user->dialogs->OptionsWindows().Refresh(GroupID);
            // A user has at most one bar here, and it shows one team, so updates of other teams
            // must not reload it.
            if (user->bar && user->bar->TeamID() == GroupID)
                user->bar->Refresh();
        }
        void WebGroupQuitted(const QString &GroupID) override
        {
            RecordingMainForm::WebGroupQuitted(GroupID);
            user->ended(GroupID);
        }
        void WebGroupDisbanded(const QString &GroupID) override
        {
            RecordingMainForm::WebGroupDisbanded(GroupID);
            user->ended(GroupID);
        }
    };

    LiveUser(const QString &login, int port)
        : login(login)
        , sender([this] { return group.get(); })
        , adapter(sender, [this] { return group.get(); })
        , client([this] { return group.get(); }, [this] { return this->login; },
                 [](const QString &l) {
                     return std::optional<TeamUser>(TeamUser{l, l.toUpper(), {}, 1, false});
                 })
        , env{client, adapter, fakes.shell, fakes.notices, fakes.pickers}
    {
        // The overrides of MainForm go through this pointer and on to the list and dialogs, so all
        // three must be in place before Connect() can bring the first call.
        form.user = this;
        dialogs = std::make_unique<TTeamDialogs>(env);
        list = std::make_unique<TTeamListView>(env, &dialogs->OptionsWindows());
        form.onRequestInfo = [this](const QString &id) { group->RequestGroupInfo(id); };
        form.onSubscribe = [this] { group->SendText(zam::group::requests::subscribe(this->login)); };
        // The group keeps using the form and the dialogs, which is why the dialogs are built
        // before it.
        group = std::make_unique<TGroup>(form, dialogs.get());
        group->Host = QStringLiteral("127.0.0.1");
        group->Port = port;
        group->LoginName = login;
        group->SetOnRequestGroupInfo([this](const QString &id) { form.RequestWebGroupInfo(id); });
        group->Connect();
    }
    ~LiveUser()
    {
        bar.reset();
        dialogs->CloseAll();
        // The group is declared before the dialogs, so left to the default order it would be
        // destroyed after them while still knowing their address. Dropping it here ends its calls
        // while form, list and dialogs still exist.
        group.reset();
    }

    void ended(const QString &id)
    {
        // Quitting and dissolving end the same way for the windows: the row goes and the details
        // window closes. The bar stays alive, and only its team's id is noted for the test.
        list->Model().RemoveTeam(id);
        dialogs->OptionsWindows().Close(id);
        if (bar && bar->TeamID() == id)
            endedBars << id;
    }
    bool hasRow(const QString &id) const { return list->Model().RowOf(id) >= 0; }
    QString rowCaption(const QString &id) const
    {
        const int row = list->Model().RowOf(id);
        return row < 0 ? QString() : list->Model().index(row).data().toString();
    }
    // The logins of a team as this user's client holds them (what its team bar and details window list).
    QStringList memberLogins(const QString &id) const
    {
        QStringList logins;
        if (const TZamtrelTeamNew *team = client.FindTeam(id))
            for (const auto &m : team->Members())
                logins << m->UserID;
        return logins;
    }
    // Open, subscribed, and every group's data arrived.
    bool ready(int groups)
    {
        // Alice, bob and carol each belong to one seeded team and wait for 1. With 0 the row check
        // holds from the start, so it would show no more than an open connection.
        return waitFor([&] { return group->IsOpen() && list->Model().rowCount() == groups; }, 10000);
    }

    QString login;
    zam::test::TeamsFakes fakes;
    MainForm form;
    std::unique_ptr<TGroup> group;
    TWebGroupSender sender;
    TTeamsGroupAdapter adapter;
    TGroupTeamsClient client;
    TeamsEnv env;
    std::unique_ptr<TTeamDialogs> dialogs;
    std::unique_ptr<TTeamListView> list;
    std::unique_ptr<TTeamBar> bar;
    QStringList endedBars;
};

class TeamsLive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A missing requirement of the group service fails the test with the reason; it does not
        // skip it.
        ASSERT_TRUE(GroupServer::missingReason().isEmpty()) << GroupServer::missingReason().toStdString();
        server = std::make_unique<GroupServer>();
        ASSERT_TRUE(server->isRunning()) << server->log().toStdString();
        // Team 1000 holds alice, bob and carol. Team 2000 holds none of them, so it adds no row to
        // their lists and can be found only by searching.
        ASSERT_TRUE(server->seed(QJsonArray{
            QJsonObject{{"id", "1000"},
                        {"name", "研发部"},
                        {"creator", "alice"},
                        {"auth", 1},
                        {"intro", "研发部门"},
                        {"managers", QJsonArray{"alice"}},
                        {"users", QJsonArray{"alice", "bob", "carol"}}},
            QJsonObject{{"id", "2000"}, {"name", "other 俱乐部"}, {"creator", "zed"}, {"users", QJsonArray{"zed"}}}}));
    }
    LiveUser &user(const QString &login)
    {
        // The vector holds pointers, so the reference returned for one user stays valid when later
        // users make the vector grow.
        users.push_back(std::make_unique<LiveUser>(login, server->port()));
        return *users.back();
    }

    // Declared before the users, so they are destroyed first and disconnect while the service
    // object still exists.
    std::unique_ptr<GroupServer> server;
    std::vector<std::unique_ptr<LiveUser>> users;
};

TEST_F(TeamsLive, TheWizardCreatesATeamEveryMemberSees)
{
    LiveUser &alice = user("alice");
    LiveUser &bob = user("bob");
    ASSERT_TRUE(alice.ready(1));
    ASSERT_TRUE(bob.ready(1));

    TCreateTeamForm *w = alice.dialogs->ShowCreateTeam();
    // Quotes and angle brackets must come back unchanged from the service, neither escaped nor
    // read as markup. The result label and both users' rows are compared with this exact text.
    w->edTeamCaption->setText(QStringLiteral("读书会 \"<b>\""));
    w->NextOrOk();
    // The first NextOrOk leaves the caption page and makes the picker. Until then last is null, so
    // this must be checked before picking.
    ASSERT_TRUE(alice.fakes.pickers.last);
    alice.fakes.pickers.last->pick({"bob"});
    w->NextOrOk();
    // Waits on the start of the text, and the check after it compares the whole. On a timeout the
    // label's own words are printed.
    ASSERT_TRUE(waitFor([&] { return w->lblResult->text().startsWith(QStringLiteral("已成功创建群组")); }, 10000))
        << w->lblResult->text().toStdString();
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("已成功创建群组：读书会 \"<b>\""));
    EXPECT_FALSE(w->TimerCheckResult.isActive());
    // Bob did nothing himself, so his second row can come only from the service.
    ASSERT_TRUE(
        waitFor([&] { return alice.list->Model().rowCount() == 2 && bob.list->Model().rowCount() == 2; }, 10000))
        << alice.form.calls.join(' ').toStdString() << "\n"
        << bob.form.calls.join(' ').toStdString();
    // The test does not choose the new team's id, so it reads it from the second row, below the
    // seeded team.
    const QString id = alice.list->Model().TeamIdAt(1);
    EXPECT_EQ(alice.rowCaption(id), QStringLiteral("读书会 \"<b>\""));
    EXPECT_EQ(bob.rowCaption(id), QStringLiteral("读书会 \"<b>\""));
    EXPECT_EQ(alice.client.FindTeam(id)->Creator, "alice");
}

TEST_F(TeamsLive, SearchFindsTeamsAndJoinOpensTheRequest)
{
    LiveUser &carol = user("carol");
    ASSERT_TRUE(carol.ready(1));
    TSearchTeamForm *s = carol.dialogs->ShowSearchTeam();
    s->edKeyword->setText(QStringLiteral("俱乐部"));
    s->Search();
    // The keyword is just a part of the name "other 俱乐部", so one hit shows that partial names
    // match.
    ASSERT_TRUE(waitFor([&] { return s->lvSearchResult->topLevelItemCount() == 1; }, 10000));
    EXPECT_EQ(s->lbResultInfo->text(), QStringLiteral("1 条记录"));
    EXPECT_EQ(s->lvSearchResult->topLevelItem(0)->text(0), "2000");
    EXPECT_EQ(s->lvSearchResult->topLevelItem(0)->text(3), "zed");
    s->lvSearchResult->topLevelItem(0)->setSelected(true);
    s->JoinTeam();
    // Joining ends at the fake shell, which records the request. Carol does not become a member
    // here.
    EXPECT_EQ(carol.fakes.shell.calls, (QStringList{QStringLiteral("join 2000 other 俱乐部")}));

    s->edKeyword->setText(QStringLiteral("没有这个"));
    s->Search();
    // The label still read 1 from the search before, so the change to 0 shows that the second
    // answer has arrived.
    ASSERT_TRUE(waitFor([&] { return s->lbResultInfo->text() == QStringLiteral("0 条记录"); }, 10000));
}

TEST_F(TeamsLive, InviteRenameQuitAndDissolveReachEveryMember)
{
    LiveUser &alice = user("alice");
    LiveUser &bob = user("bob");
    LiveUser &dave = user("dave");
    ASSERT_TRUE(alice.ready(1));
    ASSERT_TRUE(bob.ready(1));
    // Dave is in no seeded team, so there is no row to wait for and an open connection is enough.
    ASSERT_TRUE(waitFor([&] { return dave.group->IsOpen(); }, 10000));

    // Invite from alice's team bar: dave gets the team, alice's bar lists him.
    zam::app::teams::NullTeamBarHost host;
    alice.bar = std::make_unique<TTeamBar>(alice.env, host, &alice.dialogs->OptionsWindows(), "1000");
    ASSERT_EQ(alice.bar->MemberLogins(), (QStringList{"alice", "bob", "carol"}));
    // The fake shell answers ChooseUsers at once with this list, so it has to be set before
    // AddUser.
    alice.fakes.shell.chosen = QStringList{"dave"};
    alice.bar->AddUser();
    ASSERT_TRUE(waitFor([&] { return dave.hasRow("1000"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return alice.bar->MemberLogins().contains("dave"); }, 10000));
    // Three seeded members and dave make 4. Both numbers agree because the user lookup given to
    // the client returns state 1 for any login.
    EXPECT_EQ(alice.bar->lblTeamMemberCount->text(), QStringLiteral("参与者(4/4)"));
    // The member who did nothing learns of the newcomer too.
    ASSERT_TRUE(waitFor([&] { return bob.memberLogins("1000").contains("dave"); }, 10000))
        << bob.memberLogins("1000").join(' ').toStdString();

    // Rename in alice's details window: every member's row follows, and the window reloads with the answer.
    TTeamOptionsForm *details = alice.dialogs->OptionsWindows().Show("1000");
    details->edTeamCaption->setText(QStringLiteral("研发中心"));
    details->mmTeamCallBoard->setPlainText(QStringLiteral("第一行\r\n第二行"));
    details->Save();
    ASSERT_TRUE(waitFor([&] { return bob.rowCaption("1000") == QStringLiteral("研发中心"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return dave.rowCaption("1000") == QStringLiteral("研发中心"); }, 10000));
    // The title takes the new name once the answer is loaded. Waiting for it matters, because
    // before that the box would still show what the test typed.
    ASSERT_TRUE(waitFor([&] { return details->windowTitle() == QStringLiteral("群组详细资料 - 研发中心"); }, 10000));
    // The text was entered with \r\n, while toPlainText separates lines with \n, so the two lines
    // are compared in that form.
    EXPECT_EQ(details->mmTeamCallBoard->toPlainText(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(alice.bar->mmTeamCallBoard->toPlainText(), QStringLiteral("第一行\n第二行"));

    // Bob quits from his own team bar: his row goes, alice's bar loses him.
    bob.bar = std::make_unique<TTeamBar>(bob.env, host, nullptr, "1000");
    EXPECT_FALSE(bob.bar->actDisbandTeam->isEnabled());
    bob.bar->QuitTeam();
    ASSERT_TRUE(waitFor([&] { return !bob.hasRow("1000"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !alice.bar->MemberLogins().contains("bob"); }, 10000));
    ASSERT_TRUE(waitFor([&] { return !dave.memberLogins("1000").contains("bob"); }, 10000));
    // Exactly one call: a second one for the same quit would fail here.
    EXPECT_EQ(bob.form.count("WebGroupQuitted(1000)"), 1);

    // Alice dissolves it from her team list: every list loses it, her details window closes.
    QPointer<TTeamOptionsForm> detailsGuard(details);
    alice.list->SelectTeams({"1000"});
    // Which actions are enabled depends on the selection, so they are brought up to date after
    // selecting and before the check.
    alice.list->UpdateActions();
    ASSERT_TRUE(alice.list->actDisbandTeam->isEnabled());
    alice.list->DisbandTeam();
    ASSERT_TRUE(waitFor([&] { return !alice.hasRow("1000") && !dave.hasRow("1000"); }, 10000));
    EXPECT_EQ(dave.form.count("WebGroupDisbanded(1000)"), 1);
    // The window may be deleted some time after it closes, so this is polled.
    EXPECT_TRUE(waitFor([&] { return !detailsGuard; }, 5000));
    EXPECT_EQ(alice.endedBars, (QStringList{"1000"}));
}

TEST_F(TeamsLive, TheTeamListAndWindowsSurviveTheServiceGoingAwayAndBack)
{
    LiveUser &alice = user("alice");
    ASSERT_TRUE(alice.ready(1));
    // A team bar and a details window stay open through the outage.
    zam::app::teams::NullTeamBarHost host;
    alice.bar = std::make_unique<TTeamBar>(alice.env, host, &alice.dialogs->OptionsWindows(), "1000");
    QPointer<TTeamOptionsForm> details(alice.dialogs->OptionsWindows().Show("1000"));
    // Read before the kill, because the server object is replaced below and alice must find the
    // new service at the same port.
    const int port = server->port();
    const int imagePort = server->imagePort();
    server->kill();
    ASSERT_TRUE(waitFor([&] { return !alice.group->IsOpen(); }, 10000));
    // The rows stay while the service is away; sends do nothing and say nothing.
    EXPECT_TRUE(alice.hasRow("1000"));
    alice.list->SelectTeams({"1000"});
    // A row goes only through ended(), which runs when the service reports a quit or a dissolved
    // team. With the service away no such call comes, so the row must stay.
    alice.list->QuitTeam();
    EXPECT_TRUE(alice.hasRow("1000"));
    alice.fakes.shell.chosen = QStringList{"dave"};
    alice.bar->AddUser();
    EXPECT_EQ(alice.bar->MemberLogins(), (QStringList{"alice", "bob", "carol"}));
    ASSERT_TRUE(details);

    GroupServer::Options o;
    o.port = port;
    o.imagePort = imagePort;
    // The new server starts before the assignment releases the old object, so the old process must
    // already be dead for the ports to be free. The kill above sees to that.
    server = std::make_unique<GroupServer>(o);
    ASSERT_TRUE(server->isRunning()) << server->log().toStdString();
    // Same id, but another name and no carol, so the checks below can tell data from the returned
    // service from what was kept through the outage.
    ASSERT_TRUE(server->seed(QJsonArray{QJsonObject{{"id", "1000"},
                                                    {"name", "研发部 二"},
                                                    {"creator", "alice"},
                                                    {"managers", QJsonArray{"alice"}},
                                                    {"users", QJsonArray{"alice", "bob"}}}}));
    // What the reconnect timer does: a new group client for the login.
    alice.group = std::make_unique<TGroup>(alice.form, alice.dialogs.get());
    alice.group->Host = QStringLiteral("127.0.0.1");
    alice.group->Port = port;
    alice.group->LoginName = "alice";
    // This callback is held by the group, so it has to be set again on the new one. The form's own
    // hooks go through the user and keep working.
    alice.group->SetOnRequestGroupInfo([&alice](const QString &id) { alice.form.RequestWebGroupInfo(id); });
    alice.group->Connect();
    ASSERT_TRUE(waitFor([&] { return alice.rowCaption("1000") == QStringLiteral("研发部 二"); }, 10000));
    // The windows opened before the outage show what the returned service holds.
    ASSERT_TRUE(waitFor(
        [&] {
            return alice.bar->MemberLogins() == QStringList{"alice", "bob"};
        },
        10000))
        << alice.bar->MemberLogins().join(' ').toStdString();
    ASSERT_TRUE(details);
    EXPECT_TRUE(waitFor([&] { return details->windowTitle() == QStringLiteral("群组详细资料 - 研发部 二"); }, 10000))
        << details->windowTitle().toStdString();
    EXPECT_EQ(details->RowLogins(), (QStringList{"alice", "bob"}));
    // And they work: an invitation from the bar reaches the service and comes back into the bar.
    alice.fakes.shell.chosen = QStringList{"dave"};
    alice.bar->AddUser();
    ASSERT_TRUE(waitFor([&] { return alice.bar->MemberLogins().contains("dave"); }, 10000))
        << alice.bar->MemberLogins().join(' ').toStdString();
    // One request, although AddUser ran twice: the invitation made during the outage was dropped
    // and not sent after the reconnect.
    EXPECT_EQ(server->received("alice", "group.member.add").size(), 1);
    // The details window lists dave as well, though the invitation came from the bar, because
    // MainForm refreshes both on an update.
    EXPECT_EQ(details->RowLogins(), (QStringList{"alice", "bob", "dave"}));
}

} // namespace
