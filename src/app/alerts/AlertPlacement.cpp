#include "app/alerts/AlertPlacement.h"

namespace zam::app::alerts {

int AlertRows(int workAreaHeight, int alertHeight)
{
    const int pitch = alertHeight + AlertGap;
    if (pitch <= 0)
        return 0;
    const int rows = workAreaHeight / pitch - 1;
    return rows > 0 ? rows : 0;
}

int AlertRowIndex(int openCount, int workAreaHeight, int alertHeight)
{
    const int rows = AlertRows(workAreaHeight, alertHeight);
    if (rows <= 0 || openCount <= 0)
        return 0;
    return (openCount - 1) % rows;
}

QPoint AlertStartPosition(int openCount, const QSize &alertSize, const QRect &workArea)
{
    const int index = AlertRowIndex(openCount, workArea.height(), alertSize.height());
    const int top = workArea.y() + workArea.height() - (index + 1) * (alertSize.height() + AlertGap);
    return {workArea.x() + workArea.width() + 1, top};
}

int AlertRestLeft(const QSize &alertSize, const QRect &workArea)
{
    return workArea.x() + workArea.width() - alertSize.width();
}

int AlertGoneLeft(const QRect &workArea)
{
    return workArea.x() + workArea.width();
}

} // namespace zam::app::alerts
