// The real program under a private X server with a tray against the demo server: after the typed demo login a
// colleague's SMS arrives and waits as unread; a double click on the tray icon opens it in that colleague's SMS window;
// a typed answer goes out and its row shows the server's result. Then three colleagues and a customer of the address
// book are ticked in the recipient picker with the keyboard, and one SMS to them gets four results. Screens are saved
// to ${build}/artifacts/sms/.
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

    // The answer, typed into the window and sent with Enter, to the colleague's number: the keyboard goes to the
    // window and a click into its input box.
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
    // A fourth from the address book, two pages on ("全市", then "通讯录"): its first customer group is opened (its
    // contacts come from the server), and the first customer after the sub-group is ticked.
    const auto ctrlTab = [&] {
        const KeyCode ctrl = XKeysymToKeycode(dpy, XK_Control_L);
        XTestFakeKeyEvent(dpy, ctrl, True, CurrentTime);
        key(dpy, XK_Tab);
        XTestFakeKeyEvent(dpy, ctrl, False, CurrentTime);
        XSync(dpy, False);
    };
    // On the way, the city-wide page: its departments are there, and the first one opened fetches its people.
    ctrlTab();
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("city-wide departments listed in the picker:"); }, 15000))
        << log.toStdString();
    QTest::qWait(300);
    // The top department is opened; when only its sub-departments come (it has no people of its own), the first
    // of them is opened too.
    key(dpy, XK_Home);
    key(dpy, XK_Right);
    const auto peopleListed = [&] { return logged("city-wide people listed in the picker:"); };
    ASSERT_TRUE(zamtest::waitFor(
        [&] { return peopleListed() || QString::fromUtf8(log).count("city-wide departments listed") >= 2; }, 15000))
        << log.toStdString();
    if (!peopleListed()) {
        QTest::qWait(300);
        key(dpy, XK_Down);
        key(dpy, XK_Right);
    }
    const bool cityPeople = zamtest::waitFor(peopleListed, 15000);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-03a-picker-city.png"));
    ASSERT_TRUE(cityPeople) << log.toStdString();
    ctrlTab();
    QTest::qWait(300);
    key(dpy, XK_Home);
    key(dpy, XK_Down);
    key(dpy, XK_Right);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("address-book contacts listed in the picker:"); }, 15000))
        << log.toStdString();
    QTest::qWait(300);
    key(dpy, XK_Down);
    key(dpy, XK_Down);
    key(dpy, XK_space);
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-03b-picker-addressbook.png"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("sms recipients picked: 4"); }, 15000)) << log.toStdString();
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
    ASSERT_TRUE(zamtest::waitFor([&] { return logged("") && QString::fromUtf8(log).count(ok) >= 5; }, 20000))
        << log.toStdString();
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-05-group-sent.png"));

    // Another skin from the main window's "换肤" menu ("更改窗体样式", the first skin not in use) reaches the SMS
    // window. The button stands lower while the notice line (pale yellow) is shown above the own state.
    const QRect main = zamtest::windowRect(dpy, program.main);
    const QImage screen = zamtest::screenshot(dpy);
    const QColor line = screen.pixelColor(main.left() + 300, main.top() + 40);
    const bool noticeLine = line.red() > 240 && line.green() > 235 && line.blue() < 235;
    XTestFakeMotionEvent(dpy, -1, main.left() + 533, main.top() + (noticeLine ? 149 : 121), CurrentTime);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XSync(dpy, False);
    QTest::qWait(500);
    key(dpy, XK_w);
    QTest::qWait(300);
    key(dpy, XK_Return);
    if (!zamtest::waitFor([&] { return logged("sms window skin:"); }, 15000)) {
        zamtest::screenshot(dpy).save(dir + "/failed-e2e-06-skin.png");
        FAIL() << log.toStdString();
    }
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-06-skin.png"));
}
