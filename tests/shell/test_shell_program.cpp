// The real program under a private X server and a private session bus (the test runs under dbus-run-session): it
// shows its window with the login panel, answers on the bus, and ends on the quit signal. The screen is saved to
// ${build}/artifacts/shell/program-start.png.
#include "app/shell/ShellBus.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/XWindows.h"

namespace {

QString program()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/apps/zamtrel/Zamtrel";
}

} // namespace

TEST(ZamtrelProgram, StartsShowsItsWindowAndEndsOnTheQuitSignal)
{
    ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";

    QTemporaryDir data;
    QProcess zamtrel;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    zamtrel.setProcessEnvironment(env);
    zamtrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zamtrel.start(program(), {});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));

    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::hasWindowTitled(dpy, "Ostravo"); }, 30000))
        << "the main window shows";
    EXPECT_TRUE(
        zamtest::waitFor([&] { return bus.interface()->isServiceRegistered(zam::app::kShellService).value(); }, 10000))
        << "the program is on the bus";
    QTest::qWait(800); // let it paint
    const QImage shot = zamtest::screenshot(dpy);
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/program-start.png"));
    XCloseDisplay(dpy);

    zam::app::ShellBus::BroadcastQuit(bus);
    EXPECT_TRUE(zamtrel.waitForFinished(15000)) << "the quit signal ends the program";
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(data.filePath("data/XML/DefaultConfig.XML")));
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();

    // A termination request ends it the same orderly way.
    zamtrel.start(program(), {});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));
    EXPECT_TRUE(
        zamtest::waitFor([&] { return bus.interface()->isServiceRegistered(zam::app::kShellService).value(); }, 10000));
    zamtrel.terminate();
    EXPECT_TRUE(zamtrel.waitForFinished(15000));
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();
}
