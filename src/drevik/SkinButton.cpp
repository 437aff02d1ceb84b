/*
 * Draws a push button from a ready-made strip of faces into a cached image, and repaints from that
 * image. Events and setters choose a look through redraw or drawLook, which rebuild the cache;
 * paintEvent only copies it and writes the caption on top. Pressed and hover looks are drawn
 * directly and leave the look chosen by State untouched, so redraw can bring it back. A polling
 * timer ends the hover look, and stops itself once the pointer is outside.
 */
#include "drevik/SkinButton.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

namespace zam::drevik {

namespace {
const QColor kDisabledText(161, 161, 146);

void drawFace(QPainter &p, int x0, const QColor &border, const QColor &top, const QColor &bottom,
              const QColor &highlight)
{
    const QRect r(x0, 0, 19, 23);
    QLinearGradient g(0, 1, 0, 22);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r.adjusted(1, 1, -1, -1), g);
    // An invalid colour, as passed for the looks without a highlight, leaves out both inner rings.
    // drawRect paints one pixel past its width and height, hence the extra -1 on the right and
    // bottom.
    if (highlight.isValid()) {
        p.setPen(highlight);
        p.drawRect(r.adjusted(1, 1, -2, -2));
        p.setPen(highlight.lighter(130));
        p.drawRect(r.adjusted(2, 2, -3, -3));
    }
    // Rounded border: the outer line skips the corner pixel, the inner corner pixel softens it.
    p.setPen(border);
    p.drawLine(x0 + 2, 0, x0 + 16, 0);
    p.drawLine(x0 + 2, 22, x0 + 16, 22);
    p.drawLine(x0, 2, x0, 20);
    p.drawLine(x0 + 18, 2, x0 + 18, 20);
    p.drawPoint(x0 + 1, 1);
    p.drawPoint(x0 + 17, 1);
    p.drawPoint(x0 + 1, 21);
    p.drawPoint(x0 + 17, 21);
}
} // namespace

QChar CaptionAccessKey(const QString &caption)
{
    if (caption.isEmpty())
        return {};
    QString copy = caption;
    // Doubled "&&" is dropped first so that it cannot be taken for a key mark: "A&&B&C" becomes
    // "AB&C" and gives C. Only the first "&" left counts, and a digit or other non-letter after it
    // gives no key.
    copy.remove(QStringLiteral("&&"));
    const qsizetype at = copy.indexOf(u'&');
    if (at < 0 || at + 1 >= copy.size())
        return {};
    const QChar c = copy.at(at + 1);
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return c.toUpper();
    return {};
}

QImage SkinButton::facePicture()
{
    // Built on the first call and shared by all buttons afterwards. The faces must stand in the
    // order of the Look values, because drawLook finds a face at 19 times its look.
    static const QImage picture = [] {
        QImage img(95, 23, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        const QColor blue(0x1f, 0x3f, 0x7f);
        drawFace(p, 0, blue, QColor(0xff, 0xff, 0xff), QColor(0xdc, 0xdc, 0xd6), {});
        drawFace(p, 19, blue, QColor(0xc8, 0xc8, 0xc2), QColor(0xe6, 0xe6, 0xe0), {});
        drawFace(p, 38, QColor(0xc4, 0xc4, 0xbc), QColor(0xf6, 0xf6, 0xf2), QColor(0xee, 0xee, 0xe8), {});
        drawFace(p, 57, blue, QColor(0xff, 0xff, 0xff), QColor(0xdc, 0xdc, 0xd6), QColor(0xf5, 0xa6, 0x23));
        drawFace(p, 76, blue, QColor(0xff, 0xff, 0xff), QColor(0xdc, 0xdc, 0xd6), QColor(0x5a, 0x8e, 0xe0));
        return img;
    }();
    return picture;
}

SkinButton::SkinButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Without tracking, move events would come only while a mouse button is held, and the hover
    // look would not appear.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_hoverTimer.setInterval(10);
    connect(&m_hoverTimer, &QTimer::timeout, this, &SkinButton::hoverTick);
    m_hoverTimer.start();
    resize(sizeHint());
    redraw();
}

void SkinButton::setState(int value)
{
    m_state = value;
    redraw();
}

void SkinButton::setHasFocus(bool value)
{
    m_hasFocus = value;
    redraw();
}

void SkinButton::setPColor(const QColor &value)
{
    m_pColor = value;
    redraw();
}

void SkinButton::setForeColor(const QColor &value)
{
    m_foreColor = value;
    update();
}

void SkinButton::setCaption(const QString &value)
{
    m_caption = value;
    m_accessKey = CaptionAccessKey(value);
    // Qt's key codes for A to Z equal the upper-case letters, so the access key converts directly.
    // A caption without a key clears the shortcut of the previous one.
    setShortcut(m_accessKey.isNull() ? QKeySequence() : QKeySequence(Qt::ALT | Qt::Key(m_accessKey.unicode())));
    redraw();
}

void SkinButton::setButtonEnabled(bool value)
{
    // The redraw and the caption colour follow from the EnabledChange event, so calling setEnabled
    // directly has the same effect.
    setEnabled(value);
}

void SkinButton::changeEvent(QEvent *e)
{
    QAbstractButton::changeEvent(e);
    if (e->type() == QEvent::EnabledChange) {
        redraw();
        // The caption colour follows the enabled state, over any colour set before.
        m_foreColor = isEnabled() ? QColor(0, 0, 0) : kDisabledText;
        update();
    } else if (e->type() == QEvent::FontChange) {
        redraw();
    }
}

void SkinButton::drawLook(int k)
{
    const int W = width(), H = height();
    m_drawn = k;
    if (m_surface.size() != size()) {
        m_surface = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        m_surface.fill(Qt::transparent);
    }
    // With no room between the four-pixel corners nothing is drawn, though m_drawn already holds
    // the new look.
    if (W - 8 <= 0 || H - 8 <= 0) {
        update();
        return;
    }
    const QImage face = facePicture();
    const int x0 = 19 * k;
    QPainter p(&m_surface);
    // Source mode replaces the old pixels instead of blending, so transparent parts of the face do
    // not let the previous look show through.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Corners are copied unscaled; edges and middle are stretched. For a hover button 80 wide, x0
    // is 57 and the 11 pixels from 61 fill the 72 between the top corners.
    const struct
    {
        QRect dst, src;
    } pieces[] = {
        {{0, 0, 4, 4}, {x0, 0, 4, 4}},
        {{W - 4, 0, 4, 4}, {x0 + 15, 0, 4, 4}},
        {{W - 4, H - 4, 4, 4}, {x0 + 15, 19, 4, 4}},
        {{0, H - 4, 4, 4}, {x0, 19, 4, 4}},
        {{4, 0, W - 8, 4}, {x0 + 4, 0, 11, 4}},
        {{W - 4, 4, 4, H - 8}, {x0 + 15, 4, 4, 15}},
        {{4, H - 4, W - 8, 4}, {x0 + 4, 19, 11, 4}},
        {{0, 4, 4, H - 8}, {x0, 4, 4, 11}},
        {{4, 4, W - 8, H - 8}, {x0 + 4, 4, 11, 15}},
    };
    for (const auto &piece : pieces)
        p.drawImage(piece.dst, face, piece.src);
    // The corners are coloured after the pieces, which would otherwise cover them again.
    const QRgb pc = m_pColor.rgba();
    for (const QPoint &pt : {QPoint(0, 0), QPoint(W - 1, 0), QPoint(W - 1, H - 1), QPoint(0, H - 1)})
        m_surface.setPixel(pt, pc);
    // A disabled button loses its outline: the outer ring takes the background colour, and so do
    // the four pixels that soften the inner corners.
    if (k == Disabled) {
        p.setPen(m_pColor);
        p.drawRect(0, 0, W - 1, H - 1);
        for (const QPoint &pt : {QPoint(1, 1), QPoint(W - 2, 1), QPoint(W - 2, H - 2), QPoint(1, H - 2)})
            m_surface.setPixel(pt, pc);
    } else if (m_focus && m_hasFocus) {
        // The dotted focus mark inverts the pixels under it, as the system's focus rectangle does.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        QPen pen(Qt::white);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawRect(4, 4, W - 9, H - 9);
    }
    p.end();
    update();
}

void SkinButton::redraw()
{
    // A State other than 0 or 1 leaves m_look as it was. Being disabled overrides only what is
    // drawn, so the chosen look returns when the button is enabled again.
    if (m_state == 1)
        m_look = Default;
    else if (m_state == 0)
        m_look = Normal;
    drawLook(isEnabled() ? m_look : Disabled);
}

void SkinButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, m_surface);
    p.setPen(m_foreColor);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, m_caption);
}

void SkinButton::resizeEvent(QResizeEvent *e)
{
    QAbstractButton::resizeEvent(e);
    redraw();
}

void SkinButton::showEvent(QShowEvent *e)
{
    QAbstractButton::showEvent(e);
    redraw();
}

void SkinButton::mousePressEvent(QMouseEvent *e)
{
    drawLook(Pressed);
    QAbstractButton::mousePressEvent(e);
}

void SkinButton::mouseReleaseEvent(QMouseEvent *e)
{
    m_focus = true;
    // The base class emits clicked, and a handler may run the whole uninstall before it returns,
    // so the look is restored first.
    redraw();
    QAbstractButton::mouseReleaseEvent(e);
}

void SkinButton::mouseMoveEvent(QMouseEvent *e)
{
    m_hoverTimer.start();
    const QPointF pos = e->position();
    // While a button is held, moves are delivered from outside the widget too; those must not
    // bring back the pressed or hover look.
    if (pos.x() >= 0 && pos.y() >= 0 && pos.x() <= width() && pos.y() <= height()) {
        if (e->buttons() == Qt::LeftButton) {
            drawLook(Pressed);
        } else if (!m_hover) {
            drawLook(Hover);
            m_hover = true;
        }
    }
    QAbstractButton::mouseMoveEvent(e);
}

void SkinButton::hoverTick()
{
    const QPoint pos = mapFromGlobal(QCursor::pos());
    if (pos.x() < 0 || pos.y() < 0 || pos.x() > width() || pos.y() > height()) {
        // Stopping here gives one mouseOut per departure; the next move or focus change into the
        // button starts the timer again.
        m_hoverTimer.stop();
        emit mouseOut();
        m_hover = false;
        redraw();
    }
}

void SkinButton::focusInEvent(QFocusEvent *e)
{
    m_focus = true;
    // Nothing is drawn here: with the pointer outside, the next tick calls redraw, which adds the
    // focus mark.
    m_hoverTimer.start();
    QAbstractButton::focusInEvent(e);
}

void SkinButton::focusOutEvent(QFocusEvent *e)
{
    m_focus = false;
    // Draws the normal look even for a default button; m_look is unchanged, so the next redraw
    // shows the default look again.
    drawLook(Normal);
    QAbstractButton::focusOutEvent(e);
}

} // namespace zam::drevik
