/*
 * Docks a window at the left (1), top (2) or right (3) screen edge and slides it out of sight
 * while the pointer is elsewhere; side 0 means not docked. Moved works out the side during a drag
 * and starts the hide timer, whose ticks then hide or show the window. The free functions only
 * calculate positions, and m_placing and m_hidden keep the docker's own moves from being taken for
 * drags.
 */
#include "app/shell/EdgeDock.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace zam::app {

DockMove DockWhileMoving(const QRect &r, const DockFrame &f, int currentDockSide)
{
    // Left, top, right and bottom as the window system gives a dragged rectangle (right and bottom exclusive).
    int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    const int height = r.height();
    const int waw = f.workArea.width();
    const int wah = f.workArea.height();
    DockMove m{currentDockSide, true, r};
    // The top is tested first, so a window dragged into an upper corner docks at the top.
    if (-f.ncH > T) {
        m.dockSide = 2;
        T = -f.ncH;
        B = -f.ncH + height;
    } else if (-f.ncW > L) {
        m.dockSide = 1;
        // R moves by as much as L will, and must do so before L is overwritten. With ncW 4, L -10
        // and R 290 become -4 and 296, so the width stays 300.
        R += -f.ncW - L;
        T = -f.ncH;
        L = -f.ncW;
        B = wah + 2 * f.ncH;
    } else if (waw + f.ncW < R) {
        m.dockSide = 3;
        T = -f.ncH;
        R = waw + f.ncW;
        L = R - r.width();
        B = wah + 2 * f.ncH;
    } else if (-f.ncH < T && -f.ncW < L && waw + f.ncW > R) {
        m.dockSide = 0;
        B = T + height;
    } else {
        // A window lying exactly on a limit, as a docked one does, keeps its side. Otherwise it
        // would undock at the next move.
        m.changed = false;
        return m;
    }
    m.rect = QRect(QPoint(L, T), QSize(R - L, B - T));
    return m;
}

// After the move a window at the left or right edge keeps the whole work-area height.
static QRect afterMove(const DockMove &m, const DockFrame &f)
{
    QRect rect = m.rect;
    // The dragged rectangle reaches from -ncH to the work area's height plus 2 * ncH, which is one
    // ncH too tall. With ncH 4 and a work area of 1000, 1012 becomes 1008.
    if (m.dockSide == 1 || m.dockSide == 3)
        rect.setHeight(f.workArea.height() + 2 * f.ncH);
    return rect;
}

QPoint SlideOutPosition(int dockSide, const QRect &w, const DockFrame &f)
{
    switch (dockSide) {
    case 2:
        // A strip of 2 * ncH + 2 pixels stays on the screen for the pointer to find: with height
        // 600 and ncH 4 the top goes to -590, leaving 10 rows.
        return {w.left(), -(w.height() - 2 * f.ncH - 2)};
    case 1:
        return {-(w.width() - 2 * f.ncW - 2), w.top()};
    case 3:
        return {f.workArea.width() - f.ncW - 4, w.top()};
    default:
        return w.topLeft();
    }
}

QPoint SlideInPosition(int dockSide, const QRect &w, const DockFrame &f)
{
    switch (dockSide) {
    case 2:
        return {w.left(), -f.ncH};
    case 1:
        return {-f.ncW, w.top()};
    case 3:
        // This is the place where DockWhileMoving docks the window: 1920 - 300 + 4 gives 1624.
        return {f.workArea.width() - w.width() + f.ncW, w.top()};
    default:
        return w.topLeft();
    }
}

bool PointerOver(const QRect &w, const QPoint &p)
{
    return w.left() <= p.x() && p.x() <= w.left() + w.width() && w.top() <= p.y() && p.y() <= w.top() + w.height();
}

TEdgeDocker::TEdgeDocker(QWidget &window, QTimer *hideTimer, QTimer *showTimer, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_hideTimer(hideTimer)
    , m_showTimer(showTimer)
{
    Enabled = QGuiApplication::platformName() == QLatin1String("xcb");
    Pointer = [] { return QCursor::pos(); };
    connect(m_hideTimer, &QTimer::timeout, this, &TEdgeDocker::HideTick);
    connect(m_showTimer, &QTimer::timeout, this, [this] {
        m_deferred = false;
        // Stopping here makes the timer fire once per start, even if it is a repeating one.
        m_showTimer->stop();
    });
}

DockFrame TEdgeDocker::frame() const
{
    const QScreen *screen = m_window.screen() ? m_window.screen() : QGuiApplication::primaryScreen();
    const QMargins margins = m_window.contentsMargins();
    return {(margins.left() + margins.right()) / 2, (margins.top() + margins.bottom()) / 2,
            screen ? screen->availableGeometry().size() : QSize(1024, 768)};
}

void TEdgeDocker::SetDockSide(int side)
{
    m_dockSide = side;
    // Starting a running timer begins its interval anew, so each move of a docked window puts off
    // the next tick.
    if (m_dockSide != 0 && Enabled)
        m_hideTimer->start();
    else
        m_hideTimer->stop();
}

void TEdgeDocker::place(const QPoint &topLeft)
{
    m_placing = true;
    m_window.setGeometry(QRect(topLeft, m_window.size()));
    m_placing = false;
}

void TEdgeDocker::Moved()
{
    // A hidden window lies beyond the edge and would otherwise be pulled back as if dragged there.
    if (!Enabled || m_placing || m_hidden)
        return;
    const DockFrame f = frame();
    const DockMove m = DockWhileMoving(m_window.geometry(), f, m_dockSide);
    const QRect target = afterMove(m, f);
    if (m.changed && target != m_window.geometry()) {
        m_placing = true;
        m_window.setGeometry(target);
        m_placing = false;
    }
    SetDockSide(m.dockSide);
}

void TEdgeDocker::HideAtScreenEdge()
{
    if (!Enabled || m_dockSide == 0 || m_hidden)
        return;
    if (LoggingIn && LoggingIn()) {
        // Not while a login runs: the user watches it; five seconds later the window may hide again.
        m_deferred = true;
        m_showTimer->stop();
        m_showTimer->start();
        return;
    }
    place(SlideOutPosition(m_dockSide, m_window.geometry(), frame()));
    m_hidden = true;
}

void TEdgeDocker::ShowFromScreenEdge()
{
    if (!m_hidden)
        return;
    place(SlideInPosition(m_dockSide, m_window.geometry(), frame()));
    m_hidden = false;
}

void TEdgeDocker::HideTick()
{
    if (!AutoHide || !AutoHide()) {
        // The window must come back before the side is cleared, because SlideInPosition leaves a
        // window with side 0 where it is, here off the screen.
        ShowFromScreenEdge();
        m_dockSide = 0;
        m_hideTimer->stop();
        return;
    }
    m_hideTimer->stop();
    if (PointerOver(m_window.geometry(), Pointer())) {
        ShowFromScreenEdge();
        // Once the pointer has been over the window, the wait after a login no longer holds, and
        // the next tick without the pointer may hide it.
        m_deferred = false;
    } else if (!m_hidden && !m_deferred) {
        HideAtScreenEdge();
    }
    if (m_dockSide != 0 && Enabled)
        m_hideTimer->start();
}

} // namespace zam::app
