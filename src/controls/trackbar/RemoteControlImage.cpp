#include "controls/trackbar/RemoteControlImage.h"

#include "controls/buttons/ButtonState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace zam {

namespace {
quint32 mouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    quint32 keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= TRemoteInputRecord::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        keys |= TRemoteInputRecord::MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        keys |= TRemoteInputRecord::MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        keys |= TRemoteInputRecord::MK_SHIFT;
    if (mods & Qt::ControlModifier)
        keys |= TRemoteInputRecord::MK_CONTROL;
    return keys;
}
} // namespace

TRemoteControlImage::TRemoteControlImage(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString TRemoteControlImage::CopyRight() const
{
    return ControlCopyRight("remote-control image");
}

void TRemoteControlImage::SetPicture(const QImage &picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

void TRemoteControlImage::DrawArea(int left, int top, const QImage &area)
{
    if (m_picture.isNull())
        return;
    {
        QPainter p(&m_picture);
        p.drawImage(left, top, area);
    }
    update(QRect(left, top, area.width(), area.height()));
}

QSize TRemoteControlImage::sizeHint() const
{
    return m_picture.isNull() ? QSize(320, 240) : m_picture.size();
}

void TRemoteControlImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_picture.isNull())
        p.drawImage(0, 0, m_picture);
}

void TRemoteControlImage::emitRecord(TRemoteInputRecord record)
{
    if (OnMessageEvent)
        OnMessageEvent(this, record);
}

void TRemoteControlImage::mouse(TRemoteInputRecord::Message msg, QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    emitRecord(TRemoteInputRecord::Mouse(msg, pos.x(), pos.y(), mouseKeys(event->buttons(), event->modifiers())));
}

void TRemoteControlImage::mouseMoveEvent(QMouseEvent *event)
{
    mouse(TRemoteInputRecord::MouseMove, event);
}

void TRemoteControlImage::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // The second press of a double-click travels as the double-click record alone, as the other side's window
    // system reports it: down, up, double-click, up.
    if (event->flags() & Qt::MouseEventCreatedDoubleClick)
        return;
    if (event->button() == Qt::LeftButton)
        mouse(TRemoteInputRecord::LButtonDown, event);
    else if (event->button() == Qt::RightButton)
        mouse(TRemoteInputRecord::RButtonDown, event);
}

void TRemoteControlImage::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouse(TRemoteInputRecord::LButtonUp, event);
    else if (event->button() == Qt::RightButton)
        mouse(TRemoteInputRecord::RButtonUp, event);
}

void TRemoteControlImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        mouse(TRemoteInputRecord::LButtonDblClk, event);
    else if (event->button() == Qt::RightButton)
        // There is no record for a right double-click; its second press is a press, so the release that follows
        // has its pair on the other side.
        mouse(TRemoteInputRecord::RButtonDown, event);
}

void TRemoteControlImage::key(TRemoteInputRecord::Message msg, QKeyEvent *event)
{
    const quint32 vk = VirtualKeyOf(event->key(), event->modifiers() & Qt::KeypadModifier);
    if (vk != 0)
        emitRecord(TRemoteInputRecord::Key(msg, vk));
}

void TRemoteControlImage::keyPressEvent(QKeyEvent *event)
{
    key(TRemoteInputRecord::KeyDown, event);
}

void TRemoteControlImage::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats its key-down only, as the other side's keyboard does.
    if (event->isAutoRepeat())
        return;
    key(TRemoteInputRecord::KeyUp, event);
}

bool TRemoteControlImage::focusNextPrevChild(bool)
{
    return false; // Tab goes to the remote desktop, not to the next control here
}

} // namespace zam
