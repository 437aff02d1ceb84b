/*
 * Grab records a key and its modifiers under an id, nativeEventFilter looks each key press up in
 * that map and reports the id, and Release undoes the grab. Without a display the map stays empty.
 */
#include "app/shell/X11HotKeys.h"

#include "app/shell/ShellLogging.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

// Last: Xlib's macros clash with Qt names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace zam::app {

namespace {

// Global because an Xlib error handler is a plain function and gets no pointer to the grabber.
bool g_grabFailed = false;

int recordGrabError(Display *, XErrorEvent *error)
{
    if (error->error_code == BadAccess)
        g_grabFailed = true;
    return 0;
}

// Caps Lock and Num Lock must not keep a hot key from firing.
const unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// Ctrl with Alt gives ControlMask | Mod1Mask, 4 + 8 = 12.
unsigned xModifiers(int modifiers)
{
    unsigned m = 0;
    if (modifiers & ModAlt)
        m |= Mod1Mask;
    if (modifiers & ModCtrl)
        m |= ControlMask;
    if (modifiers & ModShift)
        m |= ShiftMask;
    return m;
}

} // namespace

X11HotKeyGrabber::X11HotKeyGrabber()
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        m_display = x11->display();
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11HotKeyGrabber::~X11HotKeyGrabber()
{
    // Release erases the entry, so the loop ends; entries exist only when there is a display.
    while (!m_grabs.empty())
        Release(m_grabs.begin()->first);
    if (m_display && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotKeyGrabber::Grab(int id, int modifiers, char16_t key)
{
    if (!m_display)
        return false;
    // A failed grab therefore leaves the id without its former key.
    Release(id);
    auto *dpy = static_cast<Display *>(m_display);
    const char letter[2] = {char(key), 0};
    const KeySym sym = XStringToKeysym(letter);
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
    if (code == 0)
        return false;
    const unsigned mods = xModifiers(modifiers);
    // Delivers errors of earlier requests to the old handler, so they aren't taken for a failed
    // grab.
    XSync(dpy, False);
    g_grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(recordGrabError);
    for (unsigned lock : kLockVariants)
        XGrabKey(dpy, code, mods | lock, DefaultRootWindow(dpy), True, GrabModeAsync, GrabModeAsync);
    // X reports errors late; this waits for them before the old handler returns.
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (g_grabFailed) {
        // Some of the four variants may have succeeded, so all are given back.
        for (unsigned lock : kLockVariants)
            XUngrabKey(dpy, code, mods | lock, DefaultRootWindow(dpy));
        XSync(dpy, False);
        qCInfo(lcShell) << "hot key taken by another program";
        return false;
    }
    m_grabs[id] = {code, mods};
    return true;
}

void X11HotKeyGrabber::Release(int id)
{
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end() || !m_display)
        return;
    auto *dpy = static_cast<Display *>(m_display);
    for (unsigned lock : kLockVariants)
        XUngrabKey(dpy, it->second.keycode, it->second.modifiers | lock, DefaultRootWindow(dpy));
    XFlush(dpy);
    m_grabs.erase(it);
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // Bit 0x80 only marks a sent event; the rest is the type.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Ctrl+Alt with Num Lock arrives as 28; without the 16 it matches the stored 12.
    const unsigned state = press->state & ~(LockMask | Mod2Mask);
    for (const auto &[id, grab] : m_grabs) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            if (OnHotKey)
                OnHotKey(id);
            // Leaving right after the callback lets it grab or release keys without upsetting the
            // loop.
            return true;
        }
    }
    return false;
}

} // namespace zam::app
