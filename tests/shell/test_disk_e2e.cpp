// The network-disk page in the real program under a private X server against the demo's disk server, driven by XTest
// as a user drives it: its tab of the work area, the upload button and Qt's file chooser with typed paths, the replace
// question, the rows' menu by its keys, the rename and delete boxes, the cancel-all button. Each step waits for the
// page's own log line, written where the server's answer has come. Screens go to ${build}/artifacts/disk/.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include "common/ProgramDriver.h"
#include "common/XDrop.h"

using namespace zamtest;

namespace {

void clickScreen(Display *dpy, QPoint at)
{
    XTestFakeMotionEvent(dpy, -1, at.x(), at.y(), CurrentTime);
    XFlush(dpy);
    QTest::qWait(60);
    XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
    XFlush(dpy);
    QTest::qWait(40);
    XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(200);
}

// A double quote: the apostrophe key with Shift, as the file chooser takes several names.
void quote(Display *dpy)
{
    chord(dpy, XK_Shift_L, XK_quotedbl);
}

QByteArray pattern(int size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed + i / 977) & 0xff);
    return out;
}


} // namespace

TEST(DiskProgram, AFolderUploadedTwiceWithReplaceChoicesADownloadARenameADeleteAndACancelAll)
{
    XServer x(QStringLiteral("1024x768x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    // The demo's pushes after a login are held back: their windows would take the keys typed into the page.
    DemoServer demo({QStringLiteral("--push-pause"), QStringLiteral("600")});
    ASSERT_GT(demo.port, 0);
    QTemporaryDir data;
    DemoProgram program;
    const QString failed = program.startAndLogIn(x.display, data.path(), demo.port,
                                                 "zamtrel.shell.info=true;zamtrel.disk.info=true");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    Display *dpy = program.dpy;
    ASSERT_TRUE(waitFor([&] { return program.logged("address book groups received"); }, 30000))
        << program.log.toStdString();
    const QString artifacts = buildDir() + "/artifacts/disk";
    QDir().mkpath(artifacts);
    // Folders without characters that need shifted keys: their paths are typed into the choosers.
    const QString folder = QStringLiteral("/tmp/diske2e%1").arg(QCoreApplication::applicationPid());
    const QString fetched = folder + "/fetched";
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder + "/upload"));
    ASSERT_TRUE(QDir().mkpath(fetched));
    const QByteArray alpha = pattern(70000, 1), bravo = pattern(5000, 2), bravoNew = pattern(6000, 3);
    ASSERT_TRUE(zamtest::writeFile(folder + "/upload/alpha.txt", alpha));
    ASSERT_TRUE(zamtest::writeFile(folder + "/upload/bravo.txt", bravo));

    qsizetype seen = program.log.size();
    const auto next = [&](const QByteArray &what, int timeoutMs = 30000) {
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
        EXPECT_TRUE(screenshot(dpy).save(artifacts + "/program-" + name + ".png"));
    };
    const auto raiseMain = [&] {
        XRaiseWindow(dpy, program.main);
        XSync(dpy, False);
        QTest::qWait(150);
    };
    // "network disk folder shown: <path> <n> rows at X Y upload at X Y cancel all at X Y"
    struct Places
    {
        QPoint rows, upload, cancel;
    } at;
    const auto places = [&](const QByteArray &line) {
        const QList<QByteArray> w = line.trimmed().split(' ');
        const int n = int(w.size());
        if (n < 12)
            return false;
        at.rows = QPoint(w[n - 11].toInt(), w[n - 10].toInt());
        at.upload = QPoint(w[n - 7].toInt(), w[n - 6].toInt());
        at.cancel = QPoint(w[n - 2].toInt(), w[n - 1].toInt());
        return !at.rows.isNull();
    };

    // A taller main window, as the address book's run has it: the page's rows and its queue fit.
    XMoveResizeWindow(dpy, program.main, 0, 0, 565, 740);
    XSync(dpy, False);
    ASSERT_TRUE(waitFor([&] { return windowRect(dpy, program.main).height() == 740; }, 10000));
    QTest::qWait(300);
    // The tab "网络硬盘", the third of the work area's tabs.
    raiseMain();
    const QRect m = windowRect(dpy, program.main);
    clickScreen(dpy, m.topLeft() + QPoint(175, 184));
    ASSERT_TRUE(places(next("network disk folder shown:"))) << program.log.toStdString();
    shot("00-listed");

    // Waits for the dialog and gives it the keyboard as a window manager would when the program's own activation
    // did not reach it (there is none on the private display).
    const auto dialogFocused = [&](const QByteArray &title) {
        return waitFor(
            [&] {
                if (focusedWindowTitled(dpy, title))
                    return true;
                if (const Window w = findDialogTitled(dpy, title)) {
                    XRaiseWindow(dpy, w);
                    XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
                    XSync(dpy, False);
                }
                return waitFor([&] { return focusedWindowTitled(dpy, title); }, 1000);
            },
            15000);
    };
    // The upload button, then the chooser: the folder first, then the names in it.
    const auto upload = [&](const QStringList &names) {
        raiseMain();
        clickScreen(dpy, at.upload);
        const bool chooser = dialogFocused("上传文件");
        shot("01-chooser-open");
        ASSERT_TRUE(chooser) << program.log.toStdString();
        ASSERT_TRUE(dialogFocused("上传文件")) << program.log.toStdString();
        QTest::qWait(400);
        typePath(dpy, folder + "/upload");
        key(dpy, XK_Return);
        QTest::qWait(500);
        for (const QString &name : names) {
            quote(dpy);
            typePath(dpy, name);
            quote(dpy);
            key(dpy, XK_space);
        }
        shot(names.size() > 1 ? "01-chooser-two" : "01-chooser-one");
        key(dpy, XK_Return);
    };

    // The folder's two files go up.
    upload({"alpha.txt", "bravo.txt"});
    ASSERT_TRUE(next("network disk uploaded: alpha.txt").contains(" to 0")) << program.log.toStdString();
    ASSERT_TRUE(next("network disk uploaded: bravo.txt").contains(" to 0")) << program.log.toStdString();
    shot("02-uploaded");

    // Again, bravo changed meanwhile: the page asks for each; alpha stays as it is, bravo is replaced.
    ASSERT_TRUE(zamtest::writeFile(folder + "/upload/bravo.txt", bravoNew));
    upload({"alpha.txt", "bravo.txt"});
    ASSERT_TRUE(dialogFocused("确认替换文件")) << program.log.toStdString();
    shot("03-replace-question");
    altKey(dpy, XK_n);
    ASSERT_FALSE(next("network disk replace answer: alpha.txt no").isEmpty()) << program.log.toStdString();
    ASSERT_TRUE(dialogFocused("确认替换文件")) << program.log.toStdString();
    altKey(dpy, XK_y);
    ASSERT_FALSE(next("network disk replace answer: bravo.txt yes").isEmpty()) << program.log.toStdString();
    const QByteArray replaced = next("network disk uploaded: bravo.txt");
    ASSERT_TRUE(replaced.contains(" 6000 to 0")) << program.log.toStdString();
    // The old bravo goes once the new one is there.
    ASSERT_FALSE(next("network disk deleted:").isEmpty()) << program.log.toStdString();
    EXPECT_EQ(program.log.mid(seen).indexOf("uploaded: alpha.txt"), -1);
    shot("04-replaced");

    // A row chosen by typing its first letters in the list, then its menu by the menu key and an entry's key.
    const auto rowMenu = [&](const char *start, KeySym entry) {
        raiseMain();
        clickScreen(dpy, at.rows + QPoint(60, 8));
        QTest::qWait(300);
        typeText(dpy, start);
        QTest::qWait(300);
        key(dpy, XK_Menu);
        QTest::qWait(500);
        key(dpy, entry);
    };

    // alpha downloaded next to the source; the bytes are the ones sent.
    rowMenu("alpha", XK_s);
    ASSERT_TRUE(dialogFocused("下载文件")) << program.log.toStdString();
    QTest::qWait(400);
    chord(dpy, XK_Control_L, XK_a);
    typePath(dpy, fetched + "/alpha.txt");
    shot("05-save-chooser");
    key(dpy, XK_Return);
    ASSERT_TRUE(next("network disk downloaded:").contains(" ok")) << program.log.toStdString();
    ASSERT_TRUE(waitFor([&] { return readFile(fetched + "/alpha.txt") == alpha; }, 10000));
    shot("06-downloaded");

    // bravo renamed to charlie.
    rowMenu("bravo", XK_m);
    ASSERT_TRUE(dialogFocused("重命名文件")) << program.log.toStdString();
    chord(dpy, XK_Control_L, XK_a);
    typePath(dpy, "charlie.txt");
    shot("07-rename");
    key(dpy, XK_Return);
    ASSERT_TRUE(next("network disk renamed:").endsWith(" charlie.txt")) << program.log.toStdString();
    shot("08-renamed");

    // charlie deleted after the question.
    rowMenu("charlie", XK_d);
    ASSERT_TRUE(dialogFocused("提示")) << program.log.toStdString();
    shot("09-delete-question");
    key(dpy, XK_Return); // 确定
    ASSERT_TRUE(next("network disk deleted:").contains(" F")) << program.log.toStdString();
    shot("10-deleted");

    // A large file starts up and everything is cancelled while it runs: nothing of it stays on the server.
    ASSERT_TRUE(zamtest::writeFile(folder + "/upload/zulu.bin", pattern(256 << 20, 4)));
    upload({"zulu.bin"});
    ASSERT_TRUE(next("network disk missions shown: uploads 1").size() > 0) << program.log.toStdString();
    shot("11-large-running");
    raiseMain();
    clickScreen(dpy, at.cancel);
    ASSERT_FALSE(next("network disk missions cancelled, busy: false").isEmpty()) << program.log.toStdString();
    shot("12-cancelled");
    EXPECT_EQ(program.log.mid(seen).indexOf("uploaded: zulu.bin"), -1);

    // A folder with a folder in it dropped on the list from outside the program, as a file manager drops it: it goes
    // up whole, subfolder first.
    const QString box = folder + "/dropbox";
    ASSERT_TRUE(QDir().mkpath(box + "/inner"));
    ASSERT_TRUE(zamtest::writeFile(box + "/one.txt", pattern(3000, 5)));
    ASSERT_TRUE(zamtest::writeFile(box + "/two.txt", pattern(4000, 6)));
    ASSERT_TRUE(zamtest::writeFile(box + "/inner/three.txt", pattern(5000, 7)));
    const QPoint dropAt = at.rows + QPoint(80, 30);
    raiseMain();
    ASSERT_TRUE(dropPaths(dpy, program.main, dropAt, {box})) << program.log.toStdString();
    ASSERT_TRUE(next("network disk uploaded: three.txt").contains(" 5000 to ")) << program.log.toStdString();
    const QByteArray firstOne = next("network disk uploaded: one.txt");
    ASSERT_TRUE(firstOne.contains(" 3000 to ")) << program.log.toStdString();
    ASSERT_TRUE(next("network disk uploaded: two.txt").contains(" 4000 to ")) << program.log.toStdString();
    // Back in the folder it was dropped on, with the queue empty.
    ASSERT_FALSE(next("network disk folder shown:").isEmpty()) << program.log.toStdString();
    shot("13-folder-dropped");

    // Dropped again after two of its files changed: the folders on the disk are entered, not made again, and each
    // clash is asked: three and two are replaced, one stays.
    ASSERT_TRUE(zamtest::writeFile(box + "/two.txt", pattern(4400, 8)));
    ASSERT_TRUE(zamtest::writeFile(box + "/inner/three.txt", pattern(5500, 9)));
    raiseMain();
    ASSERT_TRUE(dropPaths(dpy, program.main, dropAt, {box})) << program.log.toStdString();
    ASSERT_TRUE(dialogFocused("确认替换文件")) << program.log.toStdString();
    shot("14-folder-replace-question");
    altKey(dpy, XK_y);
    ASSERT_FALSE(next("network disk replace answer: three.txt yes").isEmpty()) << program.log.toStdString();
    ASSERT_TRUE(next("network disk uploaded: three.txt").contains(" 5500 to ")) << program.log.toStdString();
    ASSERT_TRUE(dialogFocused("确认替换文件")) << program.log.toStdString();
    altKey(dpy, XK_n);
    ASSERT_FALSE(next("network disk replace answer: one.txt no").isEmpty()) << program.log.toStdString();
    ASSERT_TRUE(dialogFocused("确认替换文件")) << program.log.toStdString();
    altKey(dpy, XK_y);
    ASSERT_FALSE(next("network disk replace answer: two.txt yes").isEmpty()) << program.log.toStdString();
    ASSERT_TRUE(next("network disk uploaded: two.txt").contains(" 4400 to ")) << program.log.toStdString();
    EXPECT_EQ(program.log.mid(program.log.indexOf(firstOne) + firstOne.size()).indexOf("uploaded: one.txt"), -1);
    shot("15-folder-replaced");
    QDir(folder).removeRecursively();
}
