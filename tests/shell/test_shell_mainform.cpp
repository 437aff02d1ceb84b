// The main window: creation steps in order and each guarded, its timers, hide on close, and the quit sequences with
// and without the question. The window is rendered to ${build}/artifacts/shell/main-window.png.
#include "SettingsFixture.h"
#include "ShellFakes.h"

#include "app/contacts/ContactPages.h"
#include "app/contacts/UserCard.h"
#include "app/dialogs/people/SearchForm.h"
#include "app/shell/EdgeDock.h"
#include "app/shell/MainForm.h"
#include "app/shell/NoLoginClient.h"
#include "app/shell/ShellFaceStore.h"
#include "app/shell/TrayIcon.h"
#include "common/TestUtil.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTabWidget>
#include <QLabel>

#include <map>

using namespace shelltest;

// Builds the real main window on fakes for the client, the chats, the dialogs and the questions,
// with its files in a temporary folder, and checks creation, timers, closing, quitting, user
// files, skins and pages. A test sets the fakes and the optional members first, calls make() and
// then triggers actions or signals by hand. Results are read from the counters of the fakes, from
// the window's accessors or from the saved files. Sleeping, starting programs and ending the
// process are replaced by recorders, so a quit that waits takes no time and does not stop the test
// run. Tests that need contacts or a hot key grabber fill the environment themselves.
class MainWindow : public SettingsFixture
{
protected:
    // Each window gets another newState() but the same folder and the same fakes. Tests call it a
    // second time to read back what the first window saved, and must reset a fake's counter
    // themselves if they want to count again.
    std::unique_ptr<TMainForm> make(QStringList args = {"Zamtrel"}, ILoginClient *login = nullptr)
    {
        TMainForm::Environment env{client,
                                   chats,
                                   dialogs,
                                   ui,
                                   newState(),
                                   tmp.path(),
                                   QStringLiteral("Ostravo"),
                                   std::move(args),
                                   [this](int ms) { slept += ms; },
                                   [this](const QString &program, const QStringList &a) {
                                       // The program and its arguments are joined by single blanks
                                       // into one line, such as "/some/folder/Online /S0 /C /Q
                                       // /O".
                                       started << program + QLatin1Char(' ') + a.join(QLatin1Char(' '));
                                       return true;
                                   }};
        // These three are copied into the environment here, so a test must set findUsers and
        // workAreaPages before it calls make().
        env.login = login;
        env.findUsers = findUsers;
        env.workAreaPages = workAreaPages;
        auto form = std::make_unique<TMainForm>(env);
        // Assigned once the constructor has finished, so only a termination after the creation is
        // counted.
        form->OnTerminate = [this] { ++terminated; };
        return form;
    }

    FakeClient client;
    FakeChats chats;
    FakeDialogs dialogs;
    FakeUi ui;
    // The sum of the milliseconds the window asked to wait; no real time passes.
    int slept = 0;
    int terminated = 0;
    QStringList started;
    // Left empty, the window has no find users action at all.
    std::function<void()> findUsers;
    std::vector<TMainForm::Environment::WorkAreaPage> workAreaPages;
};

TEST_F(MainWindow, CreationRunsItsStepsInOrder)
{
    auto form = make();
    // The whole list is compared, so adding, removing or moving a step means changing this test as
    // well.
    EXPECT_EQ(form->CreationSteps(),
              QStringList({"tray icon", "loading animation", "logo", "group service configuration", "download job",
                           "update check", "initial state", "machine settings", "lists", "history store",
                           "login defaults", "language", "skin colour", "login panel", "layout", "login at start"}));
    EXPECT_TRUE(form->FailedSteps().isEmpty()) << form->FailedSteps().join(", ").toStdString();
    EXPECT_EQ(form->ActOpenMainFormCaption(), "打开 Ostravo 主界面(&O)");
    EXPECT_EQ(form->windowTitle(), "Ostravo");
    EXPECT_EQ(form->GroupServer().GroupServerPort, 8080);
    EXPECT_EQ(form->geometry().width(), 258) << "a first start opens 258 wide";
    EXPECT_EQ(client.autoLogins, 0);
    EXPECT_TRUE(started.isEmpty()) << "no update engine beside the program";
}

TEST_F(MainWindow, AFailingStepIsLoggedAndTheWindowStillOpens)
{
    // A missing machine file, and a step that raises on purpose.
    folders.SeedFolder = tmp.path() + "/no-seeds";
    // The steps run inside the constructor, so the failing one is named before make(). The setting
    // is static and would reach the windows of later tests, hence the reset straight after.
    TMainForm::SetFailingStepForTest("language");
    auto form = make();
    TMainForm::SetFailingStepForTest(QString());
    // The missing seeds break the two configuration steps and the third failure is the forced one.
    // They are listed in the order in which the steps ran.
    EXPECT_EQ(form->FailedSteps(), QStringList({"group service configuration", "machine settings", "language"}));
    EXPECT_EQ(form->CreationSteps().last(), "login at start") << "the steps after a failure still run";
    form->actOpenMainForm();
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, AutoLoginAtStartAndTheUpdateEngineByAbsolutePath)
{
    const QString online = tmp.filePath("Online");
    zamtest::writeFile(online, "#!/bin/sh\n");
    // The update engine has to be an executable file in the program's folder. In the first test
    // there is none, and nothing is started.
    QFile::setPermissions(online, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    client.autoLogin = true;
    auto form = make();
    EXPECT_EQ(client.autoLogins, 1);
    EXPECT_EQ(started, QStringList({online + " /S0 /C /Q /O"}));

    // Both windows share the client, so the first login must be taken off the counter before the
    // second window is made.
    client.autoLogins = 0;
    // The saved automatic login is still switched on here; only the arguments differ from the
    // first start.
    auto sso = make({"Zamtrel", "vomk://sso", "dGlja2V0"});
    EXPECT_EQ(client.autoLogins, 0) << "a single sign-on start does not log in with the saved password";
}

namespace {

// One colleague, enough for the contact pages and the user card.
struct OneColleague : IContactsClient
{
    QString OwnLoginName() const override { return QStringLiteral("alice"); }
    QString DomainPrefix() const override { return {}; }
    QStringList UserLogins() const override { return {QStringLiteral("bob")}; }
    // Fills in the two names and leaves the other fields as they were. For an unknown login the
    // user is not touched.
    bool FindUser(const QString &login, ContactUser &user) const override
    {
        if (login != QLatin1String("bob"))
            return false;
        user.LoginName = login;
        user.DisplayName = QStringLiteral("Bob");
        return true;
    }
    bool IsFriend(const QString &) const override { return false; }
    bool IsBlacklisted(const QString &) const override { return false; }
    bool IsStranger(const QString &) const override { return false; }
    std::vector<ContactBranch> OwnBranches() const override { return {}; }
};

} // namespace

// Every timer of the window sleeps until a part of it has work; the two card timers are the ones the card runs on:
// the show timer brings the card up for the user asked, the hide timer takes it away once the pointer is off it.
// (The system message and notice timers have no work yet: the window shows neither.)
TEST_F(MainWindow, TimersSleepAtStartAndTheCardTimersShowAndHideTheCard)
{
    // Declared before the window, which keeps a pointer to it, and so destroyed after it.
    OneColleague contacts;
    TMainForm::Environment env{client,      chats,      dialogs, ui, newState(), tmp.path(), QStringLiteral("Ostravo"),
                               {"Zamtrel"}, [](int) {}, nullptr};
    env.contacts = &contacts;
    auto form = std::make_unique<TMainForm>(env);
    // Fixes the number of timers, so a new one has to be counted here and is then covered by the
    // loop below.
    ASSERT_EQ(form->TimerNames().size(), 13);
    for (const QString &name : form->TimerNames()) {
        QTimer *t = form->Timer(name);
        ASSERT_NE(t, nullptr) << name.toStdString();
        EXPECT_FALSE(t->isActive()) << name.toStdString();
    }
    ASSERT_NE(form->Contacts(), nullptr);
    ContactActions &actions = form->Contacts()->Actions();
    QTimer *show = form->Timer(QStringLiteral("TimerForShowUserCard"));
    QTimer *hide = form->Timer(QStringLiteral("TimerForHideUserCard"));
    ASSERT_TRUE(show && hide);
    // Keep the pointer far from where the card opens.
    QCursor::setPos(0, 0);

    actions.RequestUserCard(QStringLiteral("bob"), 300);
    EXPECT_TRUE(show->isActive()) << "the pointer resting on a head picture runs the window's show timer";
    EXPECT_EQ(actions.UserCard(), nullptr);
    // Emits the signal by hand, which saves waiting for the interval. The timer itself goes on
    // running, so the check below that it is inactive shows that the handler stops it.
    show->timeout({});
    ASSERT_NE(actions.UserCard(), nullptr) << "the show timer brings up the card";
    EXPECT_EQ(actions.UserCard()->LoginName(), QStringLiteral("bob"));
    EXPECT_FALSE(show->isActive());

    actions.RequestHideUserCard();
    EXPECT_TRUE(hide->isActive()) << "leaving runs the window's hide timer";
    // Some platforms do not let a program move the pointer. If it rests on the card, staying open
    // is correct and the rest of the test would prove nothing.
    if (actions.UserCard()->frameGeometry().contains(QCursor::pos()))
        GTEST_SKIP() << "the platform put the pointer on the card";
    hide->timeout({});
    EXPECT_FALSE(hide->isActive());
    // The card may go only when the event loop runs, so its absence is waited for and not checked
    // at once.
    EXPECT_TRUE(zamtest::waitFor([&] { return actions.UserCard() == nullptr; }, 5000))
        << "the hide timer takes the card away";
}

namespace {

// The login side of a client that reports what the test makes happen and counts the logouts asked of it.
struct ScriptedLogin : NoLoginClient
{
    LoginFlags Flags() const override { return flags; }
    // Changes the flags without telling the listeners. A test that wants the window to notice
    // calls changeState() afterwards.
    void Logout() override
    {
        ++logouts;
        flags.loggedIn = flags.connected = false;
    }
    int AddListener(LoginListener listener) override
    {
        // Keys start at 1 and are not used twice, so removing one listener leaves the others
        // alone.
        listeners[++nextKey] = std::move(listener);
        return nextKey;
    }
    void RemoveListener(int key) override { listeners.erase(key); }

    // Tells the listeners without touching the flags, so a test clears connected itself
    // beforehand. A callback must not remove its own listener, because erasing the entry being
    // visited breaks the loop.
    void disconnect()
    {
        for (auto &[key, l] : listeners)
            if (l.disconnected)
                l.disconnected();
    }
    void changeState()
    {
        for (auto &[key, l] : listeners)
            if (l.stateChanged)
                l.stateChanged();
    }
    void countdown(int seconds)
    {
        for (auto &[key, l] : listeners)
            if (l.reconnectCountdown)
                l.reconnectCountdown(seconds);
    }

    LoginFlags flags;
    std::map<int, LoginListener> listeners;
    int nextKey = 0;
    int logouts = 0;
};

} // namespace

// A link lost while logged in starts the ten-second logout time-out; when it runs out with no news from the server,
// the window logs out on its own side. A reconnection countdown in between stops it: no logout then.
TEST_F(MainWindow, ALostLinkLogsOutAfterTenSecondsUnlessAReconnectionStarts)
{
    // Outlives the window, which is declared after it and so destroyed first.
    ScriptedLogin login;
    login.flags.loggedIn = login.flags.connected = true;
    auto form = make({"Zamtrel"}, &login);
    QTimer *timeout = form->Timer(QStringLiteral("TimerForCheckLogoutTimeout"));
    ASSERT_NE(timeout, nullptr);
    ASSERT_FALSE(timeout->isActive());

    // Only the link goes; loggedIn stays true, which is the state in which the time-out is wanted.
    login.flags.connected = false;
    login.disconnect();
    ASSERT_TRUE(timeout->isActive());
    EXPECT_EQ(timeout->interval(), 10000);
    login.countdown(5);
    EXPECT_FALSE(timeout->isActive()) << "a reconnection under way stops the time-out";

    // The flags have not changed since the first loss, so the countdown only stopped the timer and
    // a further loss starts it again from the beginning.
    login.disconnect();
    ASSERT_TRUE(timeout->isActive());
    // Its ten seconds, shortened here, run out: the window ends the login itself, once.
    timeout->start(1);
    // Here the real timer fires in the event loop, unlike the card timers above, whose signal is
    // emitted by hand.
    ASSERT_TRUE(zamtest::waitFor([&] { return login.logouts > 0; }, 10000));
    EXPECT_FALSE(timeout->isActive());
    // An exact count, since the logout itself must not lead to a second one.
    EXPECT_EQ(login.logouts, 1);
    EXPECT_FALSE(login.Flags().loggedIn);
}

// The SMS windows follow the login: usable while logged in, closed to input when the link goes or the user logs out,
// usable again after the reconnection.
TEST_F(MainWindow, SmsWindowsAreEnabledExactlyWhileLoggedIn)
{
    ScriptedLogin login;
    auto form = make({"Zamtrel"}, &login);
    // The fake holds an optional, so a window that was told "disabled" can be told apart from one
    // that was told nothing.
    login.changeState();
    EXPECT_EQ(dialogs.smsFormsEnabled, std::optional<bool>(false)) << "not logged in yet";

    login.flags.loggedIn = login.flags.connected = true;
    login.changeState();
    EXPECT_EQ(dialogs.smsFormsEnabled, std::optional<bool>(true));

    login.flags.connected = false;
    // The loss is announced only through the disconnected callback, with no state change, so this
    // callback alone has to disable the windows.
    login.disconnect();
    EXPECT_EQ(dialogs.smsFormsEnabled, std::optional<bool>(false)) << "the link is lost";

    login.flags.connected = true;
    login.changeState();
    EXPECT_EQ(dialogs.smsFormsEnabled, std::optional<bool>(true)) << "reconnected";

    form->actLogout();
    // Needed because the scripted logout is silent: it clears the flags, and the listeners hear of
    // it only here.
    login.changeState();
    EXPECT_EQ(dialogs.smsFormsEnabled, std::optional<bool>(false)) << "logged out";
}

TEST_F(MainWindow, ClosingHidesAndStoresTheBounds)
{
    auto form = make();
    form->actOpenMainForm();
    // Values unlikely to be defaults, so finding 40 and 300 in the file below shows that closing
    // stored these bounds.
    form->setGeometry(40, 50, 300, 500);
    form->actClose();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->UserHiddenMainForm());
    EXPECT_EQ(terminated, 0) << "the program keeps running";
    const QByteArray saved = zamtest::readFile(folders.Machine("DefaultConfig.XML"));
    EXPECT_TRUE(saved.contains("<MainFormLeft Value=\"40\"/>"));
    EXPECT_TRUE(saved.contains("<MainFormWidth Value=\"300\"/>"));
    form->actOpenMainForm();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->UserHiddenMainForm());

    // Rendered for people to look at.
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
    QDir().mkpath(dir);
    // Comes after the checks of the saved bounds, since it changes the size only for the picture.
    form->resize(258, 560);
    // Unlike the signature pictures, this one is checked: the test fails if the build folder
    // cannot be written.
    EXPECT_TRUE(form->grab().save(dir + "/main-window.png"));
}

TEST_F(MainWindow, QuitAsksWhileChatsAreOpenAndCancelKeepsEverything)
{
    auto form = make();
    form->actOpenMainForm();
    client.logIn();
    chats.count = 3;
    // Stands for the user answering no. The answer is kept until it is changed, so the second quit
    // below needs its own.
    ui.answer = false;
    form->actQuit();
    EXPECT_EQ(ui.asked, QStringList({"提示: 确实要退出吗，此操作将会关闭所有的对话窗口！"}));
    // The question comes before any step that cannot be taken back: after a no, the chats are
    // open, the login stands and the window is still visible.
    EXPECT_EQ(chats.closeAllCalls, 0);
    EXPECT_EQ(client.logouts, 0);
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(form->isVisible());

    ui.answer = true;
    form->actQuit();
    EXPECT_EQ(chats.closeAllCalls, 1);
    // The fake really lets its chats go here, so the quit has nothing to wait for, unlike in the
    // test with a window that refuses.
    EXPECT_EQ(chats.count, 0);
    EXPECT_EQ(client.logouts, 1);
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, QuitWithoutChatsAsksNothing)
{
    auto form = make();
    client.logIn();
    form->actQuit();
    EXPECT_TRUE(ui.asked.isEmpty());
    EXPECT_EQ(client.logouts, 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindow, AChatWindowThatRefusesToCloseIsWaitedForAboutTenSeconds)
{
    auto form = make();
    client.logIn();
    chats.count = 1;
    chats.refuseToClose = true;
    // Goes straight to the quit sequence. The question about open chats belongs to actQuit and is
    // not asked on this path.
    form->QuitApplication();
    EXPECT_TRUE(ui.asked.isEmpty()) << "the quit message asks nothing";
    // The fake sleep adds up what it is asked for: 101 waits of 100 ms make 10100 ms. After that
    // the quit goes on with the logout although the chat window is still open.
    EXPECT_EQ(slept, 101 * 100);
    EXPECT_EQ(client.logouts, 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindow, QuitWhileOfflineOnlyEnds)
{
    auto form = make();
    // Two chats are open, yet without a login they are neither closed nor counted as a reason to
    // wait.
    chats.count = 2;
    form->QuitApplication();
    EXPECT_EQ(chats.closeAllCalls, 0);
    EXPECT_EQ(client.logouts, 0);
    EXPECT_EQ(terminated, 1);
}

namespace {

struct RecordingGrabber : IHotKeyGrabber
{
    // Writes identifier, modifiers and key as one text, so "1:3:X" is key X with modifiers 3 under
    // identifier 1. Returning true reports the key as free, so the window sees no conflict.
    bool Grab(int id, int modifiers, char16_t key) override
    {
        grabs << QStringLiteral("%1:%2:%3").arg(id).arg(modifiers).arg(QChar(key));
        return true;
    }
    void Release(int) override {}
    QStringList grabs;
};

} // namespace

TEST_F(MainWindow, UserFilesAreLoadedInOrderAtLoginAndABrokenOneIsReseeded)
{
    RecordingGrabber grabber;
    // Filled in by hand because make() has no way to pass the grabber, which is the last member
    // here.
    TMainForm::Environment env{client,    chats,       dialogs,    ui,      newState(), tmp.path(),
                               "Ostravo", {"Zamtrel"}, [](int) {}, nullptr, &grabber};
    TMainForm form(env);
    client.logIn();
    const QString user = folders.UserFolder;

    // The folder is given with a slash at the end here and without one further down; both must
    // lead to the same files.
    EXPECT_TRUE(form.LoadUserSettings(user + "/").isEmpty());
    // The user's folder is filled at the first login, so each of these files must exist once the
    // settings are loaded.
    for (const QString &name :
         {files::GroupConfig, files::StyleConfig, files::HotKeyConfig, files::HintAndSoundConfig,
          files::ReceiveFileConfig, files::SafeConfig, files::InputConfig, files::OfflineAutoResponseConfig})
        EXPECT_TRUE(QFile::exists(folders.User(name))) << name.toStdString();
    EXPECT_EQ(grabber.grabs, QStringList({"1:3:X", "2:3:S"}));
    EXPECT_EQ(form.Faces().DefaultFaceCount, 2);
    EXPECT_EQ(form.Safety().RecvFileSafeLevel, 1);

    // The user's own value survives the next login; a broken file is kept aside and its seed read instead.
    writeUser(
        files::StyleConfig,
        QByteArray(seed(files::StyleConfig)).replace("<LVCaptionStyle Value=\"0\"", "<LVCaptionStyle Value=\"2\""));
    // The closing tag is missing, so the file cannot be parsed. It carries level 0 while the seed
    // has 1, so reading 1 below proves that the value came from the seed.
    writeUser(files::SafeConfig, "<SafeConfig><RecvFileSafeLevel Value=\"0\"/>");
    EXPECT_TRUE(form.LoadUserSettings(user).isEmpty());
    EXPECT_EQ(form.Style().LVCaptionStyle, 2);
    EXPECT_EQ(form.Safety().RecvFileSafeLevel, 1);
    EXPECT_TRUE(QFile::exists(folders.User(files::SafeConfig) + ".broken"));
    // The settings have been loaded twice by now, but the list still holds only the two entries of
    // the first time.
    EXPECT_EQ(grabber.grabs.size(), 2) << "unchanged keys are not grabbed again";

    // A file that cannot be read even from its seed does not stop the login.
    QTemporaryDir seeds;
    // Copies the seeds to a folder of its own, so that one can be removed without touching the set
    // the fixture uses.
    for (const QString &name : QDir(folders.SeedFolder).entryList(QDir::Files))
        QFile::copy(folders.Seed(name), seeds.filePath(name));
    QFile::remove(seeds.filePath(files::HintAndSoundConfig));
    // The user's copy from the first login has to go too, or it would be read and the missing seed
    // would not be noticed.
    QFile::remove(folders.User(files::HintAndSoundConfig));
    folders.SeedFolder = seeds.path();
    TMainForm::Environment env2{client,    chats,       dialogs,    ui,      newState(), tmp.path(),
                                "Ostravo", {"Zamtrel"}, [](int) {}, nullptr, nullptr};
    TMainForm second(env2);
    // The result names the files that could not be loaded; an empty list, as in the calls above,
    // means that none failed.
    EXPECT_EQ(second.LoadUserSettings(user), QStringList({files::HintAndSoundConfig}));
    EXPECT_EQ(second.Style().LVCaptionStyle, 2) << "the files after it were read";
}

TEST_F(MainWindow, OptionSettersWriteTheirFiles)
{
    auto form = make();
    TOptionsStore &options = lastOptions();
    options.SetTalkingFormAlwaysOnTop(true); // before a login: kept, nothing written
    EXPECT_FALSE(QFile::exists(folders.User(files::StyleConfig)));
    // From here on the store knows the user's folder, so the next setter writes to the file at
    // once.
    form->LoadUserSettings(folders.UserFolder);
    options.SetCtrlEnterSendMessage(true);
    EXPECT_TRUE(user(files::StyleConfig).contains("<CtrlEnterSendMessage Value=\"True\"/>"));
    EXPECT_TRUE(user(files::StyleConfig).contains("<TalkingFormAlwaysOnTop Value=\"False\"/>"))
        << "the login read the user's own value";
    // This option belongs to the machine, not to the user, so it lands in the shared configuration
    // file.
    options.SetShowMainFormOnStart(false);
    EXPECT_TRUE(
        zamtest::readFile(folders.Machine(files::DefaultConfig)).contains("<ShowMainFormOnStart Value=\"False\"/>"));
}

TEST_F(MainWindow, TheTrayFlashesWhileMessagesWaitAndStopsWhenTheyAreRead)
{
    auto form = make();
    client.logIn();
    // The number only stands in for a message: an entry has to exist, and its content plays no
    // part here.
    form->NotRead().Add("bob", std::make_shared<int>(1));
    form->StartTrayFlashing();
    QTimer *timer = form->Timer("TimerForFlashTrayIcon");
    EXPECT_TRUE(timer->isActive());
    form->NotRead().Take("bob");
    // Taking the last message does not stop the timer directly, so the test lets the event loop
    // run until it has stopped.
    EXPECT_TRUE(zamtest::waitFor([&] { return !timer->isActive(); }, 2000));
}

// The read-message hot key opens what a double click on the tray icon opens: the newest unread entry; with nothing
// waiting, the window. While locked it opens nothing.
TEST_F(MainWindow, TheReadMessageHotKeyOpensWhatADoubleClickOnTheTrayOpens)
{
    auto form = make();
    client.logIn();
    form->NotRead().Add("bob", std::make_shared<int>(1));
    form->NotRead().Add("carol", std::make_shared<int>(2));
    // 1 is the identifier under which the read-message key is grabbed, as in "1:3:X" above.
    form->HotKeyPressed(1);
    form->TrayIcon()->Activated(QSystemTrayIcon::DoubleClick);
    // Both ways open carol, who was added last. The fake opens nothing and removes nothing, so the
    // same entry is still the newest for the double click.
    EXPECT_EQ(chats.unreadOpened, QStringList({"carol", "carol"}));
    chats.unreadOpened.clear();
    form->SetLocked(true);
    form->HotKeyPressed(1);
    EXPECT_TRUE(chats.unreadOpened.isEmpty());
    form->SetLocked(false);
    form->NotRead() = NotReadList();
    // The window is hidden first, otherwise finding it visible at the end would say nothing about
    // the hot key.
    form->hide();
    form->HotKeyPressed(1);
    EXPECT_TRUE(chats.unreadOpened.isEmpty());
    EXPECT_TRUE(form->isVisible()) << "nothing waits: the window comes forward";
}

TEST_F(MainWindow, QuitTellsTheGroupServiceAndLetsItGo)
{
    auto form = make();
    client.logIn();
    QStringList frames;
    // Giving the session a sender also brings it into being, so the quit has something to sign off
    // from. Frames end up in the list and not on a network.
    form->GroupSession().SetSenderForTest([&](const QString &frame) { frames << frame; });
    form->actQuit();
    // Checked with ASSERT because the lines below index into the list.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_TRUE(frames[0].contains("\"group.unsubscribe\"")) << frames[0].toStdString();
    EXPECT_TRUE(frames[0].contains("\"alice\"")) << frames[0].toStdString();
    EXPECT_FALSE(form->GroupSession().Exists());
    EXPECT_EQ(client.logouts, 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(MainWindow, LeavingAndDissolvingAGroupGoToTheGroupService)
{
    auto form = make();
    QStringList frames;
    form->GroupSession().SendWebGroupLeave("g1", "alice"); // none yet: nothing goes anywhere
    form->GroupSession().SetSenderForTest([&](const QString &frame) { frames << frame; });
    form->GroupSession().SendWebGroupLeave("g1", "alice");
    form->GroupSession().SendWebGroupRemove("g2");
    // Two frames for three calls: the request made before there was a sender was dropped and not
    // kept for later.
    ASSERT_EQ(frames.size(), 2);
    // Looks for single parts, so the order of the fields in the frame may change without failing
    // the test.
    for (const char *part : {"\"group.member.leave\"", "\"id\":\"g1\"", "\"userid\":\"alice\""})
        EXPECT_TRUE(frames[0].contains(QLatin1String(part))) << frames[0].toStdString();
    for (const char *part : {"\"group.remove\"", "\"id\":\"g2\""})
        EXPECT_TRUE(frames[1].contains(QLatin1String(part))) << frames[1].toStdString();
}

TEST_F(MainWindow, ColourAndSkinChoicesAreAppliedAndSaved)
{
    auto form = make();
    form->ColorItemClick(0xA6DFAB);
    EXPECT_EQ(form->UIMainColor(), 0xA6DFABu);
    EXPECT_EQ(dialogs.smsFormsColour, std::optional<int>(0xA6DFAB)) << "the open SMS windows take it too";
    // A second window over the same files; it can know the colour only from what the first one
    // saved.
    auto reread = make();
    EXPECT_EQ(reread->UIMainColor(), 0xA6DFABu) << "saved in the machine-wide file while logged out";

    const QString before = form->SkinName();
    form->SkinItemClick("NoSuchSkin");
    // One message and no more. The failed choice must also leave the skin name as it was, so the
    // name is noted before the click.
    EXPECT_EQ(ui.shown, QStringList{"错误: 加载界面时出错！"});
    EXPECT_EQ(form->SkinName(), before) << "the previous skin comes back";
    form->SkinItemClick("Graphite");
    EXPECT_EQ(form->SkinName(), "Graphite");
    EXPECT_EQ(make()->SkinName(), "Graphite");
}

// The windows beyond the chat windows (SMS, alerts, teams) hear of a new skin once, whether or not a colour of the
// look is set.
TEST_F(MainWindow, ANewSkinIsToldToTheOtherWindowsWithOrWithoutAColour)
{
    for (const bool coloured : {false, true}) {
        auto form = make();
        if (coloured)
            form->ColorItemClick(0xA6DFAB);
        int told = 0;
        // Set after the colour has been chosen, so that only the change of skin is counted.
        form->OnLookChanged = [&told] { ++told; };
        // Picks a skin other than the current one. The choice is saved, so the window of the
        // second round starts with the skin chosen in the first, and a fixed name would then be no
        // change.
        form->SkinItemClick(form->SkinName() == "Vista" ? "Graphite" : "Vista");
        EXPECT_EQ(told, 1) << coloured;
    }
}

namespace {
// Qt takes a plain function as its message handler, which cannot capture a local list, so the
// warnings are gathered here. The test empties the list before it starts.
QStringList g_warnings;
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

TEST_F(MainWindow, TheEdgeDockerHearsTheProgramLoseTheFocus)
{
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    auto form = make();
    // The earlier handler is put back as soon as the window is made, so that later warnings go
    // their usual way.
    qInstallMessageHandler(previous);
    // Qt prints this warning when a unique connection is asked for with a lambda, and then makes
    // no connection. The docker would miss the loss of focus without any other sign.
    for (const QString &w : g_warnings)
        EXPECT_FALSE(w.contains("unique connections")) << w.toStdString();
    TEdgeDocker *docker = form->EdgeDocker();
    ASSERT_NE(docker, nullptr);
    docker->Enabled = true;
    // With a login reported as running, the docker puts the hiding off and does not hide at once.
    docker->LoggingIn = [] { return true; };
    docker->SetDockSide(2);
    docker->HideAtScreenEdge();
    ASSERT_TRUE(docker->HideDeferred()) << "a login defers the hiding";
    // Emits the application's signal directly, so the test does not depend on a window system that
    // really moves the focus.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(docker->HideDeferred());
}

namespace {
// Records what the search window asks for and answers nothing: the callbacks handed to
// ListenSearch are dropped, so no results arrive.
struct QuietSearch : ISearchClient
{
    QStringList calls;
    void SearchUsers(int, const QString &, const QString &, int, int, bool) override { calls << "search"; }
    void RequestServerList() override { calls << "servers"; }
    QString OwnServerID() const override { return "S1"; }
    QString OwnLogin() const override { return "alice"; }
    void ListenSearch(std::function<void(int, int, int, const QList<SearchRow> &)>,
                      std::function<void(const QString &)>) override
    {
    }
};
} // namespace

TEST_F(MainWindow, TheFindUsersActionOpensTheOneSearchWindow)
{
    QuietSearch search;
    TSearchForms searches(search, ui, {});
    // Has to be set before make(), which copies it into the window's environment.
    findUsers = [&searches] { searches.ShowSearchForm(); };
    auto form = make();
    auto *action = form->findChild<QAction *>(QStringLiteral("actFindUsers"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("查找/添加好友(&S)..."));
    action->trigger();
    // Becomes null by itself when the form is deleted. A plain pointer would dangle after the
    // close below, and a new form could even get the same address.
    QPointer<TSearchForm> first = searches.Form();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("查找 / 添加好友"));
    EXPECT_EQ(search.calls, QStringList{"servers"}) << "showing asks for the regions";
    first->hide();
    action->trigger();
    EXPECT_EQ(searches.Form(), first.data()) << "one search window at a time";
    EXPECT_TRUE(first->isVisible()) << "the hidden one comes back";
    first->close();
    // A closed form is deleted only when its deferred delete event is handled. No event loop runs
    // here, so the event is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    action->trigger();
    ASSERT_TRUE(searches.Form());
    EXPECT_NE(searches.Form(), first.data()) << "a closed window is made again";
}

TEST_F(MainWindow, WithoutASearchWindowThereIsNoFindUsersAction)
{
    auto form = make();
    // Without the hook the action is not made at all, whereas the entries in TMainActions stay and
    // are disabled.
    EXPECT_EQ(form->findChild<QAction *>(QStringLiteral("actFindUsers")), nullptr);
}

TEST_F(MainWindow, APageBesideTheContactsIsATabToldEachTimeItComesToTheFront)
{
    auto form0 = make();
    EXPECT_EQ(form0->WorkAreaTabs(), nullptr) << "no pages beside the contacts: no tabs";
    int shown = 0;
    QPointer<QWidget> made;
    workAreaPages.push_back({QStringLiteral("tsNetWorkDisk"), QStringLiteral("网络硬盘"),
                             [&made](QWidget *parent) { return made = new QLabel(QStringLiteral("disk"), parent); },
                             [&shown] { ++shown; }});
    auto form = make();
    QTabWidget *tabs = form->WorkAreaTabs();
    ASSERT_NE(tabs, nullptr);
    // The contacts count as the first tab, so one extra page gives two. The first window, made
    // without pages, has no tab widget.
    ASSERT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("联系人"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("网络硬盘"));
    EXPECT_EQ(tabs->widget(1)->objectName(), QStringLiteral("tsNetWorkDisk"));
    ASSERT_TRUE(made);
    // The tab holds a container that carries the object name, and the page's own widget sits
    // somewhere inside it.
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(made));
    EXPECT_EQ(shown, 0) << "made, not shown";
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    // The tab is changed three times but comes to the front twice; going back to the contacts does
    // not count.
    EXPECT_EQ(shown, 2);
}

TEST_F(MainWindow, TheFaceStoreReplacesOnlyTheCustomFacesAndSavesThem)
{
    TSharedState &state = newState();
    InputConfigFile &list = state.Faces();
    list.FaceList.clear();
    list.FaceList.push_back(std::make_unique<TFace>("/faces/smile.gif", "/wx", "微笑", "", ""));
    // The count divides the list: the first face belongs to the program, and those after it are
    // the user's own.
    list.DefaultFaceCount = 1;
    list.FaceList.push_back(
        std::make_unique<TFace>("/my/a.gif", "", "旧的", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "未分组表情"));
    list.FaceCategories = {"未分组表情"};

    ShellFaceStore store(state);
    faces::TFaceBook book = store.Read();
    ASSERT_EQ(book.Faces.size(), 2);
    EXPECT_EQ(book.DefaultFaceCount, 1);
    // The two types order their fields differently: TFace starts with the file and has the name
    // third, while TFaceEntry starts with the name and has the file third.
    EXPECT_EQ(book.Faces[1], (faces::TFaceEntry{"旧的", "", "/my/a.gif", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "未分组表情"}));

    // The book's own copy of a default face never changes the program's.
    book.Faces[0].Name = "改过";
    // Changes every field of the custom face, so nothing of the old one can survive unnoticed.
    book.Faces[1] = {"新的", "/x", "/my/b.gif", "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB", "工作"};
    book.FaceCategories = {"未分组表情", "工作"};
    store.Write(book);
    ASSERT_EQ(list.FaceList.size(), 2u);
    // The changed name of the default face was ignored: writing takes over only the entries after
    // the default ones.
    EXPECT_EQ(list.FaceList[0]->Name, "微笑");
    EXPECT_EQ(list.FaceList[1]->MD5Code, "BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB");
    EXPECT_EQ(list.FaceList[1]->Category, "工作");
    EXPECT_EQ(list.FaceCategories, QStringList({"未分组表情", "工作"}));
    // Write also saves the user's file, with no further call.
    const QByteArray saved = user(files::InputConfig);
    EXPECT_TRUE(saved.contains("BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB")) << saved.toStdString();
    EXPECT_FALSE(saved.contains("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA")) << "the removed face left the file";
}
