/*
 * Draws a button in layers: a picture stretched over the whole area, a bitmap centred at its own
 * size, then the caption. CurrentLook works out the look at each paint from the enabled, down,
 * hover and focus states, and a look without an image borrows the Normal one. The hover state
 * comes in through event(), the down state from the base class.
 */
#include "controls/buttons/ZamtrelSingleImageButton.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QDir>
#include <QEvent>
#include <QPainter>

namespace zam {

TZamtrelSingleImageButton::TZamtrelSingleImageButton(QWidget *parent)
    : QAbstractButton(parent)
{
    // Without this attribute Qt sends no hover events and m_hovered would stay false.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

QString TZamtrelSingleImageButton::CopyRight() const
{
    return ControlCopyRight("single-image button");
}

void TZamtrelSingleImageButton::SetTransparent(bool Value)
{
    m_transparent = Value;
    update();
}

void TZamtrelSingleImageButton::SetDisabledColor(TColor Value)
{
    m_disabledColor = Value;
    update();
}

void TZamtrelSingleImageButton::SetPicture(ButtonLook look, const QImage &picture)
{
    m_pictures[int(look)] = picture;
    // The size hint follows the Normal picture, so layouts must ask for it again; bitmaps don't
    // count in it.
    updateGeometry();
    update();
}

void TZamtrelSingleImageButton::SetBitmap(ButtonLook look, const QImage &bitmap)
{
    m_bitmaps[int(look)] = bitmap;
    update();
}

void TZamtrelSingleImageButton::LoadPictures(const QString &folder)
{
    const QDir dir(folder);
    for (int l = 0; l < ButtonLookCount; ++l) {
        // A file that can't be read gives a null image, which also replaces a picture set earlier
        // for that look.
        m_pictures[l] = QImage(dir.filePath("Picture" + ButtonLookName(ButtonLook(l)) + ".png"));
        m_bitmaps[l] = QImage(dir.filePath("Bitmap" + ButtonLookName(ButtonLook(l)) + ".png"));
    }
    updateGeometry();
    update();
}

ButtonLook TZamtrelSingleImageButton::CurrentLook() const
{
    return ChooseButtonLook(isEnabled(), isDown(), m_hovered, hasFocus());
}

void TZamtrelSingleImageButton::ChangeSkinColor(TColor Color)
{
    // The stored images themselves are recoloured, so a later change works on the tinted pixels.
    for (QImage &img : m_pictures)
        ColorizePicture(img, Color);
    for (QImage &img : m_bitmaps)
        ColorizePicture(img, Color);
    update();
}

QSize TZamtrelSingleImageButton::sizeHint() const
{
    const QImage &normal = m_pictures[int(ButtonLook::Normal)];
    return normal.isNull() ? QSize(32, 32) : normal.size();
}

void TZamtrelSingleImageButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const ButtonLook look = CurrentLook();
    // The Normal image may be null as well, so the result is tested before it is drawn.
    auto pick = [&](const std::array<QImage, ButtonLookCount> &set) {
        const QImage &img = set[int(look)];
        return img.isNull() ? set[int(ButtonLook::Normal)] : img;
    };
    QImage picture = pick(m_pictures);
    // An opaque picture covers the whole area and needs no fill. A null picture reports no alpha
    // channel, so nothing is filled for it either.
    if (!m_transparent && picture.hasAlphaChannel()) {
        p.fillRect(rect(), palette().window());
    }
    if (!picture.isNull())
        p.drawImage(rect(), picture);
    const QImage bitmap = pick(m_bitmaps);
    if (!bitmap.isNull())
        p.drawImage((width() - bitmap.width()) / 2, (height() - bitmap.height()) / 2, bitmap);
    if (!text().isEmpty()) {
        p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : TColorToQColor(m_disabledColor));
        // The pressed caption moves one pixel right and down, while the images stay in place.
        const QRect r = look == ButtonLook::Down ? rect().translated(1, 1) : rect();
        p.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, text());
    }
}

bool TZamtrelSingleImageButton::event(QEvent *e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        m_hovered = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

} // namespace zam
