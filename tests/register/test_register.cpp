// The registration dialog: the checks of its values in their order, the waiting page and the check code, what each
// answer of the server does, the check boxes, and a whole registration with the real client against the fake.
#include "login/LoginFixture.h"

#include "app/dialogs/register/RegForm.h"
#include "app/dialogs/register/RegisterRules.h"
#include "app/dialogs/register/RegistrationClientAdapter.h"
#include "base/Exception.h"
#include "common/FakeUserNotices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Starts from values that pass, spoils one thing per row and compares the message. An empty
// expected text means the input is accepted.
TEST(RegisterRules, FirstProblemInTheDialogsOrder)
{
    // Sex 0 is a valid choice; only -1, the index of a combo box with nothing selected, is
    // refused.
    const RegistrationInput good{"bob", "pw", "pw", "Bob", 0, "K7Q2"};
    // The message lists the forbidden characters. The question mark is not among them, which is
    // why "bob?x" passes below.
    const QString forbidden = QStringLiteral("帐号中不能出现下列任何字符之一\r\n\\ / : * \" < > |");
    struct Case
    {
        // Edits a copy of the good input in place. Rows with spaces show that values are compared
        // trimmed: " bob " is accepted, and " pw " matches "pw".
        std::function<void(RegistrationInput &)> change;
        QString expected;
    } cases[] = {
        {[](RegistrationInput &) {}, ""},
        {[](RegistrationInput &i) { i.loginName = "   "; }, "帐号不能为空"},
        {[](RegistrationInput &i) { i.loginName = "9bob"; }, "帐号必须以字母开头"},
        {[](RegistrationInput &i) { i.loginName = "张三"; }, "帐号必须以字母开头"},
        {[](RegistrationInput &i) { i.loginName = " bob "; }, ""},
        {[](RegistrationInput &i) { i.loginName = "bob:x"; }, forbidden},
        {[](RegistrationInput &i) { i.loginName = "bob|x"; }, forbidden},
        {[](RegistrationInput &i) { i.loginName = "bob\\x"; }, forbidden},
        {[](RegistrationInput &i) { i.loginName = "bob?x"; }, ""},
        {[](RegistrationInput &i) { i.password = i.confirmPassword = " "; }, "登录密码不能为空"},
        {[](RegistrationInput &i) { i.confirmPassword = "PW"; }, "两次输入的密码不一致"},
        {[](RegistrationInput &i) { i.confirmPassword = " pw "; }, ""},
        {[](RegistrationInput &i) { i.displayName = " "; }, "呢称不能为空"},
        {[](RegistrationInput &i) { i.sex = -1; }, "请选择性别"},
        {[](RegistrationInput &i) { i.registerCode = " "; }, "校验码不能为空"},
        // The first problem wins.
        {[](RegistrationInput &i) { i.loginName = "1"; i.password = ""; }, "帐号必须以字母开头"},
    };
    for (const Case &c : cases) {
        // A fresh copy for each row, so that one row's change cannot leak into the next.
        RegistrationInput input = good;
        c.change(input);
        EXPECT_EQ(CheckRegistration(input), c.expected) << input.loginName.toStdString();
    }
}

// Stands in for the client and writes each request down as one line of text, so a test can compare
// both the values and the order of calls. It never calls the form back; tests deliver the answers
// by hand.
struct FakeClient : IRegistrationClient
{
    void StartRegistration() override { calls << "start"; }
    void RegisterUser(const QString &l, const QString &p, const QString &d, const QString &w, const QString &c,
                      int sex) override
    {
        // Throws before anything is recorded, so a refused request leaves calls empty.
        if (!refusal.isEmpty())
            throw zam::Exception(refusal);
        calls << QStringLiteral("register:%1:%2:%3:%4:%5:%6").arg(l, p, d, w, c).arg(sex);
    }
    void CancelRegistration() override { calls << "cancel"; }
    bool Registering() const override { return registering; }
    // Empty unless a test sets it, which makes the form fall back on the code given as text.
    QByteArray RegisterCodeImage() const override { return image; }
    QString RegisterCodeText() const override { return "K7Q2"; }
    QString WebRegistrationAddress() const override { return web; }
    void Login(const QString &l, const QString &p, bool save) override
    {
        calls << QStringLiteral("login:%1:%2:%3").arg(l, p).arg(save);
    }
    void SetAutoLogin(bool on) override { calls << QStringLiteral("autologin:%1").arg(on); }
    QStringList calls;
    bool registering = false;
    QByteArray image;
    QString web, refusal;
};

struct FakeServices : IRegistrationServices
{
    void ShowAutoUpdate(const QString &url) override { calls << "update:" + url; }
    void OpenWebPage(const QString &url) override { calls << "web:" + url; }
    void RefreshLoginState() override { calls << "refresh"; }
    QStringList calls;
};

// Holds a form wired to the fakes. The form is destroyed in TearDown, before the fakes it refers
// to.
class RegFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = new TRegForm(client, services, notices);
        // Records finished(bool): the count tells whether the dialog has ended, the argument
        // whether a registration succeeded.
        spy = std::make_unique<QSignalSpy>(form.data(), &TRegForm::finished);
        form->show();
    }
    // After a success the form deletes itself and the QPointer turns null; deleting null does
    // nothing, so this works in both cases.
    void TearDown() override { delete form.data(); }
    // The server's check code arrived; the form is filled with good values.
    void fill()
    {
        // A failed ASSERT leaves only this function, so tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(zamtest::waitFor([&] { return client.calls.contains("start"); }, 3000));
        client.calls.clear();
        // Takes the place of the server's answer and moves the form from the waiting page 0 to the
        // input page 1.
        form->OnRegisterCodeImage();
        // The spaces here and after the password are deliberate: the request must carry "bob" and
        // "pw".
        form->edLoginName->setText(" bob ");
        form->edPassword->setText("pw ");
        form->edConfirmPassword->setText("pw");
        form->edDisplayName->setText("Bob");
        form->edWatchword->setText("hi");
        form->cbSex->setCurrentIndex(1);
        form->edRegisterCode->setText("K7Q2");
    }
    FakeClient client;
    FakeServices services;
    zam::test::FakeUserNotices notices;
    QPointer<TRegForm> form;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(RegFormTest, WaitsForTheCheckCodeThenSendsTrimmedValues)
{
    EXPECT_EQ(form->PageIndex(), 0);
    ASSERT_NO_FATAL_FAILURE(fill());
    EXPECT_EQ(form->PageIndex(), 1);
    // A code sent as text is drawn in place of a picture.
    ASSERT_NE(form->imgRegisterCode->pixmap().isNull(), true);
    form->btOK->click();
    // The order is login name, password, display name, watchword, check code and sex; the final 1
    // is the combo box index.
    EXPECT_EQ(client.calls, QStringList{"register:bob:pw:Bob:hi:K7Q2:1"});
    EXPECT_EQ(form->btOK->text(), "注册中...");
    // The button stays off until an answer comes, so a second click cannot send the request twice.
    EXPECT_FALSE(form->btOK->isEnabled());
    EXPECT_FALSE(form->GroupBoxReg->isEnabled());
    EXPECT_TRUE(notices.shown.isEmpty());
}

TEST_F(RegFormTest, AProblemOrARefusedRequestIsShownAndNothingIsSent)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    // "PW" differs from "pw" only in case, which is enough for the form's own check to stop it.
    // The second click passes that check and meets the client's refusal, shown under a different
    // title.
    form->edConfirmPassword->setText("PW");
    form->btOK->click();
    client.refusal = "必须先连接";
    form->edConfirmPassword->setText("pw");
    form->btOK->click();
    EXPECT_EQ(notices.shown, (QStringList{"错误: 两次输入的密码不一致", "提示: 必须先连接"}));
    EXPECT_TRUE(client.calls.isEmpty());
    // Neither kind of failure may leave the form locked, or the user could not correct the input
    // and try again.
    EXPECT_TRUE(form->btOK->isEnabled());
}

TEST_F(RegFormTest, EachAnswerOfTheServer)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    // Name taken: a new code is asked for, the values stay, the dialog stays.
    form->btOK->click();
    // Drops the "register" entry, so that the "start" expected next can only come from the answer.
    client.calls.clear();
    form->OnRegResult("bob", 4, "");
    EXPECT_EQ(client.calls, QStringList{"start"});
    EXPECT_EQ(notices.shown, QStringList{"注册失败: 用户名已存在"});
    EXPECT_EQ(form->edLoginName->text(), "bob");
    EXPECT_TRUE(form->btOK->isEnabled());
    // For result 5 the reason shown is the text sent along, while the message for result 4 above
    // came from the form, as its text was empty.
    form->OnRegResult("bob", 5, "验证码错误");
    EXPECT_EQ(notices.shown.last(), "注册失败: 验证码错误");
    EXPECT_EQ(spy->count(), 0);

    // Registered: OK, the box, and the login with the password as typed (trimmed), saving as asked.
    form->cbSavePassword->click();
    form->cbAutoLogin->click();
    client.calls.clear();
    form->OnRegResult("bob", 0, "");
    ASSERT_EQ(spy->count(), 1);
    EXPECT_TRUE(spy->at(0).at(0).toBool());
    EXPECT_EQ(notices.shown.last(), "注册成功: 新户用 bob 注册成功！");
    EXPECT_EQ(client.calls, (QStringList{"login:bob:pw:1", "autologin:1"}));
    // The form does not vanish within the call that ends it, so the test has to wait for the
    // QPointer to turn null.
    ASSERT_TRUE(zamtest::waitFor([&] { return form.isNull(); }, 3000));
    EXPECT_EQ(services.calls, QStringList{"refresh"});
}

// Each of these answers must end the dialog with finished(false) and without a login; they differ
// in whether a notice or the update service follows.
TEST_F(RegFormTest, ANewerClientOrAnUnsupportedOneOrAFailureEndsTheDialog)
{
    struct Case
    {
        std::function<void(TRegForm &)> answer;
        QString notice, service;
    } cases[] = {
        {[](TRegForm &f) { f.OnRegResult("bob", 2, "http://s/Setup.exe"); }, "", "update:http://s/Setup.exe"},
        {[](TRegForm &f) { f.OnRegResult("bob", 3, ""); }, "注册失败: 此版本的客户端不受支持", ""},
        {[](TRegForm &f) { f.OnRegFailed("连接中断"); }, "注册失败: 连接中断", ""},
    };
    for (const Case &c : cases) {
        // SetUp has already made a form for the first row. Each row replaces it, so a form that
        // has ended is not used again.
        delete form.data();
        notices.shown.clear();
        services.calls.clear();
        SetUp();
        ASSERT_NO_FATAL_FAILURE(fill());
        c.answer(*form);
        ASSERT_EQ(spy->count(), 1);
        EXPECT_FALSE(spy->at(0).at(0).toBool());
        // An empty notice in the row means that no message at all may appear, as when an update is
        // offered.
        EXPECT_EQ(notices.shown, c.notice.isEmpty() ? QStringList() : QStringList{c.notice});
        if (!c.service.isEmpty())
            EXPECT_EQ(services.calls.value(0), c.service);
        // The calls are joined into one string so that the search finds "login" inside entries
        // such as "login:bob:pw:1".
        EXPECT_FALSE(client.calls.join(' ').contains("login"));
    }
}

TEST_F(RegFormTest, AWebRegistrationOpensThePageInstead)
{
    // Set when the form already exists and still takes effect, because the address matters only
    // once the check code arrives. fill() is of no use here, since the dialog ends at that moment.
    client.web = "http://s/Register.aspx";
    ASSERT_TRUE(zamtest::waitFor([&] { return client.calls.contains("start"); }, 3000));
    form->OnRegisterCodeImage();
    ASSERT_EQ(spy->count(), 1);
    EXPECT_FALSE(spy->at(0).at(0).toBool());
    EXPECT_EQ(services.calls.value(0), "web:http://s/Register.aspx");
}

// Automatic login needs both other boxes. cbLogin starts out checked, so its first click switches
// the two dependent boxes off; its second brings cbAutoLogin back because cbSavePassword kept its
// check mark.
TEST_F(RegFormTest, CheckBoxesFollowEachOther)
{
    ASSERT_NO_FATAL_FAILURE(fill());
    EXPECT_TRUE(form->cbSavePassword->isEnabled());
    EXPECT_FALSE(form->cbAutoLogin->isEnabled());
    form->cbSavePassword->click();
    EXPECT_TRUE(form->cbAutoLogin->isEnabled());
    form->cbLogin->click();
    EXPECT_FALSE(form->cbSavePassword->isEnabled());
    EXPECT_FALSE(form->cbAutoLogin->isEnabled());
    form->cbLogin->click();
    EXPECT_TRUE(form->cbAutoLogin->isEnabled());
}

TEST_F(RegFormTest, CancelWhileConnectingCancelsTheRegistrationAndEnds)
{
    // Puts the client in the middle of a registration; the form is still on its waiting page, as
    // no check code was delivered.
    client.registering = true;
    form->btCancel2->click();
    EXPECT_TRUE(client.calls.contains("cancel"));
    ASSERT_EQ(spy->count(), 1);
    EXPECT_FALSE(spy->at(0).at(0).toBool());
}

// The whole road with the real client: the fake's check code, a name that is taken, then a new account that logs in.
class RegisterWithServer : public LoginFixture
{
};

TEST_F(RegisterWithServer, RegistersANewAccountAndLogsItIn)
{
    makeClient();
    fake.command({{"cmd", "login_config"}, {"register_code_kind", 1}, {"register_code", "K7Q2"}});
    RegistrationClientAdapter adapter(*client);
    FakeServices services;
    zam::test::FakeUserNotices notices;
    QPointer<TRegForm> form = new TRegForm(adapter, services, notices);
    // The callbacks are set before show(), which sets the registration going. They test the
    // QPointer because the client lives longer than the form and may still call back once it is
    // gone.
    client->OnGettedRegisterCodeImage = [&](QObject *) {
        if (form)
            form->OnRegisterCodeImage();
    };
    client->OnRegResult = [&](QObject *, const QString &name, TZamtrelRegResultType r, const QString &text) {
        if (form)
            form->OnRegResult(name, int(r), text);
    };
    bool loggedIn = false;
    client->OnLoginResult = [&](QObject *, TZamtrelLoginResultType r, const QString &) { loggedIn = r == 0; };
    form->show();
    ASSERT_TRUE(zamtest::waitFor([&] { return form && form->PageIndex() == 1; }, 15000));

    // This account already exists on the fake, so the first attempt must come back as taken.
    form->edLoginName->setText("alice");
    form->edPassword->setText("pw-new");
    form->edConfirmPassword->setText("pw-new");
    form->edDisplayName->setText("New Alice");
    form->cbSex->setCurrentIndex(0);
    form->edRegisterCode->setText("K7Q2");
    form->btOK->click();
    ASSERT_TRUE(zamtest::waitFor([&] { return !notices.shown.isEmpty(); }, 15000));
    EXPECT_EQ(notices.shown, QStringList{"注册失败: 用户名已存在"});
    // The refusal starts a new connection, so the form is ready again only when it shows the input
    // page and its button is enabled.
    ASSERT_TRUE(zamtest::waitFor([&] { return form && form->PageIndex() == 1 && form->btOK->isEnabled(); }, 15000));

    // The passwords and the sex are left as they were: a refused name must not clear them, or the
    // second attempt would fail the form's checks.
    form->edLoginName->setText("carol");
    form->edDisplayName->setText("Carol");
    // A new code came with the new connection; the field was emptied for it.
    ASSERT_TRUE(zamtest::waitFor([&] { return form->edRegisterCode->text().isEmpty(); }, 15000));
    // Typed only after the field was seen empty; entered earlier, it could be wiped when the new
    // code arrives.
    form->edRegisterCode->setText("K7Q2");
    form->btOK->click();
    // The form goes away by itself only after success. If it does not, the notices shown so far
    // are printed to tell why.
    ASSERT_TRUE(zamtest::waitFor([&] { return form.isNull(); }, 15000)) << notices.shown.join('\n').toStdString();
    EXPECT_EQ(notices.shown.last(), "注册成功: 新户用 carol 注册成功！");
    // The login runs on after the dialog has closed, so its result is awaited through the client's
    // own callback.
    ASSERT_TRUE(zamtest::waitFor([&] { return loggedIn; }, 15000));
    EXPECT_EQ(QString(client->OwnLoginName), "carol");
}

} // namespace
