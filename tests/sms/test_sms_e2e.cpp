// The real program under a private X server against the demo server: after the typed demo login a colleague's SMS
// arrives and opens that colleague's SMS window; a typed answer goes out and its row shows the server's result.
// Screens are saved to ${build}/artifacts/sms/.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

TEST(SmsEndToEnd, AColleaguesSMSArrivesAndTheAnswerGetsItsResult)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);

    QTemporaryDir data;
    QProcess zamtrel;
    QProcessEnvironment env = zamtest::programEnvironment(x.display, data.path());
    env.insert("QT_LOGGING_RULES", "zamtrel.shell.info=true;zamtrel.sms.info=true");
    zamtrel.setProcessEnvironment(env);
    QByteArray log;
    const auto logged = [&](const QByteArray &what) {
        log += zamtrel.readAllStandardError();
        return log.contains(what);
    };
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    Window main = 0;
    zamtrel.start(buildDir() + "/apps/zamtrel/Zamtrel", {QStringLiteral("--server=127.0.0.1:%1").arg(demo.port)});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));
    ASSERT_TRUE(zamtest::waitFor([&] { return (main = zamtest::findWindowTitled(dpy, "Ostravo")) != 0; }, 30000));
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("login panel ready"); }, 15000)) << log.toStdString();
    ASSERT_TRUE(activate(dpy, main));
    typeText(dpy, "demo");
    key(dpy, XK_Return);
    typeText(dpy, "demo");
    key(dpy, XK_Return);

    // The demo sends one SMS from the first colleague's phone a few seconds after the login.
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("sms received in:"); }, 30000)) << log.toStdString();
    const QString text = QString::fromUtf8(log);
    const QRegularExpressionMatch m = QRegularExpression("sms received in: ([^\\n]+)").match(text);
    ASSERT_TRUE(m.hasMatch());
    const QByteArray title = m.captured(1).trimmed().toUtf8();
    EXPECT_TRUE(title.endsWith(" - 手机短信")) << title.constData();
    Window sms = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (sms = zamtest::findWindowTitled(dpy, title, true)) != 0; }, 15000));
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/sms";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-01-received.png"));

    // The answer, typed into the window and sent with Enter, to the colleague's number.
    // The SMS window has no skinned title bar to watch: the keyboard goes to it and a click into its input box.
    const QRect r = zamtest::windowRect(dpy, sms);
    XSetInputFocus(dpy, sms, RevertToParent, CurrentTime);
    XTestFakeMotionEvent(dpy, -1, r.left() + r.width() / 2, r.bottom() - 75, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    QTest::qWait(500);
    typeText(dpy, "ok, see you at three");
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("sms result"); }, 15000)) << log.toStdString();
    EXPECT_TRUE(QString::fromUtf8(log).contains(QRegularExpression("sms result \\d+ 0")))
        << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-02-sent.png"));

    XCloseDisplay(dpy);
    zamtrel.terminate();
    if (!zamtrel.waitForFinished(10000))
        zamtrel.kill();
}
