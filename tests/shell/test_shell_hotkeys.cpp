// Global hot keys on a private X server: a key another client holds is reported as taken, a free one fires when
// pressed (keys pressed through XTest).
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QProcess>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

void press(Display *dpy, KeySym sym, bool down)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
}

} // namespace

TEST(HotKeys, ATakenKeyIsReportedAndAFreeOneFires)
{
    zamtest::XServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    // Another program holds Ctrl+Alt+S.
    XGrabKey(dpy, XKeysymToKeycode(dpy, XK_s), ControlMask | Mod1Mask, DefaultRootWindow(dpy), True, GrabModeAsync,
             GrabModeAsync);
    XSync(dpy, False);

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    probe.setProcessEnvironment(env);
    probe.start(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/tests/shell/hotkey_probe", {});
    ASSERT_TRUE(probe.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            out += probe.readAllStandardOutput();
            return out.contains('\n');
        },
        15000));
    EXPECT_EQ(out.trimmed(), "X=1 S=0");

    press(dpy, XK_Control_L, true);
    press(dpy, XK_Alt_L, true);
    press(dpy, XK_x, true);
    press(dpy, XK_x, false);
    press(dpy, XK_Alt_L, false);
    press(dpy, XK_Control_L, false);
    XFlush(dpy);
    EXPECT_TRUE(probe.waitForFinished(10000));
    out += probe.readAllStandardOutput();
    EXPECT_TRUE(out.contains("pressed 1")) << out.toStdString();
    XCloseDisplay(dpy);
    if (probe.state() != QProcess::NotRunning)
        probe.kill();
}
