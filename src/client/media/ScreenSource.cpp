/*
 * Reads the screen of an X display into QImages and finds the part that changed between two of
 * them. TScreenChangeTracker::Poll asks its source for a picture through Grab, compares it with
 * the one it kept and stores the rectangle that differs. TX11ScreenSource fills the picture
 * through a shared memory segment, made on the first grab and again when the screen's size
 * changes, or through XGetImage when that fails. RemoteControlUnavailableReason stands apart and
 * probes with a display connection of its own.
 */
#include "client/media/ScreenSource.h"

#include "base/Logging.h"

#include <QByteArray>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <stdexcept>

namespace zam::media {

struct TX11ScreenSource::Impl
{
    Display *display = nullptr;
    XImage *shmImage = nullptr;
    XShmSegmentInfo shm{};
    int width = 0, height = 0;

    // The server lets go of the segment before this process unmaps it, and XShmDetach still needs
    // the values in shm. Clearing shmImage makes a second call do nothing.
    void dropShm()
    {
        if (!shmImage)
            return;
        XShmDetach(display, &shm);
        XDestroyImage(shmImage);
        shmdt(shm.shmaddr);
        shmImage = nullptr;
    }

    // Drops the old segment first, so a failure leaves none at all: Grab then uses XGetImage and
    // tries here again on the next picture.
    bool makeShm(int w, int h)
    {
        dropShm();
        if (!XShmQueryExtension(display))
            return false;
        const int screen = DefaultScreen(display);
        XImage *img = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                      ZPixmap, nullptr, &shm, unsigned(w), unsigned(h));
        if (!img)
            return false;
        // Private to this process and removed at once: the segment goes away with its last user.
        shm.shmid = shmget(IPC_PRIVATE, size_t(img->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            XDestroyImage(img);
            return false;
        }
        shm.shmaddr = img->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        const bool attached = shm.shmaddr != reinterpret_cast<char *>(-1) && XShmAttach(display, &shm);
        // The attach request may still be queued; the server has to carry it out before the
        // segment is marked for removal, because attaching to a removed one can fail.
        XSync(display, False);
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (!attached) {
            if (shm.shmaddr != reinterpret_cast<char *>(-1))
                shmdt(shm.shmaddr);
            img->data = nullptr;
            XDestroyImage(img);
            return false;
        }
        shmImage = img;
        width = w;
        height = h;
        return true;
    }
};

namespace {

// Copies a 24/32-bit X image into a QImage (the X server's byte order of a TrueColor visual is the RGB32 one).
QImage toQImage(const XImage *img)
{
    if (!img || img->bits_per_pixel != 32)
        return {};
    // Rows are copied one by one because bytes_per_line may exceed width × 4. The copy stays valid
    // when the next grab overwrites the segment.
    QImage out(img->width, img->height, QImage::Format_RGB32);
    for (int y = 0; y < img->height; ++y)
        std::memcpy(out.scanLine(y), img->data + qsizetype(y) * img->bytes_per_line, size_t(img->width) * 4);
    return out;
}

} // namespace

TX11ScreenSource::TX11ScreenSource(const QString &display)
    : d(std::make_unique<Impl>())
{
    const QByteArray name = display.toLocal8Bit();
    d->display = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!d->display)
        throw std::runtime_error("cannot open the X display");
}

TX11ScreenSource::~TX11ScreenSource()
{
    d->dropShm();
    XCloseDisplay(d->display);
}

bool TX11ScreenSource::UsesSharedMemory() const
{
    return d->shmImage != nullptr;
}

std::optional<QPoint> TX11ScreenSource::CursorPos()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    if (!XQueryPointer(d->display, DefaultRootWindow(d->display), &root, &child, &rootX, &rootY, &winX, &winY, &mask))
        return std::nullopt; // the pointer is on another screen
    return QPoint(rootX, rootY);
}

QImage TX11ScreenSource::Grab()
{
    const Window root = DefaultRootWindow(d->display);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d->display, root, &attrs))
        return {};
    if (!d->shmImage || d->width != attrs.width || d->height != attrs.height)
        d->makeShm(attrs.width, attrs.height);
    if (d->shmImage && XShmGetImage(d->display, root, d->shmImage, 0, 0, AllPlanes))
        return toQImage(d->shmImage);
    XImage *img = XGetImage(d->display, root, 0, 0, unsigned(attrs.width), unsigned(attrs.height), AllPlanes, ZPixmap);
    QImage out = toQImage(img);
    if (img)
        XDestroyImage(img);
    return out;
}

QString RemoteControlUnavailableReason(const QString &display)
{
    // An X server may also run inside a Wayland session, so the session type decides even when
    // DISPLAY is set; WAYLAND_DISPLAY counts only when no X display is named.
    if (qEnvironmentVariable("XDG_SESSION_TYPE").compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && display.isEmpty() && !qEnvironmentVariableIsSet("DISPLAY")))
        return QStringLiteral("Wayland session: the screen cannot be shared");
    const QByteArray name = display.toLocal8Bit();
    Display *dpy = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!dpy)
        return QStringLiteral("no X display");
    int event = 0, error = 0, major = 0, minor = 0;
    const bool xtest = XTestQueryExtension(dpy, &event, &error, &major, &minor);
    XCloseDisplay(dpy);
    return xtest ? QString() : QStringLiteral("the X server has no XTest extension");
}

TScreenChangeTracker::TScreenChangeTracker(IScreenSource &source)
    : m_source(source)
{
}

// Unchanged leaves m_changed as it was, so ChangedRect is news only after the other two results. A
// null picture keeps the old one for the next comparison.
TScreenChangeTracker::State TScreenChangeTracker::Poll()
{
    QImage next = m_source.Grab();
    if (next.isNull())
        return Unchanged;
    // Before the first picture m_current is null and 0 × 0 in size, so the first real screen lands
    // here.
    if (next.size() != m_current.size()) {
        m_current = std::move(next);
        m_changed = m_current.rect();
        return SizeChanged;
    }
    const QRect diff = Difference(m_current, next);
    m_current = std::move(next);
    if (diff.isEmpty())
        return Unchanged;
    m_changed = diff;
    return AreaChanged;
}

QRect TScreenChangeTracker::Difference(const QImage &before, const QImage &after)
{
    if (before.size() != after.size() || before.format() != after.format() || before.depth() != 32)
        return after.rect();
    const int w = after.width(), h = after.height();
    const size_t rowBytes = size_t(w) * 4;
    int top = 0;
    while (top < h && std::memcmp(before.constScanLine(top), after.constScanLine(top), rowBytes) == 0)
        ++top;
    if (top == h)
        return {};
    int bottom = h - 1;
    while (bottom > top && std::memcmp(before.constScanLine(bottom), after.constScanLine(bottom), rowBytes) == 0)
        --bottom;
    // Each row is scanned only as far as it could widen the rectangle. With w = 10, changes at x =
    // 4 and 7 in row 3 and at x = 2 in row 5 give left 4, right 7 after row 3 and left 2 after row
    // 5: the result is (2,3) to (7,5), both corners included.
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto *a = reinterpret_cast<const quint32 *>(before.constScanLine(y));
        const auto *b = reinterpret_cast<const quint32 *>(after.constScanLine(y));
        int x = 0;
        while (x < left && a[x] == b[x])
            ++x;
        left = std::min(left, x);
        int r = w - 1;
        while (r > right && a[r] == b[r])
            --r;
        right = std::max(right, r);
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace zam::media
