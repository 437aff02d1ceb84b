#pragma once

// Looking at a private X server from a test: top-level windows by title, docked tray icons, popups, and the
// whole screen as an image.

#include "common/TestUtil.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>

// Last: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>

#include <unistd.h>

namespace zamtest {

// The environment of the real program on a private X server, with its data and settings in dataDir.
inline QProcessEnvironment programEnvironment(const QString &display, const QString &dataDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("ZAM_DATA_DIR", dataDir + "/data");
    env.insert("ZAM_CONFIG_DIR", dataDir + "/config");
    env.insert("ZAM_ASSET_DIR", sourceDir() + "/assets");
    // The main window's web pages run web views from the start; tests may run as root, where their sandbox cannot.
    if (geteuid() == 0) {
        env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-dev-shm-usage");
    }
    return env;
}

// A window listed by XQueryTree can be gone by the time we ask about it (Qt makes and drops helper windows while it
// starts); Xlib's default handler would end the test for that.
inline int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0;
}

// The mapped top-level window (or a frame holding it) that carries the title (or, with prefix, a title beginning with
// it: Qt adds " — " and the program's name to other windows' titles); 0 when there is none.
inline Window findWindowTitled(Display *dpy, const QByteArray &title, bool prefix = false)
{
    XSetErrorHandler(ignoreXErrors);
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        return 0;
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable)
            continue;
        XTextProperty p;
        if (XGetTextProperty(dpy, kids[i], &p, netName) && p.value) {
            const QByteArray name(reinterpret_cast<char *>(p.value), int(p.nitems));
            if (prefix ? name.startsWith(title) : name == title)
                found = kids[i];
            XFree(p.value);
        }
    }
    if (kids)
        XFree(kids);
    return found;
}

inline bool hasWindowTitled(Display *dpy, const QByteArray &title)
{
    return findWindowTitled(dpy, title) != 0;
}

// Where a window lies on the screen.
inline QRect windowRect(Display *dpy, Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, w, &a))
        return {};
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return QRect(x, y, a.width, a.height);
}

inline QByteArray windowClass(Display *dpy, Window w)
{
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint))
        return {};
    const QByteArray cls(hint.res_class ? hint.res_class : "");
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return cls;
}

// A mapped window of the class that sits inside another program's window: what a system tray does with the icons it
// docks. 0 while there is none.
inline Window findDockedWindow(Display *dpy, const QByteArray &wmClass)
{
    XSetErrorHandler(ignoreXErrors);
    std::function<Window(Window, int)> walk = [&](Window w, int depth) -> Window {
        Window root, parent, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &kids, &n))
            return 0;
        Window found = 0;
        for (unsigned i = 0; i < n && !found; ++i) {
            XWindowAttributes a;
            if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable)
                continue;
            if (depth > 0 && windowClass(dpy, kids[i]) == wmClass)
                found = kids[i];
            else if (depth == 0 && windowClass(dpy, kids[i]) == wmClass)
                continue; // the program's own top-level windows
            else
                found = walk(kids[i], depth + 1);
        }
        if (kids)
            XFree(kids);
        return found;
    };
    return walk(DefaultRootWindow(dpy), 0);
}

// A mapped top-level popup of the class (a window the window manager is told to leave alone, as Qt's menus and tool
// tips are) at least minHeight high that lies within margin pixels of the point; 0 while there is none.
inline Window findPopupNear(Display *dpy, const QByteArray &wmClass, const QPoint &point, int margin, int minHeight)
{
    XSetErrorHandler(ignoreXErrors);
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &kids, &n))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a) || a.map_state != IsViewable || !a.override_redirect ||
            a.height < minHeight)
            continue;
        if (QRect(a.x, a.y, a.width, a.height).adjusted(-margin, -margin, margin, margin).contains(point) &&
            windowClass(dpy, kids[i]) == wmClass)
            found = kids[i];
    }
    if (kids)
        XFree(kids);
    return found;
}

inline QImage screenshot(Display *dpy)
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

// The close box of a window's frame, as a window manager would send it.
inline void closeWindow(Display *dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

} // namespace zamtest
