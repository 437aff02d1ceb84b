// Journeys of the main window against the messaging fake and the single-sign-on fake: the real client behind the
// shell's adapter, message boxes and input boxes recorded. Single sign-on (login, hand-over, broken tickets), the
// remaining login results, the own state and its menu, the lock with its exact password, the tray clicks, a reconnect
// and a forced logout. The state menu, the lock panel and the tray menu are rendered to ${build}/artifacts/shell.
#include "GroupServer.h"
#include "ShellFakes.h"
#include "login/LoginFixture.h"

#include "app/chat/ChatWindows.h"
#include "app/chat/PersonalRouting.h"
#include "app/shell/LockPanel.h"
#include "app/shell/LoginPanel.h"
#include "app/shell/MainForm.h"
#include "app/shell/OwnStateBar.h"
#include "app/services/ClientEvents.h"
#include "app/shell/SharedState.h"
#include "app/shell/ShellClientAdapter.h"
#include "app/shell/TrayIcon.h"
#include "client/core/ZamtrelChatPart.h"
#include "client/group/Group.h"
#include "client/history/ZamtrelDBHistory.h"
#include "client/settings/ClientFolders.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleHints>

using namespace shelltest;
using zamtest::GroupServer;
using zamtest::waitFor;

namespace {

// tests/fakes/sso_server.py with the given tickets; every request it served comes back as a JSON object.
class SsoFake
{
public:
    // Each argument has the form ticket=name:password, as in "ticket-b=alice:pw-alice". The port
    // stays 0 when the process does not start, so a test has to check port() before it relies on
    // the fake.
    explicit SsoFake(const QStringList &tickets)
    {
        m_process.start(QStringLiteral(ZAM_PYTHON), QStringList{zamtest::sourceDir() + "/tests/fakes/sso_server.py"} + tickets);
        if (!m_process.waitForStarted())
            return;
        // The whole ready line: it may come in more than one piece.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(15000)) {
        }
        m_port = zamtest::readyPort(m_process.readLine());
    }
    ~SsoFake()
    {
        // Closing the input comes first, so that the fake can end by itself; it is killed only
        // after five seconds without an exit.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    int port() const { return m_port; }
    // Every request the fake served so far, asked for with its "requests" command.
    QList<QJsonObject> requests()
    {
        // One command line goes in and one JSON line comes back. Each read drains the pipe, so the
        // pieces are joined until a line break is there. An answer that is late by more than ten
        // seconds, or that does not parse, gives an empty list.
        m_process.write("{\"cmd\":\"requests\"}\n");
        QByteArray line;
        waitFor(
            [&] {
                line += m_process.readAllStandardOutput();
                return line.contains('\n');
            },
            10000);
        QList<QJsonObject> out;
        for (const QJsonValue &v : QJsonDocument::fromJson(line).object().value("requests").toArray())
            out << v.toObject();
        return out;
    }

private:
    QProcess m_process;
    int m_port = 0;
};

// Packs a ticket the way the start argument carries it: percent-encoded first, then base64. "a b"
// becomes "a%20b" and then "YSUyMGI=". Both steps give plain ASCII, so fromLatin1 loses nothing,
// whatever bytes the ticket holds.
QString ticketArgument(const QByteArray &ticket)
{
    return QString::fromLatin1(ticket.toPercentEncoding().toBase64());
}

// Keeps the event loop running for the whole time, with no condition that ends it early. The tests
// use it before checking that something did not happen, where waitFor has nothing to wait for.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Renders a widget to a PNG under the build folder. The picture is written under a hidden
// temporary name and then moved, so the final name never holds half a picture. The old picture is
// removed first because QFile::rename does not overwrite; the temporary name ends in .png because
// save() takes the format from the suffix.
void savePicture(QWidget *w, const QString &name)
{
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
    QDir().mkpath(dir);
    const QString tmp = dir + "/." + name + ".tmp.png";
    w->grab().save(tmp);
    QFile::remove(dir + "/" + name + ".png");
    QFile::rename(tmp, dir + "/" + name + ".png");
}

} // namespace

// Builds a main window over a real client and the recording fakes for chats, dialogs and message
// boxes. The window and its helpers refer to each other by reference, so start() and TearDown()
// release them from the window down to the events. The recorded lists live as long as the test and
// are not cleared by start().
class ShellJourney : public LoginFixture
{
protected:
    void SetUp() override
    {
        LoginFixture::SetUp();
        // The seed files are read from the source tree, while everything written goes below the
        // test's temporary folder. A test may change these paths until it calls start(), which
        // builds the shared state from them.
        appFolders.SeedFolder = zamtest::sourceDir() + QStringLiteral("/assets/XML");
        appFolders.MachineFolder = tmp.path() + QStringLiteral("/app/XML");
        appFolders.UserFolder = tmp.path() + QStringLiteral("/app/Users/alice");
        QDir().mkpath(appFolders.MachineFolder);
        QDir().mkpath(appFolders.UserFolder);
    }

    void TearDown() override
    {
        // The order follows the references: the window uses the chat windows and the adapter,
        // these use the events, and the events use the client. The base class comes last because
        // the client belongs to it.
        form.reset();
        realChats.reset();
        adapter.reset();
        events.reset();
        LoginFixture::TearDown();
    }

    // Makes a new client and a new window, and may be called several times in one test. The old
    // window, adapter and events go before makeClient() runs, since they refer to the old client.
    // Pointers taken from the old window are dead afterwards.
    void start(QStringList args = {QStringLiteral("Zamtrel")}, int ssoPort = 0)
    {
        form.reset();
        adapter.reset();
        events.reset();
        makeClient();
        events = std::make_unique<TClientEvents>(*client);
        adapter = std::make_unique<ShellClientAdapter>(*client, *events);
        // The fields are given by position, so they must follow the declaration order of
        // Environment. The remaining callbacks are set by name below, before the window is
        // constructed.
        TMainForm::Environment env{*adapter,
                                   chats,
                                   dialogs,
                                   ui,
                                   newState(),
                                   tmp.path(),
                                   QStringLiteral("Ostravo"),
                                   std::move(args),
                                   [](int) {},
                                   [this](const QString &program, const QStringList &a) {
                                       // Nothing is really started: the call is recorded as the
                                       // bare file name, a blank and the joined arguments. A
                                       // program without arguments therefore leaves a trailing
                                       // blank, as in "Update ".
                                       started << QFileInfo(program).fileName() + ' ' + a.join(' ');
                                       return true;
                                   },
                                   nullptr,
                                   adapter.get(),
                                   adapter.get()};
        // Answers as if another instance were running only for the names a test put into
        // runningInstances. Every name asked for is recorded, whatever the answer.
        env.handOver = [this](const QString &name) {
            handOvers << name;
            return runningInstances.contains(name);
        };
        env.loginServer = [ssoPort] { return std::pair<QString, int>("127.0.0.1", ssoPort); };
        // Each question is recorded as caption|prompt|maximum length|password flag. Answers are
        // used up in the order they were queued; with none left the box counts as cancelled.
        env.askText = [this](const QString &caption, const QString &prompt, int maxLength,
                             bool password) -> std::optional<QString> {
            asked << QStringLiteral("%1|%2|%3|%4")
                         .arg(caption, prompt)
                         .arg(maxLength)
                         .arg(password ? QStringLiteral("true") : QStringLiteral("false"));
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        };
        form = std::make_unique<TMainForm>(env);
        // The callback can be set only once the window exists, so a termination inside the
        // constructor would not be counted.
        form->OnTerminate = [this] { ++terminated; };
    }

    // Logs in as alice through the panel's own fields and button. A failed ASSERT in here ends
    // only this helper, not the test that called it.
    void logIn()
    {
        start();
        form->findChild<QLineEdit *>("edLoginName")->setText("alice");
        form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
        form->LoginPanel()->ClickLogin();
        // The work area alone is not enough: the tests that follow also need the own user's
        // record, so both are waited for.
        ASSERT_TRUE(waitFor([&] { return form->WorkAreaShown() && client->ChatPart().Core.Users.GetCurrentUser(); }))
            << ui.shown.join('\n').toStdString();
    }

    // Tells which page is in front by asking the stack itself, so it also works while the window
    // has never been shown.
    QWidget *currentPage() const { return form->findChild<QStackedWidget *>("pnlMiddleClient")->currentWidget(); }

    zam::app::SettingsFolders appFolders;
    // The shared state of each window made, over the folders as they are then; the login's history lies in the user
    // folder. Kept to the end of the test, after every window.
    std::vector<std::unique_ptr<zam::app::TSharedState>> states;
    // Every window gets its own state. The states are held by pointer, so the returned reference
    // stays valid when the vector grows. The callback ignores the login name and reads UserFolder
    // when it is called, not when the state is made.
    zam::app::TSharedState &newState()
    {
        states.push_back(std::make_unique<zam::app::TSharedState>(
            appFolders, [this](const QString &) { return appFolders.UserFolder; }));
        return *states.back();
    }
    FakeChats chats;
    FakeDialogs dialogs;
    FakeUi ui;
    std::unique_ptr<TClientEvents> events;
    std::unique_ptr<ShellClientAdapter> adapter;
    std::unique_ptr<zam::app::TChatWindows> realChats;
    std::unique_ptr<TMainForm> form;
    QStringList handOvers;
    QStringList started;
    QStringList runningInstances;
    QStringList asked;
    QStringList answers;
    int terminated = 0;
};

TEST_F(ShellJourney, SingleSignOnLogsInWithTheNameTheServerGives)
{
    // The ticket holds the characters with a meaning in URLs (&, #, /, +, %), blanks and a
    // non-ASCII character. One decoding too few or too many would change it, and the comparison
    // with what the server received would fail.
    const QByteArray ticket = "T-42&ca x #中/+%";
    SsoFake sso({QString::fromUtf8(ticket) + "=alice:pw-alice"});
    ASSERT_GT(sso.port(), 0);
    start({"Zamtrel", "vomk://sso", ticketArgument(ticket)}, sso.port());
    ASSERT_TRUE(waitFor([&] { return form->WorkAreaShown(); }))
        << ui.shown.join('\n').toStdString() << handOvers.join(',').toStdString() << fake.log().toStdString();
    EXPECT_EQ(lastLogin(fake).value("login").toString(), "alice");
    // The window asked once for a running instance of alice. The answer was no, because
    // runningInstances is empty, so the login went on in this window.
    EXPECT_EQ(handOvers, QStringList{"alice"});
    const QList<QJsonObject> requests = sso.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].value("path").toString(), "/api/Structure/LoginByCA");
    EXPECT_EQ(requests[0].value("ca").toString(), QString::fromUtf8(ticket)) << "the ticket arrives whole";
    EXPECT_EQ(requests[0].value("content_type").toString(), "application/x-www-form-urlencoded");
    // The empty body shows that the ticket did not travel there, although the request names a form
    // content type.
    EXPECT_EQ(requests[0].value("body").toString(), "");
    EXPECT_TRUE(ui.shown.isEmpty());
    // A successful single sign-on leaves exactly one notice and no message box.
    EXPECT_EQ(form->Notices().Items().size(), 1);
    EXPECT_EQ(form->Notices().Items().first().text, "登录至服务器");
    ASSERT_NE(form->DBHistory(), nullptr);
    EXPECT_TRUE(form->DBHistory()->IsOpen()) << "the history store opens after the login";
    EXPECT_TRUE(QFileInfo::exists(appFolders.UserFolder + "/MessageHistory.DAT"));
}

TEST_F(ShellJourney, SingleSignOnHandsOverToTheInstanceOfThatUser)
{
    SsoFake sso({"ticket-b=alice:pw-alice"});
    // The hand-over callback now answers yes for alice, which makes the window ask for its own end
    // instead of logging in.
    runningInstances << "alice";
    start({"Zamtrel", "vomk://sso", ticketArgument("ticket-b")}, sso.port());
    ASSERT_TRUE(waitFor([&] { return terminated == 1; }));
    // A login sent after the request to terminate would need a moment to reach the server, so the
    // check for none waits first.
    spin(200);
    EXPECT_TRUE(lastLogin(fake).isEmpty()) << "no login";
    EXPECT_FALSE(form->WorkAreaShown());
}

TEST_F(ShellJourney, BrokenSingleSignOnsEndInTheLoginPanelWithoutAMessage)
{
    SsoFake sso({"known=alice:pw-alice"});
    // A ticket that does not URL-decode: nothing is sent.
    start({"Zamtrel", "vomk://sso", QString::fromLatin1(QByteArray("ab%zz").toBase64())}, sso.port());
    // "%zz" is not a valid percent sequence, so the decoding fails after the base64 step. The
    // pause gives a request the time to arrive if one were sent after all.
    spin(300);
    EXPECT_TRUE(sso.requests().isEmpty());
    // The broken ticket does not cut the window's creation short: its last step is still reached.
    EXPECT_EQ(form->CreationSteps().last(), "login at start");

    // A reply without a name, a reply that is not JSON, and no server at all: no login, no message.
    for (const QByteArray &ticket : {QByteArray("unknown"), QByteArray("broken")}) {
        // Each round replaces the window and the client but talks to the same fake.
        start({"Zamtrel", "vomk://sso", ticketArgument(ticket)}, sso.port());
        ASSERT_TRUE(waitFor([&] { return sso.requests().size() >= 1; }));
        spin(300);
    }
    // Port 1 takes the place of the fake's port, so even a ticket the fake knows gets no reply.
    start({"Zamtrel", "vomk://sso", ticketArgument("known")}, 1);
    spin(500);
    // start() does not clear the recorded lists, so these checks at the end cover all four windows
    // made in this test.
    EXPECT_TRUE(handOvers.isEmpty()) << "an empty name matches no instance";
    EXPECT_TRUE(lastLogin(fake).isEmpty());
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
    EXPECT_FALSE(form->WorkAreaShown());
    // isVisibleTo() asks whether the field would show together with the window; plain isVisible()
    // would be false, because the window is never shown here.
    EXPECT_TRUE(form->findChild<QLineEdit *>("edLoginName")->isVisibleTo(form.get()));
}

TEST_F(ShellJourney, ResultsOneAndSevenAndAForcedLogout)
{
    // The reply is set before the login, since the server has to give it to the very next one.
    fake.command({{"cmd", "login_reply"}, {"result", 1}});
    logIn();
    EXPECT_TRUE(ui.shown.isEmpty()) << "a newer version exists: logged in all the same";

    int onGroup = 0;
    // From here on the group session's frames go to this function instead of to a server. It
    // refers to onGroup, which outlives the window: start() replaces that window further down.
    form->GroupSession().SetSenderForTest([&](const QString &frame) {
        ++onGroup;
        EXPECT_TRUE(frame.contains("group.unsubscribe")) << frame.toStdString();
        EXPECT_TRUE(frame.contains("alice")) << frame.toStdString();
    });
    // The last session in the list is taken as the one of the login just made.
    const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
    fake.command(
        {{"cmd", "drop"}, {"session", sessions.last().toObject().value("id")}, {"reason", "管理员已将您踢下线"}});
    ASSERT_TRUE(waitFor([&] { return !ui.shown.isEmpty(); }));
    // The reason given by the server is appended to the fixed text, and it comes in one box.
    EXPECT_EQ(ui.shown.first(), "你已被强制下线: 管理员已将您踢下线");
    EXPECT_EQ(onGroup, 1) << "the group service is told and let go";
    EXPECT_FALSE(form->GroupSession().Exists());

    // The box of the forced logout must go, as the end of the test expects an empty list for
    // result seven.
    ui.shown.clear();
    fake.command({{"cmd", "login_reply"}, {"result", 7}});
    start();
    form->findChild<QLineEdit *>("edLoginName")->setText("alice");
    form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
    int results = 0;
    LoginListener count;
    // A seven adds 1 and any other result adds 100, so the sum 1 means exactly one result, a
    // seven. Two sevens would give 2, and a seven followed by another result 101.
    count.result = [&](TZamtrelLoginResultType r, const QString &) { results += r == 7 ? 1 : 100; };
    const int key = adapter->AddListener(count);
    form->LoginPanel()->ClickLogin();
    // The result is reported separately from the client's LoggingIn flag, so the wait needs both:
    // a result seen and the attempt over.
    ASSERT_TRUE(waitFor([&] { return results > 0 && !client->LoggingIn; })) << client->LoggingIn;
    // The listener refers to locals of this test, so it is taken off before they go out of scope.
    adapter->RemoveListener(key);
    EXPECT_EQ(results, 1);
    EXPECT_FALSE(form->WorkAreaShown());
    // A message box could still follow the result; the pause lets it show up before the list is
    // checked.
    spin(200);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join('\n').toStdString();
}

TEST_F(ShellJourney, AReconnectIsShownOnTheLoginPanel)
{
    logIn();
    const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
    // "close" gives no reason, unlike the "drop" of the forced logout. The window therefore
    // announces a new attempt instead of showing a box.
    fake.command({{"cmd", "close"}, {"session", sessions.last().toObject().value("id")}});
    auto *label = form->findChild<QLabel *>("lblLoginState");
    auto *reconnect = form->findChild<QLabel *>("lblReConnect");
    // Only the start and the end of the text are compared, because the seconds between them count
    // down.
    ASSERT_TRUE(waitFor([&] { return label->text().startsWith("连接已中断"); })) << label->text().toStdString();
    EXPECT_TRUE(label->text().contains(" 秒后重新建立连接。"));
    EXPECT_TRUE(reconnect->isVisibleTo(form.get()));
    EXPECT_FALSE(form->WorkAreaShown());
    // While the countdown runs, the login button serves to cancel it.
    EXPECT_EQ(form->findChild<QPushButton *>("btLogin")->text(), "取消(&C)");
    EXPECT_EQ(form->TrayIcon()->ToolTip(), "Ostravo - 未登录");
}

TEST_F(ShellJourney, TheStateMenuChangesTheOwnState)
{
    logIn();
    TStateMenu *menu = form->StateMenu();
    ASSERT_NE(menu, nullptr);
    // The own user's information arrives after the friend list and moves the mark from offline to online.
    EXPECT_TRUE(waitFor([&] { return menu->Action("actOnline")->isChecked(); }));
    EXPECT_TRUE(menu->Action("actOnline")->isEnabled());
    // The tooltip is the program name, a dash and the state; the checks below use it to see that
    // the tray follows every change.
    EXPECT_EQ(form->TrayIcon()->ToolTip(), "Ostravo - 在线");

    menu->Action("actPhone")->trigger();
    // The change is checked in two steps: first the client holds the new state, then the tray
    // shows it. A failure thus tells whether the client or the window did not follow.
    ASSERT_TRUE(waitFor([&] { return client->ChatPart().Core.Users.CurrentLoginState() == 3; }))
        << framesOf(fake, 9).size() << " " << fake.log().toStdString();
    ASSERT_TRUE(waitFor([&] { return form->TrayIcon()->ToolTip() == "Ostravo - 电话"; }));
    EXPECT_TRUE(form->OwnStateBar()->NameHint().endsWith("（电话）")) << form->OwnStateBar()->NameHint().toStdString();
    EXPECT_FALSE(menu->Action("actBusy")->isChecked());

    // The blanks around the text are cut before it becomes the state: the tray shows "出差", not the
    // answer as typed.
    answers << "  出差  ";
    menu->Action("actOtherState")->trigger();
    ASSERT_TRUE(waitFor([&] { return form->TrayIcon()->ToolTip() == "Ostravo - 出差"; }));
    EXPECT_TRUE(menu->Action("actOtherState")->isChecked());
    // The box takes at most 16 characters and shows them in clear.
    EXPECT_EQ(asked.last(), "其它状态|请输入离开状态说明文字|16|false");

    // Only blanks: nothing is sent.
    const int frames = int(framesOf(fake, 9).size());
    answers << "   ";
    menu->Action("actOtherState")->trigger();
    // The number of frames sent before the blank answer is kept, and after the pause it must be
    // the same. The tray alone would not show that nothing went out.
    spin(300);
    EXPECT_EQ(framesOf(fake, 9).size(), frames);

    // Hidden, then back online; the tray follows.
    menu->Action("actHidden")->trigger();
    ASSERT_TRUE(waitFor([&] { return form->TrayIcon()->ToolTip() == "Ostravo - 隐身"; }));
    // The marks exclude each other: choosing hidden takes the mark from the free-text state.
    EXPECT_TRUE(menu->Action("actHidden")->isChecked());
    EXPECT_FALSE(menu->Action("actOtherState")->isChecked());
    // So far the window was not on screen. The menu's position is worked out from the window's, so
    // it is shown first.
    form->show();
    savePicture(form.get(), "work-area");
    // popup() returns at once, unlike exec(), so the test can take the picture while the menu is
    // open and then close it.
    menu->popup(form->mapToGlobal(QPoint(20, 20)));
    savePicture(menu, "state-menu");
    menu->hide();

    // The offline command logs out.
    menu->Action("actOffline")->trigger();
    // The same menu object is used after the logout: it belongs to the window, not to the login,
    // and only its entries are disabled.
    ASSERT_TRUE(waitFor([&] { return !form->WorkAreaShown(); }));
    EXPECT_FALSE(menu->Action("actOnline")->isEnabled());
}

TEST_F(ShellJourney, LockedOnlyTheExactPasswordUnlocks)
{
    logIn();
    form->show();
    // Locking changes the page and also hides the chat windows and dialogs, which are windows of
    // their own and would otherwise stay readable.
    form->btn_lockClick();
    EXPECT_TRUE(form->Locked());
    EXPECT_EQ(currentPage(), form->LockPanel());
    EXPECT_FALSE(chats.talkingFormsVisible);
    EXPECT_FALSE(dialogs.dialogsVisible);
    // The owner's text starts with the display name "Alice", not with the login name "alice".
    EXPECT_TRUE(form->LockPanel()->OwnerText().startsWith("Alice(")) << form->LockPanel()->OwnerText().toStdString();
    savePicture(form.get(), "lock-panel");

    // A state change behind the lock keeps the lock panel in front.
    form->RefreshLoginState();
    EXPECT_EQ(currentPage(), form->LockPanel());
    // Nothing opens a chat while locked.
    form->OpenUnreadEntry(0);
    EXPECT_TRUE(chats.opened.isEmpty());

    answers << ""
            << "PW-ALICE"
            << "pw-alice ";
    // Each click takes the next of the three answers. The blank one is dropped silently;
    // "PW-ALICE" and "pw-alice " are both refused, so neither case nor a trailing blank is
    // forgiven, although the state text above is trimmed.
    form->btn_unlockClick();
    EXPECT_TRUE(ui.shown.isEmpty()) << "a blank answer says nothing";
    form->btn_unlockClick();
    form->btn_unlockClick();
    // Two boxes for three clicks: one for each wrong password and none for the blank answer.
    EXPECT_EQ(ui.shown, QStringList({"提示: 您输入的密码有误!", "提示: 您输入的密码有误!"}));
    EXPECT_TRUE(form->Locked());
    // This box takes 32 characters and hides what is typed.
    EXPECT_EQ(asked.last(), "解锁|请输入密码以解除锁定|32|true");

    answers << "pw-alice";
    form->btn_unlockClick();
    EXPECT_FALSE(form->Locked());
    EXPECT_TRUE(form->WorkAreaShown());
    // Unlocking undoes all parts of the lock: the page, the chat windows and the dialogs.
    EXPECT_TRUE(chats.talkingFormsVisible);
    EXPECT_TRUE(dialogs.dialogsVisible);
}

TEST_F(ShellJourney, TrayClicks)
{
    start();
    TTrayIcon *tray = form->TrayIcon();
    ASSERT_NE(tray, nullptr);
    tray->Activated(QSystemTrayIcon::Trigger);
    // A single click does not act at once, because it could be the first half of a double click,
    // so the result is waited for. Before a login it opens the tray menu.
    ASSERT_TRUE(waitFor([&] { return tray->LastOpened() == TrayClickTarget::TrayMenu; }));
    ASSERT_TRUE(waitFor([&] { return tray->TrayMenu()->isVisible(); }));
    EXPECT_EQ(tray->TrayMenu()->actions().first()->text(), "打开 Ostravo 主界面(&O)");
    savePicture(tray->TrayMenu(), "tray-menu");
    tray->TrayMenu()->hide();

    form.reset();
    logIn();
    // The tray icon belonged to the window just destroyed, so the pointer is fetched again from
    // the new one.
    tray = form->TrayIcon();
    tray->Activated(QSystemTrayIcon::Trigger);
    // The same click after a login opens the state menu instead.
    ASSERT_TRUE(waitFor([&] { return tray->LastOpened() == TrayClickTarget::StateMenu; }));
    EXPECT_TRUE(form->StateMenu()->isVisible());
    form->StateMenu()->hide();

    // A double click opens the newest unread entry; a single click while messages wait shows them.
    form->NotRead().Add("bob", std::make_shared<int>(1));
    // Carol is added last and is thus the newest entry, the one the double click has to open.
    form->NotRead().Add("carol", std::make_shared<int>(2));
    form->StartTrayFlashing();
    tray->Activated(QSystemTrayIcon::Trigger);
    tray->Activated(QSystemTrayIcon::DoubleClick);
    EXPECT_EQ(chats.opened, QStringList{"carol"});
    // The pause outlasts the time a single click waits for a second one. LastOpened() still names
    // the state menu of the earlier click; had the pending single click gone off, it would name
    // the unread box, as the next lone click does.
    spin(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 200);
    EXPECT_EQ(tray->LastOpened(), TrayClickTarget::StateMenu) << "the double click ended the single one";
    tray->Activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(waitFor([&] { return tray->LastOpened() == TrayClickTarget::UnreadBox; }));
    // The real unread box (its buttons and "查看全部" are the chat side's), not a menu of our own.
    EXPECT_EQ(chats.unreadBoxes.size(), 1);
    EXPECT_EQ(form->findChild<QMenu *>("NotReadBox"), nullptr);
    // A team's entry opens the team's window, not just the main window.
    const QString team = QString(37, QLatin1Char('_')) + "TeamMessage_" + "T-7";
    form->NotRead().Add(team, std::make_shared<int>(3));
    // A new key goes to the end of the queue, so KeyCount() - 1 is the index of the team just
    // added.
    form->OpenUnreadEntry(form->NotRead().KeyCount() - 1);
    EXPECT_EQ(chats.unreadOpened.last(), team);
}

TEST_F(ShellJourney, UpdateProgramsAtLoginResults)
{
    // The files must exist and be executable before the window is made, as tmp is the folder it is
    // given. Their content does not matter: the start callback only records the call.
    for (const char *name : {"Online", "Update"}) {
        const QString file = tmp.filePath(name);
        zamtest::writeFile(file, "#!/bin/sh\n");
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    logIn();
    // One entry after both the creation and the first login result: the creation's check carries
    // /O, and the first result adds none.
    EXPECT_EQ(started, QStringList{"Online /S0 /C /Q /O"}) << "the first check runs at creation";
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !client->Logined(); }));
    // Only the password is typed again; the login name is still in its field after the logout.
    form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
    form->LoginPanel()->ClickLogin();
    ASSERT_TRUE(waitFor([&] { return form->WorkAreaShown(); }));
    EXPECT_EQ(started, QStringList({"Online /S0 /C /Q /O", "Online /S0 /C /Q"})) << "again at the second result";

    // The new reply applies to the next login. The list is cleared because start() brings a new
    // window with its own records.
    fake.command({{"cmd", "login_reply"}, {"result", 2}});
    started.clear();
    start();
    form->findChild<QLineEdit *>("edLoginName")->setText("alice");
    form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
    form->LoginPanel()->ClickLogin();
    // contains() compares whole entries, so the trailing blank is needed: the program is started
    // without arguments. The entry is looked up rather than the whole list compared, since the
    // creation records its own check as well.
    ASSERT_TRUE(waitFor([&] { return started.contains("Update "); })) << started.join(',').toStdString();
    EXPECT_TRUE(ui.shown.isEmpty()) << "no box for a version that must be updated";
}

TEST_F(ShellJourney, ALostConnectionBehindTheLockKeepsTheLockPanel)
{
    logIn();
    form->btn_lockClick();
    const QJsonArray sessions = fake.command({{"cmd", "sessions"}}).value("sessions").toArray();
    fake.command({{"cmd", "close"}, {"session", sessions.last().toObject().value("id")}});
    auto *label = form->findChild<QLabel *>("lblLoginState");
    // The label is behind the lock panel, so the wait goes by its text and not by its visibility.
    // Once it has changed, the loss has reached the window and the page can be checked.
    ASSERT_TRUE(waitFor([&] { return label->text().startsWith("连接已中断"); }));
    EXPECT_EQ(currentPage(), form->LockPanel())
        << "nothing of the login shows while locked: " << currentPage()->objectName().toStdString() << " "
        << currentPage()->metaObject()->className();
    // The password still unlocks although the connection is gone.
    answers << "pw-alice";
    form->btn_unlockClick();
    EXPECT_FALSE(form->Locked());
    EXPECT_NE(currentPage(), form->LockPanel());
}

// The configured group service (the real socket.io 0.9 server) is joined at every login: the client subscribes, the
// groups' data is asked for and kept, so a group's creator is known; when the service drops, the main window's
// reconnect tick joins it again once it is back on its port.
TEST_F(ShellJourney, TheGroupServiceIsJoinedAtLoginAndAgainWhenItReturns)
{
    ASSERT_TRUE(GroupServer::missingReason().isEmpty()) << GroupServer::missingReason().toStdString();
    auto service = std::make_unique<GroupServer>();
    ASSERT_TRUE(service->isRunning()) << service->log().toStdString();
    const QJsonArray groups{
        QJsonObject{{"id", "1000"}, {"name", "研发部"}, {"creator", "bob"}, {"users", QJsonArray{"alice", "bob"}}}};
    // The groups must be in the service before the login, so that the client's first question
    // finds them.
    ASSERT_TRUE(service->seed(groups));
    // The installed group service file names it: the assets as they are, but a copy of their XML folder.
    const QString assets = zamtest::sourceDir() + "/assets";
    // Only the XML folder is a real copy; the other folders are links to the source tree. The
    // configuration can then be replaced without touching the sources.
    QDir().mkpath(tmp.path() + "/assets/XML");
    for (const QString &name : QDir(assets).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (name != "XML")
            QFile::link(assets + "/" + name, tmp.path() + "/assets/" + name);
    // This has to come before logIn(), where start() builds the shared state from the folders.
    appFolders.SeedFolder = tmp.path() + "/assets/XML";
    for (const QString &name : QDir(assets + "/XML").entryList(QDir::Files))
        QFile::copy(assets + "/XML/" + name, appFolders.SeedFolder + "/" + name);
    // QFile::copy brings the permissions of the source file along; removing the copy lets the new
    // file start with its own.
    QFile::remove(appFolders.SeedFolder + "/GroupServerConfig.xml");
    // The ports are known only while the service runs, so the file is written after its start.
    ASSERT_TRUE(zamtest::writeFile(appFolders.SeedFolder + "/GroupServerConfig.xml",
                                   QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GroupServerConfig>"
                                                  "<GroupServer Address=\"127.0.0.1\" Port=\"%1\" ImagePort=\"%2\"/>"
                                                  "<GroupShareServer Address=\"127.0.0.1\" Port=\"1\"/>"
                                                  "</GroupServerConfig>\n")
                                       .arg(service->port())
                                       .arg(service->imagePort())
                                       .toUtf8()));

    logIn();
    EXPECT_EQ(service->received("alice", "group.subscribe").size(), 1);
    // The client and the team are looked up afresh on every call and either may be missing: there
    // is no client between two connections and no team until the data has come. Keeping the
    // pointers would not do, because a new client takes the place of the old one.
    const auto creatorKnown = [&] {
        const TGroup *group = form->GroupSession().Client();
        const TZamtrelTeamNew *team = group ? group->GetTeamList().Find("1000") : nullptr;
        return team && team->Creator == "bob" && team->Name == QStringLiteral("研发部");
    };
    ASSERT_TRUE(waitFor(creatorKnown, 15000)) << service->log().toStdString();

    // The service goes and comes back on its port: the tick makes a new client, which subscribes again.
    const int port = service->port(), imagePort = service->imagePort();
    // The shorter interval keeps the wait for the next attempt down to 200 ms.
    form->Timer("TimerForreconnectgroup")->setInterval(200);
    service->kill();
    // A running timer shows that the window has noticed the loss; only then is the service brought
    // back.
    ASSERT_TRUE(waitFor([&] { return form->Timer("TimerForreconnectgroup")->isActive(); }, 15000));
    // The new service must use the old ports, as the configuration file still names them. They are
    // free by then because of kill(): the old object itself lives until the new one has been
    // constructed and assigned.
    GroupServer::Options options;
    options.port = port;
    options.imagePort = imagePort;
    service = std::make_unique<GroupServer>(options);
    ASSERT_TRUE(service->isRunning()) << service->log().toStdString();
    // The groups are given to the new service again, so the client can ask it for them.
    ASSERT_TRUE(service->seed(groups));
    ASSERT_TRUE(waitFor([&] { return !service->received("alice", "group.subscribe", 1, 0).isEmpty(); }, 20000))
        << service->log().toStdString();
    ASSERT_TRUE(waitFor(creatorKnown, 15000));
    // The tick stops by itself once the service is joined, so no further clients are made.
    EXPECT_TRUE(waitFor([&] { return !form->Timer("TimerForreconnectgroup")->isActive(); }, 15000));

    // Logging out lets the client go.
    form->actLogout();
    EXPECT_FALSE(form->GroupSession().Exists());
}

// The shared state as the program makes it: the login's history store opens when the login succeeds, in the login's
// own folder under the data root (the program's folders name no user folder), and the main window and the chat windows
// read that one store and the one unread queue.
TEST_F(ShellJourney, TheMainWindowAndTheChatWindowsShareTheLoginsHistoryStoreAndUnreadQueue)
{
    states.push_back(std::make_unique<zam::app::TSharedState>(zam::app::SettingsFolders::Installed()));
    // The reference stays valid for the whole test, because the vector holds the state by pointer.
    zam::app::TSharedState &state = *states.back();
    makeClient();
    events = std::make_unique<TClientEvents>(*client);
    adapter = std::make_unique<ShellClientAdapter>(*client, *events);
    // The chat windows and the main window get the same state and events, which is what the test
    // is about. They are made first because the window keeps a reference to them; TearDown()
    // releases them in the reverse order.
    realChats = std::make_unique<zam::app::TChatWindows>(*client, state, *events);
    TMainForm::Environment env{*adapter,
                               *realChats,
                               dialogs,
                               ui,
                               state,
                               tmp.path(),
                               QStringLiteral("Ostravo"),
                               {QStringLiteral("Zamtrel")},
                               [](int) {},
                               nullptr,
                               nullptr,
                               adapter.get(),
                               adapter.get()};
    form = std::make_unique<TMainForm>(env);
    EXPECT_EQ(form->DBHistory(), nullptr) << "no store before a login";

    form->findChild<QLineEdit *>("edLoginName")->setText("alice");
    form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
    form->LoginPanel()->ClickLogin();
    ASSERT_TRUE(waitFor([&] { return form->WorkAreaShown(); })) << ui.shown.join('\n').toStdString();
    zam::TZamtrelDBHistory *history = form->DBHistory();
    ASSERT_NE(history, nullptr) << "the history store opens after the login";
    EXPECT_EQ(history->FileName(), TZamtrelClientFolders::GetUserPath() + zam::TZamtrelDBHistory::DefaultFileName);
    EXPECT_EQ(history->UserID(), "alice");

    // What the chat windows write, the main window's store holds, and the reverse.
    realChats->RecordTransfer(client.get(), "bob", QStringLiteral("文件已收到"));
    QStringList rows;
    // The row was written through the chat windows and is searched through the store the main
    // window returned, so finding it shows that both use the same one.
    for (const auto &row : history->SearchMessages("-1", "alice", "bob", false, QString()))
        rows << row.Message;
    EXPECT_EQ(rows, QStringList{QStringLiteral("文件已收到")});
    history->AddMessage("-1", "carol", "alice", QDateTime::currentDateTime(), QString(), "hi", false);
    // The other direction: a message added to the main window's store makes its sender a recent
    // contact on the chat side.
    EXPECT_TRUE(realChats->RecentContacts().contains("carol")) << realChats->RecentContacts().join(',').toStdString();

    // A message the chat windows queue is the main window's unread entry, and what the main window's unread box
    // takes is gone for the chat windows too.
    form->NotRead().Add(
        "bob", std::make_shared<TNotReadMessage>(TNotReadMessage{TZamtrelMessage("bob", "alice", "", "在吗", false)}));
    EXPECT_EQ(realChats->QueuedCount("bob"), 1);
    // Taking the messages also removes them from the queue, so the window's own view of it must be
    // empty afterwards.
    ASSERT_EQ(realChats->TakeQueued("bob").size(), 1u);
    EXPECT_TRUE(form->NotRead().IsEmpty());

    // The next login opens its own store in place of the last one.
    form->actLogout();
    ASSERT_TRUE(waitFor([&] { return !form->WorkAreaShown(); }));
    form->findChild<QLineEdit *>("edLoginName")->setText("alice");
    form->findChild<QLineEdit *>("edPassword")->setText("pw-alice");
    form->LoginPanel()->ClickLogin();
    // The store is asked for again after the second login; the pointer in history belongs to the
    // first login and is not used any more.
    ASSERT_TRUE(waitFor([&] { return form->WorkAreaShown() && form->DBHistory(); }));
    EXPECT_EQ(form->DBHistory(), state.History().Store());
    // Exactly one row for bob: the transfer note written before the logout. The "hi" belongs to
    // carol, and "在吗" was only queued and never recorded.
    EXPECT_EQ(realChats->RecentHistory("-1", "bob", "alice", 10).size(), 1) << "the same file again";
}
