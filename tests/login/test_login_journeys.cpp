// The login journeys of the main window against the messaging fake: the real client behind the shell's adapter, the
// real login panel, message boxes recorded. Right and wrong passwords, every refusal text, a redirect, the saved
// password (only ever shown as the placeholder, forgotten when refused), automatic login at start and logout.
#include "LoginFixture.h"
#include "shell/ShellFakes.h"

#include "app/shell/LoginPanel.h"
#include "app/shell/MainForm.h"
#include "app/services/ClientEvents.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellClientAdapter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace shelltest;
using zamtest::FakeServer;
using zamtest::waitFor;

// Drives a TMainForm through its login widgets and checks the outcome on three sides: the window,
// the message boxes kept by FakeUi, and the login request the fake server received. start() builds
// the chain of client, events, adapter and window, and a test calls it again to play a restart. A
// test fills the boxes with type(), presses the button with clickLogin() and then waits, since the
// server's answer comes later. The fakes belong to the fixture, so what they recorded lives on
// across restarts.
class LoginJourney : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        // Only the seed data comes from the source tree; the machine and user folders lie below
        // tmp, so what a login writes there stays out of the sources.
        appFolders.SeedFolder = zamtest::sourceDir() + QStringLiteral("/assets/XML");
        appFolders.MachineFolder = tmp.path() + QStringLiteral("/app/XML");
        appFolders.UserFolder = tmp.path() + QStringLiteral("/app/Users/alice");
        QDir().mkpath(appFolders.MachineFolder);
        QDir().mkpath(appFolders.UserFolder);
    }

    void TearDown() override
    {
        // The window goes first and the events last, because each was built on the one after it.
        // Only then may the base class let go of the client that the adapter and the events were
        // made from.
        form.reset();
        adapter.reset();
        events.reset();
        LoginFixture::TearDown();
    }

    // A fresh client and window, as at a start of the program.
    void start(std::unique_ptr<zam::settings::TZamtrelClientSettings> s = {})
    {
        // The same order as in TearDown(), and before makeClient(): the old adapter and events
        // were made from *client, so they must be gone before a new client takes its place.
        form.reset();
        adapter.reset();
        events.reset();
        makeClient(std::move(s));
        events = std::make_unique<TClientEvents>(*client);
        adapter = std::make_unique<ShellClientAdapter>(*client, *events);
        TMainForm::Environment env{*adapter,
                                   chats,
                                   dialogs,
                                   ui,
                                   newState(),
                                   tmp.path(),
                                   QStringLiteral("Ostravo"),
                                   {QStringLiteral("Zamtrel")},
                                   [](int) {},
                                   [](const QString &, const QStringList &) { return false; },
                                   nullptr,
                                   adapter.get()};
        form = std::make_unique<TMainForm>(env);
    }

    template <typename T> T *find(const char *name) const
    {
        // findChild() matches the type as well as the object name, so a widget that is no T counts
        // as missing too.
        T *w = form->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit *nameBox() const { return find<QLineEdit>("edLoginName"); }
    QLineEdit *passwordBox() const { return find<QLineEdit>("edPassword"); }

    void type(const QString &name, const QString &password, bool savePassword = false)
    {
        nameBox()->setText(name);
        passwordBox()->setText(password);
        // ClickSavePassword() flips the tick, so it is called only when the tick differs from the
        // wanted one. The tick is read after the name is set, because a name with a saved password
        // can bring its tick back.
        if (savePassword != form->LoginPanel()->Values().savePassword)
            form->LoginPanel()->ClickSavePassword();
    }

    void clickLogin() { find<QPushButton>("btLogin")->click(); }

    bool waitLoggedIn()
    {
        return waitFor([&] { return form->WorkAreaShown(); });
    }
    // Looks at every box recorded since the list was last cleared, so it proves a new box only if
    // the list was empty before the step under test.
    bool waitMessage()
    {
        return waitFor([&] { return !ui.shown.isEmpty(); });
    }

    zam::app::SettingsFolders appFolders;
    // The shared state of each window made, over the folders as they are then; the login's history lies in the user
    // folder. Kept to the end of the test, after every window.
    std::vector<std::unique_ptr<zam::app::TSharedState>> states;
    // Each state is held by pointer, so the reference returned here stays good when a later
    // start() makes the vector grow.
    zam::app::TSharedState &newState()
    {
        states.push_back(std::make_unique<zam::app::TSharedState>(
            appFolders, [this](const QString &) { return appFolders.UserFolder; }));
        return *states.back();
    }
    FakeChats chats;
    FakeDialogs dialogs;
    FakeUi ui;
    // Declared in the order they are built, so that plain destruction, which runs in reverse,
    // would also take the window before what it uses.
    std::unique_ptr<TClientEvents> events;
    std::unique_ptr<ShellClientAdapter> adapter;
    std::unique_ptr<TMainForm> form;
};

TEST_F(LoginJourney, RightPasswordShowsTheWorkAreaAndLogoutTheLoginPanel)
{
    start();
    EXPECT_FALSE(form->WorkAreaShown());
    type("alice", "pw-alice");
    clickLogin();
    ASSERT_TRUE(waitLoggedIn()) << ui.shown.join('\n').toStdString() << fake.log().toStdString();
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_EQ(lastLogin(fake).value("login").toString(), "alice");
    EXPECT_FALSE(find<QToolButton>("spbDisplayName")->text().isEmpty());

    // With a chat open the logout asks first; Cancel keeps the login.
    chats.count = 1;
    ui.answer = false;
    form->actLogout();
    EXPECT_EQ(ui.asked, QStringList{"提示: 确实要注销吗，此操作将会关闭所有的对话窗口！"});
    EXPECT_TRUE(client->Logined());
    ui.answer = true;
    form->actLogout();
    EXPECT_EQ(chats.closeAllCalls, 1);
    // The window and the client are waited for together, so the checks below see a logout that has
    // finished on both sides.
    ASSERT_TRUE(waitFor([&] { return !form->WorkAreaShown() && !client->Logined(); }));
    // isVisible() is true only when every parent is shown as well, so the check says something
    // only if the form itself is on screen.
    EXPECT_TRUE(find<QLineEdit>("edLoginName")->isVisible() || !form->isVisible());
    EXPECT_EQ(nameBox()->text(), "alice") << "the name box keeps the last login";
}

TEST_F(LoginJourney, EmptyFieldsAreAskedForWithoutALogin)
{
    start();
    // The name is checked before the password: with both empty a single box asks for the name, and
    // with "alice" filled in the second click gets as far as the password.
    type("", "");
    clickLogin();
    type("alice", "");
    clickLogin();
    EXPECT_EQ(ui.shown, QStringList({"提示: 请输入用户名！", "提示: 请输入密码！"}));
    // The server received no login request, so both clicks ended on the client's side.
    EXPECT_TRUE(lastLogin(fake).isEmpty());
}

TEST_F(LoginJourney, EachRefusalShowsItsText)
{
    struct Row
    {
        int result;
        const char *message; // nullptr: no box
    };
    // The same server message goes out with each result, but only result 5 shows it: 3, 4 and 6
    // have fixed texts, and 2 shows no box.
    const Row rows[] = {
        {2, nullptr},
        {3, "登录失败: 抱歉，您当前使用的客户端版本不受支持"},
        {4, "登录失败: 用户名或密码错误"},
        {5, "登录失败: 帐号已停用"},
        {6, "登录失败: 存在姓名相同的用户，请使用登录名登录！"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.result);
        fake.command({{"cmd", "login_reply"}, {"result", r.result}, {"message", "帐号已停用"}});
        start();
        // The row without a box leaves nothing to wait for in ui.shown, so a listener counts the
        // results. It is added after start(), which makes a new adapter, and removed before the
        // counter goes out of scope.
        int results = 0;
        LoginListener count;
        count.result = [&](TZamtrelLoginResultType, const QString &) { ++results; };
        const int key = adapter->AddListener(count);
        // ui outlives start(), so the box of the previous row would still be in the list.
        ui.shown.clear();
        type("alice", "pw-alice");
        clickLogin();
        ASSERT_TRUE(waitFor([&] { return results > 0 && !client->LoggingIn; })) << ui.shown.join('\n').toStdString();
        adapter->RemoveListener(key);
        if (r.message) {
            ASSERT_TRUE(waitMessage());
            EXPECT_EQ(ui.shown, QStringList{QString::fromUtf8(r.message)});
        } else {
            // A box still waiting in the event queue gets its chance to appear before its absence
            // is checked.
            QCoreApplication::processEvents();
            EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
        }
        EXPECT_FALSE(form->WorkAreaShown());
        // isVisibleTo() asks whether the box would show if the form did, so it also works for a
        // window that is not on screen.
        EXPECT_TRUE(nameBox()->isVisibleTo(form.get()));
    }
}

TEST_F(LoginJourney, WrongPasswordIsRefused)
{
    start();
    // Here the server judges the password itself, while the test above dictates the reply.
    type("alice", "wrong");
    clickLogin();
    ASSERT_TRUE(waitMessage());
    EXPECT_EQ(ui.shown, QStringList{"登录失败: 用户名或密码错误"});
    EXPECT_FALSE(form->WorkAreaShown());
}

TEST_F(LoginJourney, ARedirectLogsInOnTheNamedServer)
{
    FakeServer second;
    // The login is repeated on the second server with the same name and password, so alice must
    // exist there too.
    addUser(second, "alice", "pw-alice", "Alice");
    fake.command({{"cmd", "login_reply"}, {"redirect_address", "127.0.0.1"}, {"redirect_port", second.port()}});
    start();
    type("alice", "pw-alice");
    clickLogin();
    ASSERT_TRUE(waitLoggedIn()) << ui.shown.join('\n').toStdString();
    EXPECT_EQ(client->ServerPort(), second.port());
    EXPECT_EQ(lastLogin(second).value("login").toString(), "alice");
}

TEST_F(LoginJourney, ASavedPasswordIsOnlyAPlaceholderAndAutomaticLoginUsesIt)
{
    start();
    type("alice", "pw-alice", true);
    // Ticked after type() has set the save tick, since automatic login is possible only with a
    // saved password.
    form->LoginPanel()->ClickAutoLogin();
    EXPECT_TRUE(form->LoginPanel()->Values().autoLogin);
    clickLogin();
    ASSERT_TRUE(waitLoggedIn());
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));

    // The next start: the box shows the placeholder, never the password, and logs in by itself.
    start();
    EXPECT_EQ(passwordBox()->text(), "保存的密码");
    EXPECT_FALSE(passwordBox()->isEnabled());
    ASSERT_TRUE(waitLoggedIn()) << "automatic login at start" << ui.shown.join('\n').toStdString();
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));
    // Logging out keeps the stored password, so the placeholder is back and the button can be used
    // straight away.
    EXPECT_EQ(passwordBox()->text(), "保存的密码");
    // Searches the line edits of the whole window, not only the password box, for the password in
    // plain text.
    for (QLineEdit *box : form->findChildren<QLineEdit *>())
        EXPECT_NE(box->text(), "pw-alice") << box->objectName().toStdString();

    // The login button with the placeholder logs in with the stored password.
    clickLogin();
    ASSERT_TRUE(waitLoggedIn()) << ui.shown.join('\n').toStdString();
    EXPECT_EQ(lastLogin(fake).value("login").toString(), "alice");
}

TEST_F(LoginJourney, ARefusedSavedPasswordIsForgottenAndTheUserIsTold)
{
    start();
    type("alice", "pw-alice", true);
    clickLogin();
    ASSERT_TRUE(waitLoggedIn());
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));
    // Without a stored password the rest would test no more than an ordinary wrong password.
    ASSERT_TRUE(client->Settings().HasSavedPassword());

    // The password changed on the server meanwhile.
    addUser(fake, "alice", "new-password", "Alice");
    start();
    // Automatic login was not ticked, so this start stops at the placeholder and leaves the click
    // to the test.
    ASSERT_EQ(passwordBox()->text(), "保存的密码");
    clickLogin();
    ASSERT_TRUE(waitMessage());
    // The refusal and the news about the cleared password share one box, as two lines of the same
    // text.
    EXPECT_EQ(ui.shown, QStringList{"登录失败: 用户名或密码错误\n保存的密码已被清除，请重新输入密码。"});
    EXPECT_FALSE(client->Settings().HasSavedPassword());
    EXPECT_EQ(passwordBox()->text(), "");
    EXPECT_TRUE(passwordBox()->isEnabled());
    EXPECT_FALSE(form->LoginPanel()->Values().savePassword);
}

TEST_F(LoginJourney, HistoryAndForgetting)
{
    addUser(fake, "bob", "pw-bob", "Bob");
    start();
    // bob logs in without the save tick and alice with it, so the history holds one name of each
    // kind.
    type("bob", "pw-bob");
    clickLogin();
    ASSERT_TRUE(waitLoggedIn());
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));
    type("alice", "pw-alice", true);
    clickLogin();
    ASSERT_TRUE(waitLoggedIn());
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));

    QStringList menu;
    for (QAction *a : form->LoginPanel()->HistoryMenu()->actions())
        if (!a->isSeparator())
            menu << a->text();
    EXPECT_TRUE(menu.contains("alice") && menu.contains("bob")) << menu.join(',').toStdString();
    EXPECT_EQ(menu.last(), "清除登录历史记录(&C)...");

    // Choosing bob (no stored password) empties the box; choosing alice shows only the placeholder.
    const QStringList remembered = adapter->RememberedLogins();
    // The entry is named by its position in RememberedLogins(), not by its row in the menu, which
    // lists the logins in reverse.
    form->LoginPanel()->ChooseHistoryEntry(int(remembered.indexOf("bob")));
    EXPECT_EQ(nameBox()->text(), "bob");
    EXPECT_EQ(passwordBox()->text(), "");
    form->LoginPanel()->ChooseHistoryEntry(int(remembered.indexOf("alice")));
    EXPECT_EQ(passwordBox()->text(), "保存的密码");

    // "删除我的信息" forgets the named login only; the menu item all of them.
    form->LoginPanel()->ForgetLogins(false);
    // alice was chosen last and stands in the name box, so hers is the login forgotten. Only her
    // password was stored, which is why none is left afterwards.
    EXPECT_FALSE(adapter->RememberedLogins().contains("alice"));
    EXPECT_TRUE(adapter->RememberedLogins().contains("bob"));
    EXPECT_FALSE(client->Settings().HasSavedPassword());
    form->LoginPanel()->ForgetLogins(true);
    EXPECT_TRUE(adapter->RememberedLogins().isEmpty());
}

TEST_F(LoginJourney, StateChoiceIsSentWithTheLogin)
{
    start();
    form->LoginPanel()->ChooseState(3, QStringLiteral("忙碌"));
    EXPECT_EQ(form->LoginPanel()->StateButtonCaption(), "忙碌");
    // With an empty text the button falls back to the state's own caption. This choice replaces
    // the earlier one, so the login carries 5 and not 3.
    form->LoginPanel()->ChooseState(5, QString());
    EXPECT_EQ(form->LoginPanel()->StateButtonCaption(), "隐身");
    type("alice", "pw-alice");
    clickLogin();
    ASSERT_TRUE(waitLoggedIn());
    EXPECT_EQ(lastLogin(fake).value("state").toInt(), 5) << QJsonDocument(lastLogin(fake)).toJson().toStdString();
}
