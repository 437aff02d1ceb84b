/*
 * Turns mouse events into a selection that can be drawn, moved and resized. SnapMouse drives it: a
 * press in Idle draws, the release selects, and a press in Selected adjusts by the handle that the
 * last move in that state found under the pointer. Corners may cross during a drag; the release
 * puts them back in order, which moving the whole selection relies on.
 */
#include "app/chat/faces/SnapRect.h"

#include <algorithm>
#include <cstdlib>

namespace zam::app::faces {

QRect TSnapRect::Bounds() const
{
    return QRect(std::min(X1, X2), std::min(Y1, Y2), std::abs(X2 - X1), std::abs(Y2 - Y1));
}

QPoint TSnapRect::HandlePoint(const QRect &b, int index)
{
    // The far edges are L + W and T + H, not QRect's right() and bottom(), which are one less, so
    // handles sit exactly on the far corner.
    const int L = b.x(), T = b.y(), W = b.width(), H = b.height();
    switch (index) {
    case 1:
        return {L, T};
    case 2:
        return {L + W / 2, T};
    case 3:
        return {L + W, T};
    case 4:
        return {L + W, T + H / 2};
    case 5:
        return {L + W, T + H};
    case 6:
        return {L + W / 2, T + H};
    case 7:
        return {L, T + H};
    case 8:
        return {L, T + H / 2};
    default:
        return {L, T};
    }
}

std::array<QRect, 9> TSnapRect::Handles() const
{
    std::array<QRect, 9> zones;
    const QRect b = Bounds();
    zones[0] = b;
    for (int i = 1; i <= 8; ++i) {
        const QPoint p = HandlePoint(b, i);
        // A point at x 100 gives a zone from 98 to 101.
        zones[i] = QRect(p.x() - 2, p.y() - 2, 4, 4);
    }
    return zones;
}

SnapCursor CursorOfHandle(int index)
{
    switch (index) {
    case 0:
        return SnapCursor::SizeAll;
    case 1:
    case 5:
        return SnapCursor::SizeFDiag;
    case 2:
    case 6:
        return SnapCursor::SizeVer;
    case 3:
    case 7:
        return SnapCursor::SizeBDiag;
    case 4:
    case 8:
        return SnapCursor::SizeHor;
    default:
        return SnapCursor::Default;
    }
}

// Leaves Screen and MousePos as they are, so a new selection can be drawn at once.
void SnapReset(TSnapRect &snap)
{
    snap.X1 = snap.Y1 = snap.X2 = snap.Y2 = 0;
    snap.DragStart = snap.DragPos = QPoint();
    snap.State = SnapState::Idle;
    snap.HandleIndex = -1;
    snap.Cursor = SnapCursor::Default;
}

// Handles 0, 3 and 7 add the step since the last move and then set DragStart to DragPos, or the
// same step would count twice. The others put their edges at the pointer. With HandleIndex -1
// nothing moves.
static void adjust(TSnapRect &s)
{
    const int dx = s.DragPos.x() - s.DragStart.x();
    const int dy = s.DragPos.y() - s.DragStart.y();
    switch (s.HandleIndex) {
    case 0: {
        // The selection stops at the screen's edges instead of shrinking against them.
        const int w = s.X2 - s.X1, h = s.Y2 - s.Y1;
        // On a screen 800 wide, a selection from 450 to 750 dragged by 100 stops at 500 to 800.
        // The inner max keeps the upper limit from falling below 0, as std::clamp needs low <=
        // high.
        s.X1 = std::clamp(s.X1 + dx, 0, std::max(0, s.Screen.width() - w));
        s.Y1 = std::clamp(s.Y1 + dy, 0, std::max(0, s.Screen.height() - h));
        s.X2 = s.X1 + w;
        s.Y2 = s.Y1 + h;
        s.DragStart = s.DragPos;
        break;
    }
    case 1:
        s.X1 = s.DragPos.x();
        s.Y1 = s.DragPos.y();
        break;
    case 2:
        s.Y1 = s.DragPos.y();
        break;
    case 3:
        s.Y1 += dy;
        s.X2 += dx;
        s.DragStart = s.DragPos;
        break;
    case 4:
        s.X2 = s.DragPos.x();
        break;
    case 5:
        s.X2 = s.DragPos.x();
        s.Y2 = s.DragPos.y();
        break;
    case 6:
        s.Y2 = s.DragPos.y();
        break;
    case 7:
        s.X1 += dx;
        s.Y2 += dy;
        s.DragStart = s.DragPos;
        break;
    case 8:
        s.X1 = s.DragPos.x();
        break;
    default:
        break;
    }
}

static void order(TSnapRect &s)
{
    // X1 300 and X2 100 become 100 and 300. Using right() instead of x plus width would lose a
    // pixel on each release.
    const QRect b = s.Bounds();
    s.X1 = b.x();
    s.Y1 = b.y();
    s.X2 = b.x() + b.width();
    s.Y2 = b.y() + b.height();
}

SnapOutcome SnapMouse(TSnapRect &s, SnapEvent event, QPoint pos)
{
    s.MousePos = pos;
    switch (event) {
    case SnapEvent::LeftDown:
        if (s.State == SnapState::Idle) {
            s.State = SnapState::Drawing;
            s.X1 = s.X2 = pos.x();
            s.Y1 = s.Y2 = pos.y();
        } else if (s.State == SnapState::Selected) {
            s.State = SnapState::Adjusting;
            s.DragStart = s.DragPos = pos;
        }
        break;
    case SnapEvent::Move:
        if (s.State == SnapState::Drawing) {
            s.X2 = pos.x();
            s.Y2 = pos.y();
        } else if (s.State == SnapState::Selected) {
            s.HandleIndex = -1;
            const auto zones = s.Handles();
            // The last zone that holds the point wins, so a handle beats the selection's body.
            for (int i = 0; i < 9; ++i)
                if (zones[i].contains(pos))
                    s.HandleIndex = i;
            s.Cursor = CursorOfHandle(s.HandleIndex);
        } else if (s.State == SnapState::Adjusting) {
            s.DragPos = pos;
            adjust(s);
        }
        break;
    case SnapEvent::LeftUp:
        if (s.State == SnapState::Drawing || s.State == SnapState::Adjusting) {
            s.State = SnapState::Selected;
            order(s);
        }
        break;
    case SnapEvent::DoubleClick:
        if (s.State == SnapState::Selected) {
            s.Cursor = SnapCursor::Default;
            return SnapOutcome::Accept;
        }
        break;
    case SnapEvent::RightDown:
        // A right click on a finished selection only drops it; in the other states it cancels.
        if (s.State == SnapState::Selected) {
            SnapReset(s);
            return SnapOutcome::None;
        }
        return SnapOutcome::Cancel;
    }
    return SnapOutcome::None;
}

QRect InfoBoxRect(const QRect &sel, const QSize &screen)
{
    const int L = sel.x(), T = sel.y();
    QRect box(QPoint(L + 5, T - 95), QPoint(L + 165, T - 5));
    if (box.top() < 0)
        box = QRect(QPoint(box.left(), T + 5), QPoint(box.right(), T + 95));
    // Runs after the vertical choice and keeps its top, so both shifts can apply. With L 1800 on a
    // screen 1920 wide, 1965 is too far and the left becomes 1635.
    if (box.right() > screen.width())
        box = QRect(QPoint(L - 165, box.top()), QPoint(L - 5, box.bottom()));
    // A QRect made from two corners includes both, so the box so far is 161 x 91; only its
    // top-left is kept.
    return QRect(box.left(), box.top(), 160, 90);
}

} // namespace zam::app::faces
