#pragma once

// Local files and folders dropped on a window of another X client as a file manager drops them: the XDND protocol
// from this test's own (unmapped) window, offering "text/uri-list" and answering the target's request for it. Include
// after the test's Qt headers (Xlib's macros clash with Qt names).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QPoint>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <functional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace zamtest {

// Drops paths at the root position `at` on the top-level window `target`; true when the target accepted the drop and
// took the paths. It does not wait for the target's end of the drop: a target may ask the user something first. The
// source window stays until the connection closes, so that end still finds it.
inline bool dropPaths(Display *dpy, Window target, QPoint at, const QStringList &paths, int timeoutMs = 15000)
{
    const auto atom = [dpy](const char *name) { return XInternAtom(dpy, name, False); };
    const Atom aware = atom("XdndAware"), enter = atom("XdndEnter"), position = atom("XdndPosition"),
               status = atom("XdndStatus"), drop = atom("XdndDrop"),
               leave = atom("XdndLeave"), selection = atom("XdndSelection"), copy = atom("XdndActionCopy"),
               uriList = atom("text/uri-list"), targets = atom("TARGETS");

    // The version the target speaks (its XdndAware property); 5 is the protocol's latest.
    long version = 5;
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(dpy, target, aware, 0, 1, False, XA_ATOM, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            if (count == 1)
                version = std::min<long>(version, long(*reinterpret_cast<Atom *>(data)));
            XFree(data);
        }
    }
    QByteArray uris;
    for (const QString &p : paths)
        uris += QUrl::fromLocalFile(p).toEncoded() + "\r\n";

    const Window source = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(dpy, selection, source, CurrentTime);
    const auto send = [&](Atom type, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = dpy;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(source);
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(dpy, target, False, NoEventMask, &e);
        XFlush(dpy);
    };
    // Runs the source's side until done says so: statuses and the end from the target, and its request for the data.
    bool accepted = false, delivered = false;
    const auto serve = [&](const std::function<bool()> &done) {
        QDeadlineTimer deadline(timeoutMs);
        while (!done() && !deadline.hasExpired()) {
            if (!XPending(dpy)) {
                QTest::qWait(10);
                continue;
            }
            XEvent e;
            XNextEvent(dpy, &e);
            // Only what comes for this drop's window: the end of an earlier drop may still be on its way.
            if (e.type == ClientMessage && e.xclient.window == source && e.xclient.message_type == status) {
                accepted = (e.xclient.data.l[1] & 1) != 0;
            } else if (e.type == SelectionRequest && e.xselectionrequest.owner == source) {
                const XSelectionRequestEvent &r = e.xselectionrequest;
                XEvent answer{};
                answer.xselection.type = SelectionNotify;
                answer.xselection.display = dpy;
                answer.xselection.requestor = r.requestor;
                answer.xselection.selection = r.selection;
                answer.xselection.target = r.target;
                answer.xselection.time = r.time;
                answer.xselection.property = r.property ? r.property : r.target;
                if (r.target == uriList) {
                    XChangeProperty(dpy, r.requestor, answer.xselection.property, uriList, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(uris.constData()), int(uris.size()));
                    delivered = true;
                } else if (r.target == targets) {
                    const Atom offered[] = {targets, uriList};
                    XChangeProperty(dpy, r.requestor, answer.xselection.property, XA_ATOM, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char *>(offered), 2);
                } else {
                    answer.xselection.property = None;
                }
                XSendEvent(dpy, r.requestor, False, NoEventMask, &answer);
                XFlush(dpy);
            }
        }
        return done();
    };

    send(enter, version << 24, long(uriList), 0, 0);
    // The target answers every position; it accepts once the widget under the point took the proposed action.
    bool ok = serve([&] {
        if (accepted)
            return true;
        send(position, 0, (long(at.x()) << 16) | long(at.y()), CurrentTime, long(copy));
        QTest::qWait(50);
        return accepted;
    });
    if (ok) {
        send(drop, 0, CurrentTime, 0, 0);
        ok = serve([&] { return delivered; });
    } else {
        send(leave, 0, 0, 0, 0);
    }
    XFlush(dpy);
    return ok;
}

} // namespace zamtest
