/*
 * Paints a decorative band in code: a vertical gradient, a glow over it, then three icons stacked
 * down the middle. DrawSidePicture sets antialiasing and the pen once, and the icon helpers rely
 * on both, changing only the brush. Icon offsets are fixed pixels around the given point, so the
 * background follows the requested size while the icons keep theirs.
 */
#include "sovik/SidePicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace zam::sovik {

namespace {

void drawCamera(QPainter &p, const QPointF &c)
{
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRectF(c.x() - 26, c.y() - 16, 40, 32), 5, 5);
    QPainterPath lens;
    lens.moveTo(c.x() + 14, c.y() - 6);
    lens.lineTo(c.x() + 28, c.y() - 14);
    lens.lineTo(c.x() + 28, c.y() + 14);
    lens.lineTo(c.x() + 14, c.y() + 6);
    lens.closeSubpath();
    p.drawPath(lens);
    p.setBrush(QColor(60, 110, 180));
    p.drawEllipse(QPointF(c.x() - 6, c.y()), 8, 8);
}

void drawSpeaker(QPainter &p, const QPointF &c)
{
    p.setBrush(QColor(250, 250, 252));
    QPainterPath cone;
    cone.moveTo(c.x() - 22, c.y() - 8);
    cone.lineTo(c.x() - 12, c.y() - 8);
    cone.lineTo(c.x() + 2, c.y() - 20);
    cone.lineTo(c.x() + 2, c.y() + 20);
    cone.lineTo(c.x() - 12, c.y() + 8);
    cone.lineTo(c.x() - 22, c.y() + 8);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree: each arc starts at -45 degrees and spans 90,
    // opening to the right around the cone's mouth at x + 2.
    for (int r : {10, 18, 26})
        p.drawArc(QRectF(c.x() + 2 - r, c.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
}

void drawMicrophone(QPainter &p, const QPointF &c)
{
    p.setBrush(QColor(250, 250, 252));
    p.drawRoundedRect(QRectF(c.x() - 8, c.y() - 24, 16, 30), 8, 8);
    p.setBrush(Qt::NoBrush);
    // The lower half circle ends at y + 12, exactly where the stem begins.
    p.drawArc(QRectF(c.x() - 14, c.y() - 16, 28, 28), 180 * 16, 180 * 16);
    p.drawLine(QPointF(c.x(), c.y() + 12), QPointF(c.x(), c.y() + 20));
    p.drawLine(QPointF(c.x() - 10, c.y() + 20), QPointF(c.x() + 10, c.y() + 20));
}

} // namespace

QPixmap DrawSidePicture(const QSize &size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(38, 92, 170));
    band.setColorAt(1, QColor(120, 175, 230));
    // A new pixmap has undefined content, so this fill has to cover all of it.
    p.fillRect(pm.rect(), band);
    // A soft light sweeping across the band.
    QRadialGradient glow(QPointF(size.width() * 0.2, size.height() * 0.15), size.height() * 0.7);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);
    p.setPen(QPen(QColor(30, 60, 110), 2));
    const double x = size.width() / 2.0;
    // Quarter steps centre the icons: a height of 400 puts them at 100, 200 and 300.
    const double step = size.height() / 4.0;
    drawCamera(p, QPointF(x, step));
    drawSpeaker(p, QPointF(x + 4, 2 * step));
    drawMicrophone(p, QPointF(x, 3 * step));
    return pm;
}

} // namespace zam::sovik
