// Each team window against the fake services, on offscreen; screens go to ${build}/artifacts/teams.

#include "FakeTeams.h"

#include "app/teams/CreateTeamForm.h"
#include "app/teams/SearchTeamForm.h"
#include "app/teams/TeamBar.h"
#include "app/teams/TeamDialogs.h"
#include "app/teams/TeamList.h"
#include "app/teams/TeamOptionsForm.h"
#include "app/teams/TeamRules.h"
#include "app/teams/TeamUserPickerOver.h"
#include "gfx/VclColors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam::app::teams;
using zam::test::TeamsFakes;

namespace {

// Renders the widget into a PNG without comparing it to anything. A picture that can't be written
// fails the test but does not stop it. The mkpath result is not looked at, because the save fails
// anyway when the folder is missing.
void saveScreen(QWidget &w, const QString &name)
{
    const QString dir = QStringLiteral(ZAM_TEST_BUILD_DIR) + "/artifacts/teams";
    QDir().mkpath(dir);
    w.repaint();
    EXPECT_TRUE(w.grab().toImage().save(dir + "/" + name + ".png", "PNG"));
}

// GoogleTest builds a new fixture for each test, so records, sent commands and notices start
// afresh and no test sees what another one did. The user at the keyboard is alice unless a test
// changes f.client.own.
class TeamWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        f.client.addUser("alice", "Alice 王");
        f.client.addUser("bob", "鲍勃", 1, true);
        // Markup in the name shows whether a window treats it as text. The 0 keeps carol out of
        // the bar's count of present members, where bob with his 1 is counted.
        f.client.addUser("carol", "<b>Carol</b>", 0);
        f.client.addUser("dave", "戴夫", 2);
        f.client.addUser("eve", "伊芙", 1);
        f.client.addUser("boss", "老板", 1);
        // Team 1000: alice manages, bob and carol are members (carol with an alias).
        TZamtrelTeamNew &t =
            f.client.addTeam("1000", "研发部", "alice", {"alice"}, {"alice", "bob", "carol=<i>小卡</i>", "ghost"});
        t.Notice = QStringLiteral("周五 <script>alert(1)</script> 聚餐");
        t.Intro = QStringLiteral("研发部门的群");
        // Rule 4 is the third entry of the drop-down, which the details test reads back as its
        // text.
        t.Auth = 4;
        // Team 2000: created by boss, who is not among the managers; alice is a plain member.
        f.client.addTeam("2000", "市场部", "boss", {"dave"}, {"boss", "dave", "alice"});
    }
    // Windows get f.env, while the tests steer and read the parts behind it: client holds the
    // records, sender the commands that went out, notices the messages and questions, shell the
    // calls to the main program, pickers the last user picker. The lists grow through a test, so
    // some steps clear them before they compare the whole list.
    TeamsFakes f;
};

// ---- details window -----------------------------------------------------------------------------------------------

TEST_F(TeamWindows, DetailsShowTheTeamAndAManagerEditsAndSaves)
{
    TTeamOptionsWindows windows(f.env);
    TTeamOptionsForm *form = windows.Show("1000");
    ASSERT_TRUE(form);
    EXPECT_EQ(windows.Show("1000"), form) << "one window per team";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("群组详细资料 - 研发部"));
    EXPECT_EQ(form->cbValidate->currentText(), QStringLiteral("任何人都不能加入该群"));
    // The tags must come back as characters. A notice loaded as HTML would lose them in the plain
    // text.
    EXPECT_EQ(form->mmTeamCallBoard->toPlainText(), QStringLiteral("周五 <script>alert(1)</script> 聚餐"));
    // The unknown "ghost" is left out; carol's alias is shown as its text.
    EXPECT_EQ(form->RowLogins(), (QStringList{"alice", "bob", "carol"}));
    EXPECT_EQ(form->lvTeamMembers->topLevelItem(2)->text(1), QStringLiteral("<i>小卡</i>"));
    EXPECT_TRUE(form->RowIsManager(0));
    // OK stays disabled until something differs from the record, and it goes back to disabled
    // after a save.
    EXPECT_FALSE(form->btOK->isEnabled());
    saveScreen(*form, "team-details-info");

    // Nothing changed: saving sends nothing.
    form->Save();
    EXPECT_TRUE(f.sender.sent.isEmpty());

    // Page 0 holds the information, page 1 the members.
    form->SelectPage(1);
    EXPECT_EQ(form->lbOptionIndex->text(), QStringLiteral(" 成员列表（已添加 3 个成员）"));
    // Own row and creator row cannot be removed.
    form->lvTeamMembers->setCurrentItem(form->lvTeamMembers->topLevelItem(0));
    // Row 0 is alice, who is the own user and the creator at once, so this row covers both
    // reasons.
    EXPECT_FALSE(form->btRemoveMember->isEnabled());
    EXPECT_FALSE(form->btRemoveFromManagers->isEnabled());
    // Remove bob and carol, add dave through the picker (which starts with the rows).
    form->lvTeamMembers->setCurrentItem(form->lvTeamMembers->topLevelItem(1));
    ASSERT_TRUE(form->btRemoveMember->isEnabled());
    form->RemoveSelectedMember();
    // The second call works without a new selection: after bob's removal the selection has to
    // stand on the next row, carol.
    form->RemoveSelectedMember();
    EXPECT_EQ(form->RowLogins(), (QStringList{"alice"}));
    form->TogglePicker();
    ASSERT_TRUE(f.pickers.last);
    // The picker must start from the present rows, not from the record, which still has bob and
    // carol.
    EXPECT_EQ(f.pickers.last->selected, (QStringList{"alice"}));
    EXPECT_EQ(form->btSelMember->text(), QStringLiteral("设置成员<<"));
    // The picker's answer is turned into rows again: alice stays though she is not in it, dave is
    // added, and "nobody" is left out because the client has no such user.
    f.pickers.last->pick({"dave", "nobody"});
    EXPECT_EQ(form->RowLogins(), (QStringList{"alice", "dave"}));
    saveScreen(*form, "team-details-members");
    // Save compares the rows alice, dave with the record alice, bob, carol, ghost. Additions go
    // out before removals, and carol is named by her login without the alias.
    form->Save();
    // "ghost", whom this client cannot show, is not removed behind the user's back.
    EXPECT_EQ(f.sender.sent, (QStringList{"member.add 1000 [dave]", "member.remove 1000 [bob,carol]"}));
    EXPECT_FALSE(form->btOK->isEnabled());

    // Information: a changed name and rule go out together, trimmed.
    f.sender.sent.clear();
    form->SelectPage(0);
    EXPECT_EQ(form->Picker(), nullptr) << "the picker goes with the page";
    // The service's answer reloads the window (the record is unchanged here).
    windows.Refresh("1000");
    form->edTeamCaption->setText(QStringLiteral("  研发中心 "));
    // Entry 0 stands for rule 0, the auth=0 in the expected command.
    form->cbValidate->setCurrentIndex(0);
    form->Save();
    // Name and rule share one command, which carries the intro and the notice as well, although
    // nobody touched them.
    ASSERT_EQ(f.sender.sent.size(), 1);
    EXPECT_EQ(f.sender.sent.last(),
              QStringLiteral(
                  "update 1000 intro=研发部门的群 notice=周五 <script>alert(1)</script> 聚餐 name=研发中心 auth=0"));
}

TEST_F(TeamWindows, DetailsForAPlainMemberAreReadOnly)
{
    TTeamOptionsWindows windows(f.env);
    TTeamOptionsForm *form = windows.Show("2000");
    EXPECT_FALSE(form->IsManager());
    EXPECT_TRUE(form->edTeamCaption->isReadOnly());
    EXPECT_TRUE(form->mmTeamIntro->isReadOnly());
    EXPECT_FALSE(form->cbValidate->isEnabled());
    EXPECT_FALSE(form->btSelMember->isEnabled());
    // isHidden tells that the button itself was hidden; isVisible would also be false just because
    // the window is not on screen.
    EXPECT_TRUE(form->btOK->isHidden());
    // The creator carries the manager mark though not listed.
    EXPECT_TRUE(form->RowIsManager(0));
    // Alias only on the own row.
    form->lvTeamMembers->setCurrentItem(form->lvTeamMembers->topLevelItem(1));
    EXPECT_FALSE(form->AliasAllowed());
    form->lvTeamMembers->setCurrentItem(form->lvTeamMembers->topLevelItem(2));
    // The row number depends on the member order boss, dave, alice; without this check another
    // order would make the alias check below speak of the wrong user.
    ASSERT_EQ(form->lvTeamMembers->currentItem()->text(0), "alice");
    EXPECT_TRUE(form->AliasAllowed());
    // The answer the shell gives when ChangeAlias asks for text; it has to be set before the call.
    f.shell.inputAnswer = QStringLiteral("小爱");
    form->ChangeAlias();
    // The alias goes out at once and does not wait for Save.
    EXPECT_EQ(f.sender.sent, (QStringList{"member.update 2000 alice 小爱"}));
    EXPECT_TRUE(f.shell.calls.contains(QStringLiteral("input 更改别名 请输入您喜欢的别名 20")));
    form->Save();
    EXPECT_EQ(f.sender.sent.size(), 1) << "a plain member's save sends nothing";
    saveScreen(*form, "team-details-member");
}

TEST_F(TeamWindows, DetailsManagersFilterAndLimit)
{
    TTeamOptionsWindows windows(f.env);
    TTeamOptionsForm *form = windows.Show("1000");
    form->SelectPage(1);
    form->lvTeamMembers->setCurrentItem(form->lvTeamMembers->topLevelItem(1)); // bob
    ASSERT_TRUE(form->btAddToManagers->isEnabled());
    // The manager commands send at once, and the row's mark and both buttons follow without a
    // reload. That is why bob can be taken off the list again in the next step.
    form->AddSelectedToManagers();
    EXPECT_TRUE(form->RowIsManager(1));
    EXPECT_FALSE(form->btAddToManagers->isEnabled());
    EXPECT_TRUE(form->btRemoveFromManagers->isEnabled());
    form->RemoveSelectedFromManagers();
    EXPECT_EQ(f.sender.sent, (QStringList{"manager.add 1000 bob", "manager.remove 1000 bob"}));

    // The alias is searched too: it is the only text of carol that has these characters.
    form->Edit1->setText(QStringLiteral("小卡"));
    EXPECT_EQ(form->RowLogins(), (QStringList{"carol"}));
    // bob is found by his login. carol has no b in her login or alias, but her user name
    // "<b>Carol</b>" has one, so the name counts even while the alias covers it.
    form->Edit1->setText(QStringLiteral("b")); // a login or a caption
    EXPECT_EQ(form->RowLogins(), (QStringList{"bob", "carol"}));
    form->Edit1->setText(QStringLiteral("鲍"));
    EXPECT_EQ(form->RowLogins(), (QStringList{"bob"}));
    // The filter takes rows out of view and not out of the team; clearing it brings them all back
    // in the old order.
    form->Edit1->clear();
    EXPECT_EQ(form->RowLogins(), (QStringList{"alice", "bob", "carol"}));

    // More than 800 rows: refused, nothing sent.
    f.sender.sent.clear();
    form->TogglePicker();
    QStringList many;
    for (int i = 0; i < 801; ++i) {
        // Each login needs a user record, since the window drops picked logins the client does not
        // know and the limit would not be reached.
        f.client.addUser(QStringLiteral("u%1").arg(i), QStringLiteral("U%1").arg(i));
        many << QStringLiteral("u%1").arg(i);
    }
    f.pickers.last->pick(many);
    form->Save();
    EXPECT_TRUE(f.sender.sent.isEmpty());
    // One notice and no command: the limit is checked before anything goes out, so neither the
    // additions nor the removals are sent in part.
    EXPECT_EQ(f.notices.shown, (QStringList{"提示: 群组的成员人数不允许超过 800 人！"}));

    // The team goes away: the window closes on the list's word.
    windows.Close("1000");
    // The collection forgets the window at once, so a later Show for this team has to make a new
    // one.
    EXPECT_EQ(windows.Find("1000"), nullptr);
}

// ---- create-team wizard -------------------------------------------------------------------------------------------

TEST_F(TeamWindows, WizardRefusesThenSendsTheCreation)
{
    TTeamDialogs dialogs(f.env);
    TCreateTeamForm *w = dialogs.ShowCreateTeam();
    EXPECT_EQ(dialogs.CreateTeamForm(), w);
    EXPECT_TRUE(f.shell.calls.contains("closealerts"));
    saveScreen(*w, "create-team-name");
    // Blanks alone count as no name, because the caption is trimmed before it is checked.
    w->edTeamCaption->setText(QStringLiteral("   "));
    w->NextOrOk();
    EXPECT_EQ(f.notices.shown.last(), QStringLiteral("提示: 请输入群组名称！"));
    EXPECT_EQ(w->PageIndex(), TCreateTeamForm::tsTeamCaption);

    w->edTeamCaption->setText(QStringLiteral(" 读书俱乐部 "));
    w->TimerForShowButtonState.stop();
    w->NextOrOk();
    // Going forward from the name leads straight to the members; the information page is reached
    // by going back from there, as below.
    EXPECT_EQ(w->PageIndex(), TCreateTeamForm::tsTeamMembers) << "the information page is skipped";
    EXPECT_EQ(w->edTeamCreater->text(), "alice");
    // The creator is a row from the start, so an untouched list has one row and not none.
    EXPECT_EQ(w->RowLogins(), (QStringList{"alice"}));
    EXPECT_EQ(w->btNextOrOk->text(), QStringLiteral("确定"));
    EXPECT_EQ(w->lblState->text(), QStringLiteral("选择群组成员（已添加 1 个成员）"));
    ASSERT_TRUE(w->Picker());
    // One row is the creator alone, and that is too few to go on.
    w->NextOrOk();
    EXPECT_EQ(f.notices.shown.last(), QStringLiteral("提示: 请选择群组成员！"));

    // Back to the information page and forward again keeps the rows.
    f.pickers.last->pick({"bob", "carol", "alice"});
    // The creator keeps the first row wherever the picker lists her, and picking her does not add
    // a second one.
    EXPECT_EQ(w->RowLogins(), (QStringList{"alice", "bob", "carol"}));
    w->Prev();
    EXPECT_EQ(w->PageIndex(), TCreateTeamForm::tsTeamInfo);
    // Leaving the members page takes the picker along; the rows live in the wizard and outlast it.
    EXPECT_EQ(w->Picker(), nullptr);
    w->NextOrOk();
    EXPECT_EQ(w->PageIndex(), TCreateTeamForm::tsTeamMembers);
    EXPECT_EQ(w->RowLogins(), (QStringList{"alice", "bob", "carol"}));
    saveScreen(*w, "create-team-members");

    w->NextOrOk();
    // The creator travels in her own field and is left out of the member list, so the three rows
    // become alice plus bob and carol.
    EXPECT_EQ(f.sender.sent, (QStringList{"add 读书俱乐部 alice [bob,carol]"}));
    EXPECT_EQ(w->PageIndex(), TCreateTeamForm::tsCreatingTeam);
    // From here either the service's answer or this timer ends the waiting. The button stays
    // disabled meanwhile, so the same team can't be ordered twice.
    EXPECT_TRUE(w->TimerCheckResult.isActive());
    EXPECT_FALSE(w->btNextOrOk->isEnabled());
    EXPECT_TRUE(w->lblResult->text().startsWith(QStringLiteral("正在创建群组：读书俱乐部")));
    // Plays the service's answer: an empty reason, the new team's id, and success.
    dialogs.CreateTeamForm()->ShowCreateResult("", "3001", true);
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("已成功创建群组：读书俱乐部"));
    EXPECT_TRUE(w->btNextOrOk->isEnabled());
    EXPECT_EQ(w->btNextOrOk->text(), QStringLiteral("关闭"));
    saveScreen(*w, "create-team-result");
    // The guard turns null when the form is really destroyed. QTRY_VERIFY keeps the event loop
    // running, so a deletion that is put off until the loop runs can take place.
    QPointer<TCreateTeamForm> guard(w);
    w->NextOrOk();
    QTRY_VERIFY(!guard);
    // The dialogs must drop their pointer as well, or the next caller would get a destroyed form.
    EXPECT_EQ(dialogs.CreateTeamForm(), nullptr);
}

TEST_F(TeamWindows, WizardTimesOutAndRefusesTooManyMembers)
{
    TTeamDialogs dialogs(f.env);
    TCreateTeamForm *w = dialogs.ShowCreateTeam();
    w->edTeamCaption->setText(QStringLiteral("大群"));
    w->NextOrOk();
    QStringList many;
    for (int i = 0; i < 800; ++i) {
        // Picked logins become rows only if the client knows them, so every one gets a user.
        f.client.addUser(QStringLiteral("u%1").arg(i), QStringLiteral("U%1").arg(i));
        many << QStringLiteral("u%1").arg(i);
    }
    f.pickers.last->pick(many); // 801 rows with the own user
    w->NextOrOk();
    EXPECT_EQ(f.notices.shown.last(), QStringLiteral("提示: 群组的成员人数不允许超过 800 人！"));
    EXPECT_TRUE(f.sender.sent.isEmpty());
    // 799 picked and the own user make 800, which is exactly the limit and still allowed.
    many.removeLast();
    f.pickers.last->pick(many);
    // Shortened before NextOrOk starts the waiting, so the timeout comes within the time
    // QTRY_COMPARE waits.
    w->TimerCheckResult.setInterval(50);
    w->NextOrOk();
    ASSERT_EQ(f.sender.sent.size(), 1);
    QTRY_COMPARE(w->lblResult->text(), QStringLiteral("创建群组失败：等待反馈超时！"));
    EXPECT_TRUE(w->btNextOrOk->isEnabled());
    // A late failure answer still shows its reason.
    w->ShowCreateResult(QStringLiteral(" 名称重复 "), "", false);
    EXPECT_EQ(w->lblResult->text(), QStringLiteral("创建群组失败：名称重复"));
}

// ---- search window -----------------------------------------------------------------------------------------------

TEST_F(TeamWindows, SearchSendsTheKeywordAndShowsTheAnswer)
{
    TTeamDialogs dialogs(f.env);
    TSearchTeamForm *s = dialogs.ShowSearchTeam();
    EXPECT_EQ(dialogs.ShowSearchTeam(), s) << "one search window";
    // Exact search goes with the chosen field: not offered for the id, offered but off for the
    // intro, offered and on for the caption.
    EXPECT_TRUE(s->rbByTeamID->isChecked());
    EXPECT_FALSE(s->cbExactSearch->isEnabled());
    // click() takes the path of a real mouse click, so the handlers that set the check box run.
    s->rbByTeamIntro->click();
    EXPECT_TRUE(s->cbExactSearch->isEnabled());
    EXPECT_FALSE(s->cbExactSearch->isChecked());
    s->rbByTeamCaption->click();
    EXPECT_TRUE(s->cbExactSearch->isEnabled());
    EXPECT_TRUE(s->cbExactSearch->isChecked());
    saveScreen(*s, "search-team-setup");

    s->edKeyword->setText(QStringLiteral("  "));
    s->Search();
    EXPECT_EQ(f.notices.shown, (QStringList{"提示: 请输入关键字"}));
    EXPECT_TRUE(f.sender.sent.isEmpty());

    s->edKeyword->setText(QStringLiteral(" 研发 "));
    s->Search();
    EXPECT_EQ(f.sender.sent, (QStringList{"search 研发|||"}));
    EXPECT_EQ(s->lbResultInfo->text(), QStringLiteral("查询中..."));
    // The result page opens with the question, before any answer is there.
    EXPECT_EQ(s->PageControl->currentIndex(), 1);
    // Each record gives four strings: the id, the caption, an empty one here, and a login. The
    // answer comes in through the dialogs, as it would from outside the window.
    dialogs.SearchTeamForm()->ShowSearchResult(
        {{"1000", "研发部", "", "alice"}, {"3000", "<b>研发</b>二部", "", "bob"}});
    EXPECT_EQ(s->lbResultInfo->text(), QStringLiteral("2 条记录"));
    EXPECT_EQ(s->lvSearchResult->topLevelItem(1)->text(1), QStringLiteral("<b>研发</b>二部"));
    EXPECT_FALSE(s->btJoinTeam->isEnabled());
    // Join follows the selection: disabled after the answer arrives, enabled with a row, disabled
    // again when the selection is cleared.
    s->lvSearchResult->topLevelItem(1)->setSelected(true);
    EXPECT_TRUE(s->btJoinTeam->isEnabled());
    saveScreen(*s, "search-team-result");
    s->JoinTeam();
    // Joining is handed to the main program with id and caption; the window sends no command
    // itself.
    EXPECT_EQ(f.shell.calls, (QStringList{"join 3000 <b>研发</b>二部"}));
    s->lvSearchResult->clearSelection();
    EXPECT_FALSE(s->btJoinTeam->isEnabled());

    // A second search empties the list until its answer; an empty answer says 0.
    s->Search();
    // The old rows go when the question is sent, so nobody can join a team from the earlier answer
    // while waiting.
    EXPECT_EQ(s->lvSearchResult->topLevelItemCount(), 0);
    s->ShowSearchResult({});
    EXPECT_EQ(s->lbResultInfo->text(), QStringLiteral("0 条记录"));

    // A colour change of the main window reaches the open windows' panels.
    TTeamOptionsForm *details = dialogs.OptionsWindows().Show("1000");
    auto panelColour = [](QWidget *w) {
        // Looks among the direct children only, so that a panel of the same name deeper down can't
        // answer for the window's own.
        return w->findChild<QWidget *>("pnlClient", Qt::FindDirectChildrenOnly)->palette().color(QPalette::Window);
    };
    // Taken before the change, as a panel that already had the new colour would let the comparison
    // pass without any repainting.
    const QColor before = panelColour(s);
    dialogs.ChangeColor(zam::TColor(0x00C08040));
    EXPECT_NE(panelColour(s), before);
    // Each window is compared with its own FormColor, not with the colour passed in, so a window
    // may derive its shade from it.
    EXPECT_EQ(panelColour(s), zam::TColorToQColor(s->FormColor()));
    EXPECT_EQ(panelColour(details), zam::TColorToQColor(details->FormColor()));
}

// ---- team bar ----------------------------------------------------------------------------------------------------

struct RecordingHost : ITeamBarHost
{
    // Calls are kept in the order they came, so last() tells what a command did in the end.
    QStringList calls;
    // The number of unfinished tasks the bar is told about; above zero it refuses to invite.
    int missions = 0;
    QString WindowCaption() const override { return QStringLiteral("研发部"); }
    int MissionCount() const override { return missions; }
    void TeamEnded() override { calls << "ended"; }
    void ShowOptionsMenu(const QPoint &) override { calls << "options"; }
    void OpenTeamShare(const QString &url) override { calls << "share " + url; }
    void CloseTeamShare() override { calls << "closeshare"; }
};

TEST_F(TeamWindows, TeamBarMembersMenusAndCommands)
{
    // Host and options are declared before the bar because it keeps using them: locals are
    // destroyed in reverse order, so the bar goes first.
    RecordingHost host;
    TTeamOptionsWindows options(f.env);
    TTeamBar bar(f.env, host, &options, "1000");
    bar.resize(220, 420);
    bar.show();
    // Two of four: alice and bob are present and carol is not. The unknown ghost counts towards
    // the four, unlike in the details window, which leaves the entry out.
    EXPECT_EQ(bar.lblTeamMemberCount->text(), QStringLiteral("参与者(2/4)"));
    EXPECT_EQ(bar.FLVTeamMembers->item(2)->text(), QStringLiteral("<i>小卡</i>"));
    EXPECT_EQ(bar.mmTeamCallBoard->toPlainText(), QStringLiteral("周五 <script>alert(1)</script> 聚餐"));
    EXPECT_TRUE(bar.actDisbandTeam->isEnabled()) << "alice created 1000";
    saveScreen(bar, "team-bar");

    // Member menu on bob: one selected, SMS-capable, alias allowed for the manager.
    bar.FLVTeamMembers->item(1)->setSelected(true);
    // The menu's state is worked out on this call and not on selection, so it has to be repeated
    // after each change.
    bar.PrepareMemberMenu();
    EXPECT_EQ(bar.MenuUserLoginName, "bob");
    EXPECT_TRUE(bar.miSendMessage->isVisible());
    EXPECT_TRUE(bar.miSendSms->isEnabled());
    EXPECT_TRUE(bar.UpdateAliasItem->isEnabled());
    bar.SendMessageToMember();
    bar.AddMemberAsFriend();
    EXPECT_EQ(f.shell.calls, (QStringList{"chat bob", "addfriend bob 鲍勃"}));
    bar.FLVTeamMembers->item(0)->setSelected(true);
    bar.PrepareMemberMenu();
    EXPECT_FALSE(bar.miSendMessage->isVisible()) << "two selected";
    // With two rows selected the menu's user is the upper one, which is now alice herself.
    EXPECT_EQ(bar.MenuUserLoginName, "alice");
    // Both commands check for the own user again, whatever the menu shows, and answer with a
    // notice instead of a shell call.
    bar.SendMessageToMember();
    bar.AddMemberAsFriend();
    EXPECT_EQ(f.notices.shown, (QStringList{"提示: 对不起，不可以和自己对话！", "提示: 不能添加自己为好友"}));

    // Invite: missions refuse; the list goes out with the members in front.
    host.missions = 2;
    bar.AddUser();
    EXPECT_EQ(f.notices.shown.last(), QStringLiteral("提示: 当前窗口还有 2 个未结束的任务！"));
    host.missions = 0;
    // What the user picks in the shell's selection window. bob is already a member, which tests
    // the merging.
    f.shell.chosen = QStringList{"dave", "bob"};
    bar.AddUser();
    // bob leaves the front because he is chosen and comes at the end. ghost stays although the
    // client has no such user, and carol goes without her alias.
    EXPECT_EQ(f.sender.sent, (QStringList{"invite 1000 [alice,carol,ghost,dave,bob]"}));

    // Team share: the address with isAdmin 1 for the creator.
    bar.OpenTeamShare();
    EXPECT_TRUE(bar.TeamShareOpen());
    EXPECT_TRUE(bar.pnlTeamMembers->isHidden());
    EXPECT_EQ(
        host.calls.last(),
        QStringLiteral(
            "share "
            "http://share.local:8080/home/index?loginname=alice&teamid=1000&displayname=Alice+%e7%8e%8b&isAdmin=1"));
    // 512 of 2048 bytes is a quarter, hence 25%.
    bar.TeamUploadProgress(512, 2048, "a.txt");
    EXPECT_EQ(bar.spbUploadTeamFileProcess->text(), QStringLiteral("25%"));
    saveScreen(bar, "team-bar-share");
    bar.CloseTeamShare();
    EXPECT_FALSE(bar.TeamShareOpen());
    EXPECT_EQ(host.calls.last(), "closeshare");

    // Group SMS needs both rights.
    bar.SendGroupSMS();
    EXPECT_EQ(f.notices.shown.last(), QStringLiteral(": 您没有群发手机短信的权限！"));
    // This one switch is enough to let the message through, so alice already holds the other
    // right.
    f.shell.groupSms = true;
    bar.SendGroupSMS();
    EXPECT_EQ(f.shell.calls.last(), "teamsms 1000");

    // Quit: asked with the caption; Cancel sends nothing, OK sends and ends the window.
    f.sender.sent.clear();
    // Answers the next question with Cancel.
    f.notices.answer = false;
    bar.QuitTeam();
    EXPECT_EQ(f.notices.asked.last(), QStringLiteral("提示: 确定要退出 研发部 吗？"));
    EXPECT_TRUE(f.sender.sent.isEmpty());
    f.notices.answer = true;
    // The bar sends the command first and then tells the host that the team has ended; the host
    // does not wait for the service.
    bar.DisbandTeam();
    EXPECT_EQ(f.notices.asked.last(), QStringLiteral("提示: 确定要解散 研发部 吗？"));
    EXPECT_EQ(f.sender.sent, (QStringList{"remove 1000"}));
    EXPECT_EQ(host.calls.last(), "ended");
}

TEST_F(TeamWindows, TeamBarOfACreatorWhoIsNotListed)
{
    // Set before the bar is built, so that the bar starts out with boss as its user.
    f.client.own = "boss";
    RecordingHost host;
    // The bar also works without a collection of details windows.
    TTeamBar bar(f.env, host, nullptr, "2000");
    // Invite needs a manager line; the creator is not excepted.
    bar.AddUser();
    // Inviting asks for a listed manager, while aliases and the admin flag accept the creator too.
    // Putting both on one rule would change who may invite.
    EXPECT_EQ(f.notices.shown, (QStringList{"提示: 您没有添加群组成员的权限！"}));
    // But the creator may change aliases and opens the share page as admin.
    bar.FLVTeamMembers->item(1)->setSelected(true);
    bar.PrepareMemberMenu();
    EXPECT_TRUE(bar.UpdateAliasItem->isEnabled());
    bar.OpenTeamShare();
    EXPECT_TRUE(host.calls.last().endsWith("&isAdmin=1"));

    // A plain member: alias only for the own row, no dissolving.
    f.client.own = "alice";
    TTeamBar member(f.env, host, nullptr, "2000");
    EXPECT_FALSE(member.actDisbandTeam->isEnabled());
    member.FLVTeamMembers->item(0)->setSelected(true);
    member.PrepareMemberMenu();
    EXPECT_FALSE(member.UpdateAliasItem->isEnabled());
    // Without this the creator's row would stay selected and the menu would be prepared for two
    // rows.
    member.FLVTeamMembers->clearSelection();
    member.FLVTeamMembers->item(2)->setSelected(true);
    member.PrepareMemberMenu();
    EXPECT_TRUE(member.UpdateAliasItem->isEnabled());
    // Called past the disabled action: the command itself must refuse as well.
    member.DisbandTeam();
    EXPECT_TRUE(f.sender.sent.isEmpty());
    member.OpenTeamShare();
    EXPECT_TRUE(host.calls.last().endsWith("&isAdmin=0"));
}

TEST_F(TeamWindows, AUserChangeReachesTheOpenWindows)
{
    RecordingHost host;
    TTeamOptionsWindows windows(f.env);
    TTeamOptionsForm *form = windows.Show("1000");
    TTeamBar bar(f.env, host, &windows, "1000");
    EXPECT_EQ(bar.lblTeamMemberCount->text(), QStringLiteral("参与者(2/4)"));
    // Replaces bob's record under another spelling, so the windows have to find him without regard
    // to letter case. The 0 makes him absent, which takes the count from 2 to 1.
    f.client.addUser("BOB", "鲍勃 (出差)", 0);
    // A changed record does not reach the windows by itself; each of them has to be told.
    windows.UpdateMember("bob");
    bar.UpdateMember("bob");
    EXPECT_EQ(form->lvTeamMembers->topLevelItem(1)->text(1), QStringLiteral("鲍勃 (出差)"));
    EXPECT_EQ(bar.FLVTeamMembers->item(1)->text(), QStringLiteral("鲍勃 (出差)"));
    EXPECT_EQ(bar.lblTeamMemberCount->text(), QStringLiteral("参与者(1/4)"));
    // A user of no open team changes nothing.
    windows.UpdateMember("zed");
    EXPECT_EQ(form->RowLogins(), (QStringList{"alice", "bob", "carol"}));
}

TEST_F(TeamWindows, AContactWindowsInvitationStartsATalk)
{
    f.shell.chosen = QStringList{"carol", "bob"};
    // bob is both the contact and chosen, so just the own user goes in front and the chosen order
    // stays.
    EXPECT_EQ(ChooseTalkMembers(f.env, nullptr, "bob", 0), (QStringList{"alice", "carol", "bob"}));
    f.shell.chosen = QStringList{"carol"};
    EXPECT_EQ(ChooseTalkMembers(f.env, nullptr, "bob", 0), (QStringList{"alice", "bob", "carol"}));
    // The last argument is the number of unfinished tasks; a single one refuses the invitation
    // with a notice.
    EXPECT_EQ(ChooseTalkMembers(f.env, nullptr, "bob", 1), std::nullopt);
    QStringList many;
    // These logins have no user records: the limit counts logins, known or not.
    for (int i = 0; i < 799; ++i)
        many << QStringLiteral("u%1").arg(i);
    f.shell.chosen = many; // 801 with the own user and the contact
    EXPECT_EQ(ChooseTalkMembers(f.env, nullptr, "bob", 0), std::nullopt);
    EXPECT_EQ(f.notices.shown,
              (QStringList{"提示: 当前窗口还有 1 个未结束的任务！", "提示: 群组的成员人数不允许超过 800 人！"}));
    // An empty optional stands for a cancelled selection, which gives no list, unlike a list
    // without entries.
    f.shell.chosen.reset();
    EXPECT_EQ(ChooseTalkMembers(f.env, nullptr, "bob", 0), std::nullopt);
}

// A picker window of the shape the program's user picker has.
struct PickerWindow : QWidget
{
    // Handed out by reference, so what is written through the picker lands in the window itself.
    QStringList selected;
    QStringList &GetSelectedUsers() { return selected; }
    // Takes the window as argument; the picker has to fit its own callback without arguments to
    // this shape.
    std::function<void(PickerWindow *)> OnSelectionChange;
};

TEST(TeamUserPickerOver, MapsAPickerWindow)
{
    // Made without a parent, so the picker is the one that has to free it.
    auto *window = new PickerWindow;
    QPointer<PickerWindow> guard(window);
    {
        TTeamUserPickerOver<PickerWindow> picker(window);
        picker.SelectedUsers() = QStringList{"bob"};
        EXPECT_EQ(window->selected, (QStringList{"bob"}));
        int changes = 0;
        picker.SetOnSelectionChange([&] { ++changes; });
        window->OnSelectionChange(window);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(picker.Widget(), window);
    }
    // No event loop runs in between, so the window must be deleted directly and not put off until
    // later.
    EXPECT_FALSE(guard) << "the window goes with the picker";
    // A window its owner freed first leaves the picker harmless.
    auto *owned = new PickerWindow;
    TTeamUserPickerOver<PickerWindow> picker(owned);
    // The picker has to notice this, or its destructor would free the window a second time.
    delete owned;
    EXPECT_EQ(picker.Widget(), nullptr);
    // With the window gone the call still has to return a list that exists.
    EXPECT_TRUE(picker.SelectedUsers().isEmpty());
}

// ---- team list ---------------------------------------------------------------------------------------------------

TEST_F(TeamWindows, TeamListRowsAndActions)
{
    TZamtrelTeamNew &talk = f.client.addTeam("3000", "x", "bob", {}, {"alice", "bob"});
    talk.IsMultiTalk = true;
    TTeamOptionsWindows options(f.env);
    TTeamListView list(f.env, &options);
    list.resize(260, 300);
    list.show();
    // The model takes its rows from the client's records on this call, in the order the teams were
    // added.
    list.Model().Reload();
    ASSERT_EQ(list.Model().rowCount(), 3);
    EXPECT_EQ(list.Model().index(2).data().toString(), QStringLiteral("多人对话"));
    // The count is that of the record, so the unknown ghost is included.
    EXPECT_EQ(list.Model().index(0).data(TTeamListModel::MembersRole).toString(), QStringLiteral("4个成员"));
    saveScreen(list, "team-list");

    // A rename reaches the row; events for teams not in the list change nothing.
    f.client.teams.Find("1000")->Name = QStringLiteral("研发中心");
    // The record was changed behind the model's back; this call brings the row up to date.
    list.Model().UpdateTeam("1000");
    EXPECT_EQ(list.Model().index(0).data().toString(), QStringLiteral("研发中心"));
    f.client.teams.Find("2000")->Name = QStringLiteral("<img src=x>市场");
    list.Model().UpdateTeam("2000");
    EXPECT_EQ(list.Model().index(1).data().toString(), QStringLiteral("<img src=x>市场"));
    // Qt shows a tooltip that looks like HTML as rich text, so the name must be escaped there,
    // while the row's own text stays as it is.
    EXPECT_FALSE(list.Model().index(1).data(Qt::ToolTipRole).toString().contains("<img"));
    EXPECT_FALSE(list.Model().RemoveTeam("9999"));
    list.Model().UpdateTeam("9999");
    EXPECT_EQ(list.Model().rowCount(), 3);

    list.SelectTeams({"2000"});
    list.UpdateActions();
    EXPECT_FALSE(list.actDisbandTeam->isEnabled()) << "alice did not create 2000";
    list.SendTeamMessage();
    list.ShowTeamHistory();
    list.SeeTeamInformation();
    // Two shell calls for three commands: the information window is opened through the options
    // collection, as the next line shows.
    EXPECT_EQ(f.shell.calls, (QStringList{"teamchat 2000", "history 2000"}));
    EXPECT_TRUE(options.Find("2000"));
    list.QuitTeam();
    EXPECT_EQ(f.notices.asked.last(), QStringLiteral("提示: 真的要退出该群组吗?"));

    // Three selected, one created by the user: that one is dissolved, the others left.
    f.sender.sent.clear();
    list.SelectTeams({"1000", "2000", "3000"});
    list.UpdateActions();
    EXPECT_FALSE(list.actSendTeamMessage->isEnabled());
    list.SendTeamMessage();
    list.QuitOrDisbandTeams();
    // The choice is made per team: alice created 1000, so it is removed for all, while 2000 by
    // boss and 3000 by bob are just left. The order is that of the rows.
    EXPECT_EQ(f.sender.sent, (QStringList{"remove 1000", "leave 2000 alice", "leave 3000 alice"}));
    EXPECT_TRUE(list.Model().RemoveTeam("2000"));
    // Three rows less one: sending the commands took no row away, a row goes when RemoveTeam is
    // called for it.
    EXPECT_EQ(list.Model().rowCount(), 2);
}

} // namespace
