#include "client/core/DesktopProbe.h"
#include "common/XServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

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
