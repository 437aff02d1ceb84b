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
    const QString picture = data.path() + "/teampic.png";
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
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::findWindowTitled(dpy, "插入图片", true); }, 15000));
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

namespace {

// Raises the top-level window that holds w, as a desktop keeps its panel above the windows (the pop-ups at the
// bottom right come over the tray here, where no window manager runs).
void raiseTopLevel(Display *dpy, Window w)
{
    for (;;) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            return;
        if (kids)
            XFree(kids);
        if (parent == root || parent == 0)
            break;
        w = parent;
    }
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
}

// The close box of a window's frame, as the window manager would send it.
void closeWindow(Display *dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

} // namespace

// The main menu (Alt+M) holds every main command: several are used by their letters and open their windows or say
// what they need; the tray menu, opened on the icon the tray docked, holds the options, help and about; a click on
// the own signature edits it, and the new one shows on the top bar. Screens are saved to
// ${build}/artifacts/mainactions/.
TEST(MenusEndToEnd, TheMainMenuTheTrayMenuAndTheSignature)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    // The help page goes to the browser the desktop names; here a script that writes down what it was given.
    const QString browser = data.path() + "/browser.sh";
    const QString opened = data.path() + "/browser-opened.txt";
    ASSERT_TRUE(zamtest::writeFile(browser, "#!/bin/sh\necho \"$@\" >> '" + opened.toUtf8() + "'\n"));
    QFile::setPermissions(browser, QFile::permissions(browser) | QFileDevice::ExeOwner);
    qputenv("BROWSER", browser.toUtf8());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");

    Display *probe = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(probe, nullptr);
    // The tray first: the program shows its icon only where a tray runs.
    zamtest::TrayHost tray(x.display, probe);
    ASSERT_TRUE(tray.error.empty()) << tray.error;

    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/mainactions";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/00-work-area.png"));

    // The main menu by Alt+M; a key the window did not take yet is tried again, the window made active first.
    const auto runEntry = [&](KeySym letter, const QByteArray &command, const QString &shot) {
        return zamtest::waitFor(
            [&] {
                if (!zamtest::activate(dpy, program.main))
                    return false;
                altKey(dpy, XK_m);
                if (!shot.isEmpty()) {
                    QTest::qWait(500);
                    zamtest::screenshot(dpy).save(dir + "/" + shot);
                }
                key(dpy, letter);
                return zamtest::waitFor([&] { return program.logged("main command " + command); }, 3000);
            },
            30000);
    };
    struct WindowEntry
    {
        KeySym letter;
        QByteArray command;
        QByteArray title;
        QString shot;
    };
    const WindowEntry windows[] = {
        {XK_t, "actCreateTeam", "创建群", "02-create-team.png"},
        {XK_s, "actFindUsers", "查找 / 添加好友", "03-find-users.png"},
        {XK_m, "actMsgManager", "消息管理器", "04-messages-manager.png"},
        // Audio/video settings: the program is not installed beside this build, which the box says.
        {XK_v, "actSovik", "提示", "05-no-sovik.png"},
    };
    bool first = true;
    for (const WindowEntry &e : windows) {
        SCOPED_TRACE(e.command.toStdString());
        ASSERT_TRUE(runEntry(e.letter, e.command, first ? QStringLiteral("01-main-menu.png") : QString()))
            << program.log.toStdString();
        first = false;
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000))
            << program.log.toStdString();
        QTest::qWait(600);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    }
    // Help: the product's web site in the browser.
    ASSERT_TRUE(runEntry(XK_h, "actHelp", {})) << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::readFile(opened).contains("https://www.example.com/"); }, 15000))
        << program.log.toStdString();

    // The notice line at the top of the main window (its light yellow): the pointer on it underlines the notice, and
    // a click opens the notice's page in the browser through the portal's login of the demo account.
    const auto noticeLine = [&] {
        const QRect r = zamtest::windowRect(dpy, program.main);
        const QImage shot = zamtest::screenshot(dpy);
        const int x = r.left() + r.width() / 2;
        for (int y = r.top(); y < r.top() + 120 && y < shot.height(); ++y)
            if (x < shot.width() && shot.pixel(x, y) == qRgb(0xFF, 0xFB, 0xE6))
                return QPoint(x, y + 10);
        return QPoint();
    };
    QPoint notice;
    ASSERT_TRUE(zamtest::waitFor([&] { return !(notice = noticeLine()).isNull(); }, 30000))
        << program.log.toStdString();
    XTestFakeMotionEvent(dpy, -1, notice.x(), notice.y(), CurrentTime);
    XFlush(dpy);
    QTest::qWait(600);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/05-notice-line-under-the-pointer.png"));
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    QString portal;
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            for (const QByteArray &line : zamtest::readFile(opened).split('\n'))
                if (line.contains("/Login.aspx?"))
                    portal = QString::fromUtf8(line.trimmed());
            return !portal.isEmpty();
        },
        15000))
        << zamtest::readFile(opened).toStdString();
    const QUrlQuery query{QUrl(portal)};
    EXPECT_TRUE(portal.startsWith("http://127.0.0.1:")) << portal.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(query.queryItemValue("LoginName").toLatin1()), "demo");
    EXPECT_EQ(QByteArray::fromBase64(query.queryItemValue("Password").toLatin1()),
              QCryptographicHash::hash("demo", QCryptographicHash::Md5).toHex());
    EXPECT_TRUE(
        QByteArray::fromBase64(query.queryItemValue("URL").toLatin1())
            .startsWith("/Messages/Default.aspx?url=AnnouncementManage.aspx%3Furl%3DShowAnnouncement.aspx%3Fid%3D"))
        << portal.toStdString();
    XTestFakeMotionEvent(dpy, -1, notice.x(), notice.y() + 200, CurrentTime);
    XFlush(dpy);

    // The tray menu: a right click on the docked icon; its about entry by its letter.
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000));
    const QRect at = zamtest::windowRect(dpy, icon);
    program.log.clear();
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            raiseTopLevel(dpy, icon);
            XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
            XFlush(dpy);
            return zamtest::waitFor([&] { return program.logged("tray menu shown:"); }, 10000);
        },
        40000))
        << program.log.toStdString();
    EXPECT_TRUE(
        program.logged("tray menu shown: 打开 Ostravo 主界面(&O) | 个人设置(&P)... | 网络设置(&N)... | "
                       "选项(&O)... | 消息管理器(&M)... | 打开接收文件夹(&F) | 帮助(&H) | 关于(&A)... | 退出(&X)"))
        << program.log.toStdString();
    ASSERT_TRUE(
        zamtest::waitFor([&] { return zamtest::findPopupNear(dpy, "Zamtrel", at.center(), 40, 100) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/06-tray-menu.png"));
    key(dpy, XK_a);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("main command actAbout"); }, 15000))
        << program.log.toStdString();
    Window about = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (about = zamtest::findWindowTitled(dpy, "关于", true)) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/07-about-from-tray.png"));
    closeWindow(dpy, about);
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "关于", true) == 0; }, 15000));

    // The signature lies under the own head picture (its blue figure): a click there opens the edit box; a click
    // that missed the caption is made a little lower.
    const auto headBottom = [&] {
        const QRect r = zamtest::windowRect(dpy, program.main);
        const QImage shot = zamtest::screenshot(dpy);
        int bottom = -1;
        for (int y = r.top() + 30; y < r.top() + 200 && y < shot.height(); ++y)
            for (int x = r.left() + 12; x < r.left() + 62; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qBlue(p) > 170 && qRed(p) < 90 && qGreen(p) > 80 && qGreen(p) < 170)
                    bottom = y;
            }
        return bottom < 0 ? QPoint() : QPoint(r.left() + 37, bottom);
    };
    program.log.clear();
    int tries = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            if (!zamtest::activate(dpy, program.main))
                return false;
            const QPoint head = headBottom();
            if (head.isNull())
                return false;
            const QPoint at = head + QPoint(0, 8 + 4 * (tries++ % 5));
            XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XFlush(dpy);
            return zamtest::waitFor([&] { return program.logged("signature editing started"); }, 2000);
        },
        40000))
        << program.log.toStdString();
    QTest::qWait(300);
    typeText(dpy, "inmeetingtill3");
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/08-signature-editing.png"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("signature sent: inmeetingtill3"); }, 15000))
        << program.log.toStdString();
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/09-signature-shown.png"));
}

// The main menu's and the tray menu's other entries, each used by its letter: the options open on each entry's page,
// the password, faces and QR-code windows open, the receive folder and the help page reach the desktop's opener; the
// tray's first entry shows the closed main window again, and its quit ends the program. Screens are saved to
// ${build}/artifacts/mainactions/.
TEST(MenusEndToEnd, EveryOtherMainAndTrayEntryOpensItsWindowOrReachesTheDesktop)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    // Folders and pages go to the desktop's opener; here a script of that name that writes down what it was given.
    const QString opened = data.path() + "/opened.txt";
    QDir().mkpath(data.path() + "/bin");
    const QString opener = data.path() + "/bin/xdg-open";
    ASSERT_TRUE(zamtest::writeFile(opener, "#!/bin/sh\necho \"$@\" >> '" + opened.toUtf8() + "'\n"));
    QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (data.path() + "/bin:").toLocal8Bit() + path);
    const std::shared_ptr<void> restore(nullptr, [&](void *) { qputenv("PATH", path); });

    Display *probe = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(probe, nullptr);
    zamtest::TrayHost tray(x.display, probe);
    ASSERT_TRUE(tray.error.empty()) << tray.error;
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/mainactions";
    QDir().mkpath(dir);

    // What an entry brings: a window of the title (closed again after its picture), a log line, or a line the
    // opener was given.
    struct Entry
    {
        std::vector<KeySym> keys;
        QByteArray command;
        QByteArray title;
        QByteArray logged;
        QByteArray openedLine;
        QString shot;
    };
    const auto check = [&](const Entry &e) {
        SCOPED_TRACE(e.shot.toStdString());
        if (!e.command.isEmpty())
            ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("main command " + e.command); }, 15000))
                << program.log.toStdString();
        if (!e.logged.isEmpty())
            EXPECT_TRUE(zamtest::waitFor([&] { return program.logged(e.logged); }, 15000)) << program.log.toStdString();
        if (!e.openedLine.isEmpty())
            EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::readFile(opened).contains(e.openedLine); }, 15000))
                << zamtest::readFile(opened).toStdString();
        if (e.title.isEmpty()) {
            QTest::qWait(300);
            return;
        }
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000))
            << program.log.toStdString();
        QTest::qWait(600);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    };
    const QByteArray receiveFolder = "file://" + data.path().toUtf8();
    const Entry mainEntries[] = {
        {{XK_p}, "actPersonalSet", "选项", "options dialog opened on page 0", {}, "20-main-personal-settings.png"},
        {{XK_w}, "actChangePass", "更改登录密码", {}, {}, "21-main-change-password.png"},
        {{XK_r}, "actOfflieAutoResponse", "选项", "options dialog opened on page 11", {}, "22-main-auto-reply.png"},
        {{XK_n}, "actConnectSet", "选项", "options dialog opened on page 6", {}, "23-main-network.png"},
        {{XK_e}, "actCustomFacesManager", "管理自定义表情", {}, {}, "24-main-faces.png"},
        {{XK_f}, "actOpenRecvFileDir", {}, {}, receiveFolder, "25-main-receive-folder"},
        {{XK_o}, "actOptions", "选项", "options dialog opened on page 0", {}, "26-main-options.png"},
        {{XK_q}, "actShowQRCode", "二维码", {}, {}, "27-main-qr-code.png"},
    };
    for (const Entry &e : mainEntries) {
        program.log.clear();
        ASSERT_TRUE(zamtest::waitFor(
            [&] {
                if (!zamtest::activate(dpy, program.main))
                    return false;
                altKey(dpy, XK_m);
                QTest::qWait(300);
                for (KeySym k : e.keys)
                    key(dpy, k);
                return zamtest::waitFor([&] { return program.logged("main command " + e.command); }, 3000);
            },
            30000))
            << e.shot.toStdString() << program.log.toStdString();
        check(e);
        if (HasFatalFailure())
            return;
    }

    // The tray menu by a right click on its icon (its panel raised over the pop-ups at the bottom right). Its open
    // entry and its options share the letter O: the first press picks the first, a second the other, Enter runs it.
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000));
    const QRect at = zamtest::windowRect(dpy, icon);
    const auto trayMenu = [&] {
        program.log.clear();
        return zamtest::waitFor(
            [&] {
                raiseTopLevel(dpy, icon);
                XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
                XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
                XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
                XFlush(dpy);
                return zamtest::waitFor([&] { return program.logged("tray menu shown:"); }, 10000) &&
                       zamtest::waitFor(
                           [&] { return zamtest::findPopupNear(dpy, "Zamtrel", at.center(), 40, 100) != 0; }, 5000);
            },
            40000);
    };
    const Entry trayEntries[] = {
        {{XK_p}, "actPersonalSet", "选项", "options dialog opened on page 0", {}, "30-tray-personal-settings.png"},
        {{XK_n}, "actConnectSet", "选项", "options dialog opened on page 6", {}, "31-tray-network.png"},
        {{XK_o, XK_o, XK_Return}, "actOptions", "选项", "options dialog opened on page 0", {}, "32-tray-options.png"},
        {{XK_m}, "actMsgManager", "消息管理器", {}, {}, "33-tray-messages-manager.png"},
        {{XK_f}, "actOpenRecvFileDir", {}, {}, receiveFolder, "34-tray-receive-folder"},
        {{XK_h}, "actHelp", {}, {}, "https://www.example.com/", "35-tray-help"},
    };
    for (const Entry &e : trayEntries) {
        QFile::remove(opened);
        ASSERT_TRUE(trayMenu()) << e.shot.toStdString() << program.log.toStdString();
        for (KeySym k : e.keys)
            key(dpy, k);
        check(e);
        if (HasFatalFailure())
            return;
    }

    // The closed main window comes back by the tray's first entry.
    closeWindow(dpy, program.main);
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(dpy, "Ostravo"); }, 15000));
    ASSERT_TRUE(trayMenu()) << program.log.toStdString();
    key(dpy, XK_o);
    key(dpy, XK_Return);
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::hasWindowTitled(dpy, "Ostravo"); }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/36-tray-open-main-window.png"));

    // Quit: the program logs out and ends.
    ASSERT_TRUE(trayMenu()) << program.log.toStdString();
    key(dpy, XK_x);
    EXPECT_TRUE(program.process.waitForFinished(30000)) << program.log.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
}

// Sleep and resume against a fake logind on the test's bus (the program finds it as its system bus): the program
// holds a sleep delay lock; before the sleep it logs out, shows the login panel and lets the lock go; after the
// resume it logs in again with the password saved at the login, and takes a new lock.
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
