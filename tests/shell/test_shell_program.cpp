// The real program under a private X server and a private session bus (the test runs under dbus-run-session): it
// shows its window with the login panel, answers on the bus, and ends on the quit signal. The screen is saved to
// ${build}/artifacts/shell/program-start.png.
#include "app/shell/ShellBus.h"
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

QString program()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/apps/zamtrel/Zamtrel";
}

// A window listed by XQueryTree can be gone by the time we ask about it (Qt makes and drops helper windows while it
// starts); Xlib's default handler would end the test for that.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// Whether a mapped top-level window (or a frame holding it) carries the title.
bool hasWindowTitled(Display *dpy, const QByteArray &title)
{
    XSetErrorHandler(ignoreXErrors);
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    bool found = false;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        return false;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable)
            continue;
        XTextProperty p;
        if (XGetTextProperty(dpy, kids[i], &p, netName) && p.value) {
            found = QByteArray(reinterpret_cast<char *>(p.value), int(p.nitems)) == title;
            XFree(p.value);
        }
    }
    if (kids)
        XFree(kids);
    return found;
}

QImage screenshot(Display *dpy)
{
    const int screen = DefaultScreen(dpy);
    const int w = DisplayWidth(dpy, screen);
    const int h = DisplayHeight(dpy, screen);
    XImage *x = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!x)
        return {};
    QImage shot(w, h, QImage::Format_RGB32);
    for (int row = 0; row < h; ++row) {
        auto *line = reinterpret_cast<QRgb *>(shot.scanLine(row));
        for (int col = 0; col < w; ++col)
            line[col] = 0xff000000u | (XGetPixel(x, col, row) & 0xffffffu);
    }
    XDestroyImage(x);
    return shot;
}

} // namespace

TEST(ZamtrelProgram, StartsShowsItsWindowAndEndsOnTheQuitSignal)
{
    ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";

    QTemporaryDir data;
    QProcess zamtrel;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_DATA_DIR", data.filePath("data"));
    env.insert("ZAM_CONFIG_DIR", data.filePath("config"));
    env.insert("ZAM_ASSET_DIR", zamtest::sourceDir() + "/assets");
    zamtrel.setProcessEnvironment(env);
    zamtrel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    zamtrel.start(program(), {});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));

    Display *dpy = XOpenDisplay(x.display.toLocal8Bit().constData());
    ASSERT_NE(dpy, nullptr);
    EXPECT_TRUE(zamtest::waitFor([&] { return hasWindowTitled(dpy, "Ostravo"); }, 30000)) << "the main window shows";
    EXPECT_TRUE(
        zamtest::waitFor([&] { return bus.interface()->isServiceRegistered(zam::app::kShellService).value(); }, 10000))
        << "the program is on the bus";
    QTest::qWait(800); // let it paint
    const QImage shot = screenshot(dpy);
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/shell";
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/program-start.png"));
    XCloseDisplay(dpy);

    zam::app::ShellBus::BroadcastQuit(bus);
    EXPECT_TRUE(zamtrel.waitForFinished(15000)) << "the quit signal ends the program";
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(data.filePath("data/XML/DefaultConfig.XML")));
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();

    // A termination request ends it the same orderly way.
    zamtrel.start(program(), {});
    ASSERT_TRUE(zamtrel.waitForStarted(5000));
    EXPECT_TRUE(
        zamtest::waitFor([&] { return bus.interface()->isServiceRegistered(zam::app::kShellService).value(); }, 10000));
    zamtrel.terminate();
    EXPECT_TRUE(zamtrel.waitForFinished(15000));
    EXPECT_EQ(zamtrel.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zamtrel.exitCode(), 0);
    if (zamtrel.state() != QProcess::NotRunning)
        zamtrel.kill();
}
