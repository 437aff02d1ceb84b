// The web-tab accounts dialogs: adding, modifying and deleting accounts, the refusal of a second account with the same
// login name, and the editor's checks and choices.
#include "app/web/WebAccountsDialog.h"
#include "common/FakeUserNotices.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace zam;
using namespace zam::app;
using namespace zam::app::web;
using zam::test::FakeUserNotices;

namespace {

// The account's login name and password equal those the list test passes as the user's own, so
// adding the own account again collides with it. Its number 7 matches the panel's ID.
TWebPanel panelWithAccount()
{
    TWebPanel p;
    p.ID = "7";
    p.Accounts.push_back({7, "以 zhang 帐号登录", "zhang", "own-pw", "备注"});
    return p;
}

} // namespace

TEST(WebAccounts, OwnLoginNameDropsPrefixes)
{
    EXPECT_EQ(OwnAccountLoginName("corp+a-zhang"), "zhang");
    EXPECT_EQ(OwnAccountLoginName("zhang"), "zhang");
    // Only the first dash cuts: "x-y-z" loses "x-" and keeps the dash in "y-z".
    EXPECT_EQ(OwnAccountLoginName("x-y-z"), "y-z");
}

// Runs the editor without showing it, calling its OK handler directly. Every refused OK adds one
// notice, so the index into notices.shown also proves the order of the checks: login name,
// password, title.
TEST(WebAccounts, EditorChecksAndChoices)
{
    FakeUserNotices notices;
    TAddWebTabForm editor("corp+zhang", "own-pw", notices, true);
    EXPECT_EQ(editor.edTitle->text(), "以 zhang 帐号登录");
    EXPECT_FALSE(editor.edCustomUserName->isEnabled());
    editor.rbUseCustomUserAndPassword->click();
    EXPECT_TRUE(editor.edCustomUserName->isEnabled());
    EXPECT_TRUE(editor.edCustomPassword->isEnabled());
    editor.btOKClick();
    EXPECT_EQ(notices.shown.value(0), "提示: 请输入自定账号！");
    // The blanks around the name are there on purpose: the accepted login name further down is
    // "li".
    editor.edCustomUserName->setText(" li ");
    editor.btOKClick();
    EXPECT_EQ(notices.shown.value(1), "提示: 请输入自定密码！");
    editor.edCustomPassword->setText("li-pw");
    // A title of blanks alone counts as no title.
    editor.edTitle->setText("  ");
    editor.btOKClick();
    EXPECT_EQ(notices.shown.value(2), "提示: 请输入标题！");
    editor.edTitle->setText("李四");
    editor.btOKClick();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(editor.AcountLoginName, "li");
    EXPECT_EQ(editor.AcountPassword, "li-pw");

    // Modify: the choice follows how the account differs from the own login.
    struct Case
    {
        const char *login, *password;
        // A pointer to member names the radio button expected to be checked, so that one table can
        // serve a fresh editor for each case.
        QRadioButton *TAddWebTabForm::*choice;
    } cases[] = {{"ZHANG", "own-pw", &TAddWebTabForm::rbUserIMUserAndPassword},
                 {"zhang", "other", &TAddWebTabForm::rbUserIMUserAndCustomPassword},
                 {"wang", "other", &TAddWebTabForm::rbUseCustomUserAndPassword}};
    // "ZHANG" with the own password still counts as the own account, because the login name is
    // compared ignoring case; the same name with another password selects the mixed choice, and
    // another name the fully custom one.
    for (const Case &c : cases) {
        TAddWebTabForm modify("zhang", "own-pw", notices, false);
        modify.LoadAccount({7, "T", c.login, c.password, "E"});
        EXPECT_TRUE((modify.*c.choice)->isChecked()) << c.login;
        EXPECT_EQ(modify.windowTitle(), "修改登录设置");
    }
}

TEST(WebAccounts, ListAddsModifiesDeletesAndRefusesTwins)
{
    FakeUserNotices notices;
    TWebTabAcountsForm form(panelWithAccount(), "zhang", "own-pw", notices);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(1), "******");
    form.cbShowPWD->setChecked(true);
    EXPECT_EQ(form.ListView1->topLevelItem(0)->text(1), "own-pw");

    // The own account again: refused with the box.
    form.RunEditor = [](TAddWebTabForm &) { return true; };
    // The hook accepts the editor untouched, and its starting choice is the own account, which the
    // list already holds.
    form.btAddClick();
    EXPECT_EQ(notices.shown.value(0), "提示: 已存在一个名为 zhang 的登录帐号！");
    EXPECT_EQ(form.Accounts().size(), 1u);
    EXPECT_FALSE(form.Changed());

    // The hook takes the place of the user at the editor: it fills the fields, presses OK and
    // hands back whether the editor accepted.
    form.RunEditor = [](TAddWebTabForm &e) {
        e.rbUseCustomUserAndPassword->click();
        e.edCustomUserName->setText("li");
        e.edCustomPassword->setText("li-pw");
        e.edExplain->setText("测试");
        e.btOKClick();
        return e.result() == QDialog::Accepted;
    };
    form.btAddClick();
    ASSERT_EQ(form.Accounts().size(), 2u);
    EXPECT_EQ(form.Accounts()[1].LoginName, "li");
    EXPECT_EQ(form.Accounts()[1].Password, "li-pw");
    // No title was typed, so the editor made one from the custom login name.
    EXPECT_EQ(form.Accounts()[1].AccountName, "以 li 帐号登录");
    EXPECT_EQ(form.Accounts()[1].ID, 7);
    EXPECT_TRUE(form.Changed());

    // Modifying the second into the first's name is refused; into another name it is taken.
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1));
    EXPECT_TRUE(form.btModify->isEnabled());
    form.RunEditor = [](TAddWebTabForm &e) {
        // The editor opens on the account's own values, here already with the custom choice, so
        // only the name has to change. "ZHANG" collides with "zhang", as case does not make
        // another account.
        e.edCustomUserName->setText("ZHANG");
        e.btOKClick();
        return e.result() == QDialog::Accepted;
    };
    form.btModifyClick();
    EXPECT_EQ(notices.shown.value(1), "提示: 已存在一个名为 ZHANG 的登录帐号！");
    EXPECT_EQ(form.Accounts()[1].LoginName, "li");
    form.RunEditor = [](TAddWebTabForm &e) {
        e.edCustomUserName->setText("wang");
        e.edTitle->setText("王五");
        e.btOKClick();
        return e.result() == QDialog::Accepted;
    };
    // The row is selected again so that this step does not depend on the selection outliving the
    // refused one.
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(1));
    form.btModifyClick();
    EXPECT_EQ(form.Accounts()[1].LoginName, "wang");
    // The hook did not touch the password, so the value loaded into the editor has to come back
    // unchanged.
    EXPECT_EQ(form.Accounts()[1].Password, "li-pw");
    EXPECT_EQ(form.Accounts()[1].AccountName, "王五");

    {
        const QByteArray build = qgetenv("ZAM_BUILD_DIR");
        const QString dir = (build.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(build)) + "/artifacts/web";
        QDir().mkpath(dir);
        // Passwords are masked again before the picture is taken.
        form.cbShowPWD->setChecked(false);
        form.show();
        form.grab().save(dir + "/accounts_dialog.png");
        TAddWebTabForm editor("zhang", "own-pw", notices, true);
        editor.show();
        editor.grab().save(dir + "/account_editor.png");
    }
    form.ListView1->setCurrentItem(form.ListView1->topLevelItem(0));
    form.btDelClick();
    ASSERT_EQ(form.Accounts().size(), 1u);
    EXPECT_EQ(form.Accounts()[0].LoginName, "wang");
    // One account is left, yet the delete button is off after a deletion, so a second click cannot
    // take the next row.
    EXPECT_FALSE(form.btDel->isEnabled());
}
