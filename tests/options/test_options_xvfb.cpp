// Hot-key capture on a real X server: the options dialog runs in a probe program on a private Xvfb and the keys are
// pressed through XTest, so the edit sees the X server's own key events (a modifier's press does not yet report the
// modifier as held).
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QProcess>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

struct Probe
{
    QProcess process;
    QByteArray out;
    bool waitLine(const QByteArray &line)
    {
        return zamtest::waitFor([&] {
            out += process.readAllStandardOutput();
            return out.split('\n').contains(line);
        });
    }
};

void key(Display *dpy, KeySym sym, bool down)
{
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, sym), down ? True : False, CurrentTime);
    XSync(dpy, False);
}

void tap(Display *dpy, KeySym sym)
{
    key(dpy, sym, true);
    key(dpy, sym, false);
}

} // namespace

TEST(OptionsOnX11, HotKeysAreCapturedFromRealKeyEvents)
{
    zamtest::XServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Probe probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    probe.process.setProcessEnvironment(env);
    probe.process.start(QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/tests/options/options_hotkey_probe", {});
    ASSERT_TRUE(probe.process.waitForStarted(5000));
    ASSERT_TRUE(probe.waitLine("ready")) << probe.out.constData();

    // Ctrl held, then Alt, then X: the last modifier wins.
    key(dpy, XK_Control_L, true);
    key(dpy, XK_Alt_L, true);
    tap(dpy, XK_x);
    key(dpy, XK_Alt_L, false);
    key(dpy, XK_Control_L, false);
    EXPECT_TRUE(probe.waitLine("text:ALT+X")) << probe.out.constData();

    probe.process.write("shot\n");
    EXPECT_TRUE(probe.waitLine("shot"));

    // A letter alone and a digit with Shift change nothing; Backspace empties; Shift+Q is taken.
    tap(dpy, XK_q);
    key(dpy, XK_Shift_L, true);
    tap(dpy, XK_5);
    tap(dpy, XK_q);
    key(dpy, XK_Shift_L, false);
    EXPECT_TRUE(probe.waitLine("text:SHIFT+Q")) << probe.out.constData();
    EXPECT_FALSE(probe.out.contains("text:ALT+X\ntext:Q")) << probe.out.constData();
    tap(dpy, XK_BackSpace);
    EXPECT_TRUE(probe.waitLine("text:")) << probe.out.constData();

    probe.process.closeWriteChannel();
    EXPECT_TRUE(probe.process.waitForFinished(10000));
    XCloseDisplay(dpy);
}
