// The address-book window under a private X server, driven as a user drives it: clicks on the tree, its menu by
// the entries' keys, the real group and contact dialogs, file choosers and boxes, all by XTest. The window is the
// page over the real client against the messaging fake's demo book (test_addressbook_online's WindowForXvfb case,
// started here on the private display). Screenshots go to artifacts/addressbook/xvfb-*.png.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"

using namespace zamtest;

namespace {

struct Window_
{
    QProcess process;
    QByteArray out;
    QStringList lines;
    int taken = 0;

    // The next line starting with prefix, read as it comes; empty after the timeout.
    QString next(const QString &prefix, int timeoutMs = 20000)
    {
        QString found;
        waitFor(
            [&] {
                out += process.readAllStandardOutput();
                qsizetype nl;
                while ((nl = out.indexOf('\n')) >= 0) {
                    lines << QString::fromUtf8(out.left(nl));
                    out.remove(0, nl + 1);
                }
                for (; taken < lines.size(); ++taken)
                    if (lines[taken].startsWith(prefix)) {
                        found = lines[taken++];
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
};

void click(Display *dpy, int x, int y, unsigned button = 1)
{
    XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
    XFlush(dpy);
    QTest::qWait(60);
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XFlush(dpy);
    QTest::qWait(40);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(200);
}

QString artifacts()
{
    const QString dir = buildDir() + QStringLiteral("/artifacts/addressbook");
    QDir().mkpath(dir);
    return dir;
}

} // namespace

TEST(AddressBookXvfb, AGroupAContactAMoveAnExportAndAnImportByKeysAndClicks)
{
    XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_TRUE(dpy);
    // A folder without characters that need shifted keys: its path is typed into file choosers.
    const QString folder = QStringLiteral("/tmp/abxvfb%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));

    Window_ w;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_AB_WINDOW", folder);
    w.process.setProcessEnvironment(env);
    w.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    w.process.start(buildDir() + "/tests/addressbook/test_addressbook_online",
                    {QStringLiteral("--gtest_filter=AddressBookOnline.WindowForXvfb")});
    ASSERT_TRUE(w.process.waitForStarted(5000));
    ASSERT_FALSE(w.next("READY", 60000).isEmpty()) << w.lines.join('\n').toStdString();
    ::Window page = 0;
    ASSERT_TRUE(waitFor([&] { return (page = findWindowTitled(dpy, "通讯录窗口", true)) != 0; }, 10000));
    const QRect r = windowRect(dpy, page);
    auto row = [&](int i) { return QPoint(r.left() + 90, r.top() + 26 * i + 13); };
    auto rowOf = [](const QString &answer) { return answer.section(' ', 4, 4).toInt(); };
    auto shot = [&](const char *name) {
        QTest::qWait(300);
        screenshot(dpy).copy(0, 0, 700, 560).save(artifacts() + "/xvfb-" + name + ".png");
    };
    // The menu of a row, then one of its entries by its key, once the menu is on the screen.
    const QByteArray wmClass = windowClass(dpy, page);
    auto menu = [&](int i, KeySym entry) {
        click(dpy, row(i).x(), row(i).y(), 3);
        ASSERT_TRUE(waitFor([&] { return findPopupNear(dpy, wmClass, row(i), 10, 100) != 0; }, 10000)) << i;
        key(dpy, entry);
    };

    shot("0-start");
    // Rows: 0 the top group, 1 客户, 2 供应商, 3 朋友. Open the friends (their contacts come), then make a group
    // under them.
    click(dpy, row(3).x(), row(3).y());
    ASSERT_TRUE(w.next("LOADED").contains(" 104")) << w.lines.join('\n').toStdString();
    menu(3, XK_n);
    ASSERT_TRUE(waitFor([&] { return focusedWindowTitled(dpy, "新建组"); }, 10000));
    typePath(dpy, "golf");
    shot("1-new-group-dialog");
    key(dpy, XK_Return);
    const QString group = w.next("ANSWER 0 1 ");
    ASSERT_TRUE(group.contains(" ok ")) << w.lines.join('\n').toStdString();
    shot("2-group-added");

    // A contact in the new group.
    menu(rowOf(group), XK_a);
    ASSERT_TRUE(waitFor([&] { return focusedWindowTitled(dpy, "新增联系人"); }, 10000));
    typePath(dpy, "tom");
    key(dpy, XK_Tab);
    typePath(dpy, "13600000001");
    shot("3-contact-dialog");
    key(dpy, XK_Return);
    const QString contact = w.next("ANSWER 1 1 ");
    ASSERT_TRUE(contact.contains(" ok ")) << w.lines.join('\n').toStdString();
    shot("4-contact-added");

    // Cut it and paste it into the customers.
    menu(rowOf(contact), XK_x);
    QTest::qWait(300);
    click(dpy, row(1).x(), row(1).y());
    ASSERT_TRUE(w.next("LOADED").contains(" 101")) << w.lines.join('\n').toStdString();
    menu(1, XK_p);
    ASSERT_TRUE(w.next("ANSWER 1 5 ").contains(" ok ")) << w.lines.join('\n').toStdString();
    shot("5-pasted");

    // Export the customers.
    const QString exported = folder + "/customers.csv";
    menu(1, XK_e);
    ASSERT_TRUE(waitFor([&] { return (findWindowTitled(dpy, "导出通讯录另存为", true) != 0); }, 10000));
    QTest::qWait(500);
    typePath(dpy, exported);
    key(dpy, XK_Return);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(exported); }, 10000));
    ASSERT_TRUE(waitFor([&] { return (findWindowTitled(dpy, "提示", true) != 0); }, 10000));
    shot("6-exported");
    key(dpy, XK_Return);
    const QByteArray csv = readFile(exported);
    EXPECT_TRUE(csv.contains("tom,13600000001")) << csv.constData();

    // Import the file into the customers again, through the start window and the import window.
    QTest::qWait(300);
    menu(1, XK_i);
    ::Window guide = 0;
    ASSERT_TRUE(waitFor([&] { return (guide = findWindowTitled(dpy, "导入联系人向导", true)) != 0; }, 10000));
    const QRect g = windowRect(dpy, guide);
    shot("7-import-guide");
    click(dpy, g.center().x(), g.center().y());
    ::Window import = 0;
    ASSERT_TRUE(waitFor([&] { return (import = findWindowTitled(dpy, "导入联系人")) != 0; }, 10000));
    QTest::qWait(300);
    key(dpy, XK_Return); // 下一步
    QTest::qWait(300);
    chord(dpy, XK_Control_L, XK_o);
    ASSERT_TRUE(waitFor([&] { return (findWindowTitled(dpy, "导入文件", true) != 0); }, 10000));
    QTest::qWait(500);
    typePath(dpy, exported);
    key(dpy, XK_Return);
    QTest::qWait(800);
    shot("8-import-mapping");
    key(dpy, XK_Return); // 开始导入
    ASSERT_TRUE(waitFor([&] { return (findWindowTitled(dpy, "确认", true) != 0); }, 10000));
    shot("9-import-confirm");
    key(dpy, XK_Return);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(w.next("ANSWER 1 1 ").contains(" ok ")) << i << w.lines.join('\n').toStdString();
    shot("10-imported");

    QFile(folder + "/done").open(QIODevice::WriteOnly);
    ASSERT_TRUE(w.process.waitForFinished(20000));
    EXPECT_EQ(w.process.exitCode(), 0);
    XCloseDisplay(dpy);
    QDir(folder).removeRecursively();
}
