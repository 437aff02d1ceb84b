#pragma once

// The selection of the screen capture as a state machine over plain values: the capture window feeds it mouse events
// and paints what it holds. Coordinates are the window's, which covers the screen.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

namespace zam::app::faces {

enum class SnapState { Idle = 1, Drawing = 2, Selected = 4, Adjusting = 8 };
enum class SnapEvent { LeftDown, Move, LeftUp, DoubleClick, RightDown };
enum class SnapOutcome { None, Cancel, Accept };
// The cursor over the selection: none (default arrow), all directions, and the four resize directions.
enum class SnapCursor { Default, SizeAll, SizeFDiag, SizeVer, SizeBDiag, SizeHor };

struct TSnapRect
{
    QSize Screen;
    QPoint MousePos;
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    QPoint DragStart, DragPos;
    SnapState State = SnapState::Idle;
    int HandleIndex = -1;
    SnapCursor Cursor = SnapCursor::Default;

    // The selection with its corners put in order; width and height |X2 - X1| and |Y2 - Y1|.
    QRect Bounds() const;
    // Zone 0 is the selection itself, 1 to 8 the handles (top-left clockwise); each handle a 4 x 4 square around its
    // point, left and top inclusive.
    std::array<QRect, 9> Handles() const;
    static QPoint HandlePoint(const QRect &bounds, int index);
};

void SnapReset(TSnapRect &snap);
// One mouse event at pos; says whether the window should close (Cancel) or take the selection (Accept).
SnapOutcome SnapMouse(TSnapRect &snap, SnapEvent event, QPoint pos);
// The cursor a handle shows.
SnapCursor CursorOfHandle(int index);

// Where the information box goes: 160 x 90 above the selection's top-left, below its top edge when there is no room
// above, left of the selection when there is no room to the right.
QRect InfoBoxRect(const QRect &selection, const QSize &screen);

} // namespace zam::app::faces
