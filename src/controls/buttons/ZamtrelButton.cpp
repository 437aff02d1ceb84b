/*
 * Paints a push button from three pictures per look: two ends at their own width and a middle
 * stretched between them. Hover events and the button's own state feed CurrentLook, shown() finds
 * the picture for that look, and paintEvent puts the pieces together and writes the caption on
 * top. Changes to pictures or options just request a repaint.
 */
#include "controls/buttons/ZamtrelButton.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace zam {

TZamtrelButton::TZamtrelButton(QWidget *parent)
    : TZamtrelButton(QString(), parent)
{
}

TZamtrelButton::TZamtrelButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    // Makes Qt send the HoverEnter and HoverLeave events that event() relies on.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(22);
}

QString TZamtrelButton::CopyRight() const
{
    return ControlCopyRight("button");
}

void TZamtrelButton::SetTransparent(bool Value)
{
    m_transparent = Value;
    update();
}

void TZamtrelButton::SetWordWrap(bool Value)
{
    m_wordWrap = Value;
    update();
}

void TZamtrelButton::SetPicture(ButtonLook look, Piece piece, const QImage &picture)
{
    m_pictures[index(look, piece)] = picture;
    update();
}

void TZamtrelButton::LoadPictures(const QString &folder)
{
    static const char *const pieces[] = {"Left", "Middle", "Right"};
    const QDir dir(folder);
    for (int l = 0; l < ButtonLookCount; ++l)
        for (int p = 0; p < 3; ++p) {
            // Gives names such as "LeftNormal", tried as .png and then as .bmp. The right piece of
            // Down goes to slot 2 * 3 + 2 = 8. If neither file loads, the slot becomes empty, even
            // if it held a picture before.
            const QString base = QLatin1String(pieces[p]) + ButtonLookName(ButtonLook(l));
            QImage img(dir.filePath(base + ".png"));
            if (img.isNull())
                img = QImage(dir.filePath(base + ".bmp"));
            m_pictures[l * 3 + p] = img;
        }
    update();
}

ButtonLook TZamtrelButton::CurrentLook() const
{
    // Tested first, so a default button keeps its focused look even while hovered; only pressing
    // or disabling changes it.
    if (isEnabled() && isDefault() && !isDown())
        return ButtonLook::Focused;
    return ChooseButtonLook(isEnabled(), isDown(), m_hovered, hasFocus());
}

QImage TZamtrelButton::shown(ButtonLook look, Piece piece) const
{
    // A look without its own picture borrows the Normal one; the result is still null if that is
    // missing too.
    QImage img = m_pictures[index(look, piece)];
    if (img.isNull())
        img = m_pictures[index(ButtonLook::Normal, piece)];
    if (m_transparent && piece != Middle)
        img = TransparentByCorner(img);
    return img;
}

void TZamtrelButton::ChangeSkinColor(TColor Color)
{
    for (QImage &img : m_pictures)
        ColorizePicture(img, Color);
    update();
}

QSize TZamtrelButton::sizeHint() const
{
    const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, text());
    // Slot 0 is the left piece of the Normal look. A caption 40 pixels wide gives the minimum
    // width of 75, one of 60 gives 84.
    const int h = qMax(22, m_pictures[0].height());
    return {qMax(75, textSize.width() + 24), h};
}

void TZamtrelButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ButtonLook look = CurrentLook();
    const QImage left = shown(look, Left), middle = shown(look, Middle), right = shown(look, Right);
    const int h = height();
    const int lw = left.isNull() ? 0 : left.width(), rw = right.isNull() ? 0 : right.width();
    // With a width of 100 and ends of 5 pixels, the middle is stretched to 90 pixels starting at
    // 5.
    if (!middle.isNull())
        p.drawImage(QRect(lw, 0, width() - lw - rw, h), middle);
    if (!left.isNull())
        p.drawImage(QRect(0, 0, lw, h), left);
    if (!right.isNull())
        p.drawImage(QRect(width() - rw, 0, rw, h), right);
    if (left.isNull() && middle.isNull() && right.isNull()) {
        // Without pictures a plain frame keeps the button usable.
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(palette().button());
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    // The caption moves by one pixel while pressed, as if pushed in.
    const QRect r = look == ButtonLook::Down ? rect().translated(1, 1) : rect();
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0x80, 0x80, 0x80));
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    p.drawText(r, flags, text());
}

bool TZamtrelButton::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    // Hover events are passed on as well, so the base class still does its own handling.
    return QPushButton::event(e);
}

} // namespace zam
