// The real program under a private X server against the demo server: after the typed demo login the main window's
// "消息管理器" button (Alt+H) opens the message-history manager, and a keyword typed into its search field (Alt+K)
// runs a search. Screens are saved to ${build}/artifacts/history/.
#include "client/history/ZamtrelDBHistory.h"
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
using zamtest::altKey;
using zamtest::buildDir;
using zamtest::giveFocus;
using zamtest::key;
using zamtest::typeText;

namespace {

// The place of a name in the latest "<prefix>" log line ("name x,y; name x,y"); a null point when absent.
QPoint placeIn(const QByteArray &log, const QByteArray &prefix, const QString &name)
{
    const qsizetype at = log.lastIndexOf(prefix);
    if (at < 0)
        return {};
    const QString line = QString::fromUtf8(log.mid(at, log.indexOf('\n', at) - at));
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(" (\\d+),(\\d+)")).match(line);
    return m.hasMatch() ? QPoint(m.captured(1).toInt(), m.captured(2).toInt()) : QPoint();
}

void clickAt(Display *dpy, const QPoint &p, int clicks = 1)
{
    XTestFakeMotionEvent(dpy, -1, p.x(), p.y(), CurrentTime);
    XFlush(dpy);
    QTest::qWait(80);
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
        XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    }
    XFlush(dpy);
}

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

// The chat window's history button opens the manager at that contact, a team's at that team, and the main menu's
// command brings it forward; it pages, deletes a row after asking and searches.
TEST(HistoryEndToEnd, AChatATeamAndTheMenuOpenTheManagerWhichPagesDeletesAndSearches)
{
    zamtest::XServer x(QStringLiteral("1280x1024x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The demo writes where its services are into the program's data folder (the group service's among them), and
    // holds its pop-ups back, which would take the keyboard.
    QTemporaryDir data;
    zamtest::DemoServer demo(
        {QStringLiteral("--data-dir"), data.path() + "/data", QStringLiteral("--push-pause"), QStringLiteral("600")});
    ASSERT_GT(demo.port, 0);
    {
        // 45 lines with the demo's assistant, 3 pages of 20; and a few in the demo team.
        zam::TZamtrelDBHistory seed;
        seed.SetUserID("demo");
        seed.Open(data.path() + "/data/Users/demo/MessageHistory.DAT");
        const QDateTime t(QDate(2024, 5, 1), QTime(9, 0));
        seed.RunInTransaction([&] {
            for (int i = 0; i < 45; ++i)
                seed.AddMessage("-1", i % 2 ? "xiaozhu" : "demo", i % 2 ? "demo" : "xiaozhu", t.addSecs(60 * i), "",
                                QString("line%1").arg(i), false);
            for (int i = 0; i < 3; ++i)
                seed.AddMessage("1001", "demo", "", t.addSecs(3600 + 60 * i), "", QString("team line %1").arg(i),
                                false);
        });
    }
    zamtest::DemoProgram program;
    const QString failed = program.startAndLogIn(
        x.display, data.path(), demo.port,
        "zamtrel.*.info=true;zamtrel.history.debug=true;zamtrel.chat.debug=true;zamtrel.contacts.debug=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    const Window main = program.main;
    QByteArray &log = program.log;
    const auto logged = [&](const QByteArray &what) { return program.logged(what); };
    const auto waitLog = [&](const QByteArray &what, int ms = 15000) {
        return zamtest::waitFor([&] { return logged(what); }, ms);
    };
    ASSERT_TRUE(waitLog("organisation shown:", 30000)) << log.toStdString();
    const QString dir = buildDir() + "/artifacts/history";
    QDir().mkpath(dir);

    // The assistant's chat, as a user opens it: the contact filter and a double click on the result.
    const QByteArray found = "filter \"xiaozhu\" found 1";
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            activate(dpy, main);
            zamtest::chord(dpy, XK_Control_L, XK_f);
            typeText(dpy, "xiaozhu");
            return waitLog(found, 5000);
        },
        60000))
        << log.toStdString();
    QRect row;
    ASSERT_TRUE(zamtest::waitFor(
        [&] {
            logged("");
            const QRegularExpressionMatch m =
                QRegularExpression("first filter result \"xiaozhu\" at (\\d+),(\\d+) (\\d+)x(\\d+)")
                    .match(QString::fromUtf8(log.mid(log.lastIndexOf(found))));
            if (m.hasMatch())
                row = QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
            return m.hasMatch();
        },
        15000))
        << log.toStdString();
    clickAt(dpy, QPoint(row.left() + row.width() / 4, row.center().y()), 2);
    ASSERT_TRUE(waitLog("chat window open for \"xiaozhu\"", 60000)) << log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] {
        return logged("") && !placeIn(log, "chat buttons:", "spbHistroyMessage").isNull();
    })) << log.toStdString();

    // Its history button: the manager at the assistant, on the newest page.
    clickAt(dpy, placeIn(log, "chat buttons:", "spbHistroyMessage"));
    ASSERT_TRUE(waitLog("history manager shows user \"xiaozhu\"")) << log.toStdString();
    ASSERT_TRUE(waitLog("history page: 45 条记录，第 3 页、共 3 页")) << log.toStdString();
    Window manager = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (manager = zamtest::findWindowTitled(dpy, "消息管理器", true)) != 0; }, 15000));
    ASSERT_TRUE(zamtest::waitFor([&] {
        return logged("") && !placeIn(log, "history manager places:", "btFirst").isNull();
    })) << log.toStdString();
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-10-from-chat-window.png"));

    // Paging: the first page, then the second.
    QByteArray places = log;
    const auto press = [&](const char *button, const QByteArray &label) {
        const QPoint at = placeIn(places, "history manager places:", button);
        if (at.isNull())
            return false;
        if (!giveFocus(dpy, manager))
            return false;
        clickAt(dpy, at);
        const bool ok = waitLog(label);
        // The places logged after that page was shown.
        zamtest::waitFor(
            [&] {
                logged("");
                places = log.mid(log.lastIndexOf(label));
                return !placeIn(places, "history manager places:", "btFirst").isNull();
            },
            5000);
        return ok;
    };
    ASSERT_TRUE(press("btFirst", "history page: 45 条记录，第 1 页、共 3 页")) << log.toStdString();
    ASSERT_TRUE(press("btNext", "history page: 45 条记录，第 2 页、共 3 页")) << log.toStdString();
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-11-second-page.png"));

    // Deleting the page's last row asks first; OK deletes it and the page is read again.
    const QPoint lastRow = placeIn(places, "history manager places:", "lastRow");
    ASSERT_FALSE(lastRow.isNull()) << log.toStdString();
    ASSERT_TRUE(giveFocus(dpy, manager)) << "the manager takes the keyboard";
    clickAt(dpy, lastRow);
    clickAt(dpy, placeIn(places, "history manager places:", "btDel"));
    Window confirm = 0;
    ASSERT_TRUE(
        zamtest::waitFor([&] { return (confirm = zamtest::findWindowTitled(dpy, "确认删除", true)) != 0; }, 15000))
        << log.toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-12-delete-asks.png"));
    ASSERT_TRUE(giveFocus(dpy, confirm)) << "the question takes the keyboard";
    key(dpy, XK_Return);
    ASSERT_TRUE(waitLog("history deleted 1")) << log.toStdString();
    ASSERT_TRUE(waitLog("history page: 44 条记录，第 2 页、共 3 页")) << log.toStdString();
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-13-deleted.png"));

    // A keyword search over the assistant's conversation.
    ASSERT_TRUE(giveFocus(dpy, manager)) << "the manager takes the keyboard";
    altKey(dpy, XK_k);
    typeText(dpy, "line4");
    key(dpy, XK_Return);
    // "line4" and "line40".."line44": the row deleted at the end of page 2 was "line39".
    ASSERT_TRUE(waitLog("history search found 6")) << log.toStdString();
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-14-searched.png"));

    // The main menu's command brings the one manager forward.
    activate(dpy, main);
    const qsizetype shownBefore = log.count("history manager shown");
    altKey(dpy, XK_h);
    ASSERT_TRUE(zamtest::waitFor([&] {
        logged("");
        return log.count("history manager shown") > shownBefore;
    })) << log.toStdString();
    EXPECT_EQ(zamtest::findWindowTitled(dpy, "消息管理器", true), manager);

    // A team's chat window: its history button opens the manager at the team (needs the demo's group service, which
    // the program reaches again when its first try came too early).
    if (!waitLog("team page row 1001", 90000))
        GTEST_SKIP() << "no group service in the demo: the team's history is not reached here\n"
                     << log.mid(log.indexOf("group service"), 300).toStdString();
    // The team page (the fourth page button above the contacts) and a double click on its first team.
    // The manager covers the main window: the main window comes to the top first.
    const QRect mainRect = zamtest::windowRect(dpy, main);
    XRaiseWindow(dpy, main);
    XSync(dpy, False);
    activate(dpy, main);
    QTest::qWait(300);
    clickAt(dpy, mainRect.topLeft() + QPoint(394, 231));
    QTest::qWait(800);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-15-team-list.png"));
    const qsizetype buttonsBefore = log.lastIndexOf("chat buttons:");
    clickAt(dpy, mainRect.topLeft() + QPoint(80, 285), 2);
    ASSERT_TRUE(zamtest::waitFor([&] {
        logged("");
        return log.lastIndexOf("chat buttons:") > buttonsBefore;
    })) << log.toStdString();
    ASSERT_TRUE(zamtest::waitFor([&] { return zamtest::findWindowTitled(dpy, "演示项目组", true) != 0; }));
    clickAt(dpy, placeIn(log, "chat buttons:", "spbHistroyMessage"));
    ASSERT_TRUE(waitLog("history manager shows team \"1001\"")) << log.toStdString();
    ASSERT_TRUE(waitLog("history page: 3 条记录，第 1 页、共 1 页")) << log.toStdString();
    QTest::qWait(300);
    EXPECT_TRUE(zamtest::screenshot(dpy).save(dir + "/e2e-16-from-team-window.png"));
}
