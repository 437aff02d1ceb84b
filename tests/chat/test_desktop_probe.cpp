#include "client/core/DesktopProbe.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A private X server: Xvfb picks a free display number and writes it to the descriptor it is given.
struct XServer
{
    XServer()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!process.waitForStarted(5000))
            return;
        QByteArray out;
        while (!out.contains('\n') && process.waitForReadyRead(10000))
            out += process.readAllStandardOutput();
        if (out.trimmed().isEmpty())
            return;
        display = ":" + QString::fromLatin1(out.trimmed());
    }
    ~XServer()
    {
        process.terminate();
        process.waitForFinished(5000);
    }
    QProcess process;
    QString display;
};

} // namespace

TEST(DesktopProbe, AsksTheXServerAndStaysSilentWithoutOne)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    {
        auto silent = MakeDesktopProbe();
        EXPECT_FALSE(silent->IdleMilliseconds().has_value());
        EXPECT_EQ(silent->ForegroundWindow(), IDesktopProbe::Foreground::NoWindow);
    }
    XServer x;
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
