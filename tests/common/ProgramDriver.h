#pragma once

// Driving the real program on a private X server the way a user does: keys typed through the XTest extension, the
// program's main window given the keyboard, and the demo server it logs in to. It brings in Xlib, whose macros clash
// with Qt names: include it after the test's Qt headers.

#include "common/TestUtil.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTest>

// Last: Xlib's macros clash with Qt names.
#include "common/XWindows.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zamtest {

// The build folder the test runs in (ctest sets ZAM_BUILD_DIR): the programs and the artefacts folder are below it.
inline QString buildDir()
{
    return QString::fromLocal8Bit(qgetenv("ZAM_BUILD_DIR"));
}

inline void key(Display *dpy, KeySym sym)
{
    const KeyCode code = XKeysymToKeycode(dpy, sym);
    XTestFakeKeyEvent(dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy, code, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(30);
}

// Plain ASCII letters, digits and the punctuation keysyms name.
inline void typeText(Display *dpy, const char *text)
{
    for (const char *c = text; *c; ++c)
        key(dpy, XStringToKeysym(QByteArray(1, *c).constData()));
}

// The window's own title bar shows whether the program holds it active: blue when it does, grey when not.
inline bool titleActive(Display *dpy, Window w)
{
    const QRect r = windowRect(dpy, w);
    const QRgb p = screenshot(dpy).pixel(r.left() + r.width() / 3, r.top() + 8);
    return qBlue(p) > 190 && qRed(p) < 140;
}

// Gives the window the keyboard and waits until the program takes it as its active window; when it does not, the
// focus goes away and back, so the program hears of it again.
inline bool activate(Display *dpy, Window w)
{
    return waitFor(
        [&] {
            if (titleActive(dpy, w))
                return true;
            XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
            XSync(dpy, False);
            XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
            XSync(dpy, False);
            return waitFor([&] { return titleActive(dpy, w); }, 3000);
        },
        30000);
}

// The demo server (tests/fakes/demo_server.py) on a free port; its first line names the port, 0 when it never came.
struct DemoServer
{
    explicit DemoServer(const QStringList &args = {})
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(ZAM_PYTHON), QStringList{sourceDir() + "/tests/fakes/demo_server.py"} + args);
        if (!process.waitForStarted(5000))
            return;
        QByteArray line;
        waitFor(
            [&] {
                line += process.readAllStandardOutput();
                return line.contains('\n');
            },
            15000);
        port = QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object().value("port").toInt();
    }
    ~DemoServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QProcess process;
    int port = 0;
};

} // namespace zamtest
