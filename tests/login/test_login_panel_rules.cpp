// The rules of the login panel as tables: what the window shows for each login state, the name handler with the
// saved-password placeholder, the ticks, the history menu, the texts of the login results and the start switches.
#include "app/shell/LoginPanelLogic.h"
#include "app/shell/StartupArgs.h"

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Checks the decisions behind the login panel as plain functions from values to values, with no
// window, client or server. Most tests hold a table whose rows give an input and the expected
// result, and SCOPED_TRACE names the row that failed. flags() builds the input for the view matrix
// and always uses "alice" as the last login, so rows differ only in the five switches. The
// remaining tests cover the choices a user makes in the panel, the answer to a login and the
// command line.
LoginFlags flags(bool loggingIn, bool registering, bool loggedIn, bool connected, bool saved)
{
    LoginFlags f;
    f.loggingIn = loggingIn;
    f.registering = registering;
    f.loggedIn = loggedIn;
    f.connected = connected;
    f.hasSavedPassword = saved;
    f.lastLoginName = QStringLiteral("alice");
    return f;
}

} // namespace

TEST(LoginPanelView, EnablingMatrix)
{
    struct Row
    {
        const char *what;
        LoginFlags in;
        // cancels means that the login button stops the running login instead of starting one.
        bool workArea, fields, placeholder, loginAs, regOptions, logout, cancels;
        const char *button;
        const char *label;
    };
    // The work area needs a login and a live connection: with the link lost it goes, though
    // loggedIn is still set. The login fields hide only while a login runs. The placeholder and
    // the "login as" button need a saved password and no login running or done. Registering blocks
    // the register and options buttons, and logout too, even when logged in.
    const Row rows[] = {
        {"offline, nothing saved", flags(false, false, false, false, false), false, true, false, false, true, false,
         false, "登录(&S)", ""},
        {"offline, password saved", flags(false, false, false, false, true), false, true, true, true, true, false,
         false, "登录(&S)", ""},
        {"logging in", flags(true, false, false, true, true), false, false, false, false, false, false, true,
         "取消(&C)", "正在登录..."},
        {"logged in and connected", flags(false, false, true, true, true), true, true, false, false, true, true, false,
         "登录(&S)", ""},
        {"logged in, link lost", flags(false, false, true, false, false), false, true, false, false, true, false, false,
         "登录(&S)", ""},
        {"registering", flags(false, true, false, true, false), false, true, false, false, false, false, false,
         "登录(&S)", ""},
        {"logged in while registering", flags(false, true, true, true, false), true, true, false, false, false, false,
         false, "登录(&S)", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const LoginPanelView v = ComputeLoginPanelView(r.in);
        EXPECT_EQ(v.workAreaShown, r.workArea);
        EXPECT_EQ(v.loginFieldsVisible, r.fields);
        EXPECT_EQ(v.passwordPlaceholder, r.placeholder);
        EXPECT_EQ(v.loginAsEnabled, r.loginAs);
        EXPECT_EQ(v.registerAndOptionsEnabled, r.regOptions);
        EXPECT_EQ(v.logoutEnabled, r.logout);
        // The login button is the default one exactly when logout is not possible, so it needs no
        // column of its own.
        EXPECT_EQ(v.loginButtonDefault, !r.logout);
        EXPECT_EQ(v.loginButtonCancels, r.cancels);
        EXPECT_EQ(v.loginButtonCaption, QString::fromUtf8(r.button));
        EXPECT_EQ(v.stateLabel, QString::fromUtf8(r.label));
    }
    // The last login is "alice" in both calls; the caption names her only when her password is
    // saved.
    EXPECT_EQ(ComputeLoginPanelView(flags(false, false, false, false, true)).loginAsCaption, "作为 alice 登录(&S)");
    EXPECT_EQ(ComputeLoginPanelView(flags(false, false, false, false, false)).loginAsCaption, "作为 ... 登录(&S)");
}

TEST(LoginPanelRules, TypedNameAndPlaceholder)
{
    const SavedLogin saved{QStringLiteral("Alice"), true, 3, QStringLiteral("忙碌"), true};
    // The panel as first opened: state 1, no ticks and no placeholder.
    const LoginPanelValues fresh;
    LoginPanelValues shown;
    shown.placeholderShown = true;
    shown.state = 3;
    shown.leaveText = QStringLiteral("忙碌");
    shown.savePassword = shown.autoLogin = true;
    struct Row
    {
        const char *typed;
        LoginPanelValues before;
        SavedLogin saved;
        bool placeholder;
        int state;
        bool save, autoLogin;
    };
    // The state and ticks come back only together with a saved password, so "alice" with this
    // record stays at state 1.
    SavedLogin none = saved;
    none.hasSavedPassword = false;
    const Row rows[] = {
        {"alice", fresh, saved, true, 3, true, true}, // the remembered name in another case
        {"ALICE", fresh, saved, true, 3, true, true},
        {"alicex", shown, saved, false, 1, false, false}, // one character more clears it all
        {"bob", fresh, saved, false, 1, false, false},    // nothing to clear: nothing changes
        {"alice", fresh, none, false, 1, false, false},   // no saved password: no placeholder
        {"", shown, saved, false, 1, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        const LoginPanelValues v = LoginNameChanged(QString::fromUtf8(r.typed), r.saved, r.before);
        EXPECT_EQ(v.placeholderShown, r.placeholder);
        EXPECT_EQ(v.state, r.state);
        EXPECT_EQ(v.savePassword, r.save);
        EXPECT_EQ(v.autoLogin, r.autoLogin);
    }
    // A typed name that is not the saved one leaves the user's own choices alone.
    LoginPanelValues chosen;
    chosen.state = 5;
    chosen.savePassword = true;
    const LoginPanelValues kept = LoginNameChanged(QStringLiteral("bob"), saved, chosen);
    EXPECT_EQ(kept.state, 5);
    EXPECT_TRUE(kept.savePassword);
}

TEST(LoginPanelRules, TicksAndStateCaptions)
{
    struct Row
    {
        bool save, autoIn, autoOut, autoEnabled;
    };
    // Automatic login follows its tick only while the password is saved. In the third row it was
    // ticked without saving, so it comes out off and disabled.
    for (const Row &r : {Row{true, true, true, true}, Row{true, false, false, true}, Row{false, true, false, false},
                         Row{false, false, false, false}}) {
        const Ticks t = ApplyTicks(r.save, r.autoIn);
        EXPECT_EQ(t.autoLogin, r.autoOut);
        EXPECT_EQ(t.autoLoginEnabled, r.autoEnabled);
    }
    EXPECT_EQ(LoginStateButtonCaption(2, "离开", "离开"), "离开");
    // A leave text of the user's own wins over the state's caption, but state 5 in the next line
    // ignores it.
    EXPECT_EQ(LoginStateButtonCaption(3, "开会中", "忙碌"), "开会中");
    EXPECT_EQ(LoginStateButtonCaption(5, "ignored", "隐身"), "隐身");
    QStringList captions;
    // Each item is flattened to caption:state:leave text. Only states 2 to 4 carry a leave text,
    // so the strings for 1 and 5 end in a colon.
    for (const LoginStateItem &i : LoginStateItems())
        captions << i.caption + ":" + QString::number(i.state) + ":" + i.leaveText;
    EXPECT_EQ(captions, QStringList({"在线:1:", "离开:2:离开", "忙碌:3:忙碌", "勿扰:4:勿扰", "隐身:5:"}));
}

TEST(LoginPanelRules, HistoryMenuShowsTheFirstTwentyHighestOnTop)
{
    QStringList logins;
    // Five logins more than the menu takes: user0 to user19 get in, and user20 to user24 are left
    // out.
    for (int i = 0; i < 25; ++i)
        logins << QStringLiteral("user%1").arg(i);
    const QList<HistoryEntry> menu = LoginHistoryMenu(logins);
    ASSERT_EQ(menu.size(), 20);
    EXPECT_EQ(menu.first().loginName, "user19");
    // The index points into the list passed in, not into the reversed menu, so the top entry has
    // 19 and not 0.
    EXPECT_EQ(menu.first().index, 19);
    EXPECT_EQ(menu.last().loginName, "user0");
    EXPECT_TRUE(LoginHistoryMenu({}).isEmpty());
}

TEST(LoginPanelRules, LoginResultTexts)
{
    struct Row
    {
        TZamtrelLoginResultType result;
        bool saved;
        const char *message; // nullptr: no box
        bool forget, ok;
    };
    // A possible update still counts as a successful login, a required one does not, and neither
    // shows a box. An authorization error forgets the password whether or not one was saved; the
    // flag only adds the second line of text. An unknown value such as 9 fails silently.
    const Row rows[] = {
        {rtLoginOK, false, nullptr, false, true},
        {rtCanUpdate, false, nullptr, false, true},
        {rtMustUpdate, false, nullptr, false, false},
        {rtVersionError, false, "抱歉，您当前使用的客户端版本不受支持", false, false},
        {rtAuthorizationError, false, "用户名或密码错误", true, false},
        {rtAuthorizationError, true, "用户名或密码错误\n保存的密码已被清除，请重新输入密码。", true, false},
        {rtOther, false, "服务器维护中", false, false},
        {rtLoginErrorByDisplayName, false, "存在姓名相同的用户，请使用登录名登录！", false, false},
        {TZamtrelLoginResultType(9), false, nullptr, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(int(r.result));
        // The server's text is passed for each row, but only rtOther uses it.
        const LoginResultReport rep = ReportLoginResult(r.result, QStringLiteral("服务器维护中"), r.saved);
        EXPECT_EQ(rep.message.has_value(), r.message != nullptr);
        if (r.message) {
            EXPECT_EQ(*rep.message, QString::fromUtf8(r.message));
        }
        EXPECT_EQ(rep.forgetSavedPassword, r.forget);
        EXPECT_EQ(rep.succeeded, r.ok);
    }
    EXPECT_EQ(ReconnectCountdownText(30), "连接已中断\n30 秒后重新建立连接。");
}

TEST(StartSwitches, ServerAndLogin)
{
    struct Row
    {
        QStringList args;
        const char *host; // nullptr: no switch
        int port;
    };
    // The switch counts only with both a host and a usable port. A missing port, port 0, a port as
    // high as 70000 or an empty host gives no result at all, rather than a default.
    const Row rows[] = {
        {{"Zamtrel", "--server=127.0.0.1:4567"}, "127.0.0.1", 4567},
        {{"Zamtrel", "--server=chat.example.org:80"}, "chat.example.org", 80},
        {{"Zamtrel", "--server=127.0.0.1"}, nullptr, 0},
        {{"Zamtrel", "--server=127.0.0.1:0"}, nullptr, 0},
        {{"Zamtrel", "--server=127.0.0.1:70000"}, nullptr, 0},
        {{"Zamtrel", "--server=:80"}, nullptr, 0},
        {{"Zamtrel"}, nullptr, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const auto s = ParseServerSwitch(r.args);
        // An assertion, so a row whose result is wrongly present or absent ends the test before
        // host and port are compared.
        ASSERT_EQ(s.has_value(), r.host != nullptr);
        if (s) {
            EXPECT_EQ(s->host, QString::fromUtf8(r.host));
            EXPECT_EQ(s->port, r.port);
        }
    }
    // Unlike the server switch, a missing login switch gives an empty string and not an empty
    // optional.
    EXPECT_EQ(LoginSwitch({"Zamtrel", "--login=zhangwei"}), "zhangwei");
    EXPECT_EQ(LoginSwitch({"Zamtrel", "--server=a:1"}), "");
}
