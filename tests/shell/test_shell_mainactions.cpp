// The main window's commands: every entry of the main menu runs its window or program (a table over a fake of the
// windows), the entries' states follow the login, an entry without its window stays disabled, the launchers refuse
// what they cannot open, the tray menu takes its entries before its quit; the signature editor on the top bar.
#include "app/shell/MainActions.h"
#include "app/shell/NoLoginClient.h"
#include "app/shell/SignatureEditor.h"
#include "common/FakeUserNotices.h"
#include "common/TestUtil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace zam::app;

namespace {

// Drives the command table of the main window and the signature box with the windows, the desktop
// and the login replaced by recorders. FakeWindows hands out hooks that add one line of text per
// request to a list, so a test triggers an action by its object name and compares that list.
// StateLogin supplies the login flags and tells its listener when they change, which is how the
// entries get enabled or disabled after construction. The signature tests first check the plain
// functions that fit a caption and choose what to send, then run the editor on a real, visible
// bar.
struct StateLogin : NoLoginClient
{
    LoginFlags Flags() const override { return flags; }
    // There is a single slot: a second listener replaces the first. The fixed key 1 is enough
    // because RemoveListener ignores its argument and empties the slot.
    int AddListener(LoginListener l) override
    {
        listener = std::move(l);
        return 1;
    }
    void RemoveListener(int) override { listener = {}; }
    void change(LoginFlags f)
    {
        // The flags are stored before the listener is called, so a listener that asks Flags() sees
        // the new state and not the previous one.
        flags = std::move(f);
        if (listener.stateChanged)
            listener.stateChanged();
    }
    LoginFlags flags;
    LoginListener listener;
};

// Both flags are set because being logged in without a link counts as another state: the table in
// TheEntriesFollowTheLogin enables far fewer entries for it.
LoginFlags loggedIn()
{
    LoginFlags f;
    f.loggedIn = f.connected = true;
    return f;
}

// The windows and the desktop, recording what each command asked for.
struct FakeWindows
{
    QStringList calls;
    QTemporaryDir folder;
    bool enterprise = false;
    QString webSite = QStringLiteral("https://www.example.com/help");

    // The closures keep a pointer to this object, so it has to outlive the TMainActions that
    // receives them; the tests declare it first. The web site and the program folder are copied
    // here, so webSite must be changed before the call, while enterprise is read on each request
    // and can be changed later.
    MainActionHooks hooks()
    {
        MainActionHooks h;
        // The inner closure takes its own copy of the text. A reference would dangle, because the
        // string passed to record is gone once the hook has been assigned.
        const auto record = [this](const QString &what) { return [this, what] { calls << what; }; };
        h.showOptions = [this](int page) { calls << QStringLiteral("options %1").arg(page); };
        h.showChangePassword = record("change password");
        h.showCreateTeam = record("create team");
        h.showCustomFacesManager = record("faces manager");
        h.showRegistration = record("registration");
        h.showFindUsers = record("find users");
        h.showMessagesManager = record("messages manager");
        h.showQRCode = record("qr code");
        h.showAbout = record("about");
        h.openFolder = [this](const QString &f) { calls << "folder " + f; };
        // Nothing is started. Returning true reports a successful start, so the caller has no
        // reason to show a notice.
        h.startProgram = [this](const QString &program, const QStringList &args) {
            calls << "start " + program + " " + args.join(' ');
            return true;
        };
        h.openUrl = [this](const QUrl &url) { calls << "url " + url.toString(); };
        // Only names the folder and does not make it. The main menu test relies on this to show
        // that the command creates it.
        h.receiveFolder = [this] { return folder.path() + "/Recv"; };
        h.languageName = [] { return QStringLiteral("简体中文"); };
        h.enterpriseMode = [this] { return enterprise; };
        h.programFolder = folder.path();
        h.webSite = webSite;
        return h;
    }
};

// The audio/video settings program, installed beside the programs.
void installSovik(const QString &folder)
{
    // A failed ASSERT in here leaves only this function, and the calling test goes on without the
    // program file.
    QFile program(folder + "/Sovik");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\n");
    program.close();
    // A file just written has no execute permission. The owner's bit is added to the permissions
    // it already has, so it can pass for a program.
    program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
}

// The pictures saved here are for people to look at. The signature test does not check whether the
// folder was made or the picture saved, so a failure there does not fail the test.
QString artifacts()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
}

// Separators become "-" and the other entries their object names, so one list comparison covers
// the order, the grouping and the completeness of a menu.
QStringList entryNames(const QMenu &menu)
{
    QStringList names;
    for (const QAction *a : menu.actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

} // namespace

TEST(MainActions, EveryEntryOfTheMainMenuRunsItsWindowOrProgram)
{
    FakeWindows windows;
    installSovik(windows.folder.path());
    StateLogin login;
    // The flags are set before the actions are built, and no change is announced afterwards. The
    // entries must therefore take the login state at construction, or the check for enabled
    // entries below would fail.
    login.flags = loggedIn();
    zam::test::FakeUserNotices notices;
    TMainActions actions(login, notices, windows.hooks());
    QMenu menu;
    actions.FillMainMenu(menu);

    const QString f = windows.folder.path();
    // Keyed by object name, so the order of the menu does not matter here. Two entries share
    // "options 0", and the entry for Sovik passes the language file whose name comes from the
    // languageName hook.
    const std::map<QString, QString> expected{
        {"actPersonalSet", "options 0"},
        {"actChangePass", "change password"},
        {"actOfflieAutoResponse", "options 11"},
        {"actConnectSet", "options 6"},
        {"actFindUsers", "find users"},
        {"actCreateTeam", "create team"},
        {"actMsgManager", "messages manager"},
        {"actCustomFacesManager", "faces manager"},
        {"actOpenRecvFileDir", "folder " + f + "/Recv"},
        {"actSovik", "start " + f + "/Sovik " + f + "/Languages/简体中文.ini"},
        {"actOptions", "options 0"},
        {"actShowQRCode", "qr code"},
        {"actReg", "registration"},
        {"actHelp", "url https://www.example.com/help"},
        {"actAbout", "about"},
    };
    // Every entry of the menu is in the table, and each runs exactly its own command.
    for (QAction *a : menu.actions()) {
        if (a->isSeparator())
            continue;
        SCOPED_TRACE(a->objectName().toStdString());
        const auto it = expected.find(a->objectName());
        // ASSERT rather than EXPECT, since the iterator is dereferenced below and must not be the
        // end of the map.
        ASSERT_NE(it, expected.end()) << "an entry without a known command";
        ASSERT_TRUE(a->isEnabled());
        // Cleared before each trigger, so the comparison also fails when an entry runs a second
        // command beside its own.
        windows.calls.clear();
        a->trigger();
        EXPECT_EQ(windows.calls, QStringList{it->second});
    }
    // The loop finds a menu entry missing from the table; this finds a table entry missing from
    // the menu. With the 15 commands above and n separators, the menu must hold n + 15 actions.
    EXPECT_EQ(entryNames(menu).count("-") + int(expected.size()), menu.actions().size());
    EXPECT_TRUE(notices.shown.isEmpty()) << notices.shown.join('\n').toStdString();
    // The receive folder did not exist yet: it is made, so the file manager opens it.
    EXPECT_TRUE(QDir(f + "/Recv").exists());
}

TEST(MainActions, TheEntriesFollowTheLogin)
{
    FakeWindows windows;
    StateLogin login;
    zam::test::FakeUserNotices notices;
    TMainActions actions(login, notices, windows.hooks());
    const QStringList always{"actShowQRCode", "actHelp", "actAbout"};
    // Logged out, the three entries that are always there are joined by the connection settings,
    // the options and the registration, six in all. While a login or a registration runs, these
    // three are disabled again.
    const QStringList withoutLoginRunning = always + QStringList{"actConnectSet", "actOptions", "actReg"};
    QStringList all;
    // Taken from the program's own list, so a new entry is automatically expected to be enabled
    // when logged in. The Sovik entry is among them although no such program is installed here:
    // its absence is reported on use and does not disable the entry.
    for (const QString &n : TMainActions::MainMenuEntries())
        if (n != "-")
            all << n;
    LoginFlags loggingIn;
    loggingIn.loggingIn = true;
    LoginFlags registering;
    registering.registering = true;
    // Still logged in but without a link. The expected entries are the same as when logged out.
    LoginFlags lostLink = loggedIn();
    lostLink.connected = false;
    struct Row
    {
        const char *what;
        LoginFlags flags;
        QStringList enabled;
    };
    const Row rows[] = {
        {"logged out", {}, withoutLoginRunning},
        {"logging in", loggingIn, always},
        {"registering", registering, always},
        {"logged in", loggedIn(), all},
        {"logged in, link lost", lostLink, withoutLoginRunning},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        login.change(row.flags);
        QStringList enabled;
        for (const QString &n : all)
            if (actions.Action(n)->isEnabled())
                enabled << n;
        // List equality depends on the order, and the two lists are put together in different
        // orders, so both are sorted first.
        enabled.sort();
        QStringList want = row.enabled;
        want.sort();
        EXPECT_EQ(enabled, want);
    }
    // An enterprise server registers nobody: the entry goes.
    EXPECT_TRUE(actions.Action("actReg")->isVisible());
    // The flag alone changes nothing on screen; the login change that follows makes the actions
    // ask the hook again and hide the entry.
    windows.enterprise = true;
    login.change(loggedIn());
    EXPECT_FALSE(actions.Action("actReg")->isVisible());
}

TEST(MainActions, WhileTheWindowIsLockedACommandOnlyBringsTheLockPanelForward)
{
    FakeWindows windows;
    bool locked = true;
    MainActionHooks hooks = windows.hooks();
    // Reads the local variable at each call. Below, the lock is lifted without any login change,
    // so the commands have to ask at the moment they are triggered and cannot rely on a stored
    // answer.
    hooks.locked = [&] { return locked; };
    hooks.showMainForm = [&] { windows.calls << "main window"; };
    StateLogin login;
    login.flags = loggedIn();
    zam::test::FakeUserNotices notices;
    TMainActions actions(login, notices, std::move(hooks));
    for (const char *name : {"actMsgManager", "actOptions", "actOpenRecvFileDir"})
        actions.Action(name)->trigger();
    // Three triggers give three requests for the main window and no line from the commands
    // themselves.
    EXPECT_EQ(windows.calls, QStringList({"main window", "main window", "main window"}));
    locked = false;
    windows.calls.clear();
    actions.Action("actMsgManager")->trigger();
    EXPECT_EQ(windows.calls, QStringList{"messages manager"});
}

TEST(MainActions, AnEntryWhoseWindowTheProgramDoesNotHaveStaysDisabled)
{
    FakeWindows windows;
    MainActionHooks hooks = windows.hooks();
    // The hooks are emptied before the actions are built, because TMainActions receives them in
    // its constructor.
    hooks.showCreateTeam = nullptr;
    hooks.startProgram = nullptr;
    StateLogin login;
    login.flags = loggedIn();
    zam::test::FakeUserNotices notices;
    TMainActions actions(login, notices, std::move(hooks));
    EXPECT_FALSE(actions.Action("actCreateTeam")->isEnabled());
    EXPECT_FALSE(actions.Action("actSovik")->isEnabled());
    EXPECT_TRUE(actions.Action("actFindUsers")->isEnabled());
    // A disabled QAction does not emit its signal when triggered, so the empty hook is not
    // reached.
    actions.Action("actCreateTeam")->trigger();
    EXPECT_TRUE(windows.calls.isEmpty());
}

TEST(MainActions, TheLaunchersSayWhatTheyNeedInsteadOfOpening)
{
    struct Row
    {
        const char *action;
        QString webSite;
        bool sovikInstalled;
        const char *notice;
    };
    // Each row leaves one reason to refuse: the Sovik row has a valid web address but no program,
    // and the help rows have the program but an empty address or one that is not a web address.
    const Row rows[] = {
        {"actSovik", "https://www.example.com/", false, "您还没有安装音视频设置程序！"},
        {"actHelp", "", true, "没有设置产品网站的地址"},
        {"actHelp", "file:///etc/passwd", true, "没有设置产品网站的地址"},
        {"actHelp", "javascript:alert(1)", true, "没有设置产品网站的地址"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.action) + " " + row.webSite.toStdString());
        FakeWindows windows;
        // Has to come before hooks(), which copies the address.
        windows.webSite = row.webSite;
        if (row.sovikInstalled)
            installSovik(windows.folder.path());
        StateLogin login;
        login.flags = loggedIn();
        zam::test::FakeUserNotices notices;
        TMainActions actions(login, notices, windows.hooks());
        actions.Action(row.action)->trigger();
        EXPECT_TRUE(windows.calls.isEmpty()) << windows.calls.join('\n').toStdString();
        // ASSERT, because first() on an empty list is not allowed.
        ASSERT_EQ(notices.shown.size(), 1);
        EXPECT_TRUE(notices.shown.first().contains(QString::fromUtf8(row.notice)))
            << notices.shown.first().toStdString();
    }
}

TEST(MainActions, OnlyAWebAddressIsAHelpAddress)
{
    // Blanks around the address are trimmed, and scheme and host come out in lower case while the
    // path keeps its own. An address without a scheme, with another scheme or without a host gives
    // an empty URL, which prints as an empty string.
    const std::pair<QString, QString> rows[] = {
        {"https://www.example.com/", "https://www.example.com/"},
        {"  http://help.example.org/zamtrel?x=1  ", "http://help.example.org/zamtrel?x=1"},
        {"HTTPS://Example.com/a", "https://example.com/a"},
        {"www.example.com", ""},
        {"file:///usr/bin/xterm", ""},
        {"javascript:alert(1)", ""},
        {"https:///no-host", ""},
        {"", ""},
    };
    for (const auto &[setting, url] : rows)
        EXPECT_EQ(HelpAddress(setting).toString(), url) << setting.toStdString();
}

TEST(MainActions, TheTrayMenuTakesItsEntriesBeforeItsQuit)
{
    FakeWindows windows;
    StateLogin login;
    zam::test::FakeUserNotices notices;
    TMainActions actions(login, notices, windows.hooks());
    QMenu tray;
    tray.addAction("open")->setObjectName("actOpenMainForm");
    tray.addSeparator();
    QAction *quit = tray.addAction("quit");
    quit->setObjectName("actQuit");
    // The menu starts as open, separator, quit. The entries go in front of quit, and the last
    // separator in the expected list comes from this call as well.
    actions.FillTrayMenu(tray, quit);
    EXPECT_EQ(entryNames(tray),
              QStringList({"actOpenMainForm", "-", "actPersonalSet", "actConnectSet", "actOptions", "-",
                           "actMsgManager", "actOpenRecvFileDir", "-", "actHelp", "actAbout", "-", "actQuit"}));
    // The same commands as the main menu's: the tray's options open the dialog on its first page.
    login.change(loggedIn());
    // The login change above is needed for actPersonalSet, which is disabled while logged out; its
    // trigger would otherwise record nothing.
    for (const char *name : {"actOptions", "actConnectSet", "actPersonalSet"})
        actions.Action(name)->trigger();
    EXPECT_EQ(windows.calls, QStringList({"options 0", "options 6", "options 0"}));
}

TEST(Signature, ACaptionWiderThanTheBarIsCutWithDotsAndHintedInFull)
{
    const QFont font;
    const QFontMetrics m(font);
    // The limit is measured with the same font as the captions: six characters plus one pixel.
    // Four characters therefore fit and the long sentence does not, whatever font the machine has.
    const int width = m.horizontalAdvance(QStringLiteral("今天天气很好")) + 1;
    const FittedCaption shortOne = FitWatchwordCaption(QStringLiteral("今天天气"), m, width);
    EXPECT_EQ(shortOne.caption, "今天天气");
    EXPECT_FALSE(shortOne.hintShown);
    const QString longText = QStringLiteral("今天天气很好，我们一起去公园散步吧");
    const FittedCaption longOne = FitWatchwordCaption(longText, m, width);
    EXPECT_TRUE(longOne.hintShown);
    EXPECT_TRUE(longOne.caption.endsWith("...")) << longOne.caption.toStdString();
    EXPECT_LE(m.horizontalAdvance(longOne.caption), width);
    // Without its three dots the caption must be an unchanged beginning of the text.
    EXPECT_TRUE(longText.startsWith(longOne.caption.chopped(3)));
    // Never shorter than three characters, however narrow.
    EXPECT_EQ(FitWatchwordCaption(longText, m, 1).caption.size(), 3);
}

TEST(Signature, WhatEndingTheEditingSends)
{
    struct Row
    {
        bool loggedIn;
        QString typed;
        QString own;
        // No value means that nothing is sent, while an empty string is sent and clears the
        // signature.
        std::optional<QString> sent;
    };
    // The typed text is trimmed before it is compared, so blanks around the old signature send
    // nothing, while "Hello" against "hello" counts as a change. The hint text left in the box is
    // not a signature, and nothing is sent while logged out.
    const Row rows[] = {
        {true, "  新签名 ", "旧签名", QString("新签名")}, {true, "旧签名", "旧签名", std::nullopt},
        {true, " 旧签名  ", "旧签名", std::nullopt},      {true, "Hello", "hello", QString("Hello")},
        {true, kWatchwordHint, "", std::nullopt},         {true, "", "旧签名", QString("")},
        {false, "新签名", "旧签名", std::nullopt},
    };
    for (const Row &r : rows)
        EXPECT_EQ(WatchwordToSend(r.loggedIn, r.typed, r.own), r.sent) << r.typed.toStdString();
}

TEST(Signature, AClickEditsTheSignatureAndEnterSendsAndShowsIt)
{
    QWidget bar;
    bar.setObjectName("pnlTop");
    auto *layout = new QVBoxLayout(&bar);
    auto *caption = new QLabel(QStringLiteral("旧签名"), &bar);
    caption->setObjectName("spbWatchword");
    layout->addWidget(caption);
    layout->addStretch(1);
    bar.resize(300, 120);
    bar.show();
    // The visibility checks below need a bar that is really shown, since a child widget is not
    // visible while its parent is hidden.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

    bool online = false;
    QString own = QStringLiteral("旧签名");
    QStringList sent;
    TSignatureEditor editor(bar, *caption,
                            {[&] { return online; }, [&] { return own; }, [] { return QStringLiteral("演示用户"); },
                             [&](const QString &name, const QString &text) { sent << name + "|" + text; }});
    // Logged out: a click opens nothing.
    QTest::mouseClick(caption, Qt::LeftButton);
    EXPECT_FALSE(editor.Editing());

    online = true;
    QTest::mouseClick(caption, Qt::LeftButton);
    ASSERT_TRUE(editor.Editing());
    EXPECT_FALSE(caption->isVisible());
    EXPECT_EQ(editor.Edit()->text(), own);
    // The whole old text is selected, so typing replaces it.
    EXPECT_EQ(editor.Edit()->selectedText(), own);
    QDir().mkpath(artifacts());
    editor.Edit()->setText(QStringLiteral("开会中，请留言"));
    bar.grab().save(artifacts() + "/signature-editing.png");
    QTest::keyClick(editor.Edit(), Qt::Key_Return);
    EXPECT_FALSE(editor.Editing());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(sent, QStringList{"演示用户|开会中，请留言"});
    // The send callback only records and own still holds the old signature, so the new caption
    // must come from the text in the box.
    EXPECT_EQ(caption->text(), "开会中，请留言");
    EXPECT_TRUE(caption->toolTip().isEmpty()) << "a signature that fits has no hint";

    // Unchanged: leaving the box sends nothing; Escape keeps the old one.
    own = QStringLiteral("开会中，请留言");
    sent.clear();
    // The signature was set by hand above, as a server would have stored it. Without that, ending
    // this unchanged edit would compare with the old signature and send the text again.
    editor.Begin();
    editor.End();
    editor.Begin();
    editor.Edit()->setText(QStringLiteral("不要这个"));
    QTest::keyClick(editor.Edit(), Qt::Key_Escape);
    EXPECT_TRUE(sent.isEmpty()) << sent.join('\n').toStdString();

    // A long one shows cut, with the whole text as its hint.
    const QString longText = QStringLiteral("这是一段非常非常长的个性签名，长到顶栏里放不下，只能显示一部分");
    editor.Begin();
    editor.Edit()->setText(longText);
    editor.End();
    EXPECT_TRUE(caption->text().endsWith("...")) << caption->text().toStdString();
    EXPECT_EQ(caption->toolTip(), longText);
    bar.grab().save(artifacts() + "/signature-long.png");
}
