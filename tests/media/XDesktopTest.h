#pragma once

#include "common/XServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QThread>

#include <X11/Xlib.h>

// A private X server with a client connection of the test's own, which plays the user of the shared desktop.
struct XDesktop
{
    XDesktop() = default;
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;
    ~XDesktop()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    // False when there is no Xvfb here.
    bool openDesktop()
    {
        if (x.display.isEmpty())
            return false;
        dpy = XOpenDisplay(x.display.toLatin1().constData());
        return dpy != nullptr;
    }

    // A window of four coloured quarters, red at the top left (colours the 8-bit picture keeps exactly).
    Window patternWindow(const QRect &r)
    {
        const Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), r.x(), r.y(), unsigned(r.width()),
                                             unsigned(r.height()), 0, 0, 0);
        XSetWindowAttributes attrs;
        attrs.override_redirect = True;
        XChangeWindowAttributes(dpy, w, CWOverrideRedirect, &attrs);
        XSelectInput(dpy, w, ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask);
        XMapRaised(dpy, w);
        waitForEvent(w, Expose);
        GC gc = XCreateGC(dpy, w, 0, nullptr);
        const unsigned long colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        for (int i = 0; i < 4; ++i) {
            XSetForeground(dpy, gc, colours[i]);
            XFillRectangle(dpy, w, gc, (i % 2) * r.width() / 2, (i / 2) * r.height() / 2, unsigned(r.width() / 2),
                           unsigned(r.height() / 2));
        }
        XFreeGC(dpy, gc);
        XSync(dpy, False);
        return w;
    }

    // Waits for an event of the window, serving the program's own events meanwhile.
    bool waitForEvent(Window w, int type, XEvent *out = nullptr, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        XEvent ev;
        while (t.elapsed() < ms) {
            XSync(dpy, False);
            if (XCheckTypedWindowEvent(dpy, w, type, &ev)) {
                if (out)
                    *out = ev;
                return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return false;
    }

    QPoint pointer()
    {
        Window root, child;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XSync(dpy, False);
        XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return {rx, ry};
    }

    zamtest::XServer x{QStringLiteral("640x480x24")};
    Display *dpy = nullptr;
};

class XDesktopTest : public ::testing::Test, protected XDesktop
{
protected:
    void SetUp() override
    {
        if (x.display.isEmpty())
            GTEST_SKIP() << "no Xvfb";
        ASSERT_TRUE(openDesktop());
    }
};
