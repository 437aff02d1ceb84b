// The real program under a private X server with a tray against the demo server: after the typed demo login a
// colleague's SMS arrives and waits as unread; a double click on the tray icon opens it in that colleague's SMS window;
// a typed answer goes out and its row shows the server's result. Then three colleagues are ticked in the recipient
// picker with the keyboard, and one SMS to them gets three results. Screens are saved to ${build}/artifacts/sms/.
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
#include "common/TrayHost.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

TEST(SmsEndToEnd, AColleaguesSMSArrivesTheAnswerAndAGroupSMSGetTheirResults)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);

    // A tray, where the unread SMS is opened from.
    Display *trayDpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(trayDpy, nullptr);
    zamtest::TrayHost tray(x.display, trayDpy);
    if (!tray.error.empty())
        GTEST_SKIP() << tray.error;

    QTemporaryDir data;
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port,
                                                 "zamtrel.shell.info=true;zamtrel.sms.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    QByteArray &log = program.log;
    const auto logged = [&](const QByteArray &what) { return program.logged(what); };

    // The demo sends one SMS from the first colleague's phone a few seconds after the login: it waits as unread, and
    // a double click on the tray icon opens the newest unread entry, the colleague's SMS window showing it.
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("SMS queued as unread"); }, 30000)) << log.toStdString();
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000));
    const QRect at = zamtest::windowRect(dpy, icon);
    // A double click the icon's window was not ready for is made again.
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
            for (int i = 0; i < 2; ++i) {
                XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
                XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            }
            XFlush(dpy);
            return zamtest::waitFor([&] { return logged("sms received in:"); }, 5000);
        },
        30000))
        << log.toStdString();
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

    // The picker through the keyboard: from the view, back past "短信管理" to "选择用户(群发短信)".
    XTestFakeMotionEvent(dpy, -1, r.left() + r.width() / 2, r.top() + r.height() / 3, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    QTest::qWait(300);
    const auto shiftTab = [&] {
        const KeyCode shift = XKeysymToKeycode(dpy, XK_Shift_L);
        XTestFakeKeyEvent(dpy, shift, True, CurrentTime);
        key(dpy, XK_Tab);
        XTestFakeKeyEvent(dpy, shift, False, CurrentTime);
        XSync(dpy, False);
    };
    shiftTab();
    shiftTab();
    key(dpy, XK_space);
    Window picker = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (picker = zamtest::findWindowTitled(dpy, "选择联系人", true)) != 0; },
                                 15000));
    QTest::qWait(500);
    // The organisation page has the keyboard: the three colleagues after the demo's helper (who has no number) ticked.
    key(dpy, XK_Home);
    key(dpy, XK_Down);
    key(dpy, XK_space);
    for (int i = 0; i < 2; ++i) {
        key(dpy, XK_Down);
        key(dpy, XK_space);
    }
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-03-picker.png"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("sms recipients picked: 3"); }, 15000)) << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-04-recipients.png"));

    XTestFakeMotionEvent(dpy, -1, r.left() + 100, r.bottom() - 75, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    QTest::qWait(300);
    typeText(dpy, "meeting moved to three");
    key(dpy, XK_Return);
    const QRegularExpression ok("sms result \\d+ 0");
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("") && QString::fromUtf8(log).count(ok) >= 4; }, 20000))
        << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-05-group-sent.png"));

}
