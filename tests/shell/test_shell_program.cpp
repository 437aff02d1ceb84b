// The real program under a private X server and a private session bus (the test runs under dbus-run-session): it
// shows its window with the login panel, answers on the bus, and ends on the quit signal. The screen is saved to
// ${build}/artifacts/shell/program-start.png. Quitting writes the machine settings; a single sign-on start leaves no
// ticket on its command line.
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

    // The machine settings file was copied in at start; quitting writes it again, with the window's place.
    const QString defaults = data.filePath("data/XML/DefaultConfig.XML");
    ASSERT_TRUE(QFile::exists(defaults));
    ASSERT_TRUE(QFile::remove(defaults));
    zam::app::ShellBus::BroadcastQuit(bus);
    EXPECT_TRUE(zamtrel.waitForFinished(15000)) << "the quit signal ends the program";
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    QFile written(defaults);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the settings are written while the program quits";
    EXPECT_TRUE(written.readAll().contains("MainForm"));
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();

    // A termination request ends it the same orderly way. This start is a single sign-on one: its ticket is not left
    // on the command line every local user can read (the exchange goes to a closed port and fails).
    const QByteArray ticket = "c2VjcmV0LXNpZ24tb24tdGlja2V0";
    zamtrel.start(program(), {"vomk://sso", QString::fromLatin1(ticket), "--server=127.0.0.1:1"});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));
    EXPECT_TRUE(
        zamtest::waitFor([&] { return bus.interface()->isServiceRegistered(zam::app::kShellService).value(); }, 10000));
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(zamtrel.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray shown = cmdline.readAll();
    EXPECT_TRUE(shown.contains("vomk://sso")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--server=127.0.0.1:1")) << "the other arguments stay";
    EXPECT_FALSE(shown.contains(ticket.left(8))) << "the ticket is gone from /proc/PID/cmdline";
    zamtrel.terminate();
    EXPECT_TRUE(zamtrel.waitForFinished(15000));
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();
}
