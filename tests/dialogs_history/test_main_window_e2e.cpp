// The real program under a private X server against the demo server: the work area's main menu (Alt+M) opens the
// options dialog, the change-password window and the about box, each modal and gone with its close box. Screens are saved to
// ${build}/artifacts/wiring/.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::buildDir;
using zamtest::key;

namespace {

void altKey(Display *dpy, KeySym sym)
{
    const KeyCode alt = XKeysymToKeycode(dpy, XK_Alt_L);
    XTestFakeKeyEvent(dpy, alt, True, CurrentTime);
    key(dpy, sym);
    XTestFakeKeyEvent(dpy, alt, False, CurrentTime);
    XFlush(dpy);
}

// The close box of the window's frame, as the window manager would send it.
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

TEST(MainWindowEndToEnd, TheMainMenuOpensOptionsPasswordAndAbout)
{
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
        ASSERT_TRUE(opened) << program.log.toStdString();
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000));
        QTest::qWait(500);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    }
}
