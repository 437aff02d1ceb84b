#pragma once

// Docking the main window at the left, top or right edge of the work area, and sliding it out of view there (the
// option AutoHideMainForm) until the pointer comes over the strip that stays on screen. The geometry rules are pure
// functions on rectangles; TEdgeDocker runs them from the window's moves and its two timers. Only on X11, where a
// program may place its own window at negative coordinates; elsewhere the docker does nothing.

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QTimer;
class QWidget;

namespace zam::app {

// The frame around the client area, half on each side (ncW, ncH), and the work area's size.
struct DockFrame
{
    int ncW = 0;
    int ncH = 0;
    QSize workArea;
};

struct DockMove
{
    int dockSide = 0;     // 0 not docked, 1 left, 2 top, 3 right
    bool changed = false; // false: the rectangle lies on a limit and nothing changes
    QRect rect;           // the window rectangle to use
};
// While the window is dragged: top first, then left, then right; away from all three edges it is undocked.
DockMove DockWhileMoving(const QRect &proposed, const DockFrame &frame, int currentDockSide);

// Where the window goes when it slides out and back in (only the coordinate of the docked edge changes).
QPoint SlideOutPosition(int dockSide, const QRect &window, const DockFrame &frame);
QPoint SlideInPosition(int dockSide, const QRect &window, const DockFrame &frame);

// The pointer over the window, all four edges inclusive.
bool PointerOver(const QRect &window, const QPoint &pointer);

class TEdgeDocker : public QObject
{
    Q_OBJECT
public:
    // hideTimer: TimerForHideMainForm (100 ms); showTimer: TimerForShowMainForm (5 s, ends a deferral).
    TEdgeDocker(QWidget &window, QTimer *hideTimer, QTimer *showTimer, QObject *parent = nullptr);

    int DockSide() const { return m_dockSide; }
    void SetDockSide(int side);
    bool HiddenAtEdge() const { return m_hidden; }
    bool HideDeferred() const { return m_deferred; }

    // The window was moved (by the user or by us).
    void Moved();
    void HideAtScreenEdge();
    void ShowFromScreenEdge();
    void HideTick();
    // The program lost the focus: a docked window hides at the next tick once the pointer is away.
    void ApplicationDeactivated() { m_deferred = false; }

    std::function<bool()> AutoHide;
    std::function<bool()> LoggingIn;
    std::function<QPoint()> Pointer;
    // False off X11: nothing is docked or hidden.
    bool Enabled = true;

private:
    DockFrame frame() const;
    void place(const QPoint &topLeft);

    QWidget &m_window;
    QTimer *m_hideTimer;
    QTimer *m_showTimer;
    int m_dockSide = 0;
    bool m_hidden = false;
    bool m_deferred = false;
    bool m_placing = false;
};

} // namespace zam::app
