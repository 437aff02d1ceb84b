// Team chat between two real programs, each on its own private X server and session bus, against the demo server and
// its group service: demo and an extra account both belong to demo's own team; demo double-clicks the team, types
// Chinese text with a face and sends; the other program queues it unread and shows it in its team window once opened.
// Screens go to ${build}/artifacts/teams/two-*.png.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"

using namespace zamtest;

namespace {

const char *const kLogRules = "zamtrel.shell.info=true;zamtrel.chat.info=true;zamtrel.chat.debug=true";

// Any character, Chinese too: a spare key code gets the character's key symbol for the moment, as input methods do.
void typeAnyText(Display *dpy, const QString &text)
{
    int min = 0, max = 0;
    XDisplayKeycodes(dpy, &min, &max);
    const KeyCode spare = KeyCode(max - 1);
    for (const QChar ch : text) {
        const uint u = ch.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '/' || u == '.') {
            key(dpy, XStringToKeysym(QByteArray(1, char(u)).constData()) ?: KeySym(u));
            continue;
        }
        KeySym syms[2] = {KeySym(0x01000000 | u), KeySym(0x01000000 | u)};
        XChangeKeyboardMapping(dpy, spare, 2, syms, 1);
        XSync(dpy, False);
        QTest::qWait(120); // the program reads the new map
        XTestFakeKeyEvent(dpy, spare, True, CurrentTime);
        XTestFakeKeyEvent(dpy, spare, False, CurrentTime);
        XSync(dpy, False);
        QTest::qWait(60);
    }
}

void clickIn(Display *dpy, Window w, int x, int y, int clicks = 1)
{
    XRaiseWindow(dpy, w);
    XSync(dpy, False);
    QTest::qWait(150);
    const QRect r = windowRect(dpy, w);
    XTestFakeMotionEvent(dpy, -1, r.left() + x, r.top() + y, CurrentTime);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XFlush(dpy);
}

// The team page (the fourth page button above the contacts) and a double click on its first team; the team's window
// once it is on the screen, 0 when it never came.
Window openFirstTeam(Display *dpy, Window main, const QByteArray &title, const QString &listShot)
{
    clickIn(dpy, main, 394, 231);
    QTest::qWait(800);
    if (!listShot.isEmpty())
        screenshot(dpy).save(listShot);
    clickIn(dpy, main, 80, 285, 2);
    Window chat = 0;
    waitFor([&] { return (chat = findWindowTitled(dpy, title, true)) != 0; }, 15000);
    return chat;
}

// The second program: the extra account, logged in by the start switch, on its own session bus (the program hands
// a second start over to the first one on the same bus).
struct SecondProgram
{
    SecondProgram(const QString &display, const QString &dataDir, int port, const QString &login,
                  const QString &password)
    {
        QProcessEnvironment env = programEnvironment(display, dataDir);
        env.insert("QT_LOGGING_RULES", kLogRules);
        env.insert("ZAMTREL_PASSWORD", password);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("dbus-run-session", {"--", buildDir() + "/apps/zamtrel/Zamtrel",
                                           QStringLiteral("--server=127.0.0.1:%1").arg(port), "--login=" + login});
        dpy = XOpenDisplay(display.toLocal8Bit().constData());
    }
    ~SecondProgram()
    {
        if (dpy)
            XCloseDisplay(dpy);
        process.terminate();
        if (!process.waitForFinished(15000))
            process.kill();
    }
    bool logged(const QByteArray &what)
    {
        log += process.readAll();
        return log.contains(what);
    }
    QProcess process;
    QByteArray log;
    Display *dpy = nullptr;
};

} // namespace

TEST(TeamEndToEnd, ATeamLineFromOneProgramReachesTheOtherMembersProgram)
{
    XServer xa(QStringLiteral("1280x800x24"));
    XServer xb(QStringLiteral("1280x800x24"));
    if (xa.display.isEmpty() || xb.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QTemporaryDir dataA, dataB;
    // The demo's pushes after a login (SMS and message windows) are held back: they cover the windows clicked here.
    DemoServer demo({QStringLiteral("--data-dir"), dataA.path() + "/data", QStringLiteral("--extra-user"),
                     QStringLiteral("tester:tester:测试员"), QStringLiteral("--push-pause"), QStringLiteral("600")});
    ASSERT_GT(demo.port, 0);
    // The second program finds the same services: the files the demo wrote into the first one's data folder.
    const QString xmlA = dataA.path() + "/data/XML", xmlB = dataB.path() + "/data/XML";
    ASSERT_TRUE(QDir().mkpath(xmlB));
    for (const QString &name : QDir(xmlA).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(xmlA + "/" + name, xmlB + "/" + name)) << name.toStdString();

    SecondProgram b(xb.display, dataB.path(), demo.port, QStringLiteral("tester"), QStringLiteral("tester"));
    ASSERT_TRUE(b.dpy);
    DemoProgram a;
    const QString failed = a.startAndLogIn(xa.display, dataA.path(), demo.port, kLogRules);
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(waitFor([&] { return a.logged("organisation shown:"); }, 60000)) << a.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return b.logged("organisation shown:"); }, 60000)) << b.log.toStdString();
    if (a.logged("group service not reached") || a.logged("no group service configured"))
        GTEST_SKIP() << "no group service in the demo (node and socket.io missing): " << a.log.toStdString();
    const QByteArray row = "team page row 1001 演示项目组";
    ASSERT_TRUE(waitFor([&] { return a.logged(row); }, 30000)) << a.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return b.logged(row); }, 30000)) << "the extra account is a member" << b.log.toStdString();

    const QString dir = buildDir() + "/artifacts/teams";
    QDir().mkpath(dir);
    // demo opens the team from the team list and talks.
    const Window chatA = openFirstTeam(a.dpy, a.main, "演示项目组", dir + "/two-01-team-list.png");
    ASSERT_TRUE(chatA) << a.log.toStdString();
    ASSERT_TRUE(activate(a.dpy, chatA)) << "the team window takes the keyboard";
    ASSERT_TRUE(waitFor([&] { return a.logged("chat buttons:"); }, 15000)) << a.log.toStdString();
    typeAnyText(a.dpy, QStringLiteral("大家好，"));
    typeAnyText(a.dpy, QStringLiteral("/wx"));
    typeAnyText(a.dpy, QStringLiteral("开会了"));
    key(a.dpy, XK_Return);
    ASSERT_TRUE(waitFor([&] { return a.logged("team line sent to \"1001\""); }, 15000)) << a.log.toStdString();
    QTest::qWait(1000); // let the page paint the line
    EXPECT_TRUE(screenshot(a.dpy).save(dir + "/two-02-team-window-sender.png"));

    // The other member's program hears it through the service and, its team window closed, queues it unread.
    ASSERT_TRUE(waitFor([&] { return b.logged("team line of \"demo\" in \"1001\""); }, 30000)) << b.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return b.logged("first unread message of team \"1001\""); }, 15000))
        << b.log.toStdString();
    // Opening the team there shows the queued line in the window.
    Window mainB = 0;
    ASSERT_TRUE(waitFor(
        [&] { return (mainB = findWindowTitled(b.dpy, "Ostravo")) != 0 && windowRect(b.dpy, mainB).width() >= 200; },
        15000));
    const Window chatB = openFirstTeam(b.dpy, mainB, "演示项目组", dir + "/two-03-team-list-receiver.png");
    ASSERT_TRUE(chatB) << b.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return b.logged("message block from \"demo\""); }, 15000)) << b.log.toStdString();
    EXPECT_FALSE(a.logged("群组消息不可用"));
    QTest::qWait(1500); // let the page paint the line
    EXPECT_TRUE(screenshot(b.dpy).save(dir + "/two-04-team-window-receiver.png"));
}
