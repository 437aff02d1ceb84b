// The address book in the real program under a private X server against the demo server, driven by XTest as a user
// drives it: its tab of the work area, the tree's menu by the entries' keys, the group and contact dialogs, the file
// choosers and boxes. Every change waits for the demo server's answer, which the program logs once the tree shows it.
// Screens go to ${build}/artifacts/addressbook/program-*.png.
#include "base/Gbk.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"

using namespace zamtest;

namespace {

// Waits for the window and gives it the keyboard as a window manager would when the program's own activation did
// not reach it (there is none on the private display; under load a dialog the program opened can show before the
// program's own activation of it takes).
bool focusWindowTitled(Display *dpy, const QByteArray &title)
{
    return waitFor(
        [&] {
            if (focusedWindowTitled(dpy, title))
                return true;
            Window w = findWindowTitled(dpy, title);
            if (!w)
                w = findWindowTitled(dpy, title + " \xE2\x80\x94", true);
            if (w) {
                XRaiseWindow(dpy, w);
                XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                XSync(dpy, False);
            }
            return waitFor([&] { return focusedWindowTitled(dpy, title); }, 1000);
        },
        15000);
}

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

TEST(AddressBookProgram, AGroupAContactAMoveACutAndPasteAnExportAndAnImportInTheProgramsTab)
{
    XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The demo's pushes after a login (a notice bar above the work area, message and SMS windows) are held back:
    // they move the rows this test clicks.
    DemoServer demo({QStringLiteral("--push-pause"), QStringLiteral("600")});
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    DemoProgram program;
    const QString failed =
        program.startAndLogIn(x.display, data.path(), demo.port, "zamtrel.shell.info=true;zamtrel.app.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(waitFor([&] { return program.logged("address book groups received"); }, 30000))
        << program.log.toStdString();
    // A folder without characters that need shifted keys: its paths are typed into file choosers.
    const QString folder = QStringLiteral("/tmp/abe2e%1").arg(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));

    // The log from here on: each step waits for its own line.
    qsizetype seen = program.log.size();
    const auto next = [&](const QByteArray &what, int timeoutMs = 20000) {
        QByteArray line;
        waitFor(
            [&] {
                program.logged({});
                const qsizetype at = program.log.indexOf(what, seen);
                if (at < 0)
                    return false;
                const qsizetype end = program.log.indexOf('\n', at);
                if (end < 0)
                    return false;
                line = program.log.mid(at, end - at);
                seen = end;
                return true;
            },
            timeoutMs);
        return line;
    };
    const auto shot = [&](const char *name) {
        QTest::qWait(400);
        EXPECT_TRUE(screenshot(dpy).save(artifacts() + "/program-" + name + ".png"));
    };
    const auto raiseMain = [&] {
        XRaiseWindow(dpy, program.main);
        XSync(dpy, False);
        QTest::qWait(150);
    };
    // A taller main window: the book's rows with their opened groups all fit in the tree.
    XMoveResizeWindow(dpy, program.main, 0, 0, 565, 740);
    XSync(dpy, False);
    ASSERT_TRUE(waitFor([&] { return windowRect(dpy, program.main).height() == 740; }, 10000));
    QTest::qWait(300);
    // The page says where its tree's first row lies on the screen: from then on the rows are found from there.
    const auto rowsAt = [&](const QByteArray &line) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        return words.size() >= 2 ? QPoint(words[words.size() - 2].toInt(), words.last().toInt()) : QPoint();
    };
    QPoint rows =
        rowsAt(program.log.mid(program.log.indexOf("address book groups received, rows at")).split('\n').first());
    ASSERT_FALSE(rows.isNull()) << program.log.toStdString();
    // The book's tree rows, from the top group down: 26 pixels each.
    const auto row = [&](int i) { return QPoint(rows.x() + 145, rows.y() + 13 + 26 * i); };
    const QByteArray wmClass = windowClass(dpy, program.main);
    // The menu of a row, then one of its entries by its key, once the menu is on the screen.
    const auto menu = [&](int i, KeySym entry) {
        raiseMain();
        click(dpy, row(i).x(), row(i).y(), 3);
        ASSERT_TRUE(waitFor([&] { return findPopupNear(dpy, wmClass, row(i), 10, 100) != 0; }, 10000)) << i;
        key(dpy, entry);
    };
    const auto leftClick = [&](int i) {
        raiseMain();
        click(dpy, row(i).x(), row(i).y());
    };

    // A click on a group row opens it: its contacts come from the server.
    const auto openGroup = [&](int i, const char *id) {
        leftClick(i);
        return !next(QByteArray("address book contacts shown: \"") + id + '"').isEmpty();
    };
    // The tab "通讯录", the second of the work area's tabs right above the tree.
    raiseMain();
    click(dpy, rows.x() + 94, rows.y() - 12);
    rows = rowsAt(next("address book shown rows at"));
    ASSERT_FALSE(rows.isNull()) << program.log.toStdString();
    shot("00-tab");
    // Rows: 0 the top group, 1 客户, 2 供应商, 3 朋友. A click opens the friends; their contacts come from the server.
    ASSERT_TRUE(openGroup(3, "104")) << program.log.toStdString();
    shot("01-friends-open");

    // A new group under the friends, by the menu's "新建组" and its dialog.
    menu(3, XK_n);
    ASSERT_TRUE(focusWindowTitled(dpy, "新建组"));
    typePath(dpy, "golf");
    shot("02-new-group-dialog");
    key(dpy, XK_Return);
    ASSERT_TRUE(next("address book answer: 0 1").contains(" ok ")) << program.log.toStdString();
    shot("03-group-added");

    // Rows: 3 朋友, 4 golf, 5 静静. A contact in the new group.
    menu(4, XK_a);
    ASSERT_TRUE(focusWindowTitled(dpy, "新增联系人"));
    typePath(dpy, "tom");
    key(dpy, XK_Tab);
    typePath(dpy, "13600000001");
    shot("04-contact-dialog");
    key(dpy, XK_Return);
    ASSERT_TRUE(next("address book answer: 1 1").contains(" ok ")) << program.log.toStdString();
    shot("05-contact-added");

    // The group moves: cut, then pasted into the suppliers (opened first, their contact comes).
    menu(4, XK_x);
    QTest::qWait(300);
    ASSERT_TRUE(openGroup(2, "102")) << program.log.toStdString();
    shot("06-group-cut");
    menu(2, XK_p);
    ASSERT_TRUE(next("address book answer: 0 4").contains(" ok ")) << program.log.toStdString();
    shot("07-group-moved");

    // Rows: 2 供应商, 3 golf, 4 tom, 5 黄志强, 6 朋友, 7 静静. The contact goes to the friends by cut and paste; the
    // right click selects it, and a selected contact takes two rows: the friends are on row 7 then.
    menu(4, XK_x);
    QTest::qWait(300);
    menu(7, XK_p);
    ASSERT_TRUE(next("address book answer: 1 5").contains(" ok ")) << program.log.toStdString();
    shot("08-contact-pasted");

    // Rows: 5 朋友 and its two contacts. The friends exported to a CSV file.
    const QString exported = folder + "/friends.csv";
    menu(5, XK_e);
    ASSERT_TRUE(focusWindowTitled(dpy, "导出通讯录另存为"));
    QTest::qWait(300);
    // The chooser's name box holds the group's name, selected: the typed path replaces it.
    chord(dpy, XK_Control_L, XK_a);
    typePath(dpy, exported);
    shot("09-export-chooser");
    key(dpy, XK_Return);
    ASSERT_FALSE(next("address book exported: 2").isEmpty()) << program.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return findWindowTitled(dpy, "提示", true) != 0; }, 10000));
    shot("10-exported");
    ASSERT_TRUE(focusWindowTitled(dpy, "提示"));
    key(dpy, XK_Return);
    // GBK, a header and one line per contact, CR LF after each; the remark name stands for a contact that has one.
    const QString csv = zam::gbkDecode(readFile(exported));
    EXPECT_TRUE(csv.startsWith(QStringLiteral("姓名,手机,电话,电子邮箱,备注\r\n"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\ntom,13600000001,,,\r\n"))) << csv.toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\n静静,13911110005,,,大学同学\r\n"))) << csv.toStdString();
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 3) << csv.toStdString();

    // A CSV file of two new people (UTF-8 with a byte-order mark, as spreadsheet programs write it) imported into
    // golf (row 3) through the start window, the import window and its file chooser.
    const QString incoming = folder + "/incoming.csv";
    {
        QFile f(incoming);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF");
        f.write(QStringLiteral("姓名,手机,电子邮箱\r\n李雷,13700000001,lilei@example.org\r\n韩梅梅,13700000002,\r\n")
                    .toUtf8());
    }
    menu(3, XK_i);
    Window guide = 0;
    ASSERT_TRUE(waitFor([&] { return (guide = findWindowTitled(dpy, "导入联系人向导", true)) != 0; }, 10000));
    QTest::qWait(500);
    shot("11-import-guide");
    const QRect g = windowRect(dpy, guide);
    click(dpy, g.left() + 174, g.top() + 129); // "从通讯簿或文件导入"
    ASSERT_TRUE(focusWindowTitled(dpy, "导入联系人"));
    QTest::qWait(300);
    key(dpy, XK_Return); // 下一步
    QTest::qWait(300);
    chord(dpy, XK_Control_L, XK_o);
    ASSERT_TRUE(focusWindowTitled(dpy, "导入文件"));
    QTest::qWait(300);
    typePath(dpy, incoming);
    key(dpy, XK_Return);
    ASSERT_TRUE(focusWindowTitled(dpy, "导入联系人"));
    shot("12-import-mapping");
    key(dpy, XK_Return); // 开始导入
    ASSERT_TRUE(focusWindowTitled(dpy, "确认"));
    shot("13-import-confirm");
    key(dpy, XK_Return);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(next("address book answer: 1 1").contains(" ok ")) << i << program.log.toStdString();
    raiseMain();
    shot("14-imported");
    QDir(folder).removeRecursively();
}
