/*
 * Draws a button from a single bitmap and tracks hovering, pressing and latching. SetBitmap is
 * where the picture, its hot copy and the widget's size change together; the constructor and
 * ChangeSkinColor both go through it. The mouse handlers only change flags and call the handlers
 * that are set, and paintEvent picks the picture and its offset from those flags.
 */
#include "controls/buttons/BitmapButton.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zam {

TBitmapButton::TBitmapButton(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, moves arrive only while a mouse button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    QImage initial(24, 24, QImage::Format_RGB32);
    initial.fill(Qt::white);
    // The corner points are inclusive, so a one-pixel white border remains. Its bottom-left pixel
    // makes white the transparent colour.
    QPainter(&initial).fillRect(QRect(QPoint(1, 1), QPoint(22, 22)), QColor(0x80, 0x80, 0x80));
    SetBitmap(initial);
}

QRgb TBitmapButton::transparentColor() const
{
    // The top byte is forced to opaque here and in the comparisons, so that only the colour
    // counts. The 0 for a null bitmap therefore equals no pixel.
    return m_bitmap.isNull() ? 0 : (m_bitmap.pixel(0, m_bitmap.height() - 1) | 0xFF000000u);
}

void TBitmapButton::SetBitmap(const QImage &Value)
{
    // The loop below reads the scan lines as QRgb, which needs a 32-bit format.
    m_bitmap = Value.isNull() ? Value : Value.convertToFormat(QImage::Format_RGB32);
    m_hotBitmap = m_bitmap;
    const QRgb key = transparentColor();
    // The hot look: every visible pixel 20 % of the way towards white.
    auto lighter = [](int c) { return int(std::lround(255.0 - (255 - c) * 0.8)); };
    // A channel of 100 becomes 255 - 155 * 0.8 = 131, and 255 stays 255.
    for (int y = 0; y < m_hotBitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_hotBitmap.scanLine(y));
        for (int x = 0; x < m_hotBitmap.width(); ++x)
            if ((line[x] | 0xFF000000u) != key)
                line[x] = qRgb(lighter(qRed(line[x])), lighter(qGreen(line[x])), lighter(qBlue(line[x])));
    }
    setFixedSize(m_bitmap.isNull() ? QSize(24, 24) : m_bitmap.size());
    update();
}

void TBitmapButton::SetLatching(bool Value)
{
    m_latching = Value;
    if (!Value)
        m_down = false;
    update();
}

void TBitmapButton::SetDown(bool Value)
{
    m_down = m_latching && Value;
    update();
}

void TBitmapButton::SetHotTrack(bool Value)
{
    m_hotTrack = Value;
    update();
}

void TBitmapButton::ChangeSkinColor(TColor Color)
{
    // Works on a copy of the current picture, so a second colour is applied on top of the first.
    // SetBitmap then rebuilds the hot copy from the result.
    QImage img = m_bitmap;
    ColorizeBitmap(img, Color);
    SetBitmap(img);
}

QImage TBitmapButton::cutOut(const QImage &img) const
{
    // The hot copy keeps the transparent pixels, so both are cut by the same corner colour.
    return TransparentByCorner(img);
}

void TBitmapButton::paintEvent(QPaintEvent *)
{
    if (m_bitmap.isNull())
        return;
    QPainter p(this);
    // Down and pressed win over hot. The shifted picture loses its last row and column at the
    // widget's edge.
    if (m_down || m_pressed)
        p.drawImage(1, 1, cutOut(m_bitmap));
    else
        p.drawImage(0, 0, cutOut(m_hot && m_hotTrack ? m_hotBitmap : m_bitmap));
}

void TBitmapButton::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton && isEnabled()) {
        m_pressed = true;
        update();
    }
    if (OnmouseDown)
        OnmouseDown(this, e->button(), e->modifiers(), pos.x(), pos.y());
}

void TBitmapButton::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    // A click needs a left press that began here and a release inside the button. It is worked out
    // before m_pressed is cleared.
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(pos) && isEnabled();
    m_pressed = false;
    // Toggled before the handlers run, so OnMouseUp and OnClick already see the new Down().
    if (click && m_latching)
        m_down = !m_down;
    update();
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (click && OnClick)
        OnClick(this);
}

void TBitmapButton::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (OnMouseMove)
        OnMouseMove(this, e->modifiers(), pos.x(), pos.y());
    if (!isEnabled() || m_bitmap.isNull())
        return;
    // Only a visible pixel makes the button hot: its transparent corners do not.
    const bool hot = m_bitmap.rect().contains(pos) && (m_bitmap.pixel(pos) | 0xFF000000u) != transparentColor();
    // Repaints only when the hot state flips, not on every move.
    if (hot != m_hot) {
        m_hot = hot;
        repaint();
    }
}

void TBitmapButton::leaveEvent(QEvent *)
{
    m_hot = false;
    update();
}

} // namespace zam
