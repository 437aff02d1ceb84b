// The real program under a private X server with a real system tray against the demo server: the user types the demo
// login into the login panel (keys through XTest), the main window shows the logged-in work area, and a right click on
// the docked tray icon opens the tray menu. Screens are saved to ${build}/artifacts/login/.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/TrayHost.h"
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

TEST(LoginEndToEnd, TheDemoLoginTypedIntoTheLoginPanelShowsTheWorkArea)
{
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo({"--users", "300"});
    ASSERT_GT(demo.port, 0);
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    // The tray first: the program shows its icon only where a tray runs.
    zamtest::TrayHost tray(x.display, dpy);
    ASSERT_TRUE(tray.error.empty()) << tray.error;

    QTemporaryDir data;
    QProcess zamtrel;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true;zamtrel.contacts.info=true");
    zamtrel.setProcessEnvironment(env);
    zamtrel.start(buildDir() + "/apps/zamtrel/Zamtrel", {QStringLiteral("--server=127.0.0.1:%1").arg(demo.port)});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));
    QByteArray log;
    const auto logged = [&](const QByteArray &what) {
        log += zamtrel.readAllStandardError();
        return log.contains(what);
    };

    ASSERT_TRUE(zamtest::waitFor([&] { return logged("login panel ready"); }, 30000)) << log.toStdString();
    // The tray icon's window carries the program's title too, and is a top-level window of its own until the tray
    // takes it in: the main window is looked for once the icon is docked, and by its size.
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000))
        << "the tray icon is docked in the tray";
    Window main = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            main = zamtest::findWindowTitled(dpy, "Ostravo");
            return main != 0 && main != icon && zamtest::windowRect(dpy, main).width() >= 200;
        },
        30000))
        << "the main window shows";
    ASSERT_TRUE(activate(dpy, main)) << "the main window takes the keyboard";
    const QString dir = buildDir() + "/artifacts/login";
    QDir().mkpath(dir);
    typeText(dpy, "demo");
    key(dpy, XK_Return); // on to the password
    typeText(dpy, "demo");
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-login-panel.png"));
    key(dpy, XK_Return);

    if (!zamtest::waitFor([&] { return logged("work area shown for \"demo\""); }, 60000)) {
        zamtest::screenshot(dpy).save(dir + "/e2e-login-failed.png");
        FAIL() << "no work area after the login\n" << log.toStdString();
    }
    // The organisation of the demo: its company with 302 people in 15 branches.
    EXPECT_TRUE(zamtest::waitFor([&] { return logged("organisation shown: 302 users, 15 branches"); }, 30000))
        << log.toStdString();
    QTest::qWait(800); // let it paint
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-organisation.png"));

    // The friends page by its key, then the filter box by Ctrl+F and a keyword of pinyin initials.
    ASSERT_TRUE(activate(dpy, main)) << "the main window takes the keyboard";
    const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L), ctrl = XKeysymToKeycode(dpy, XK_Control_L);
    XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
    key(dpy, XK_3);
    XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
    XFlush(dpy);
    EXPECT_TRUE(zamtest::waitFor([&] { return logged("page shown: \"LVFriends\""); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-contacts.png"));
    XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
    key(dpy, XK_f);
    XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(300);
    typeText(dpy, "wang");
    EXPECT_TRUE(zamtest::waitFor([&] { return logged("filter \"wang\" found"); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-filter.png"));

    // The tray menu: a right click on the icon the tray docked.
    const QRect at = zamtest::windowRect(dpy, icon);
    ASSERT_TRUE(at.isValid()) << "the tray icon has a place";
    // A click the icon's window was not ready for is made again.
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
            XFlush(dpy);
            return zamtest::waitFor([&] { return logged("tray menu shown:"); }, 10000);
        },
        40000))
        << "the tray icon takes the right click\n"
        << log.toStdString();
    EXPECT_TRUE(logged("tray menu shown: 打开 Ostravo 主界面(&O) | 个人设置(&P)... | 网络设置(&N)... | 选项(&O)... | "
                       "消息管理器(&M)... | 打开接收文件夹(&F) | 帮助(&H) | 关于(&A)... | 退出(&X)"))
        << log.toStdString();
    // The menu window opens at the pointer, beside the icon; two items make it taller than a tool tip.
    EXPECT_TRUE(
        zamtest::waitFor([&] { return zamtest::findPopupNear(dpy, "Zamtrel", at.center(), 40, 36) != 0; }, 15000))
        << "a menu window maps at the tray icon";
    QTest::qWait(500); // let it paint
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-tray-menu.png"));
    XCloseDisplay(dpy);

    zamtrel.terminate();
    EXPECT_TRUE(zamtrel.waitForFinished(30000));
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();
}
