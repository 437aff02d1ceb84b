/*
 * Keeps the picture as it was given beside the copy that is painted, and turns mouse events into
 * optional callbacks. The transparency and auto-size setters send the stored original through
 * SetPicture again, so the painted copy is rebuilt from untouched pixels. A click needs a left
 * press followed by a left release inside the widget.
 */
#include "controls/buttons/ZamtrelHoverImage.h"

#include "controls/buttons/ButtonState.h"

#include <QMouseEvent>
#include <QPainter>

namespace zam {

TZamtrelHoverImage::TZamtrelHoverImage(QWidget *parent)
    : QWidget(parent)
{
}

QString TZamtrelHoverImage::CopyRight() const
{
    return ControlCopyRight("hover image");
}

void TZamtrelHoverImage::SetPicture(const QImage &Value)
{
    m_picture = Value;
    m_shown = m_transparent ? TransparentByCorner(Value) : Value;
    // A null picture leaves the size alone, as its own size is empty and would collapse the
    // widget.
    if (m_autoSize && !Value.isNull())
        resize(Value.size());
    update();
}

void TZamtrelHoverImage::SetTransparent(bool Value)
{
    m_transparent = Value;
    SetPicture(m_picture);
}

void TZamtrelHoverImage::SetAutoSize(bool Value)
{
    m_autoSize = Value;
    SetPicture(m_picture);
}

void TZamtrelHoverImage::paintEvent(QPaintEvent *)
{
    if (m_shown.isNull())
        return;
    QPainter p(this);
    if (m_autoSize)
        p.drawImage(0, 0, m_shown);
    else
        p.drawImage(rect(), m_shown);
}

void TZamtrelHoverImage::enterEvent(QEnterEvent *)
{
    if (OnMouseEnter)
        OnMouseEnter(this);
}

void TZamtrelHoverImage::leaveEvent(QEvent *)
{
    if (OnMouseLeave)
        OnMouseLeave(this);
}

void TZamtrelHoverImage::mousePressEvent(QMouseEvent *e)
{
    m_pressed = e->button() == Qt::LeftButton;
}

void TZamtrelHoverImage::mouseReleaseEvent(QMouseEvent *e)
{
    const bool click = m_pressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // Cleared before the callback runs, so the next click needs a press of its own.
    m_pressed = false;
    if (click && OnClick)
        OnClick(this);
}

} // namespace zam
