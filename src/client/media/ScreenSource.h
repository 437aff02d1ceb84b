#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

namespace zam::media {

// Where the shared screen comes from. The real source reads the X server's root window; tests give a picture of
// their own.
class IScreenSource
{
public:
    virtual ~IScreenSource() = default;
    // The whole screen now (Format_RGB32); a null image when it cannot be read.
    virtual QImage Grab() = 0;
    // Where the pointer is on that screen; nullopt when the source cannot tell. A screen picture holds no pointer,
    // so the viewer learns where it is from this.
    virtual std::optional<QPoint> CursorPos() { return std::nullopt; }
};

// The root window of an X display, through shared memory when the server offers it (XShm), else XGetImage.
class TX11ScreenSource : public IScreenSource
{
public:
    // An empty name takes $DISPLAY. Raises when the display cannot be opened.
    explicit TX11ScreenSource(const QString &display = {});
    ~TX11ScreenSource() override;
    QImage Grab() override;
    std::optional<QPoint> CursorPos() override;
    bool UsesSharedMemory() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Whether this desktop lets us read its screen and replay input: an X server we can open that has the XTest
// extension, and not a Wayland session (where an X client sees only other X clients). Empty when available,
// otherwise the reason.
QString RemoteControlUnavailableReason(const QString &display = {});

// The change detection of the sharing side: compares each picture with the one before and hands out the rectangle
// that changed. The first picture, and a picture of another size, count as a change of the screen's size and the
// rectangle is the whole screen.
class TScreenChangeTracker
{
public:
    enum State { Unchanged = 0, AreaChanged = 1, SizeChanged = 2 };

    explicit TScreenChangeTracker(IScreenSource &source);
    // Takes a new picture and compares it (GetChangeState).
    State Poll();
    // The rectangle to send now (GetChangedRect).
    QRect ChangedRect() const { return m_changed; }
    // The last picture (GetScreenBitmap).
    const QImage &Screen() const { return m_current; }

    // The bounding rectangle of the pixels that differ between two pictures of one size; empty when none does.
    static QRect Difference(const QImage &before, const QImage &after);

private:
    IScreenSource &m_source;
    QImage m_current;
    QRect m_changed;
};

} // namespace zam::media
