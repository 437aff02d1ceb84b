// Runs the real Sovik program under a private X server: it shows its first page, a second start leaves at once, and
// it closes cleanly on a termination request without writing the device file. The screen is saved to
// ${build}/artifacts/sovik/program-first-page.png.
#include "common/TestUtil.h"
#include "common/XServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window listed by XQueryTree can be gone by the time we ask about it (Qt makes and drops helper windows while it
// starts); Xlib's default handler would end the test for that.
int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// The names of the mapped top-level windows (with or without a window manager's frame around them).
QStringList windowNames(Display *dpy)
{
    XSetErrorHandler(ignoreXErrors);
    QStringList names;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return names;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type;
        int fmt;
        unsigned long n, after;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, children[i], netName, 0, 1024, False, utf8, &type, &fmt, &n, &after, &data) ==
                Success &&
            data) {
            names << QString::fromUtf8(reinterpret_cast<char *>(data), int(n));
            XFree(data);
        }
    }
    if (children)
        XFree(children);
    return names;
}

QImage grabScreen(Display *dpy)
{
    const int w = DisplayWidth(dpy, DefaultScreen(dpy));
    const int h = DisplayHeight(dpy, DefaultScreen(dpy));
    XImage *x = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!x)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i)
            img.setPixel(i, y, XGetPixel(x, i, y) & 0xffffff);
    XDestroyImage(x);
    return img;
}

QString sovikProgram()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/apps/sovik/Sovik";
}

} // namespace

TEST(SovikProgram, ShowsItsFirstPageUnderXAndClosesCleanly)
{
    ASSERT_TRUE(QFile::exists(sovikProgram())) << sovikProgram().toStdString();
    zamtest::XServer x(QStringLiteral("800x600x24"));
    if (x.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_DATA_DIR", home.path() + "/data");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("ZAM_ASSET_DIR", zamtest::sourceDir() + "/assets");
    // No sound server and no cameras here: the program must still come up.
    env.insert("PULSE_SERVER", "unix:" + home.path() + "/no-pulse");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString language = zamtest::sourceDir() + QString::fromUtf8("/assets/Languages/简体中文.ini");

    QProcess sovik;
    sovik.setProcessEnvironment(env);
    sovik.start(sovikProgram(), {language});
    ASSERT_TRUE(sovik.waitForStarted(5000));

    Display *dpy = XOpenDisplay(x.display.toLatin1().constData());
    ASSERT_NE(dpy, nullptr);
    const QString title = QString::fromUtf8("音频视频调节向导");
    EXPECT_TRUE(zamtest::waitFor([&] { return windowNames(dpy).contains(title); }, 20000))
        << windowNames(dpy).join(", ").toStdString();
    QTest::qWait(500); // let the first paint land
    const QImage screen = grabScreen(dpy);
    const QString dir = QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR")) + "/artifacts/sovik";
    QDir().mkpath(dir);
    EXPECT_TRUE(screen.save(dir + "/program-first-page.png", "PNG"));
    // Something other than the empty black screen: the window with its light client area.
    int light = 0;
    for (int y = 0; y < screen.height(); y += 4)
        for (int i = 0; i < screen.width(); i += 4)
            light += qGray(screen.pixel(i, y)) > 200;
    EXPECT_GT(light, 2000);

    // A second start leaves at once and leaves the first one running.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(sovikProgram(), {language});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(sovik.state(), QProcess::Running);

    sovik.terminate();
    ASSERT_TRUE(sovik.waitForFinished(15000));
    EXPECT_EQ(sovik.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sovik.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(home.path() + "/data/XML/Soviks.XML")) << "closing is cancelling";
    XCloseDisplay(dpy);
}
