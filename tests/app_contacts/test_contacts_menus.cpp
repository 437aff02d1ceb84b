// The menus of the list of teams and of the address book as they appear on screen: the entries shown and enabled
// follow the selection, the captions are the system's own, and each entry reaches the client or tells the user what
// this build lacks. Renders go to ${build}/artifacts/contacts/.
#include "FakeContactsClient.h"

#include "app/chat/NoChatWindows.h"
#include "app/contacts/ContactDialogs.h"
#include "app/contacts/ContactPages.h"
#include "app/services/ShellServices.h"
#include "common/FakeUserNotices.h"
#include "controls/contacts/ContacterListView.h"
#include "controls/contacts/ContacterTreeView.h"

#include <QAction>
#include <QDir>
#include <QMenu>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using contactstest::FakeContactsClient;

namespace {

// The entries a person sees, in menu order, with "-" for a separator and "(off)" after a greyed one.
QStringList shownEntries(const QMenu &menu)
{
    QStringList out;
    for (QAction *a : menu.actions()) {
        if (!a->isVisible())
            continue;
        out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : "(off)"));
    }
    return out;
}

class ContactMenus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.Add("me", "我自己", "1", 1);
        ContactActions::Hooks hooks;
        hooks.showTeamChat = [this](const QString &team) { teamChats << team; };
        pages = std::make_unique<ContactPages>(ContactPages::Environment{client, chats, dialogs, notices, hooks});
        pages->TeamCreatorOf = [this](const QString &team) { return creators.value(team); };
        pages->SendWebGroupLeave = [this](const QString &team, const QString &user) {
            groupFrames << "leave " + team + " " + user;
        };
        pages->SendWebGroupRemove = [this](const QString &team) { groupFrames << "remove " + team; };
        pages->SelectContactPage(4);
        for (const QString &team : {"T1", "T2", "T3"})
            teams()->Items.Add(team);
    }
    TZamtrelContacterListView *teams() { return pages->ContacterListViews().Find(ViewKeys::Teams); }
    // Selects exactly these teams.
    void select(const QStringList &ids)
    {
        for (int i = 0; i < teams()->Items.Count(); ++i)
            teams()->Items.Objects(i)->Selected = ids.contains(teams()->Items.Strings(i));
        pages->PrepareTeamListMenu();
    }

    FakeContactsClient client;
    NoChatWindows chats;
    NoContactDialogs dialogs;
    zam::test::FakeUserNotices notices;
    QHash<QString, QString> creators{{"T1", "ME"}, {"T2", "bob"}, {"T3", "carol"}};
    QStringList teamChats, groupFrames;
    std::unique_ptr<ContactPages> pages;
};

} // namespace

TEST_F(ContactMenus, TheTeamMenuFollowsTheSelectionAndTheCreator)
{
    struct Case
    {
        const char *what;
        QStringList selected;
        QStringList entries;
    };
    const std::vector<Case> cases{
        {"nothing selected", {}, {"-"}},
        {"a team of another user",
         {"T2"},
         {"开始群组对话(&S)...", "查看群组详细资料(&D)...", "查看群组消息历史记录(&H)...", "群发短信", "-",
          "退出该群组(&X)"}},
        {"the own team (login names differ in case only)",
         {"T1"},
         {"开始群组对话(&S)...", "修改群组详细资料(&D)...", "查看群组消息历史记录(&H)...", "群发短信", "-",
          "解散该群组(&R)"}},
        {"two teams", {"T1", "T3"}, {"-", "退出 / 解散选中的群组(&Q)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        select(c.selected);
        EXPECT_EQ(shownEntries(*pages->TeamListMenu()), c.entries);
    }
    // The caption of the information entry follows the team each time.
    select({"T1"});
    select({"T3"});
    EXPECT_EQ(pages->TeamListMenuEntries().seeInformation->text(), "查看群组详细资料(&D)...");
    EXPECT_EQ(pages->TeamListMenu()->objectName(), "ppTeamListView");

    QDir().mkpath(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/contacts");
    pages->TeamListMenu()->popup(QPoint(0, 0));
    EXPECT_TRUE(pages->TeamListMenu()->grab().save(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) +
                                                   "/artifacts/contacts/team-menu.png"));
    pages->TeamListMenu()->hide();
}

TEST_F(ContactMenus, TheTeamEntriesReachTheClientOrSayWhatIsMissing)
{
    const TeamListMenuActions &a = pages->TeamListMenuEntries();

    // One team: the chat, then leaving it after the question; refused, nothing is sent.
    select({"T2"});
    a.sendMessage->trigger();
    EXPECT_EQ(teamChats, QStringList({"T2"}));
    notices.answer = false;
    a.quit->trigger();
    EXPECT_EQ(notices.asked, QStringList({"提示: 真的要退出该群组吗?"}));
    EXPECT_TRUE(client.sent.isEmpty());
    EXPECT_TRUE(groupFrames.isEmpty());
    notices.answer = true;
    a.quit->trigger();

    select({"T1"});
    a.disband->trigger();
    EXPECT_EQ(notices.asked.last(), "提示: 真的要解散该群组吗?");
    // One team leaves or goes through the group service, not the messaging server.
    EXPECT_EQ(groupFrames, QStringList({"leave T2 " + client.OwnLoginName(), "remove T1"}));
    EXPECT_TRUE(client.sent.isEmpty());

    // Three teams, one the user's own: that one is ended (120), the others left (121), in list order.
    client.sent.clear();
    select({"T1", "T2", "T3"});
    a.quitOrDisbandSelected->trigger();
    EXPECT_EQ(notices.asked.last(), "提示: 真的要退出 / 解散选中的群组吗?");
    QStringList expected;
    for (int i = 0; i < teams()->Items.Count(); ++i) {
        const QString id = teams()->Items.Strings(i);
        expected << (id == "T1" ? "120 " : "121 ") + id;
    }
    EXPECT_EQ(client.sent, expected);

    // The single-team entries do nothing with two teams selected.
    client.sent.clear();
    select({"T2", "T3"});
    a.quit->trigger();
    a.sendMessage->trigger();
    EXPECT_TRUE(client.sent.isEmpty());
    EXPECT_EQ(teamChats.size(), 1);

    // A refused command tells the client's text and stops.
    select({"T2", "T3"});
    client.refuse = "必须先登录";
    notices.shown.clear();
    a.quitOrDisbandSelected->trigger();
    EXPECT_EQ(notices.shown, QStringList({"提示: 必须先登录"}));
    client.refuse.clear();

    // What this build has no window for is said plainly; SMS to a team needs both permissions first.
    notices.shown.clear();
    select({"T2"});
    a.seeInformation->trigger();
    a.history->trigger();
    a.sms->trigger();
    client.maySMSToMany = true;
    a.sms->trigger();
    EXPECT_EQ(notices.shown, QStringList({"提示: " + NoTeamInformationText(), "提示: " + NoTeamHistoryText(),
                                          "提示: 您没有群发手机短信的权限！", "提示: " + NoSMSWindowText()}));
}

TEST_F(ContactMenus, TeamHistoryOpensTheHistoryManagerWhereThereIsOne)
{
    QStringList opened;
    ContactActions::Hooks hooks;
    hooks.showTeamHistory = [&opened](const QString &team) { opened << team; };
    pages = std::make_unique<ContactPages>(ContactPages::Environment{client, chats, dialogs, notices, hooks});
    pages->SelectContactPage(4);
    for (const QString &team : {"T1", "T2"})
        teams()->Items.Add(team);
    select({"T2"});
    notices.shown.clear();
    pages->TeamListMenuEntries().history->trigger();
    EXPECT_EQ(opened, QStringList{"T2"});
    EXPECT_TRUE(notices.shown.isEmpty());
}

TEST_F(ContactMenus, TheContactRowMenuCarriesTheCaptionsOfItsActions)
{
    const UserItemMenuActions &a = pages->UserItemMenuEntries();
    EXPECT_EQ(a.sendMessage->text(), "开始对话(&S)...");
    EXPECT_EQ(a.seeInformation->text(), "查看资料(&T)...");
    EXPECT_EQ(a.showHistory->text(), "查看消息历史记录(&H)...");
    EXPECT_EQ(a.changeRemark->text(), "修改备注名称(&M)...");
    EXPECT_EQ(a.goSpace->text(), "查看个人空间(&P)...");
    EXPECT_EQ(a.showGroup->text(), "显示自定义分组(&G)");
    EXPECT_EQ(a.manageGroup->text(), "管理组(&M)...");
}
