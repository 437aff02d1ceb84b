#include "client/core/DesktopProbe.h"
#include "common/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

TEST(DesktopProbe, AsksTheXServerAndStaysSilentWithoutOne)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    {
        auto silent = MakeDesktopProbe();
        EXPECT_FALSE(silent->IdleMilliseconds().has_value());
        EXPECT_EQ(silent->ForegroundWindow(), IDesktopProbe::Foreground::NoWindow);
    }
    zamtest::XServer x;
    if (x.display.isEmpty()) {
        qputenv("DISPLAY", saved);
        GTEST_SKIP() << "no Xvfb";
    }
    qputenv("DISPLAY", x.display.toLatin1());
    {
        auto probe = MakeDesktopProbe();
        // A fresh server has seen no input; without a window manager nothing is in front.
        ASSERT_TRUE(probe->IdleMilliseconds().has_value());
        EXPECT_FALSE(probe->ScreenSaverRunning());
        EXPECT_EQ(probe->ForegroundWindow(), IDesktopProbe::Foreground::NoWindow);
    }
    if (saved.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
}

// The window manager can name a window that has closed by the time we ask about it: that must not end the program.
TEST(DesktopProbe, AnActiveWindowThatIsGoneIsNoWindow)
{
    zamtest::XServer x;
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", x.display.toLatin1());
    Display *dpy = XOpenDisplay(x.display.toLatin1().constData());
    ASSERT_NE(dpy, nullptr);
    const Window gone = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(dpy, gone);
    const unsigned long id = gone;
    XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&id), 1);
    XSync(dpy, False);
    {
        auto probe = MakeDesktopProbe();
        EXPECT_EQ(probe->ForegroundWindow(), IDesktopProbe::Foreground::NoWindow);
    }
    XCloseDisplay(dpy);
    if (saved.isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", saved);
}
