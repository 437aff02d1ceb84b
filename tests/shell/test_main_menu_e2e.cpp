// The real program under a private X server against the demo: the main menu's and the tray menu's entries, the
// notice line's link and the signature editor; every other entry opens its window or reaches the desktop.
// Screens are saved to ${build}/artifacts/menus-e2e/.
#include "FakeLogind.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/TrayHost.h"
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using zamtest::altKey;
using zamtest::activate;
using zamtest::buildDir;
using zamtest::key;
using zamtest::typeText;

namespace {

// Raises the top-level window that holds w, as a desktop keeps its panel above the windows (the pop-ups at the
// bottom right come over the tray here, where no window manager runs).
void raiseTopLevel(Display *dpy, Window w)
{
    for (;;) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            return;
        if (kids)
            XFree(kids);
        if (parent == root || parent == 0)
            break;
        w = parent;
    }
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
}

} // namespace

// The main menu (Alt+M) holds every main command: several are used by their letters and open their windows or say
// what they need; the tray menu, opened on the icon the tray docked, holds the options, help and about; a click on
// the own signature edits it, and the new one shows on the top bar. Screens are saved to
// ${build}/artifacts/mainactions/.
TEST(MenusEndToEnd, TheMainMenuTheTrayMenuAndTheSignature)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    // The help page goes to the browser the desktop names; here a script that writes down what it was given.
    const QString browser = data.path() + "/browser.sh";
    const QString opened = data.path() + "/browser-opened.txt";
    ASSERT_TRUE(zamtest::writeFile(browser, "#!/bin/sh\necho \"$@\" >> '" + opened.toUtf8() + "'\n"));
    QFile::setPermissions(browser, QFile::permissions(browser) | QFileDevice::ExeOwner);
    qputenv("BROWSER", browser.toUtf8());
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");

    Display *probe = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(probe, nullptr);
    // The tray first: the program shows its icon only where a tray runs.
    zamtest::TrayHost tray(x.display, probe);
    ASSERT_TRUE(tray.error.empty()) << tray.error;

    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/mainactions";
    QDir().mkpath(dir);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/00-work-area.png"));

    // The main menu by Alt+M; a key the window did not take yet is tried again, the window made active first.
    const auto runEntry = [&](KeySym letter, const QByteArray &command, const QString &shot) {
        return zamtest::waitFor(
            [&] {
                if (!zamtest::activate(dpy, program.main))
                    return false;
                altKey(dpy, XK_m);
                if (!shot.isEmpty()) {
                    QTest::qWait(500);
                    zamtest::screenshot(dpy).save(dir + "/" + shot);
                }
                key(dpy, letter);
                return zamtest::waitFor([&] { return program.logged("main command " + command); }, 3000);
            },
            30000);
    };
    struct WindowEntry
    {
        KeySym letter;
        QByteArray command;
        QByteArray title;
        QString shot;
    };
    const WindowEntry windows[] = {
        {XK_t, "actCreateTeam", "创建群", "02-create-team.png"},
        {XK_s, "actFindUsers", "查找 / 添加好友", "03-find-users.png"},
        {XK_m, "actMsgManager", "消息管理器", "04-messages-manager.png"},
        // Audio/video settings: the program is not installed beside this build, which the box says.
        {XK_v, "actSovik", "提示", "05-no-sovik.png"},
    };
    bool first = true;
    for (const WindowEntry &e : windows) {
        SCOPED_TRACE(e.command.toStdString());
        ASSERT_TRUE(runEntry(e.letter, e.command, first ? QStringLiteral("01-main-menu.png") : QString()))
            << program.log.toStdString();
        first = false;
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000))
            << program.log.toStdString();
        QTest::qWait(600);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        zamtest::closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    }
    // Help: the product's web site in the browser.
    ASSERT_TRUE(runEntry(XK_h, "actHelp", {})) << program.log.toStdString();
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::readFile(opened).contains("https://www.example.com/"); }, 15000))
        << program.log.toStdString();

    // The notice line at the top of the main window (its light yellow): the pointer on it underlines the notice, and
    // a click opens the notice's page in the browser through the portal's login of the demo account.
    const auto noticeLine = [&] {
        const QRect r = zamtest::windowRect(dpy, program.main);
        const QImage shot = zamtest::screenshot(dpy);
        const int x = r.left() + r.width() / 2;
        for (int y = r.top(); y < r.top() + 120 && y < shot.height(); ++y)
            if (x < shot.width() && shot.pixel(x, y) == qRgb(0xFF, 0xFB, 0xE6))
                return QPoint(x, y + 10);
        return QPoint();
    };
    QPoint notice;
    ASSERT_TRUE(zamtest::waitFor([&] { return !(notice = noticeLine()).isNull(); }, 30000))
        << program.log.toStdString();
    XTestFakeMotionEvent(dpy, -1, notice.x(), notice.y(), CurrentTime);
    XFlush(dpy);
    QTest::qWait(600);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/05-notice-line-under-the-pointer.png"));
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    QString portal;
    EXPECT_TRUE(zamtest::waitFor(
        [&] {
            for (const QByteArray &line : zamtest::readFile(opened).split('\n'))
                if (line.contains("/Login.aspx?"))
                    portal = QString::fromUtf8(line.trimmed());
            return !portal.isEmpty();
        },
        15000))
        << zamtest::readFile(opened).toStdString();
    const QUrlQuery query{QUrl(portal)};
    EXPECT_TRUE(portal.startsWith("http://127.0.0.1:")) << portal.toStdString();
    EXPECT_EQ(QByteArray::fromBase64(query.queryItemValue("LoginName").toLatin1()), "demo");
    EXPECT_EQ(QByteArray::fromBase64(query.queryItemValue("Password").toLatin1()),
              QCryptographicHash::hash("demo", QCryptographicHash::Md5).toHex());
    EXPECT_TRUE(
        QByteArray::fromBase64(query.queryItemValue("URL").toLatin1())
            .startsWith("/Messages/Default.aspx?url=AnnouncementManage.aspx%3Furl%3DShowAnnouncement.aspx%3Fid%3D"))
        << portal.toStdString();
    XTestFakeMotionEvent(dpy, -1, notice.x(), notice.y() + 200, CurrentTime);
    XFlush(dpy);

    // The tray menu: a right click on the docked icon; its about entry by its letter.
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000));
    const QRect at = zamtest::windowRect(dpy, icon);
    program.log.clear();
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            raiseTopLevel(dpy, icon);
            XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
            XFlush(dpy);
            return zamtest::waitFor([&] { return program.logged("tray menu shown:"); }, 10000);
        },
        40000))
        << program.log.toStdString();
    EXPECT_TRUE(
        program.logged("tray menu shown: 打开 Ostravo 主界面(&O) | 个人设置(&P)... | 网络设置(&N)... | "
                       "选项(&O)... | 消息管理器(&M)... | 打开接收文件夹(&F) | 帮助(&H) | 关于(&A)... | 退出(&X)"))
        << program.log.toStdString();
    ASSERT_TRUE(
        zamtest::waitFor([&] { return zamtest::findPopupNear(dpy, "Zamtrel", at.center(), 40, 100) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/06-tray-menu.png"));
    key(dpy, XK_a);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("main command actAbout"); }, 15000))
        << program.log.toStdString();
    Window about = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (about = zamtest::findWindowTitled(dpy, "关于", true)) != 0; }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/07-about-from-tray.png"));
    zamtest::closeWindow(dpy, about);
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "关于", true) == 0; }, 15000));

    // The signature lies under the own head picture (its blue figure): a click there opens the edit box; a click
    // that missed the caption is made a little lower.
    const auto headBottom = [&] {
        const QRect r = zamtest::windowRect(dpy, program.main);
        const QImage shot = zamtest::screenshot(dpy);
        int bottom = -1;
        for (int y = r.top() + 30; y < r.top() + 200 && y < shot.height(); ++y)
            for (int x = r.left() + 12; x < r.left() + 62; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qBlue(p) > 170 && qRed(p) < 90 && qGreen(p) > 80 && qGreen(p) < 170)
                    bottom = y;
            }
        return bottom < 0 ? QPoint() : QPoint(r.left() + 37, bottom);
    };
    program.log.clear();
    int tries = 0;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            if (!zamtest::activate(dpy, program.main))
                return false;
            const QPoint head = headBottom();
            if (head.isNull())
                return false;
            const QPoint at = head + QPoint(0, 8 + 4 * (tries++ % 5));
            XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XFlush(dpy);
            return zamtest::waitFor([&] { return program.logged("signature editing started"); }, 2000);
        },
        40000))
        << program.log.toStdString();
    QTest::qWait(300);
    typeText(dpy, "inmeetingtill3");
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/08-signature-editing.png"));
    key(dpy, XK_Return);
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("signature sent: inmeetingtill3"); }, 15000))
        << program.log.toStdString();
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/09-signature-shown.png"));
}

// The main menu's and the tray menu's other entries, each used by its letter: the options open on each entry's page,
// the password, faces and QR-code windows open, the receive folder and the help page reach the desktop's opener; the
// tray's first entry shows the closed main window again, and its quit ends the program. Screens are saved to
// ${build}/artifacts/mainactions/.
TEST(MenusEndToEnd, EveryOtherMainAndTrayEntryOpensItsWindowOrReachesTheDesktop)
{
    zamtest::XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    zamtest::DemoServer demo;
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    // Folders and pages go to the desktop's opener; here a script of that name that writes down what it was given.
    const QString opened = data.path() + "/opened.txt";
    QDir().mkpath(data.path() + "/bin");
    const QString opener = data.path() + "/bin/xdg-open";
    ASSERT_TRUE(zamtest::writeFile(opener, "#!/bin/sh\necho \"$@\" >> '" + opened.toUtf8() + "'\n"));
    QFile::setPermissions(opener, QFile::permissions(opener) | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", (data.path() + "/bin:").toLocal8Bit() + path);
    const std::shared_ptr<void> restore(nullptr, [&](void *) { qputenv("PATH", path); });

    Display *probe = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(probe, nullptr);
    zamtest::TrayHost tray(x.display, probe);
    ASSERT_TRUE(tray.error.empty()) << tray.error;
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("organisation shown:"); }, 30000))
        << program.log.toStdString();
    QTest::qWait(800);
    const QString dir = buildDir() + "/artifacts/mainactions";
    QDir().mkpath(dir);

    // What an entry brings: a window of the title (closed again after its picture), a log line, or a line the
    // opener was given.
    struct Entry
    {
        std::vector<KeySym> keys;
        QByteArray command;
        QByteArray title;
        QByteArray logged;
        QByteArray openedLine;
        QString shot;
    };
    const auto check = [&](const Entry &e) {
        SCOPED_TRACE(e.shot.toStdString());
        if (!e.command.isEmpty())
            ASSERT_TRUE(zamtest::waitFor([&] { return program.logged("main command " + e.command); }, 15000))
                << program.log.toStdString();
        if (!e.logged.isEmpty())
            EXPECT_TRUE(zamtest::waitFor([&] { return program.logged(e.logged); }, 15000)) << program.log.toStdString();
        if (!e.openedLine.isEmpty())
            EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::readFile(opened).contains(e.openedLine); }, 15000))
                << zamtest::readFile(opened).toStdString();
        if (e.title.isEmpty()) {
            QTest::qWait(300);
            return;
        }
        Window w = 0;
        ASSERT_TRUE(zamtest::waitFor([&] { return (w = zamtest::findWindowTitled(dpy, e.title, true)) != 0; }, 15000))
            << program.log.toStdString();
        QTest::qWait(600);
        EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/" + e.shot));
        zamtest::closeWindow(dpy, w);
        EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, e.title, true) == 0; }, 15000));
    };
    const QByteArray receiveFolder = "file://" + data.path().toUtf8();
    const Entry mainEntries[] = {
        {{XK_p}, "actPersonalSet", "选项", "options dialog opened on page 0", {}, "20-main-personal-settings.png"},
        {{XK_w}, "actChangePass", "更改登录密码", {}, {}, "21-main-change-password.png"},
        {{XK_r}, "actOfflieAutoResponse", "选项", "options dialog opened on page 11", {}, "22-main-auto-reply.png"},
        {{XK_n}, "actConnectSet", "选项", "options dialog opened on page 6", {}, "23-main-network.png"},
        {{XK_e}, "actCustomFacesManager", "管理自定义表情", {}, {}, "24-main-faces.png"},
        {{XK_f}, "actOpenRecvFileDir", {}, {}, receiveFolder, "25-main-receive-folder"},
        {{XK_o}, "actOptions", "选项", "options dialog opened on page 0", {}, "26-main-options.png"},
        {{XK_q}, "actShowQRCode", "二维码", {}, {}, "27-main-qr-code.png"},
    };
    for (const Entry &e : mainEntries) {
        program.log.clear();
        ASSERT_TRUE(zamtest::waitFor(
            [&] {
                if (!zamtest::activate(dpy, program.main))
                    return false;
                altKey(dpy, XK_m);
                QTest::qWait(300);
                for (KeySym k : e.keys)
                    key(dpy, k);
                return zamtest::waitFor([&] { return program.logged("main command " + e.command); }, 3000);
            },
            30000))
            << e.shot.toStdString() << program.log.toStdString();
        check(e);
        if (HasFatalFailure())
            return;
    }

    // The tray menu by a right click on its icon (its panel raised over the pop-ups at the bottom right). Its open
    // entry and its options share the letter O: the first press picks the first, a second the other, Enter runs it.
    Window icon = 0;
    ASSERT_TRUE(zamtest::waitFor([&] { return (icon = zamtest::findDockedWindow(dpy, "Zamtrel")) != 0; }, 30000));
    const QRect at = zamtest::windowRect(dpy, icon);
    const auto trayMenu = [&] {
        program.log.clear();
        return zamtest::waitFor(
            [&] {
                raiseTopLevel(dpy, icon);
                XTestFakeMotionEvent(dpy, -1, at.center().x(), at.center().y(), CurrentTime);
                XTestFakeButtonEvent(dpy, 3, True, CurrentTime);
                XTestFakeButtonEvent(dpy, 3, False, CurrentTime);
                XFlush(dpy);
                return zamtest::waitFor([&] { return program.logged("tray menu shown:"); }, 10000) &&
                       zamtest::waitFor(
                           [&] { return zamtest::findPopupNear(dpy, "Zamtrel", at.center(), 40, 100) != 0; }, 5000);
            },
            40000);
    };
    const Entry trayEntries[] = {
        {{XK_p}, "actPersonalSet", "选项", "options dialog opened on page 0", {}, "30-tray-personal-settings.png"},
        {{XK_n}, "actConnectSet", "选项", "options dialog opened on page 6", {}, "31-tray-network.png"},
        {{XK_o, XK_o, XK_Return}, "actOptions", "选项", "options dialog opened on page 0", {}, "32-tray-options.png"},
        {{XK_m}, "actMsgManager", "消息管理器", {}, {}, "33-tray-messages-manager.png"},
        {{XK_f}, "actOpenRecvFileDir", {}, {}, receiveFolder, "34-tray-receive-folder"},
        {{XK_h}, "actHelp", {}, {}, "https://www.example.com/", "35-tray-help"},
    };
    for (const Entry &e : trayEntries) {
        QFile::remove(opened);
        ASSERT_TRUE(trayMenu()) << e.shot.toStdString() << program.log.toStdString();
        for (KeySym k : e.keys)
            key(dpy, k);
        check(e);
        if (HasFatalFailure())
            return;
    }

    // The closed main window comes back by the tray's first entry.
    zamtest::closeWindow(dpy, program.main);
    ASSERT_TRUE(zamtest::waitFor([&] { return !zamtest::hasWindowTitled(dpy, "Ostravo"); }, 15000));
    ASSERT_TRUE(trayMenu()) << program.log.toStdString();
    key(dpy, XK_o);
    key(dpy, XK_Return);
    EXPECT_TRUE(zamtest::waitFor([&] { return zamtest::hasWindowTitled(dpy, "Ostravo"); }, 15000));
    QTest::qWait(500);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/36-tray-open-main-window.png"));

    // Quit: the program logs out and ends.
    ASSERT_TRUE(trayMenu()) << program.log.toStdString();
    key(dpy, XK_x);
    EXPECT_TRUE(program.process.waitForFinished(30000)) << program.log.toStdString();
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
}

// Sleep and resume against a fake logind on the test's bus (the program finds it as its system bus): the program
// holds a sleep delay lock; before the sleep it logs out, shows the login panel and lets the lock go; after the
// resume it logs in again with the password saved at the login, and takes a new lock.
