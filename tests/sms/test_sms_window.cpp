#include "FakeSmsClient.h"

#include "app/dialogs/sms/SMSForm.h"
#include "app/dialogs/sms/SmsRecipientPicker.h"
#include "app/dialogs/sms/SmsWindows.h"
#include "common/TestUtil.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam::app::sms;

namespace {

class SmsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        client.addUser("bob", "Bob", "13800000002");
        client.addUser("carol", "Carol", "13800000003", 0);
        client.addUser("dave", "Dave", "");
        client.addUser("eve", "Eve", "1380000000x");
    }

    std::unique_ptr<SMSForm> makeForm(SmsFormHooks hooks = {})
    {
        SmsFormDeps deps{client, client, messages, &client, [this] { return now; }, {}, std::move(hooks)};
        deps.PickRecipients = [this](QWidget *, const QList<SmsContact> &current) {
            picked = current;
            return nextPick;
        };
        return std::make_unique<SMSForm>(deps);
    }

    // The states column of the rows, in order.
    static QStringList states(SMSForm &f)
    {
        QStringList out;
        for (int i = 0; i < f.View()->topLevelItemCount(); ++i)
            out << f.View()->topLevelItem(i)->text(1) + "|" + f.View()->topLevelItem(i)->text(3);
        return out;
    }

    void type(SMSForm &f, const QString &text) { f.Input()->setPlainText(text); }

    FakeSmsClient client;
    SMSMessageList messages;
    qint64 now = 100000;
    QList<SmsContact> picked;
    std::optional<QList<SmsContact>> nextPick;
};

} // namespace

TEST_F(SmsWindow, CounterFollowsTheTextAndTheRecipients)
{
    auto f = makeForm();
    EXPECT_EQ(f->StateLabel()->text(), QStringLiteral("准备发送消息"));
    type(*f, QStringLiteral("汉").repeated(71));
    EXPECT_EQ(f->StateLabel()->text(),
              QStringLiteral("已输入 142 个字符;每条短信上限140个字符(70个汉字);本次产生2条短信"));
    QTest::keyClicks(f->Mobiles(), "13800000002");
    EXPECT_EQ(f->Mobiles()->text(), "13800000002,");
    QTest::keyClicks(f->Mobiles(), "x13800000003");
    EXPECT_EQ(f->Mobiles()->text(), "13800000002,13800000003,");
    EXPECT_TRUE(f->StateLabel()->text().endsWith(QStringLiteral("本次产生2×(2)条短信")));
    // Deleting the comma puts it back.
    QTest::keyClick(f->Mobiles(), Qt::Key_Backspace);
    EXPECT_EQ(f->Mobiles()->text(), "13800000002,13800000003,");
    type(*f, "   ");
    EXPECT_EQ(f->StateLabel()->text(), QStringLiteral("准备发送消息"));
}

TEST_F(SmsWindow, InputIsCutAt900Bytes)
{
    auto f = makeForm();
    type(*f, QStringLiteral("汉").repeated(451));
    EXPECT_EQ(f->Input()->toPlainText(), QStringLiteral("汉").repeated(450));
    EXPECT_EQ(client.shown, QStringList({QStringLiteral("提示: 对不起，您输入的消息太长")}));
}

TEST_F(SmsWindow, RefusalsLeaveNothingSent)
{
    struct Case
    {
        std::function<void(SMSForm &)> prepare;
        QString box;
    } cases[] = {
        {[&](SMSForm &f) {
             f.ScheduleBox()->setChecked(true);
             f.SchedulePicker()->setDateTime(QDateTime::currentDateTime().addSecs(-3600));
         },
         QStringLiteral("提示: 定时发送时间不能小于当前时间！")},
        {[&](SMSForm &) { client.allowance.CanSendSMS = false; }, QStringLiteral("提示: 您没有发送手机短信的权限！")},
        {[&](SMSForm &) {}, QStringLiteral("提示: 请输入手机号码！")},
        {[&](SMSForm &f) {
             f.Mobiles()->setText("13800000002,13800000003");
             client.allowance.CanSendGroupSMS = false;
         },
         QStringLiteral("提示: 您没有群发手机短信的权限！")},
        {[&](SMSForm &f) {
             f.Mobiles()->setText("13800000002");
             f.Input()->clear();
         },
         QStringLiteral("提示: 对不起，不能发送空消息")},
    };
    for (const Case &c : cases) {
        client.allowance = SmsAllowance{true, true, true, 1, 0, 10};
        client.shown.clear();
        auto f = makeForm();
        type(*f, "hello");
        c.prepare(*f);
        f->Send();
        f->Queue().Pump();
        EXPECT_EQ(client.shown, QStringList({c.box}));
        EXPECT_TRUE(client.sent.isEmpty()) << c.box.toStdString();
    }
}

TEST_F(SmsWindow, FreeNumbersCheckEveryNumberFirstAndSendTheRestSpaced)
{
    auto f = makeForm();
    f->Mobiles()->setText("13800000002,1380000000,13800000003");
    type(*f, "hi");
    f->Send();
    // The wrong number is shown on its row; the box comes once; the good ones are queued.
    EXPECT_EQ(client.shown, QStringList({QStringLiteral("提示: 手机号码不正确！")}));
    EXPECT_EQ(f->Queue().Pump(), 1);
    EXPECT_EQ(f->Queue().Pump(), 0);
    now += 200;
    EXPECT_EQ(f->Queue().Pump(), 1);
    ASSERT_EQ(client.sent.size(), 2);
    EXPECT_EQ(client.sent[0].number, "13800000002");
    EXPECT_EQ(client.sent[1].number, "13800000003");
    EXPECT_EQ(client.sent[0].text, "hi -- Alice");
    EXPECT_EQ(f->Input()->toPlainText(), "");

    f->ShowSendResult(client.sent[0].id, 0);
    f->ShowSendResult(client.sent[1].id, -9999);
    EXPECT_EQ(states(*f), QStringList({QStringLiteral("Alice -> 13800000002|成功"),
                                       QStringLiteral("Alice -> 1380000000|手机号码不正确"),
                                       QStringLiteral("Alice -> 13800000003|失败(-9999:号码有误)")}));
    EXPECT_EQ(client.history, QStringList({"alice>13800000002:-3:hi -- Alice"}));

    // A second send within a second is refused in the view; nothing more goes out.
    now += 500;
    type(*f, "again");
    f->Send();
    f->Queue().Pump();
    EXPECT_EQ(client.sent.size(), 2);
    EXPECT_EQ(f->View()->topLevelItem(3)->text(0), QStringLiteral("抱歉，您发送消息的速度太快了！"));
}

TEST_F(SmsWindow, SingleRecipientAndAFailedRequest)
{
    auto f = makeForm();
    f->SetRecipient("bob");
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Bob - 手机短信"));
    EXPECT_EQ(f->DestLabel()->text(), QStringLiteral("发送至: Bob（在线）"));
    EXPECT_FALSE(f->Mobiles()->isVisibleTo(f.get()));
    type(*f, "ping");
    f->Send();
    f->Queue().Pump();
    ASSERT_EQ(client.sent.size(), 1);
    EXPECT_EQ(client.sent[0].number, "13800000002");
    f->ShowSendResult(client.sent[0].id, 0);
    EXPECT_EQ(client.history, QStringList({"alice>bob:-2:ping -- Alice"}));

    // The link is gone while the request waits: the row says so, and a retry never sends the message again.
    client.failSends = true;
    now += 2000;
    type(*f, "pong");
    f->Send();
    f->Queue().Pump();
    EXPECT_EQ(states(*f).last(), QStringLiteral("Alice -> Bob|发送失败"));
    client.failSends = false;
    const auto first = messages.Find(client.sent[0].id);
    ASSERT_TRUE(first);
    EXPECT_FALSE(f->Queue().Enqueue(first));
    EXPECT_EQ(client.sent.size(), 1);
}

TEST_F(SmsWindow, ListModeCountsSuccessPerRecipient)
{
    auto f = makeForm();
    f->SetTeam(SmsTeam{"t1", "Team", {"bob", "carol", "dave", "eve", "nobody"}});
    EXPECT_TRUE(f->IsTeam());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("群发 - 手机短信"));
    // dave has no number, nobody is unknown; eve's number is wrong and is refused on her row.
    EXPECT_EQ(f->MemberCountLabel()->text(), QStringLiteral("接收者(2/3)"));
    type(*f, "meeting at 3");
    f->Send();
    f->Queue().Pump();
    now += 50;
    f->Queue().Pump();
    ASSERT_EQ(client.sent.size(), 2);
    f->ShowSendResult(client.sent[0].id, 0);
    f->ShowSendResult(client.sent[1].id, -1002);
    EXPECT_EQ(f->RecipientList()->item(0)->text(), QStringLiteral("Bob (成功:1/1条)"));
    EXPECT_EQ(f->RecipientList()->item(1)->text(), QStringLiteral("Carol (成功:0/1条)"));
    EXPECT_EQ(f->RecipientList()->item(2)->text(), QStringLiteral("Eve (成功:0/1条)"));
    EXPECT_EQ(f->View()->topLevelItem(f->View()->topLevelItemCount() - 1)->text(0),
              QStringLiteral("无法将短信发送给:Carol(您已经超出今天允许发送的短信条数,请明天再发)"));
    EXPECT_TRUE(client.history.isEmpty());

    // Removing a recipient from the list leaves it out of the next send.
    f->RemoveRecipient("bob");
    EXPECT_EQ(f->MemberCountLabel()->text(), QStringLiteral("接收者(1/2)"));
}

TEST_F(SmsWindow, PickerChoosesAndAnEmptyPickGoesBackToNumbers)
{
    auto f = makeForm();
    nextPick = QList<SmsContact>{*client.User("bob"), *client.User("carol")};
    f->PickRecipients();
    EXPECT_TRUE(f->IsTeam());
    EXPECT_EQ(f->RecipientList()->count(), 2);
    nextPick = QList<SmsContact>{};
    f->PickRecipients();
    EXPECT_EQ(picked.size(), 2);
    EXPECT_FALSE(f->IsTeam());
    EXPECT_EQ(f->RecipientList()->count(), 0);
    EXPECT_TRUE(f->Mobiles()->isVisibleTo(f.get()));
    client.allowance.CanSendGroupSMS = false;
    f->PickRecipients();
    EXPECT_EQ(client.shown.last(), QStringLiteral("提示: 您没有群发手机短信的权限！"));
}

TEST_F(SmsWindow, PickerTicksChosenNumbersOnceAcrossSources)
{
    client.addUser("org-bob", "Bob (单位)", "13800000002");
    client.addUser("org-zed", "Zed", "13800000009");
    client.teams = {SmsTeam{"t1", "Team", {"bob", "carol"}}};
    SmsRecipientPicker picker(client, {*client.User("bob")});
    // The organisation's Bob carries the same number: ticked as well; team members never come ticked.
    QTreeWidget *org = picker.Tree(0);
    ASSERT_EQ(org->topLevelItemCount(), 2);
    EXPECT_EQ(org->topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_EQ(org->topLevelItem(1)->checkState(0), Qt::Unchecked);
    QTreeWidget *teams = picker.Tree(2);
    ASSERT_EQ(teams->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(teams->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
    teams->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
    QStringList logins;
    for (const SmsContact &c : picker.SelectedMobiles())
        logins << c.LoginName;
    EXPECT_EQ(logins, QStringList({"org-bob", "carol"}));
}

// The directory search: every typed keyword but the hint goes out; the answer lists people unticked, a ticked one
// joins the choice once per number; the borrowed answer event is given back when the picker goes.
TEST_F(SmsWindow, PickerSearchesTheDirectory)
{
    client.addUser("org-zed", "Zed", "13800000009");
    {
        SmsRecipientPicker picker(client, {});
        picker.SearchLine()->setText(QStringLiteral("查找联系人..."));
        picker.SearchLine()->setText("  ");
        picker.SearchLine()->setText(" li ");
        EXPECT_EQ(client.searches, QStringList({"li"}));
        ASSERT_TRUE(client.searchAnswer);
        SmsContact li{"li", "Li", "13900000001"};
        SmsContact zed2{"zed2", "Zed again", "13800000009"};
        client.searchAnswer({li, zed2, li});
        QTreeWidget *found = picker.Tree(3);
        ASSERT_EQ(found->topLevelItemCount(), 2);
        EXPECT_EQ(found->topLevelItem(0)->checkState(0), Qt::Unchecked);
        for (int i = 0; i < 2; ++i)
            found->topLevelItem(i)->setCheckState(0, Qt::Checked);
        picker.Tree(0)->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QStringList logins;
        for (const SmsContact &c : picker.SelectedMobiles())
            logins << c.LoginName;
        EXPECT_EQ(logins, QStringList({"org-zed", "li"}));
    }
    EXPECT_FALSE(client.searchAnswer);
}

// The tree as lines: two spaces per level, then the text, "[x]" for a ticked node.
static QStringList treeLines(QTreeWidget *tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++depth;
        const bool ticked = ((*it)->flags() & Qt::ItemIsUserCheckable) && (*it)->checkState(0) == Qt::Checked;
        out << QString(depth * 2, u' ') + (*it)->text(0) + (ticked ? "[x]" : "");
    }
    return out;
}

static QTreeWidgetItem *itemNamed(QTreeWidget *tree, const QString &text)
{
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

static QStringList logins(const QList<SmsContact> &people)
{
    QStringList out;
    for (const SmsContact &c : people)
        out << c.LoginName;
    return out;
}

// The address book: groups nested under the top group, a group the client holds filled at once, another fetched
// with its sub-groups when opened (one download at a time, placeholder meanwhile), contacts ticked by the numbers
// already chosen or by their ticked group; OK lists the book first and every number once.
TEST_F(SmsWindow, PickerAddressBookFetchesGroupsAsTheyOpen)
{
    FakeSmsPickerSources book;
    using F = FakeSmsPickerSources;
    book.bookGroups = {{"100", "0", "我的通讯录"},
                       {"101", "100", "客户"},
                       {"103", "101", "重点客户"},
                       {"104", "100", "朋友"},
                       {"105", "999", "孤儿组"}};
    book.loadedGroups = {"100", "104"};
    book.bookContacts = {F::person("ab-5", "林静", "13911110005", "104")};
    client.addUser("org-chen", "Chen", "13911110002");
    SmsRecipientPicker picker(client, {F::person("x", "x", "13911110002", "")}, nullptr, &book);
    QTreeWidget *tree = picker.Tree(SmsRecipientPicker::AddrBookTree);
    EXPECT_EQ(picker.Pages()->tabText(2), QStringLiteral("通讯录"));
    EXPECT_EQ(treeLines(tree),
              QStringList({"我的通讯录", "  客户", "    重点客户", "  朋友", "    林静  13911110005", "孤儿组"}));
    EXPECT_EQ(book.bookGroupRequests, 0);

    QTreeWidgetItem *customers = itemNamed(tree, "客户");
    tree->expandItem(customers);
    EXPECT_EQ(book.bookRequests, QStringList({"101,103"}));
    EXPECT_TRUE(itemNamed(tree, SmsRecipientPicker::BookPlaceholder));
    // Another group while the first download runs only opens; an opened group is never asked for twice.
    picker.BookBranchClicked(itemNamed(tree, "孤儿组"));
    picker.BookBranchClicked(customers);
    EXPECT_EQ(book.bookRequests, QStringList({"101,103"}));

    book.bookContacts << F::person("ab-1", "周海燕", "13911110001", "101")
                      << F::person("ab-2", "陈建国", "13911110002", "101")
                      << F::person("ab-3", "孙晓燕", "13911110003", "103");
    book.OnBookContacts();
    EXPECT_EQ(treeLines(tree), QStringList({"我的通讯录", "  客户", "    重点客户", "      孙晓燕  13911110003",
                                            "    周海燕  13911110001", "    陈建国  13911110002[x]", "  朋友",
                                            "    林静  13911110005", "孤儿组"}));
    // The next group is asked for now; ticking a group ticks its people.
    picker.BookBranchClicked(itemNamed(tree, "孤儿组"));
    EXPECT_EQ(book.bookRequests, QStringList({"101,103", "105"}));
    itemNamed(tree, "朋友")->setCheckState(0, Qt::Checked);
    picker.Tree(SmsRecipientPicker::Organisation)->topLevelItem(0)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(logins(picker.SelectedMobiles()), QStringList({"ab-2", "ab-5"}));

    // A request that cannot go out leaves the group to be asked again.
    FakeSmsPickerSources offline;
    offline.online = false;
    offline.bookGroups = {{"101", "0", "客户"}};
    SmsRecipientPicker second(client, {}, nullptr, &offline);
    for (int i = 0; i < 2; ++i)
        second.BookBranchClicked(second.Tree(SmsRecipientPicker::AddrBookTree)->topLevelItem(0));
    EXPECT_EQ(offline.bookRequests, QStringList({"101", "101"}));
    EXPECT_FALSE(itemNamed(second.Tree(SmsRecipientPicker::AddrBookTree), SmsRecipientPicker::BookPlaceholder));
    // No groups held: they are asked for, and fill the page when they come.
    EXPECT_EQ(FakeSmsPickerSources().bookGroupRequests, 0);
    FakeSmsPickerSources empty;
    {
        SmsRecipientPicker third(client, {}, nullptr, &empty);
        EXPECT_EQ(empty.bookGroupRequests, 1);
        empty.bookGroups = {{"100", "0", "我的通讯录"}};
        empty.OnBookGroups();
        EXPECT_EQ(treeLines(third.Tree(SmsRecipientPicker::AddrBookTree)), QStringList({"我的通讯录"}));
    }
    EXPECT_FALSE(empty.OnBookGroups);
    EXPECT_FALSE(empty.OnBookContacts);
}

// The city-wide tree: the departments asked for when none are held, a department's people fetched when it is
// clicked, a second click during the download queued and served after it; the search results stand in the tree's
// place until "刷新列表".
TEST_F(SmsWindow, PickerCityTreeQueuesDepartmentsAndGivesWayToTheSearch)
{
    FakeSmsPickerSources city;
    using F = FakeSmsPickerSources;
    SmsRecipientPicker picker(client, {F::person("x", "x", "13700000002", "")}, nullptr, &city);
    picker.LoadCityBranches();
    picker.LoadCityBranches();
    EXPECT_EQ(city.cityBranchRequests, 1);
    city.cityBranches = {{"1", "0", "市政府"}, {"2", "1", "办公厅"}, {"3", "0", "教育局"}};
    city.OnCityBranches();
    QTreeWidget *tree = picker.Tree(SmsRecipientPicker::CityTree);
    EXPECT_EQ(treeLines(tree), QStringList({"市政府", "  办公厅", "教育局"}));

    picker.CityBranchClicked(itemNamed(tree, "市政府"));
    picker.CityBranchClicked(itemNamed(tree, "教育局"));
    picker.CityBranchClicked(itemNamed(tree, "教育局"));
    EXPECT_EQ(city.cityRequests, QStringList({"1,2"}));
    EXPECT_EQ(picker.PendingBranchRequests(), QStringList({"3"}));
    city.cityBranches << SmsBranch{"4", "2", "秘书处"};
    city.cityUsers = {F::person("gov-a", "王一", "13700000001", "1"), F::person("gov-b", "王二", "13700000002", "4")};
    city.OnCityUsers();
    EXPECT_EQ(city.cityRequests, QStringList({"1,2", "3"}));
    EXPECT_TRUE(picker.PendingBranchRequests().isEmpty());
    EXPECT_EQ(treeLines(tree),
              QStringList({"市政府", "  办公厅", "    秘书处", "      王二  13700000002[x]", "  王一  13700000001",
                           "教育局", "  " + SmsRecipientPicker::CityPlaceholder}));
    // The new sub-department was not covered by the first download: a click asks for it.
    picker.CityBranchClicked(itemNamed(tree, "办公厅"));
    city.OnCityUsers();
    picker.CityBranchClicked(itemNamed(tree, "秘书处"));
    EXPECT_EQ(city.cityRequests, QStringList({"1,2", "3", "4"}));

    picker.Pages()->setCurrentIndex(1);
    EXPECT_EQ(picker.Pages()->tabText(1), QStringLiteral("全市"));
    EXPECT_EQ(logins(picker.SelectedMobiles()), QStringList({"gov-b"}));
    picker.SearchLine()->setText("wang");
    ASSERT_TRUE(client.searchAnswer);
    client.searchAnswer({F::person("gov-c", "王三", "13700000003", "")});
    EXPECT_FALSE(tree->isVisibleTo(&picker));
    EXPECT_TRUE(picker.Tree(SmsRecipientPicker::SearchTree)->isVisibleTo(&picker));
    picker.RefreshButton()->click();
    EXPECT_TRUE(tree->isVisibleTo(&picker));
    EXPECT_TRUE(picker.SearchLine()->text().isEmpty());
    EXPECT_EQ(picker.RefreshButton()->toolTip(), QStringLiteral("刷新列表"));
    EXPECT_EQ(logins(picker.SelectedMobiles()), QStringList({"gov-b"}));
}

// The chat windows' stay-on-top option and the main window's skin reach every SMS window: at its opening, and the
// skin again when the main window changes it (a skin that cannot be loaded leaves the frame as it was).
TEST_F(SmsWindow, StaysOnTopAndFollowsTheSkin)
{
    for (const bool onTop : {false, true}) {
        SmsWindows windows(client, client, &client);
        windows.Hooks.AlwaysOnTop = [onTop] { return onTop; };
        windows.Hooks.SkinName = [] { return QStringLiteral("VistaMainForm"); };
        windows.Hooks.UIColor = [] { return 0x0000FF; };
        SMSForm *f = windows.ShowSMSForm("bob");
        EXPECT_EQ(f->AlwaysOnTopAction()->isChecked(), onTop);
        EXPECT_EQ(f->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(f->SkinName(), QStringLiteral("Vista"));
        SMSForm *g = windows.ShowSMSForm({});
        windows.SetSkinOfSMSForms(QStringLiteral("GraphiteMAINFORM"));
        EXPECT_EQ(f->SkinName(), QStringLiteral("Graphite"));
        EXPECT_EQ(g->SkinName(), QStringLiteral("Graphite"));
        windows.SetSkinOfSMSForms(QStringLiteral("NoSuchSkin"));
        EXPECT_EQ(f->SkinName(), QStringLiteral("Graphite"));
        // The colour comes back after the skin.
        EXPECT_EQ(f->palette().color(QPalette::Window).hslHue(), 0);
    }
}

TEST_F(SmsWindow, QuotaResultsAndWindowList)
{
    SmsWindows windows(client, client, &client);
    SMSForm *a = windows.ShowSMSForm("Bob");
    EXPECT_EQ(windows.ShowSMSForm("bob"), a);
    SMSForm *free = windows.ShowSMSForm("");
    EXPECT_NE(free, a);
    EXPECT_EQ(windows.ShowSMSForm(""), free);
    SMSForm *team = windows.ShowTeamSMSForm(SmsTeam{"T1", "Team", {"bob"}});
    EXPECT_EQ(windows.ShowTeamSMSForm(SmsTeam{"t1", "Team", {}}), team);
    EXPECT_EQ(free->pos(), a->pos() + QPoint(20, 20));

    const int before = client.quotaRequests;
    windows.UpdateSMSQuotaTexts();
    EXPECT_EQ(a->QuotaLabel()->text(), QStringLiteral("您处于个人模式下,本日您尚可发送97条短信,您个人已发送3条短信"));
    EXPECT_TRUE(team->QuotaLabel()->isVisibleTo(team));
    // Answers lengthen the poll; typing past 7 s asks at once.
    for (int i = 0; i < 3; ++i)
        windows.UpdateSMSQuotaTexts();
    type(*a, "x");
    EXPECT_EQ(client.quotaRequests, before + 1);

    // Sent and received through the list: the result reaches the owning window; a closed window's result is dropped.
    type(*free, "hello");
    free->Mobiles()->setText("13900000000");
    free->Send();
    free->Queue().Pump();
    ASSERT_EQ(client.sent.size(), 1);
    windows.SMSResult(client.sent[0].id, 0);
    EXPECT_TRUE(windows.Messages().Find(client.sent[0].id)->Success);
    EXPECT_EQ(free->View()->topLevelItem(0)->text(3), QStringLiteral("成功"));
    windows.ReceivedSMS("13800000002", QStringLiteral("收到"), QDateTime::currentDateTime());
    EXPECT_EQ(a->View()->topLevelItemCount(), 1);
    EXPECT_EQ(a->View()->topLevelItem(0)->text(1), "Bob -> Alice");
    windows.ReceivedSMS("13700000000", QStringLiteral("陌生"), QDateTime::currentDateTime());
    EXPECT_EQ(free->View()->topLevelItem(1)->text(1), "13700000000 -> Alice");
    EXPECT_EQ(client.history.mid(1),
              QStringList({QStringLiteral("bob>alice:-2:收到"), QStringLiteral("13700000000>alice:-3:陌生")}));
    delete a;
    windows.SMSResult(client.sent[0].id, 5);
    EXPECT_EQ(windows.Forms().size(), 2);
    windows.EnableSMSForms(false);
    EXPECT_FALSE(free->SendButton()->isEnabled());
    windows.CloseAllSMSForms();
    EXPECT_TRUE(windows.Forms().isEmpty());
}

// The sent view goes to a file as a page with every text escaped, or as plain lines, under the proposed name of the
// window and the day; a file that cannot be written is reported, and the view prints (here to a PDF file).
TEST_F(SmsWindow, TheViewIsSavedEscapedAsPageOrTextAndPrinted)
{
    QTemporaryDir dir;
    QStringList proposals;
    QString target;
    SmsFormHooks hooks;
    hooks.ChooseSaveFile = [&](QWidget *, const QString &proposed, const QString &) {
        proposals << proposed;
        return target;
    };
    auto f = makeForm(hooks);
    f->ShowReceivedSMS("bob", "13800000002", "<b>hi</b> & bye", QDateTime::currentDateTime());
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString day = QDate::currentDate().toString("yyyy-MM-dd");
    const QString title = f->windowTitle();

    target = dir.filePath("view.html");
    f->findChild<QAction *>("actSaveAsHTMLFile")->trigger();
    const QString html = read(target);
    EXPECT_TRUE(html.contains("&lt;b&gt;hi&lt;/b&gt; &amp; bye")) << html.toStdString();
    EXPECT_FALSE(html.contains("<b>hi</b>"));
    target = dir.filePath("view.txt");
    f->findChild<QAction *>("actSaveAsTextFile")->trigger();
    EXPECT_TRUE(read(target).contains("<b>hi</b> & bye"));
    EXPECT_EQ(proposals, QStringList({title + "_" + day + ".Html", title + "_" + day + ".TXT"}));

    // Cancelled: nothing written, nothing said.
    target.clear();
    f->findChild<QAction *>("actSaveAsTextFile")->trigger();
    EXPECT_TRUE(client.shown.isEmpty());
    EXPECT_FALSE(f->SaveView(dir.filePath("no/such/folder/view.txt"), false));
    ASSERT_EQ(client.shown.size(), 1);
    EXPECT_TRUE(client.shown[0].startsWith(QStringLiteral("提示: 无法保存文件")));

    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("view.pdf"));
    f->PrintView(printer);
    QFile pdf(dir.filePath("view.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
}

// The send key follows the main window's option and the edit menu's choice: the other key breaks the line.
TEST_F(SmsWindow, EnterOrCtrlEnterSendsAsChosen)
{
    bool ctrlEnter = true;
    SmsFormHooks hooks;
    hooks.CtrlEnterSends = [&] { return ctrlEnter; };
    hooks.SetCtrlEnterSends = [&](bool on) { ctrlEnter = on; };
    auto f = makeForm(hooks);
    EXPECT_TRUE(f->findChild<QAction *>("actCtrlEnter")->isChecked());
    f->Mobiles()->setText("13800000002");
    type(*f, "hi");
    f->Input()->moveCursor(QTextCursor::End);
    QTest::keyClick(f->Input(), Qt::Key_Return);
    EXPECT_EQ(f->Input()->toPlainText(), "hi\n");
    EXPECT_EQ(f->Queue().Pump(), 0);
    QTest::keyClick(f->Input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f->Queue().Pump(), 1);

    f->findChild<QAction *>("actEnter")->trigger();
    EXPECT_FALSE(ctrlEnter);
    now += 2000;
    type(*f, "again");
    f->Input()->moveCursor(QTextCursor::End);
    QTest::keyClick(f->Input(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(f->Input()->toPlainText(), "again\n");
    QTest::keyClick(f->Input(), Qt::Key_Return);
    EXPECT_EQ(f->Queue().Pump(), 1);
    ASSERT_EQ(client.sent.size(), 2);
    EXPECT_TRUE(client.sent[1].text.startsWith("again"));
}

// A window opens at the stored bounds kept on the screen and stores its bounds when it goes; it takes the main
// window's colour; the SMS records page opens in the browser, or a notice says why not.
TEST_F(SmsWindow, BoundsColourAndTheRecordsPage)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        QRect stored;
        QPoint expected;
    };
    const Case cases[] = {
        {QRect(40, 30, 500, 400), QPoint(40, 30)},
        {QRect(-50, -10, 500, 400), QPoint(0, 0)},
        {QRect(area.right() - 100, area.bottom() - 100, 500, 400),
         QPoint(area.right() + 1 - 500, area.bottom() + 1 - 400)},
    };
    for (const Case &c : cases) {
        std::optional<QRect> stored;
        SmsFormHooks hooks;
        hooks.StoredBounds = [&] { return c.stored; };
        hooks.StoreBounds = [&](const QRect &r) { stored = r; };
        auto f = makeForm(hooks);
        EXPECT_EQ(f->geometry().topLeft(), c.expected) << c.stored.x();
        EXPECT_EQ(f->geometry().size(), QSize(500, 400));
        f->move(f->pos() + QPoint(1, 1));
        const QRect last = f->geometry();
        f.reset();
        EXPECT_EQ(stored, std::optional<QRect>(last));
    }

    SmsFormHooks hooks;
    hooks.UIColor = [] { return 0x0000FF; }; // VCL red
    QStringList opened;
    hooks.OpenUrl = [&](const QString &url) { opened << url; };
    auto f = makeForm(hooks);
    const QColor bg = f->palette().color(QPalette::Window);
    EXPECT_EQ(bg.hslHue(), 0) << bg.name().toStdString();
    EXPECT_GT(bg.hslSaturation(), 0);

    f->ManageButton()->click();
    ASSERT_EQ(client.shown.size(), 1);
    EXPECT_TRUE(opened.isEmpty());
    client.manageUrl = "http://web.example/Login.aspx?LoginName=YWxpY2U%3D";
    f->ManageButton()->click();
    EXPECT_EQ(opened, QStringList({client.manageUrl}));
}

TEST_F(SmsWindow, Screenshot)
{
    auto f = makeForm();
    f->SetTeam(SmsTeam{"t1", "Team", {"bob", "carol", "eve"}});
    f->UpdateQuotaText();
    type(*f, QStringLiteral("今天下午三点在三楼会议室开会，请准时参加。"));
    f->Send();
    f->Queue().Pump();
    now += 50;
    f->Queue().Pump();
    ASSERT_GE(client.sent.size(), 2);
    f->ShowSendResult(client.sent[0].id, 0);
    f->ShowSendResult(client.sent[1].id, -9999);
    f->ShowReceivedSMS("bob", "13800000002", QStringLiteral("收到，准时到。"), QDateTime::currentDateTime());
    type(*f, QStringLiteral("会议改到四点。"));
    f->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return f->isVisible(); }));
    const QString dir = QStringLiteral(ZAM_TEST_BUILD_DIR) + "/artifacts/sms";
    QDir().mkpath(dir);
    EXPECT_TRUE(f->grab().toImage().save(dir + "/sms-window.png", "PNG"));
}
