#include "client/core/DesktopProbe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// The window we ask about belongs to another program and can close between two of our requests. Xlib's default
// handler ends the process on the BadWindow that follows, so those errors are dropped; any other goes to the handler
// that was there before.
XErrorHandler previousXErrorHandler = nullptr;

int dropVanishedWindowErrors(Display *display, XErrorEvent *event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch)
        return 0;
    return previousXErrorHandler ? previousXErrorHandler(display, event) : 0;
}

void installXErrorHandlerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { previousXErrorHandler = XSetErrorHandler(dropVanishedWindowErrors); });
}

// A desktop we cannot ask: no input is ever idle, no window full-screen.
class TSilentDesktopProbe : public IDesktopProbe
{
public:
    bool ScreenSaverRunning() override { return false; }
    std::optional<uint32_t> IdleMilliseconds() override { return std::nullopt; }
    Foreground ForegroundWindow() override { return Foreground::NoWindow; }
};

// The X server: idle time and screen-saver state from the screen-saver extension, the focused window from the window
// manager's _NET_ACTIVE_WINDOW and its full-screen state from _NET_WM_STATE (or its size against the screen's).
class TX11DesktopProbe : public IDesktopProbe
{
public:
    explicit TX11DesktopProbe(Display *display)
        : m_display(display)
        , m_root(DefaultRootWindow(display))
    {
        installXErrorHandlerOnce();
        int event = 0, error = 0;
        m_hasSaver = XScreenSaverQueryExtension(m_display, &event, &error);
        if (m_hasSaver)
            m_info = XScreenSaverAllocInfo();
    }
    ~TX11DesktopProbe() override
    {
        if (m_info)
            XFree(m_info);
        XCloseDisplay(m_display);
    }

    bool ScreenSaverRunning() override { return query() && m_info->state == ScreenSaverOn; }

    std::optional<uint32_t> IdleMilliseconds() override
    {
        if (!query())
            return std::nullopt;
        return uint32_t(m_info->idle);
    }

    Foreground ForegroundWindow() override
    {
        const std::vector<unsigned long> active = property(m_root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
        if (active.empty() || active[0] == 0)
            return Foreground::NoWindow;
        const Window w = Window(active[0]);
        const Atom desktop = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        for (unsigned long type : property(w, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
            if (Atom(type) == desktop)
                return Foreground::Desktop;
        }
        const Atom fullScreen = atom("_NET_WM_STATE_FULLSCREEN");
        for (unsigned long state : property(w, "_NET_WM_STATE", XA_ATOM)) {
            if (Atom(state) == fullScreen)
                return Foreground::FullScreen;
        }
        // Without the hint: a window whose rectangle covers the whole screen.
        XWindowAttributes attrs{};
        if (!XGetWindowAttributes(m_display, w, &attrs))
            return Foreground::NoWindow;
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, w, m_root, 0, 0, &x, &y, &child);
        const int screen = DefaultScreen(m_display);
        const bool covers = x <= 0 && y <= 0 && x + attrs.width >= DisplayWidth(m_display, screen) &&
                            y + attrs.height >= DisplayHeight(m_display, screen);
        return covers ? Foreground::FullScreen : Foreground::Normal;
    }

private:
    bool query() { return m_info && XScreenSaverQueryInfo(m_display, m_root, m_info); }

    Atom atom(const char *name) { return XInternAtom(m_display, name, False); }

    std::vector<unsigned long> property(Window w, const char *name, Atom type)
    {
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::vector<unsigned long> out;
        if (XGetWindowProperty(m_display, w, atom(name), 0, 64, False, type, &actualType, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            // Format-32 properties come as longs on the client side.
            const auto *values = reinterpret_cast<const unsigned long *>(data);
            out.assign(values, values + count);
        }
        if (data)
            XFree(data);
        return out;
    }

    Display *m_display;
    Window m_root;
    bool m_hasSaver = false;
    XScreenSaverInfo *m_info = nullptr;
};

} // namespace

std::unique_ptr<IDesktopProbe> MakeDesktopProbe()
{
    // Only an X display can be asked; Wayland sessions and headless runs get the silent probe.
    const char *display = std::getenv("DISPLAY");
    if (display && *display) {
        if (Display *d = XOpenDisplay(display))
            return std::make_unique<TX11DesktopProbe>(d);
    }
    return std::make_unique<TSilentDesktopProbe>();
}
