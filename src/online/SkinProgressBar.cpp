/*
 * Draws a progress bar step by step into a kept pixmap, m_surface, which paintEvent merely copies
 * to the screen. An accepted setValue drives the drawing: style 0 adds blocks, any other style
 * moves a group of three pieces, and both paint over what earlier calls left there. fullRedraw
 * stretches the frame to the widget's size and resets the step state; it runs before the first
 * step, on a real resize, when blocks must shrink and when the moving group reaches the maximum.
 * Since steps happen in setValue, a repaint never advances the bar.
 */
#include "online/SkinProgressBar.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace zam::online {

namespace {
const QColor kLooks[8] = {QColor(40, 170, 60),   QColor(30, 120, 240),  QColor(35, 70, 140),  QColor(200, 160, 40),
                          QColor(120, 190, 110), QColor(130, 130, 135), QColor(240, 170, 30), QColor(230, 80, 40)};

QPixmap piece(const QColor &c, int shade)
{
    // Piece 0 is the palest, 2 the full colour; a light band across the top gives the metallic look.
    const QColor base = shade == 2 ? c : shade == 1 ? c.lighter(140) : c.lighter(185);
    QPixmap p(8, 10);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, 10);
    grad.setColorAt(0, base.lighter(150));
    grad.setColorAt(0.45, base);
    grad.setColorAt(1, base.darker(125));
    g.fillRect(p.rect(), grad);
    return p;
}
} // namespace

SkinProgressBar::SkinProgressBar(QWidget *parent)
    : QWidget(parent)
{
    // Without tracking, Qt delivers move events only while a button is held, and MouseMove would
    // miss plain movements.
    setMouseTracking(true);
    setProgressLook(0);
}

QPixmap SkinProgressBar::framePicture()
{
    QPixmap p(59, 13);
    p.fill(QColor(250, 250, 250));
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, 13);
    grad.setColorAt(0, Qt::white);
    grad.setColorAt(0.5, QColor(222, 222, 222));
    grad.setColorAt(1, Qt::white);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(grad);
    g.setPen(QColor(190, 190, 190));
    // The half-pixel inset puts the one-pixel pen on pixel centres, so the straight edges stay
    // sharp and the outline just fills the 59 x 13 picture.
    g.drawRoundedRect(QRectF(0.5, 0.5, 58, 12), 2.5, 2.5);
    return p;
}

QPixmap SkinProgressBar::blankPicture()
{
    // Cut from the frame's own background, so a wiped trail matches the bar around it.
    return framePicture().copy(4, 4, 8, 7).scaled(8, 10, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The look must be 0 to 7, as it indexes kLooks unchecked; setProgressLook tests the range before
// it calls this.
std::array<QPixmap, 3> SkinProgressBar::lookPieces(int look)
{
    return {piece(kLooks[look], 0), piece(kLooks[look], 1), piece(kLooks[look], 2)};
}

void SkinProgressBar::setProgressLook(int value)
{
    m_look = value;
    if (value >= 0 && value <= 7)
        m_pieces = lookPieces(value);
}

// Keeps 0 <= m_min <= m_max, so the order of calls matters: to go from 0..100 to 200..300, call
// setMax(300) first, because setMin(200) is refused while the maximum is 100.
void SkinProgressBar::setMin(int value)
{
    if (value >= 0 && value <= m_max)
        m_min = value;
}

void SkinProgressBar::setMax(int value)
{
    if (value >= m_min)
        m_max = value;
}

void SkinProgressBar::setValue(int value)
{
    if (value < m_min || value > m_max)
        return;
    m_value = value;
    // A value can arrive before any resize event, and the steps below need a surface to paint on.
    if (m_surface.isNull())
        fullRedraw();
    if (m_style == 0)
        blockStep();
    else
        marqueeStep();
    update();
}

void SkinProgressBar::resizeEvent(QResizeEvent *)
{
    // A hidden widget gets its resize late, when it is first shown or grabbed: only a real change of size clears.
    if (m_surface.size() != size())
        fullRedraw();
}

void SkinProgressBar::fullRedraw()
{
    const int W = width(), H = height();
    // At least one pixel each way, since a pixmap without area is null and cannot be painted on.
    m_surface = QPixmap(qMax(1, W), qMax(1, H));
    m_surface.fill(Qt::transparent);
    QPainter g(&m_surface);
    const QPixmap f = framePicture();
    // The 3 x 3 corners are copied unscaled, the edges are stretched along their length and the
    // middle both ways, so the corners keep their shape at any usual size.
    g.drawPixmap(QRect(0, 0, 3, 3), f, QRect(0, 0, 3, 3));
    g.drawPixmap(QRect(W - 3, 0, 3, 3), f, QRect(56, 0, 3, 3));
    g.drawPixmap(QRect(W - 3, H - 3, 3, 3), f, QRect(56, 10, 3, 3));
    g.drawPixmap(QRect(0, H - 3, 3, 3), f, QRect(0, 10, 3, 3));
    g.drawPixmap(QRect(3, 0, W - 6, 3), f, QRect(3, 0, 12, 3));
    g.drawPixmap(QRect(W - 3, 3, 3, H - 6), f, QRect(56, 3, 3, 3));
    g.drawPixmap(QRect(3, H - 3, W - 6, 3), f, QRect(3, 10, 1, 3));
    g.drawPixmap(QRect(0, 3, 3, H - 6), f, QRect(0, 3, 3, 3));
    g.drawPixmap(QRect(3, 3, W - 6, H - 6), f, QRect(4, 4, 51, 7));
    m_marquee = 4;
    // With the block position back at its start, the next blockStep refills the cleared bar from
    // the left up to the current value.
    m_nextBlockX = 4;
    m_full = false;
    m_lastDrawn = m_value;
    m_drawnTo = m_value - m_min;
    update();
}

// Blocks are only ever added. A lower value clears the surface first and the loop then draws them
// again from x = 4.
void SkinProgressBar::blockStep()
{
    if (m_value <= m_min || m_value < m_lastDrawn) {
        fullRedraw();
        if (m_value <= m_min)
            return;
    }
    m_drawnTo = m_value - m_min;
    m_lastDrawn = m_value;
    const int W = width(), H = height();
    const int range = m_max - m_min == 0 ? 100 : m_max - m_min;
    // Pixels per unit of value. A width of 200 and a range of 50 give 2 * 2 = 4, so 10 units reach
    // 40 pixels and blocks start at 4, 14, 24 and 34. An empty range counts as 100 to avoid a
    // division by zero.
    const double perUnit = (W * 0.01) * (100.0 / range);
    QPainter g(&m_surface);
    while (!m_full && m_nextBlockX < m_drawnTo * perUnit) {
        // The last block is cut to end three pixels before the edge, clear of the frame: with W =
        // 200 and x = 194 it is 3 wide. m_full then stops further drawing until a fullRedraw.
        if (m_nextBlockX + 10 >= W) {
            const int last = W - 3 - m_nextBlockX;
            if (last > 0)
                g.drawPixmap(QRect(m_nextBlockX, 3, last, H - 6), m_pieces[2]);
            m_full = true;
            break;
        }
        g.drawPixmap(QRect(m_nextBlockX, 3, m_pieces[2].width(), H - 6), m_pieces[2]);
        m_nextBlockX += 10;
    }
}

void SkinProgressBar::marqueeStep()
{
    if (m_value == m_max) {
        fullRedraw();
        return;
    }
    const int W = width(), H = height();
    const int p = m_marquee;
    const int w = m_pieces[0].width() / 2;
    QPainter g(&m_surface);
    const QPixmap blank = blankPicture();
    // Wipes the piece the last step left behind. At the start positions 4 and 2 there is none; at
    // p = 9 it clears x = 4, then the pieces go to 19, 14 and 9, the palest at the back.
    if (p != 2 && p != 4)
        g.drawPixmap(QRect(p - 5, 3, w, H - 6), blank);
    if (p + 20 < W)
        g.drawPixmap(QRect(p + 10, 3, w, H - 6), m_pieces[2]);
    if (p + 10 < W)
        g.drawPixmap(QRect(p + 5, 3, w, H - 6), m_pieces[1]);
    if (p + 5 < W)
        g.drawPixmap(QRect(p, 3, w, H - 6), m_pieces[0]);
    // No room is left for the rear piece, so the rest of the strip is blanked and the group starts
    // again from the left.
    if (p + 5 >= W) {
        const int n = W - 3 - p;
        if (n > 0)
            g.drawPixmap(QRect(p, 3, n, H - 6), blank);
        m_marquee = 2;
    } else if (p + 4 >= W) {
        m_marquee = 2;
    } else {
        m_marquee = static_cast<qint16>(p + 5);
    }
}

void SkinProgressBar::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    if (!m_surface.isNull())
        g.drawPixmap(0, 0, m_surface);
}

void SkinProgressBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (MouseMove && pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height())
        MouseMove(static_cast<int>(event->buttons()), static_cast<int>(event->modifiers()), pos.x(), pos.y());
    QWidget::mouseMoveEvent(event);
}

} // namespace zam::online
