/*
 * Draws the level bar and its thumb and turns mouse and key input into a new position. Setters
 * store a value and schedule a repaint; paintEvent then works out all geometry afresh from the
 * current size through LevelEnd and ThumbRect. Dragging and keys both clamp their result to the
 * minimum and maximum and hand it to SetPosition, which is where OnChange fires.
 */
#include "controls/trackbar/ZamtrelTrackBar.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zam {

namespace {
// A Windows rectangle (right and bottom exclusive) with pen and brush, as the bar's parts are drawn.
void rectangle(QPainter &p, int l, int t, int r, int b, TColor pen, TColor brush)
{
    // An empty area must stop here, since the sizes passed to drawRect below would become
    // negative.
    if (r <= l || b <= t)
        return;
    p.setPen(TColorToQColor(pen));
    p.setBrush(TColorToQColor(brush));
    // A one-pixel pen makes drawRect cover one pixel more than the given size: l = 2 and r = 10
    // pass a width of 7 and paint columns 2 to 9.
    p.drawRect(l, t, r - l - 1, b - t - 1);
}
} // namespace

TZamtrelTrackBar::TZamtrelTrackBar(QWidget *parent)
    : QWidget(parent)
{
    resize(200, 20);
    setFocusPolicy(Qt::StrongFocus);
}

QString TZamtrelTrackBar::CopyRight() const
{
    return ControlCopyRight("track bar");
}

void TZamtrelTrackBar::SetPosition(int Value)
{
    // The new value is stored before the call, so a handler reads it from Position(). Setting the
    // same value again does not fire, which also ends the recursion if a handler sets it once
    // more. No clamping happens here; the input handlers do that before calling.
    if (Value != m_position) {
        m_position = Value;
        if (OnChange)
            OnChange(this);
    }
    update();
}

void TZamtrelTrackBar::SetMaxValue(int Value)
{
    m_maxValue = Value;
    update();
}
void TZamtrelTrackBar::SetMinValue(int Value)
{
    m_minValue = Value;
    update();
}
void TZamtrelTrackBar::SetShowTrackBar(bool Value)
{
    m_showTrackBar = Value;
    update();
}
void TZamtrelTrackBar::SetPeekGridWidth(int Value)
{
    m_gridWidth = Value;
    update();
}
void TZamtrelTrackBar::SetBorderColor(TColor Value)
{
    m_borderColor = Value;
    update();
}
void TZamtrelTrackBar::SetBarColor(TColor Value)
{
    m_barColor = Value;
    update();
}
void TZamtrelTrackBar::SetPeekColor(TColor Value)
{
    m_peekColor = Value;
    update();
}
void TZamtrelTrackBar::SetPeekMiddleColor(TColor Value)
{
    m_peekMiddleColor = Value;
    update();
}
void TZamtrelTrackBar::SetPeekHighColor(TColor Value)
{
    m_peekHighColor = Value;
    update();
}

void TZamtrelTrackBar::SetPeakWidth(int Value)
{
    m_thumbWidth = qMax(1, Value);
    update();
}

void TZamtrelTrackBar::SetPeakValue(int Value)
{
    // Disabling resets the level to 0 in changeEvent; refusing new values here keeps it there
    // while the owner goes on reporting.
    if (!isEnabled())
        return;
    m_peakValue = Value;
    update();
}

int TZamtrelTrackBar::LevelEnd() const
{
    const int W = width();
    // An empty range draws the level at its minimum.
    const double x = range() > 0 ? double(m_peakValue) / range() * W : 0.0;
    // At a width of 200 and a range of 65535, a level of 32768 ends at x = 100. The lower limit 2
    // is where the fill starts, so a zero level paints nothing, and the inner qMax keeps the
    // limits in order on a very narrow bar.
    return qBound(2, int(std::lround(x)), qMax(2, W - 2));
}

QRect TZamtrelTrackBar::ThumbRect() const
{
    // The thumb's left edge travels over the width less the thumb, so at full value the thumb ends
    // flush with the right edge: 200 - 8 leaves 192 pixels.
    const int free = qMax(0, width() - m_thumbWidth);
    const double x = range() > 0 ? double(m_position) / range() * free : 0.0;
    return {qBound(0, int(std::lround(x)), free), 0, m_thumbWidth, height()};
}

void TZamtrelTrackBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // With a height of 20, d is 3: the frame spans rows 3 to 16 and the level rows 5 to 14, while
    // the thumb takes the full height.
    const int W = width(), H = height(), d = H / 6;
    rectangle(p, 0, d, W, H - d, m_borderColor, 0xFFFFFF);
    const int x = LevelEnd();
    const int top = d + 2, bottom = H - d - 2;
    rectangle(p, 2, top, x, bottom, m_peekColor, m_peekColor);
    // The colours are painted over one another, so the order matters. At a width of 200 and a
    // level end of 180, green starts at 2, yellow covers it from 100 and red from 160.
    const int M = int(std::lround(W * 0.5)), K = int(std::lround(W * 0.8));
    if (x > M)
        rectangle(p, M, top, x, bottom, m_peekMiddleColor, m_peekMiddleColor);
    if (x > K)
        rectangle(p, K, top, x, bottom, m_peekHighColor, m_peekHighColor);
    // A grid width of 0 would never advance the loop. With 3, white lines fall at 4, 7, 10 and so
    // on, cutting the level into blocks two pixels wide.
    if (m_gridWidth > 0)
        for (int gx = m_gridWidth + 1; gx < x; gx += m_gridWidth)
            p.fillRect(gx, top, 1, bottom - top, Qt::white);
    if (m_showTrackBar) {
        const QRect t = ThumbRect();
        rectangle(p, t.left(), t.top(), t.left() + t.width(), t.top() + t.height(), m_borderColor, m_barColor);
        if (hasFocus()) {
            p.setPen(QPen(TColorToQColor(m_borderColor), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(t.adjusted(2, 2, -3, -3));
        }
    }
}

void TZamtrelTrackBar::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_showTrackBar && ThumbRect().contains(pos)) {
        m_dragging = true;
        m_dragStartX = pos.x();
        m_dragStartThumb = ThumbRect().left();
    }
}

void TZamtrelTrackBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!isEnabled() || !m_dragging)
        return;
    // Measured from where the thumb was when the drag began, so the thumb stays under the cursor.
    const int free = width() - m_thumbWidth;
    if (free <= 0)
        return;
    const int x = event->position().toPoint().x();
    // Reverses the ThumbRect calculation: a thumb that began at 96 and was pulled 10 pixels right
    // over 192 free pixels gives 106 / 192 * 65535, rounded to 36181.
    const double value = double(m_dragStartThumb + (x - m_dragStartX)) / free * range();
    SetPosition(qBound(m_minValue, int(std::lround(value)), m_maxValue));
}

void TZamtrelTrackBar::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    m_dragStartX = -1;
}

void TZamtrelTrackBar::keyPressEvent(QKeyEvent *event)
{
    // A range of 65535 gives steps of 655 and 6553; the minimum of 1 keeps the keys working on
    // ranges below 100.
    const int small = qMax(1, range() / 100), large = qMax(1, range() / 10);
    int value = m_position;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        value -= small;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        value += small;
        break;
    case Qt::Key_PageDown:
        value -= large;
        break;
    case Qt::Key_PageUp:
        value += large;
        break;
    case Qt::Key_Home:
        value = m_minValue;
        break;
    case Qt::Key_End:
        value = m_maxValue;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (isEnabled())
        SetPosition(qBound(m_minValue, value, m_maxValue));
}

void TZamtrelTrackBar::changeEvent(QEvent *event)
{
    // Dropping the drag here means a bar enabled again does not resume following the mouse from
    // the old press.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_peakValue = 0;
        m_dragging = false;
        update();
    }
    QWidget::changeEvent(event);
}

void TZamtrelTrackBar::ChangeSkinColor(TColor Color)
{
    // The level keeps its green, yellow and red.
    m_borderColor = ColorizeColor(m_borderColor, Color);
    m_barColor = ColorizeColor(m_barColor, Color);
    update();
}

} // namespace zam
