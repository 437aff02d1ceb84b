// The real program under a private X server against the demo server: after the typed demo login the main window's
// "消息管理器" button (Alt+H) opens the message-history manager, and a keyword typed into its search field (Alt+K)
// runs a search. Screens are saved to ${build}/artifacts/history/.
#include "client/history/ZamtrelDBHistory.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::altKey;
using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

namespace {

} // namespace

TEST(HistoryEndToEnd, TheMainWindowOpensTheManagerAndItSearches)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);

    QTemporaryDir data;
    {
        // Two greetings in demo's history before the program starts.
        zam::TZamtrelDBHistory seed;
        seed.SetUserID("demo");
        seed.Open(data.path() + "/data/Users/demo/MessageHistory.DAT");
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 0));
        seed.AddMessage("-1", "lina", "demo", t, "", "hello from lina", false);
        seed.AddMessage("-1", "demo", "lina", t.addSecs(60), "", "hello, lina", false);
        seed.AddMessage("-1", "demo", "lina", t.addSecs(120), "", "see you", false);
    }
    zamtest::DemoProgram program;
    const QString failed =
        program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true;zamtrel.history.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    const Window main = program.main;
    QByteArray &log = program.log;
    const auto logged = [&](const QByteArray &what) { return program.logged(what); };
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("organisation shown:"); }, 30000)) << log.toStdString();
    // The login's one history store opened in the login's own folder: once for every window that reads it.
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("history store of \"demo\" open:"); }, 15000))
        << log.toStdString();
    EXPECT_EQ(log.count("history store of \"demo\" open:"), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QString(data.path() + "/data/Users/demo/MessageHistory.DAT").toUtf8()))
        << log.toStdString();
    QTest::qWait(500);

    XSetInputFocus(dpy, main, RevertToParent, CurrentTime);
    XFlush(dpy);
    altKey(dpy, XK_h);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("history manager shown"); }, 15000)) << log.toStdString();
    Window manager = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (manager = zamtest::findWindowTitled(dpy, "消息管理器", true)) != 0; }, 15000));
    QTest::qWait(500);
    const QString dir = buildDir() + "/artifacts/history";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-01-opened.png"));

    // The manager comes up with the keyboard; the focus is set on it all the same.
    XSetInputFocus(dpy, manager, RevertToParent, CurrentTime);
    XSync(dpy, False);
    altKey(dpy, XK_k);
    typeText(dpy, "hello");
    key(dpy, XK_Return);
    const bool searched = zamtest::waitFor([&] { return logged("history search found 2"); }, 15000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-02-searched.png"));
    ASSERT_TRUE(searched) << log.toStdString();
}
