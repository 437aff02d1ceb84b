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

// A key with a modifier held, as a user types Ctrl+O.
inline void chord(Display *dpy, KeySym modifier, KeySym sym)
{
    const KeyCode m = XKeysymToKeycode(dpy, modifier);
    XTestFakeKeyEvent(dpy, m, True, CurrentTime);
    key(dpy, sym);
    XTestFakeKeyEvent(dpy, m, False, CurrentTime);
    XFlush(dpy);
    QTest::qWait(50);
}

// Alt with a key, as a user opens a menu or presses a button by its underlined letter.
inline void altKey(Display *dpy, KeySym sym)
{
    chord(dpy, XK_Alt_L, sym);
}

// Paths and plain words: letters, digits and the few punctuation keys a path needs.
inline void typePath(Display *dpy, const QString &text)
{
    for (const QChar c : text) {
        KeySym sym = NoSymbol;
        if (c == '/')
            sym = XK_slash;
        else if (c == '.')
            sym = XK_period;
        else if (c == '-')
            sym = XK_minus;
        else if (c == '_')
            sym = XK_underscore;
        else
            sym = XStringToKeysym(QByteArray(1, char(c.toLatin1())).constData());
        key(dpy, sym);
    }
}

// The window holds the keyboard: the focus lies on it or on one of its children. Keys typed before it does would go
// elsewhere (on a busy machine a dialog is on the screen a while before the program gives it the focus).
inline bool holdsFocus(Display *dpy, Window w)
{
    Window f = 0;
    int revert = 0;
    XGetInputFocus(dpy, &f, &revert);
    while (f && f != PointerRoot && f != w) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, f, &root, &parent, &kids, &n))
            return false;
        if (kids)
            XFree(kids);
        if (parent == root)
            return false;
        f = parent;
    }
    return f == w;
}

// A window by its title: Qt adds " — " and the program's name to the titles of windows other than the main one.
inline Window findDialogTitled(Display *dpy, const QByteArray &title)
{
    const Window w = findWindowTitled(dpy, title);
    return w ? w : findWindowTitled(dpy, title + " \xE2\x80\x94", true);
}

inline bool focusedWindowTitled(Display *dpy, const QByteArray &title)
{
    const Window w = findDialogTitled(dpy, title);
    return w && holdsFocus(dpy, w);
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

// Gives the keyboard to a window that draws no title bar of its own (a plain dialog, the history manager): without a
// window manager nothing on the screen shows whether it is active, so this waits until the focus lies on it.
inline bool giveFocus(Display *dpy, Window w)
{
    return waitFor(
        [&] {
            if (holdsFocus(dpy, w))
                return true;
            XRaiseWindow(dpy, w);
            XSetInputFocus(dpy, w, RevertToParent, CurrentTime);
            XSync(dpy, False);
            return waitFor([&] { return holdsFocus(dpy, w); }, 1000);
        },
        15000);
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
        // Five services (one of them node) come up before that line: on a machine running two tests a core that
        // took longer than 15 s.
        waitFor(
            [&] {
                line += process.readAllStandardOutput();
                return line.contains('\n');
            },
            60000);
        ready = QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
        port = ready.value("port").toInt();
    }
    ~DemoServer()
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
    }
    QProcess process;
    int port = 0;
    // The demo's ready line: its services and their ports.
    QJsonObject ready;
};

// The real program on a private X server against the demo server, its data in a folder of the test's and its log
// read as it comes; it ends with the test.
struct DemoProgram
{
    ~DemoProgram()
    {
        if (dpy)
            XCloseDisplay(dpy);
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
    }
    bool logged(const QByteArray &what)
    {
        log += process.readAllStandardError();
        return log.contains(what);
    }
    // Starts the program with the given log rules and types demo's login and password into its panel, as a user
    // does; an empty text when every step went, else what failed, with the log.
    QString startAndLogIn(const QString &display, const QString &dataDir, int demoPort, const QString &logRules)
    {
        QProcessEnvironment env = programEnvironment(display, dataDir);
        env.insert("QT_LOGGING_RULES", logRules);
        if (ownAssets)
            env.remove("ZAM_ASSET_DIR");
        process.setProcessEnvironment(env);
        dpy = XOpenDisplay(display.toLocal8Bit().constData());
        if (!dpy)
            return QStringLiteral("no display");
        process.start(program.isEmpty() ? buildDir() + "/apps/zamtrel/Zamtrel" : program,
                      {QStringLiteral("--server=127.0.0.1:%1").arg(demoPort)});
        if (!process.waitForStarted(5000))
            return QStringLiteral("the program did not start");
        // Where a tray runs its icon carries the title too: the main window is the wide one.
        if (!waitFor(
                [&] { return (main = findWindowTitled(dpy, "Ostravo")) != 0 && windowRect(dpy, main).width() >= 200; },
                30000))
            return QStringLiteral("no main window");
        if (!waitFor([&] { return logged("login panel ready"); }, 15000))
            return QStringLiteral("no login panel: ") + QString::fromUtf8(log);
        if (!activate(dpy, main))
            return QStringLiteral("the main window never became active");
        typeText(dpy, "demo");
        key(dpy, XK_Return);
        typeText(dpy, "demo");
        key(dpy, XK_Return);
        return {};
    }

    // Another build of the program (an installed one), and whether it finds its assets by itself.
    QString program;
    bool ownAssets = false;
    QProcess process;
    QByteArray log;
    Display *dpy = nullptr;
    Window main = 0;
};

} // namespace zamtest
