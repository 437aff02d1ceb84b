// The real program under a private X server against the demo server: after the typed demo login the view menu is
// dropped by its button and shows the loaded options' check marks; a click on "show groups" turns it on and the
// choice is in the user's group file. Screens are saved to ${build}/artifacts/menus-e2e/.
#include "FakeLogind.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/TrayHost.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::altKey;
using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

namespace {

// Any character, Chinese too: a spare key code gets the character's key symbol for the moment, as input methods do.
void typeAny(Display *dpy, const QString &text)
{
    int min = 0, max = 0;
    XDisplayKeycodes(dpy, &min, &max);
    const KeyCode spare = KeyCode(max - 1);
    for (const QChar ch : text) {
        const uint u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '/' || u == '.') {
            key(dpy, XStringToKeysym(QByteArray(1, char(u)).constData()) ?: KeySym(u));
            continue;
        }
        KeySym syms[2] = {KeySym(0x01000000 | u), KeySym(0x01000000 | u)};
        XChangeKeyboardMapping(dpy, spare, 2, syms, 1);
        XSync(dpy, False);
        QTest::qWait(120); // the program reads the new map
        XTestFakeKeyEvent(dpy, spare, True, CurrentTime);
        XTestFakeKeyEvent(dpy, spare, False, CurrentTime);
        XSync(dpy, False);
        QTest::qWait(60);
    }
}

// Pixels of text (dark) in a picture.
int darkPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 90;
    return n;
}

} // namespace

TEST(MenusEndToEnd, TheViewMenuShowsItsMarksAndItsShowGroupsChoiceIsSaved)
{
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);

    QTemporaryDir data;
    QProcess zamtrel;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true;zamtrel.contacts.info=true");
    zamtrel.setProcessEnvironment(env);
    QByteArray log;
    const auto logged = [&](const QByteArray &what) {
        log += zamtrel.readAllStandardError();
        return log.contains(what);
    };
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Window main = 0;
    // Starts the program and logs in as demo by keys, as a user does, until the organisation shows.
    const auto startAndLogIn = [&] {
        log.clear();
        zamtrel.start(buildDir() + "/apps/zamtrel/Zamtrel", {QStringLiteral("--server=127.0.0.1:%1").arg(demo.port)});
        ASSERT_TRUE(zamtrel.waitForStarted(5000));
        ASSERT_TRUE(zamtest::waitFor([&] { return (main = zamtest::findWindowTitled(dpy, "Ostravo")) != 0; }, 30000));
        ASSERT_TRUE(zamtest::waitFor([&] { return logged("login panel ready"); }, 15000)) << log.toStdString();
        ASSERT_TRUE(activate(dpy, main)) << "the main window takes the keyboard";
        typeText(dpy, "demo");
        key(dpy, XK_Return);
        typeText(dpy, "demo");
        key(dpy, XK_Return);
        ASSERT_TRUE(zamtest::waitFor([&] { return logged("organisation shown:"); }, 30000)) << log.toStdString();
        QTest::qWait(800);
    };
    startAndLogIn();
    if (::testing::Test::HasFatalFailure())
        return;

    const QString dir = buildDir() + "/artifacts/menus-e2e";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/01-work-area.png"));

    // The view button by its key (Alt+V).
    XSetInputFocus(dpy, main, RevertToParent, CurrentTime);
    XFlush(dpy);
    const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
    XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
    key(dpy, XK_v);
    XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
    XFlush(dpy);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("view menu shown"); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/02-view-menu.png"));
    // The picture sizes: on an enterprise server the tree is on, so small or none.
    key(dpy, XK_i);
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/03-picture-sizes.png"));
    key(dpy, XK_Escape);
    key(dpy, XK_Escape);
    QTest::qWait(300);

    // "Show groups" by its letter: the choice is written to the user's group file at once.
    const auto openViewMenu = [&] {
        XSetInputFocus(dpy, main, RevertToParent, CurrentTime);
        XFlush(dpy);
        const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
        XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
        key(dpy, XK_v);
        XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
        XFlush(dpy);
    };
    log.clear();
    openViewMenu();
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("view menu shown"); }, 15000)) << log.toStdString();
    QTest::qWait(300);
    key(dpy, XK_g);
    const QString groupFile = data.path() + "/data/Users/demo/GroupConfig.XML";
    EXPECT_TRUE(
        zamtest::waitFor([&] { return zamtest::readFile(groupFile).contains("<ShowGroup Value=\"True\"/>"); }, 15000))
        << zamtest::readFile(groupFile).toStdString();
    log.clear();
    openViewMenu();
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("view menu shown"); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/04-show-groups-on.png"));
    key(dpy, XK_Escape);

    // A restart: the next login reads the choice back (and writes the group file again without losing it).
    zamtrel.terminate();
    ASSERT_TRUE(zamtrel.waitForFinished(15000));
    startAndLogIn();
    if (::testing::Test::HasFatalFailure())
        return;
    EXPECT_TRUE(zamtest::readFile(groupFile).contains("<ShowGroup Value=\"True\"/>"))
        << zamtest::readFile(groupFile).toStdString();
    openViewMenu();
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("view menu shown"); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/05-after-restart.png"));
    key(dpy, XK_Escape);

    XCloseDisplay(dpy);
    zamtrel.terminate();
    if (!zamtrel.waitForFinished(10000))
        zamtrel.kill();
}

namespace {

// A click at a point of the window, raised first: the demo's own messages and SMS windows come up now and then.
void clickAt(Display *dpy, Window w, int x, int y)
{
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
    QTest::qWait(150);
    const QRect r = zamtest::windowRect(dpy, w);
    XTestFakeMotionEvent(dpy, -1, r.left() + x, r.top() + y, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

} // namespace

// The address book and the network disk are tabs of the work area beside the contacts: the book shows demo's groups
// and the disk logs in to the demo's disk server with the messaging login and lists demo's folders.
TEST(MenusEndToEnd, TheAddressBookAndNetworkDiskTabsShowDemosData)
{
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    // The book is asked for with the friend list, before its tab is ever shown.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("address book groups received"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/wiring";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/book-00-work-area.png"));

    // The tabs below the search buttons: "联系人", "通讯录", "网络硬盘".
    clickAt(dpy, program.main, 100, 184);
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/book-01-groups.png"));

    clickAt(dpy, program.main, 175, 184);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("network disk page shown"); }, 15000))
        << program.log.toStdString();
    const bool listed = zamtest::waitFor([&] { return program.logged("network disk listed:"); }, 30000);
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/disk-01-listed.png"));
    ASSERT_TRUE(listed) << program.log.toStdString();

    // Back on the book: a group, then the import button of the book's bar; the import guide offers the
    // organisation's users, which come in the people picker. The demo's pushes after login are through by then (the
    // custom message's window is their last): the notice line stands, so the book's tabs stay where they are.
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "待办提醒", true) != 0; }, 30000))
        << program.log.toStdString();
    clickAt(dpy, program.main, 100, 212);
    QTest::qWait(500);
    clickAt(dpy, program.main, 93, 263);
    QTest::qWait(300);
    clickAt(dpy, program.main, 184, 385);
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/book-02-group-chosen.png"));
    Window guide = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (guide = zamtest::findWindowTitled(dpy, "导入联系人向导", true)) != 0; }, 15000));
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/book-03-import-guide.png"));
    clickAt(dpy, guide, 174, 91);
    Window picker = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (picker = zamtest::findWindowTitled(dpy, "选择用户", true)) != 0; }, 15000));
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/book-04-people-picker.png"));
}

// The team page of the contact pages lists the login's teams as the group service sends them, and a double click on
// a team opens its chat window.
TEST(MenusEndToEnd, TheTeamPageListsDemosTeamsAndOpensATeamChat)
{
    zamtest::XServer x(QStringLiteral("1280x800x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The demo writes where the program finds its group service into the program's data folder.
    QTemporaryDir data;
    zamtest::DemoServer demo({QStringLiteral("--data-dir"), data.path() + "/data"});
    ASSERT_GT(demo.port, 0);
    // The team chat window's web view: the test machines run as root, where the browser engine refuses its sandbox.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(
        x.display, data.path(), demo.port, "zamtrel.shell.info=true;zamtrel.chat.info=true;zamtrel.chat.debug=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    if (program.logged("group service not reached") || program.logged("no group service configured"))
        GTEST_SKIP() << "no group service in the demo (node and socket.io missing): " << program.log.toStdString();
    // The rows come as the service sends each team's data, named.
    for (const char *row : {"team page row 1001 演示项目组", "team page row 1002 市场推广群"})
        ASSERT_TRUE(zamtest::waitFor([&] { return program.logged(row); }, 30000)) << row << program.log.toStdString();
    const QString dir = buildDir() + "/artifacts/wiring";
    QDir().mkpath(dir);
    // The page buttons above the contacts: "我的群组" is the fourth.
    clickAt(dpy, program.main, 394, 231);
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/teams-01-team-page.png"));

    // A double click on the first team opens the team's chat window.
    const QRect r = zamtest::windowRect(dpy, program.main);
    XRaiseWindow(dpy, program.main);
    XTestFakeMotionEvent(dpy, -1, r.left() + 80, r.top() + 285, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XFlush(dpy);
    Window chat = 0;
    const bool opened =
        zamtest::waitFor([&] { return (chat = zamtest::findWindowTitled(dpy, "演示项目组", true)) != 0; }, 15000);
    QTest::qWait(1000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/teams-02-team-chat.png"));
    ASSERT_TRUE(opened) << "state " << int(program.process.state()) << " exit " << program.process.exitCode() << " "
                        << int(program.process.exitStatus()) << program.log.toStdString();

    // The window carries the team bar; Chinese text with a face goes out through the group service and shows in the
    // window, and the demo's answering member replies into it.
    const QString teams = buildDir() + "/artifacts/teams";
    QDir().mkpath(teams);
    ASSERT_TRUE(activate(dpy, chat)) << "the team window takes the keyboard";
    // The window logs where its tool-bar buttons stand.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("chat buttons:"); }, 15000));
    const auto clickButton = [&](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(name) + QStringLiteral(" (\\d+),(\\d+)"))
                .match(QString::fromUtf8(program.log.mid(program.log.lastIndexOf("chat buttons:"))));
        ASSERT_TRUE(m.hasMatch()) << name << program.log.toStdString();
        XTestFakeMotionEvent(dpy, -1, m.captured(1).toInt(), m.captured(2).toInt(), CurrentTime);
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
        XFlush(dpy);
    };
    typeAny(dpy, QStringLiteral("大家好，"));
    typeAny(dpy, QStringLiteral("/wx"));
    typeAny(dpy, QStringLiteral("开会了"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("team line sent to \"1001\""); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("team line of \"demo\" in \"1001\""); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("team line of \"xiaozhu\" in \"1001\""); }, 30000))
        << "the demo member's answer arrives" << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("message block from \"xiaozhu\""); }, 15000))
        << "the answer is shown in the open team window" << program.log.toStdString();
    EXPECT_FALSE(program.logged("群组消息不可用"));
    // The demo's pushes open windows of their own meanwhile (an SMS, staying on top): they go out of the way of the
    // clicks and pictures.
    const auto hideSms = [&] {
        if (const Window sms = zamtest::findWindowTitled(dpy, "陈杰 - 手机短信", true)) {
            XIconifyWindow(dpy, sms, DefaultScreen(dpy));
            XMoveWindow(dpy, sms, 1270, 790);
        }
        XSync(dpy, False);
    };
    hideSms();
    hideSms();
    activate(dpy, chat);
    QTest::qWait(1500); // let the page paint the answer
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-01-team-chat-answered.png"));

    // A picture from the picture button goes with the next line: the service has no copy, asks for it and gets it.
    // In a folder whose name types without remapping a key (a temporary folder's name has capitals): a remapped key
    // can reach a loaded program before it has read the new map, and the name comes out wrong.
    const QString pictures = QDir::tempPath() + "/zampic" + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(pictures));
    const auto removePictures = qScopeGuard([&] { QDir(pictures).removeRecursively(); });
    const QString picture = pictures + "/teampic.png";
    QImage image(48, 36, QImage::Format_RGB32);
    image.fill(QColor(30, 160, 60));
    ASSERT_TRUE(image.save(picture));
    hideSms();
    clickButton("spbPicture"); // "图片"
    Window chooser = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (chooser = zamtest::findWindowTitled(dpy, "插入图片", true)) != 0; }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(activate(dpy, chooser));
    typeAny(dpy, picture);
    key(dpy, XK_Return);
    // A completion list may take the first Enter.
    if (!zamtest::waitFor([&] { return !zamtest::findWindowTitled(dpy, "插入图片", true); }, 3000))
        key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(dpy, "插入图片", true); }, 15000))
        << (zamtest::screenshot(dpy).save(teams + "/e2e-chooser-left-open.png") ? "see e2e-chooser-left-open.png" : "");
    ASSERT_TRUE(activate(dpy, chat));
    typeAny(dpy, QStringLiteral("图"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("team line sent to \"1001\" with 1 pictures"); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("uploaded"); }, 15000))
        << "the service asked for the picture and got it" << program.log.toStdString();
    // The answering member sends a picture of its own, fetched from the service into the placeholder of its line.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("arrived for 1 placeholders"); }, 30000))
        << program.log.toStdString();
    hideSms();
    activate(dpy, chat);
    QTest::qWait(1500); // let the page paint the picture
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-02-team-chat-picture.png"));

    // The team bar's commands open the team windows: the details of the team, and the user picker of an invitation.
    hideSms();
    clickButton("spbSeeTeamOptions"); // "群资料"
    Window details = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (details = zamtest::findWindowTitled(dpy, "群组详细资料", true)) != 0; }, 15000))
        << program.log.toStdString();
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-03-team-details.png"));
    // Out of the way of the tool bar it may cover (no window manager iconifies it here).
    XIconifyWindow(dpy, details, DefaultScreen(dpy));
    XMoveWindow(dpy, details, 1270, 790);
    XSync(dpy, False);
    hideSms();
    clickButton("spbAddUser"); // "邀请"
    Window picker = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (picker = zamtest::findWindowTitled(dpy, "选择用户", true)) != 0; }, 15000))
        << program.log.toStdString();
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-04-invite-picker.png"));
    // The modal picker holds the keyboard: Escape cancels it.
    XSetInputFocus(dpy, picker, RevertToParent, CurrentTime);
    XSync(dpy, False);
    key(dpy, XK_Escape);
    EXPECT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(dpy, "选择用户", true); }, 15000));

    // Quitting the team from its bar: asked, told to the service, the window closes; the service's answer takes the
    // team off the page with an alert.
    hideSms();
    clickButton("spbQuitTeam"); // "退出群"
    Window question = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (question = zamtest::findWindowTitled(dpy, "提示", true)) != 0; }, 15000))
        << program.log.toStdString();
    XSetInputFocus(dpy, question, RevertToParent, CurrentTime);
    XSync(dpy, False);
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("left group \"1001\""); }, 15000))
        << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(dpy, "演示项目组", true); }, 15000))
        << "the team window closed";
    QTest::qWait(1000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-05-team-left.png"));

    // The team search finds the demo's open team by its number; the join request goes to the service and its
    // manager lets the user in: the team comes onto the page.
    clickAt(dpy, program.main, 37, 283); // "查找群组"
    Window search = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return (search = zamtest::findWindowTitled(dpy, "查找 / 添加群组", true)) != 0; }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(activate(dpy, search));
    typeText(dpy, "1004");
    key(dpy, XK_Return);
    // The first row of the result list fills with the service's answer.
    const QRect found = zamtest::windowRect(dpy, search);
    const QRect firstRow(found.left() + 30, found.top() + 88, 400, 16);
    ASSERT_TRUE(zamtest::waitFor([&] { return darkPixels(zamtest::screenshot(dpy).copy(firstRow)) > 20; }, 15000));
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-06-team-search.png"));
    // A double click on the found team opens the join request.
    XTestFakeMotionEvent(dpy, -1, found.left() + 136, found.top() + 96, CurrentTime);
    for (int i = 0; i < 2; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XFlush(dpy);
    Window join = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (join = zamtest::findWindowTitled(dpy, "添加群组", true)) != 0; }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(activate(dpy, join));
    typeAny(dpy, QStringLiteral("我是新同事"));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-07-join-team.png"));
    clickAt(dpy, join, 252, 247); // "确定"
    // The request went: the window says so.
    Window sent = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (sent = zamtest::findWindowTitled(dpy, "提示", true)) != 0; }, 15000))
        << program.log.toStdString();
    XSetInputFocus(dpy, sent, RevertToParent, CurrentTime);
    XSync(dpy, False);
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("team page row 1004 新人交流群"); }, 30000))
        << "the manager let the user in" << program.log.toStdString();
    QTest::qWait(1000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(teams + "/e2e-08-team-joined.png"));
}

TEST(MenusEndToEnd, TheProgramLogsOutBeforeTheSleepAndBackInAfterTheResume)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no private bus (run under dbus-run-session)";
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    shelltest::FakeLogind logind;
    ASSERT_TRUE(logind.Serve());
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    program.process.setProcessEnvironment(env);
    program.dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(program.dpy, nullptr);
    Display *dpy = program.dpy;
    program.process.start(buildDir() + "/apps/zamtrel/Zamtrel",
                          {QStringLiteral("--server=127.0.0.1:%1").arg(demo.port)});
    ASSERT_TRUE(program.process.waitForStarted(5000));
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (program.main = zamtest::findWindowTitled(dpy, "Ostravo")) != 0; }, 30000));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("login panel ready"); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("sleep delay lock held"); }, 15000))
        << program.log.toStdString();
    EXPECT_EQ(logind.inhibits, QStringList{"sleep/delay"});
    EXPECT_TRUE(logind.NewestLockHeld());

    // demo's login with "保存密码" ticked: from the password box, past the state button to the tick and back.
    ASSERT_TRUE(activate(dpy, program.main));
    typeText(dpy, "demo");
    key(dpy, XK_Return);
    typeText(dpy, "demo");
    key(dpy, XK_Tab);
    key(dpy, XK_Tab);
    key(dpy, XK_space);
    const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
    XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
    key(dpy, XK_Tab);
    key(dpy, XK_Tab);
    XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(300);
    const QString dir = buildDir() + "/artifacts/mainactions";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/10-login-saving-password.png"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("work area shown for"); }, 30000))
        << program.log.toStdString();

    ASSERT_TRUE(logind.SendPrepareForSleep(true));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("logged out for the sleep"); }, 15000))
        << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return !logind.NewestLockHeld(); }, 15000)) << "the machine may sleep";
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/11-logged-out-for-sleep.png"));

    program.log.clear();
    ASSERT_TRUE(logind.SendPrepareForSleep(false));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("logging in again after the resume"); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("work area shown for"); }, 30000))
        << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return logind.inhibits.size() == 2 && logind.NewestLockHeld(); }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/12-back-after-resume.png"));

    // The machine shuts down: the session ends with it, and the program logs out and ends by itself.
    program.log.clear();
    ASSERT_TRUE(logind.SendPrepareForShutdown(true));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("the desktop session ends"); }, 15000))
        << program.log.toStdString();
    EXPECT_TRUE(program.process.waitForFinished(30000)) << program.log.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    logind.Stop();
}
