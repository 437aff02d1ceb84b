// The answer to the own request to join a team, reaching the main window through the protocol client's event and
// through the group client (the service's frame as it comes off the socket): the notice line and the slide-in alert.
// An alert is rendered to ${build}/artifacts/shell/join-refused-alert.png.
#include "SettingsFixture.h"
#include "ShellFakes.h"

#include "app/alerts/NotifyAlertForm.h"
#include "app/chat/ChatWindows.h"
#include "app/dialogs/people/AddFriendForm.h"
#include "app/dialogs/people/AddFriendRequestForm.h"
#include "app/dialogs/people/PeopleClientAdapter.h"
#include "app/services/ClientEvents.h"
#include "app/shell/MainForm.h"
#include "app/shell/MainFormClientEvents.h"
#include "app/shell/TeamChatAssembly.h"
#include "app/shell/TeamsAssembly.h"
#include "client/core/ZamtrelClient.h"
#include "client/group/Group.h"
#include "client/group/SocketIoFrame.h"

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

using namespace shelltest;
using zam::app::alerts::TNotifyAlertForm;
using zamtest::waitFor;

class JoinTeamResponse : public SettingsFixture
{
protected:
    std::unique_ptr<TMainForm> make()
    {
        TMainForm::Environment env{client,
                                   chats,
                                   dialogs,
                                   ui,
                                   newState(),
                                   tmp.path(),
                                   QStringLiteral("Ostravo"),
                                   {"Zamtrel"},
                                   [](int) {},
                                   [](const QString &, const QStringList &) { return true; }};
        return std::make_unique<TMainForm>(env);
    }

    static QStringList alertTexts()
    {
        QStringList out;
        for (const TNotifyAlertForm *a : TNotifyAlertForm::AlertForms())
            out << a->Text();
        return out;
    }

    FakeClient client;
    FakeChats chats;
    FakeDialogs dialogs;
    FakeUi ui;
};

TEST_F(JoinTeamResponse, NoticeLineAndAlertByOutcome)
{
    struct Case
    {
        const char *what;
        bool viaGroupService;
        QString login, team, reason;
        bool accepted;
        QString notice, alert;
    };
    const Case cases[] = {
        {"accepted", false, "bob", "t1", "", true, "bob 接受了您加入群组 t1 的请求", "bob 接受了您加入群组 t1 的请求"},
        {"refused with a reason", false, "bob", "t1", "<b>满员</b>", false, "bob 拒绝您加入群组 t1",
         "bob 拒绝您加入群组 t1\r\n理由：<b>满员</b>"},
        {"refused without a reason", false, "bob", "t1", "", false, "bob 拒绝您加入群组 t1",
         "bob 拒绝您加入群组 t1\r\n理由：无"},
        {"accepted by the service", true, "", "42", "", true, "管理员 接受了您加入群组 42 的请求",
         "管理员 接受了您加入群组 42 的请求"},
        {"refused by the service", true, "", "42", "人数已满", false, "管理员 拒绝您加入群组 42",
         "管理员 拒绝您加入群组 42\r\n理由：人数已满"},
        {"refused by the service without a reason", true, "", "42", "", false, "管理员 拒绝您加入群组 42",
         "管理员 拒绝您加入群组 42\r\n理由：无"},
    };
    auto form = make();
    form->SetAlertsEnabled(true);
    TZamtrelClient protocolClient;
    TClientEvents events(protocolClient);
    zam::Registration bound = BindMainFormClientEvents(events, *form);
    TGroup group(form->WebGroupMainForm());
    group.LoginName = "alice";
    group.SetOnRequestGroupInfo([](const QString &) {});
    for (const Case &c : cases) {
        form->Notices().Clear();
        const QList<TNotifyAlertForm *> shown = TNotifyAlertForm::AlertForms();
        qDeleteAll(shown);
        if (c.viaGroupService)
            group.SocketMessage(
                zam::socketio::eventPacket("group.member.apply.response",
                                           {{"groupid", c.team}, {"ret", c.accepted ? "0" : "1"}, {"msg", c.reason}}));
        else
            protocolClient.OnJoinTeamResponse(&protocolClient, c.team, c.login, c.reason, c.accepted);
        ASSERT_EQ(form->Notices().Items().size(), 1) << c.what;
        EXPECT_EQ(form->Notices().Items().first().text, c.notice) << c.what;
        EXPECT_EQ(form->Notices().Items().first().picture, "Images/SysMsg/SimpleMessage.bmp") << c.what;
        EXPECT_EQ(alertTexts(), QStringList{c.alert}) << c.what;
    }
    // The peer's words are shown as they are, never read as markup.
    for (QLabel *label : TNotifyAlertForm::AlertForms().first()->findChildren<QLabel *>("lblMsg"))
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    bound.reset();
}

TEST_F(JoinTeamResponse, BeforeTheFriendListNoAlertOnlyTheNoticeLine)
{
    auto form = make();
    ASSERT_FALSE(form->AlertsEnabled());
    form->ZamtrelClientJoinTeamResponse(nullptr, "t1", "bob", "", false);
    EXPECT_EQ(form->Notices().Items().size(), 1);
    EXPECT_TRUE(TNotifyAlertForm::AlertForms().isEmpty());
}

TEST_F(JoinTeamResponse, AlertsSlideInStackAndGoAway)
{
    auto form = make();
    form->SetAlertsEnabled(true);
    form->ZamtrelClientJoinTeamResponse(nullptr, "t1", "bob", "<i>满员</i>", false);
    form->ZamtrelClientJoinTeamResponse(nullptr, "t2", "carol", "", true);
    ASSERT_EQ(TNotifyAlertForm::AlertForms().size(), 2);
    TNotifyAlertForm *first = TNotifyAlertForm::AlertForms().at(0);
    TNotifyAlertForm *second = TNotifyAlertForm::AlertForms().at(1);
    EXPECT_EQ(first->y() - second->y(), first->height() + 3) << "the second stands one pitch higher";
    // Fully in during its three seconds: its right edge inside the work area.
    const int right = QGuiApplication::primaryScreen()->availableGeometry().right() + 1;
    ASSERT_TRUE(waitFor([&] { return first->x() + first->width() <= right; }, 15000));
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
    QDir().mkpath(dir);
    first->grab().save(dir + "/join-refused-alert.png");
    // Its close button slides it out early; the others slide out after their three seconds and free themselves.
    second->findChild<QAbstractButton *>("spbClose")->click();
    EXPECT_TRUE(waitFor([&] { return !TNotifyAlertForm::AlertForms().contains(second); }, 15000));
    EXPECT_TRUE(waitFor([&] { return TNotifyAlertForm::AlertForms().isEmpty(); }, 20000));
}

// The group service's team events reach the windows of the program through the team chat assembly: a member's line
// waits in the unread queue when its team has no window, a join request of someone else opens the request window
// with a notice line, and the join-team window's request is refused while there is no connection to send it.
TEST_F(JoinTeamResponse, GroupLinesAndJoinRequestsReachTheirWindows)
{
    auto form = make();
    TZamtrelClient protocolClient;
    TClientEvents events(protocolClient);
    TChatWindows chatWindows(protocolClient, newState(), events);
    // In the program's order: the people windows outlive the team assemblies, which unhook from them.
    PeopleClientAdapter people(protocolClient, events);
    TAddFriendForms joinForms(people, ui, {});
    TAddFriendRequestForms requests(people, ui, {});
    TeamsAssembly teamsArea(*form, ui, {});
    TeamChatAssembly teamChats(teamsArea, chatWindows, *form);
    teamChats.WirePeopleWindows(people, joinForms, requests, {}, {});
    TGroup group(form->WebGroupMainForm());
    group.LoginName = "alice";
    group.SetOnRequestGroupInfo([](const QString &) {});

    group.SocketMessage(
        zam::socketio::eventPacket("group.say.broadcast", {{"id", "m1"},
                                                           {"groupid", "42"},
                                                           {"sender", "bob"},
                                                           {"msg", "<b>开会</b>"},
                                                           {"style", QJsonArray{"宋体", "9", "clBlack", ""}},
                                                           {"timestamp", 1700000000000.0},
                                                           {"imgs", QJsonArray{}}}));
    EXPECT_EQ(chatWindows.QueuedCount(TeamNotReadKey("42")), 1);
    const std::vector<TQueuedChat> queued = chatWindows.TakeQueued(TeamNotReadKey("42"));
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_TRUE(queued[0].Team);
    EXPECT_EQ(queued[0].Team->Sender, "bob");
    EXPECT_EQ(queued[0].Team->Text, "<b>开会</b>") << "kept as text; the chat view escapes it";

    group.SocketMessage(zam::socketio::eventPacket("group.member.apply.confirm",
                                                   {{"groupid", "42"}, {"userid", "carol"}, {"msg", "让我进"}}));
    ASSERT_EQ(form->Notices().Items().size(), 1);
    EXPECT_EQ(form->Notices().Items().first().text, "carol 请求加入群组 <42>。");
    ASSERT_EQ(requests.Forms().size(), 1);
    EXPECT_TRUE(requests.Forms().first()->IsJoinTeam);
    EXPECT_EQ(requests.Forms().first()->TeamID, "42");
    EXPECT_EQ(requests.Forms().first()->UserID, "carol");

    try {
        people.SendWebGroupApply("43", "hi");
        ADD_FAILURE() << "a request without a connection looked sent";
    } catch (const std::exception &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "群组服务尚未连接，请稍后再试。");
    }
    requests.CloseAll();
}
