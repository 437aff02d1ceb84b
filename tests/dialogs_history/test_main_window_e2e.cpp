// The real program under a private X server against the demo server: the work area's main menu (Alt+M) opens the
// options dialog, the change-password window and the about box, each modal and gone with its close box; the login
// panel's links open the registration and the network settings; the update check and report run after login. Screens are saved to
// ${build}/artifacts/wiring/.
#include "FakeServer.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::altKey;
using zamtest::buildDir;
using zamtest::key;

namespace {

// The pop-ups the demo server's messages bring run web views; the tests may run as root, where their sandbox
// cannot.
void allowWebViewsAsRoot()
{
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
}

// The centre of the link text (pure blue pixels) in one half of the window's bottom strip; null when none.
QPoint linkInBottomStrip(Display *dpy, Window w, bool rightHalf)
{
    const QRect r = zamtest::windowRect(dpy, w);
    const QImage shot = zamtest::screenshot(dpy);
    QRect found;
    const int x0 = rightHalf ? r.center().x() : r.left();
    const int x1 = rightHalf ? r.right() : r.center().x();
    for (int y = std::max(0, r.bottom() - 80); y <= r.bottom() && y < shot.height(); ++y)
        for (int x = std::max(0, x0); x <= x1 && x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90)
                found = found.isNull() ? QRect(x, y, 1, 1) : found.united(QRect(x, y, 1, 1));
        }
    return found.isNull() ? QPoint() : found.center();
}

// The centre of the link text (pure blue pixels) in a band of the window's left 560 pixels between two heights below
// its top; null when none.
QPoint blueTextIn(Display *dpy, Window w, int top, int bottom)
{
    const QRect r = zamtest::windowRect(dpy, w);
    const QImage shot = zamtest::screenshot(dpy);
    QRect found;
    for (int y = std::max(0, r.top() + top); y <= r.top() + bottom && y < shot.height(); ++y)
        for (int x = std::max(0, r.left()); x <= r.left() + 560 && x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90)
                found = found.isNull() ? QRect(x, y, 1, 1) : found.united(QRect(x, y, 1, 1));
        }
    return found.isNull() ? QPoint() : found.center();
}

// A click into the window at a place relative to its top left corner, the window raised first.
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

void click(Display *dpy, QPoint at)
{
    XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
}

} // namespace

TEST(MainWindowEndToEnd, TheMainMenuOpensOptionsPasswordAndAbout)
{
    allowWebViewsAsRoot();
    zamtest::XServer x(QStringLiteral("1024x768x24"));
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
    // No update engine lies beside the program: the built-in check asks the login server; once the server list came,
    // the engine's result would be reported (there is no report address here, which the report says).
    EXPECT_TRUE(zamtest::waitFor([&] { return program.logged("built-in update check at \"127.0.0.1\""); }, 15000))
        << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return program.logged("no report address configured"); }, 15000))
        << program.log.toStdString();
    QTest::qWait(500);
    const QString dir = buildDir() + "/artifacts/wiring";
    QDir().mkpath(dir);

    struct Entry
    {
        KeySym item;
        QByteArray logLine;
        QByteArray title;
        QString shot;
    };
    const Entry entries[] = {
        {XK_o, "options dialog opened on page 0", "选项", "options-01-dialog.png"},
        {XK_w, "change-password window opened", "更改登录密码", "options-02-change-password.png"},
        {XK_a, "about box opened", "关于", "options-03-about.png"},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.title.toStdString());
        // The menu drops with Alt+M and its entry runs with its letter; a key the window did not take yet is tried
        // again, the window made active first.
        const bool opened = zamtest::waitFor(
            [&] {
                if (!zamtest::activate(dpy, program.main))
                    return false;
                altKey(dpy, XK_m);
                QTest::qWait(300);
                key(dpy, e.item);
                return zamtest::waitFor([&] { return program.logged(e.logLine); }, 3000);
            },
            30000);
        if (!opened)
            zamtest::screenshot(dpy).save(dir + "/failed-" + e.shot);
        ASSERT_TRUE(opened) << program.log.toStdString();
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000));
        QTest::qWait(500);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        zamtest::closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    }
}

// The login panel's "注册新用户" link opens the registration dialog; the demo server, an enterprise one, refuses the
// registration, which ends the dialog and hides the link. The network-settings link opens the options.
TEST(MainWindowEndToEnd, TheLoginPanelsLinkOpensTheRegistration)
{
    allowWebViewsAsRoot();
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true");
    program.process.setProcessEnvironment(env);
    program.dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(program.dpy, nullptr);
    Display *dpy = program.dpy;
    program.process.start(buildDir() + "/apps/zamtrel/Zamtrel", {QStringLiteral("--server=127.0.0.1:%1").arg(demo.port)});
    ASSERT_TRUE(program.process.waitForStarted(5000));
    ASSERT_TRUE(zamtest::waitFor([&] { return (program.main = zamtest::findWindowTitled(dpy, "Ostravo")) != 0; }, 30000));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("login panel ready"); }, 15000)) << program.log.toStdString();
    QTest::qWait(500);
    const QString dir = buildDir() + "/artifacts/wiring";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-00-login-panel.png"));

    const QPoint link = linkInBottomStrip(dpy, program.main, true);
    ASSERT_FALSE(link.isNull());
    click(dpy, link);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("registration dialog opened"); }, 15000))
        << program.log.toStdString();
    Window reg = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (reg = zamtest::findWindowTitled(dpy, "新用户注册", true)) != 0; }, 15000));
    // The demo server works in enterprise mode: the client's registration fails with its text, the dialog ends
    // without OK and the box tells why.
    Window refusal = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (refusal = zamtest::findWindowTitled(dpy, "注册失败", true)) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-01-enterprise-refusal.png"));
    EXPECT_EQ(zamtest::findWindowTitled(dpy, "新用户注册", true), 0ul);
    zamtest::closeWindow(dpy, refusal);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("registration dialog ended without OK"); }, 15000))
        << program.log.toStdString();
    // From now on the program knows the server's mode: the registration link is gone.
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-02-link-gone.png"));
    EXPECT_TRUE(linkInBottomStrip(dpy, program.main, true).isNull());

    // The network-settings link opens the options dialog on its connection page.
    const QPoint network = linkInBottomStrip(dpy, program.main, false);
    ASSERT_FALSE(network.isNull());
    click(dpy, network);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("options dialog opened on page 6"); }, 15000))
        << program.log.toStdString();
    Window options = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (options = zamtest::findWindowTitled(dpy, "选项", true)) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/options-04-network-from-login-panel.png"));
    zamtest::closeWindow(dpy, options);
}

// Against a server that registers (the messaging fake, not in enterprise mode), the login panel's "注册新用户" link
// opens the registration form with the server's check code; the form filled in by keys registers the new account,
// which the server then knows, and the program says so.
TEST(MainWindowEndToEnd, TheRegistrationFormRegistersANewAccount)
{
    allowWebViewsAsRoot();
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::FakeServer server;
    ASSERT_TRUE(server.isRunning());
    QTemporaryDir data;
    zamtest::DemoProgram program;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true");
    program.process.setProcessEnvironment(env);
    program.dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(program.dpy, nullptr);
    Display *dpy = program.dpy;
    program.process.start(buildDir() + "/apps/zamtrel/Zamtrel",
                          {QStringLiteral("--server=127.0.0.1:%1").arg(server.port())});
    ASSERT_TRUE(program.process.waitForStarted(5000));
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (program.main = zamtest::findWindowTitled(dpy, "Ostravo")) != 0; }, 30000));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("login panel ready"); }, 15000))
        << program.log.toStdString();
    QTest::qWait(500);
    const QString dir = buildDir() + "/artifacts/wiring";
    QDir().mkpath(dir);

    const QPoint link = linkInBottomStrip(dpy, program.main, true);
    ASSERT_FALSE(link.isNull());
    click(dpy, link);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("registration dialog opened"); }, 15000))
        << program.log.toStdString();
    Window reg = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (reg = zamtest::findWindowTitled(dpy, "新用户注册", true)) != 0; }, 15000));
    // The form replaces the waiting page once the server's check code has come: its picture (dark blue letters)
    // below the fields.
    const auto codeShown = [&] {
        const QRect r = zamtest::windowRect(dpy, reg);
        const QImage shot = zamtest::screenshot(dpy);
        for (int y = r.top() + 255; y < r.top() + 290 && y < shot.height(); ++y)
            for (int x = r.left() + 90; x < r.left() + 185 && x < shot.width(); ++x)
                if (const QRgb p = shot.pixel(x, y); qBlue(p) > 100 && qRed(p) < 90 && qGreen(p) < 90)
                    return true;
        return false;
    };
    ASSERT_TRUE(zamtest::waitFor(codeShown, 15000)) << zamtest::screenshot(dpy).save(dir + "/failed-register-form.png");
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-10-form.png"));

    // Account, password twice, name, no watchword, the first sex, the code as shown (the box makes it upper case).
    const QRect r = zamtest::windowRect(dpy, reg);
    click(dpy, r.topLeft() + QPoint(171, 74));
    zamtest::typeText(dpy, "newbie");
    zamtest::key(dpy, XK_Tab);
    zamtest::typeText(dpy, "pw1");
    zamtest::key(dpy, XK_Tab);
    zamtest::typeText(dpy, "pw1");
    zamtest::key(dpy, XK_Tab);
    zamtest::typeText(dpy, "newbie");
    zamtest::key(dpy, XK_Tab);
    zamtest::key(dpy, XK_Tab);
    zamtest::key(dpy, XK_Down);
    zamtest::key(dpy, XK_Tab);
    zamtest::typeText(dpy, "8a3f");
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-11-filled.png"));
    click(dpy, r.topLeft() + QPoint(138, 368));
    Window done = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (done = zamtest::findWindowTitled(dpy, "注册成功", true)) != 0; }, 15000))
        << program.log.toStdString() << zamtest::screenshot(dpy).save(dir + "/failed-register-sent.png");
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/register-12-registered.png"));
    zamtest::closeWindow(dpy, done);
    EXPECT_TRUE(zamtest::waitFor([&] { return program.logged("registration dialog ended with OK"); }, 15000))
        << program.log.toStdString();
    // The server knows the account now.
    const QJsonObject users = server.command({{"cmd", "users"}});
    bool known = false;
    for (const QJsonValue &u : users.value("users").toArray())
        known = known || (u.toObject().value("login").toString() == QStringLiteral("newbie") &&
                          u.toObject().value("display_name").toString() == QStringLiteral("newbie"));
    EXPECT_TRUE(known) << QJsonDocument(users).toJson().toStdString();
}

// After login the demo server pushes an SMS, two notices, a system message and a custom message, and a colleague comes
// and goes every 20 s: the SMS waits as unread, the notice line shows at the top of the main window, the system
// message pops up as a window at the bottom right, the custom message's smaller window in front of it, and the
// colleague's alert slides in. The daily-page button of the main window shows the portal's daily page in a window of
// its own.
TEST(MainWindowEndToEnd, NoticesSystemAndCustomMessagesAndOnlineAlertsShow)
{
    allowWebViewsAsRoot();
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    const QString failed =
        program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true;zamtrel.alerts.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    const QString dir = buildDir() + "/artifacts/mainweb";
    QDir().mkpath(dir);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    // The colleague's SMS waits as unread (the tray flashes for it) instead of opening a window.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("SMS queued as unread"); }, 30000))
        << program.log.toStdString();
    // The system message pops up as a window of its own.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("system message window 20261 shown: 系统消息"); }, 30000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "系统消息", true) != 0; }, 30000));
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "待办提醒", true) != 0; }, 30000))
        << program.log.toStdString();
    QTest::qWait(1500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/alerts-01-system-message-notice-and-custom-message.png"));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("line alert for"); }, 45000)) << program.log.toStdString();
    QTest::qWait(1000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/alerts-02-online-alert.png"));

    // The daily-page button, right of the two counters in the portal's row above the bottom row.
    clickAt(dpy, program.main, 150, 556);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("daily page asked for"); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("system message window 10000 shown: 每日新闻"); }, 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "每日新闻", true) != 0; }, 30000));
    QTest::qWait(2500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/alerts-03-daily-page.png"));
}

// The demo's web panels are tabs of the work area after the web pane: the first (a page with a login form) logs the
// demo account in by filling and posting the page's own form; a link of the page asking for a new window opens as a
// tab of the web pane. The advertisement strip stands above the bottom row.
TEST(MainWindowEndToEnd, WebPanelsLogInAndANewWindowOpensInTheWebPane)
{
    allowWebViewsAsRoot();
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo({"--advertisement"});
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    zamtest::DemoProgram program;
    const QString failed =
        program.startAndLogIn(x.display, data.path(), demo.port,
                              "zamtrel.shell.debug=true;zamtrel.alerts.info=true;zamtrel.contacts.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    const QString dir = buildDir() + "/artifacts/mainweb";
    QDir().mkpath(dir);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("web panels: 6"); }, 30000)) << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("advertisement shown"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(1500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/web-00-panel-tabs.png"));

    // The demo's pushes after login are through once the custom message's window shows.
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "待办提醒", true) != 0; }, 30000))
        << program.log.toStdString();
    // The server list names the demo's own server: the more-users page shows its organisation.
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("more-users page shows the server \"fake\""); }, 30000))
        << program.log.toStdString();
    clickAt(dpy, program.main, 170, 261);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("page shown: \"LVMoreUser\""); }, 15000))
        << program.log.toStdString();
    QTest::qWait(1500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/web-01-more-users-of-the-server.png"));

    // The first panel's tab, right of "网页" (below the notice line by then): its page's login form is filled with the
    // demo account and posted.
    clickAt(dpy, program.main, 270, 212);
    if (!zamtest::waitFor([&] { return program.logged("web panel opened: OA"); }, 15000)) {
        zamtest::screenshot(dpy).save(dir + "/failed-web-01-panel-tab.png");
        FAIL() << program.log.toStdString();
    }
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("web panel 0 logged in"); }, 30000))
        << program.log.toStdString();
    // The welcome page of the posted login shows its link (blue) in the page.
    QPoint link;
    const bool linkShown =
        zamtest::waitFor([&] { return !(link = blueTextIn(dpy, program.main, 230, 480)).isNull(); }, 30000);
    QTest::qWait(500);
    ASSERT_TRUE(linkShown) << zamtest::screenshot(dpy).save(dir + "/failed-web-01-no-link.png");
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/web-02-panel-logged-in.png"));

    // The link asks for a new window: it opens as a tab of the web pane, which comes to the front.
    click(dpy, link);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("web pane shows 1 pages"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(2000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/web-03-new-window-as-tab.png"));

    // The web panels' button beside the work area's tabs opens the options dialog on its web-panel page.
    const QRegularExpression place(QStringLiteral("web-panel button at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QRegularExpressionMatch button;
    for (auto it = place.globalMatch(QString::fromUtf8(program.log)); it.hasNext();)
        button = it.next();
    ASSERT_TRUE(button.hasMatch()) << program.log.toStdString();
    click(dpy, QPoint(button.captured(1).toInt() + button.captured(3).toInt() / 2,
                      button.captured(2).toInt() + button.captured(4).toInt() / 2));
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("web-panel button: options on the web-panel page"); },
                                 15000))
        << program.log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findDialogTitled(dpy, "选项") != 0; }, 15000))
        << program.log.toStdString();
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/web-04-web-panel-options.png"));
}
