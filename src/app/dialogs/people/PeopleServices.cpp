/*
 * Computes cascading window positions from plain geometry, without touching a window.
 */
#include "app/dialogs/people/PeopleServices.h"

namespace zam::app {

QPoint NextWindowPosition(const QRect *last, const QSize &size, const QRect &screen)
{
    if (!last)
        return {screen.left() + (screen.width() - size.width()) / 2,
                screen.top() + (screen.height() - size.height()) / 2};
    const QPoint p = last->topLeft() + QPoint(20, 20);
    // On a screen from 0 to 1920, a 500 wide window still fits at x 1420; 1421 goes back.
    if (p.x() + size.width() > screen.left() + screen.width() || p.y() + size.height() > screen.top() + screen.height())
        return screen.topLeft();
    return p;
}

} // namespace zam::app
