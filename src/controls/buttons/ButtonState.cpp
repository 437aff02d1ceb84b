/*
 * Holds the picture and state rules that the buttons share. The functions keep no state: one set
 * picks and names a look, the other cuts out or recolours an image.
 */
#include "controls/buttons/ButtonState.h"

#include "gfx/SkinColor.h"

namespace zam {

QString ButtonLookName(ButtonLook look)
{
    // Indexed by the enum's value, so the order must match ButtonLook.
    static const char *const names[] = {"Normal", "Hover", "Down", "Disabled", "Focused"};
    return QString::fromLatin1(names[int(look)]);
}

ButtonLook ChooseButtonLook(bool enabled, bool down, bool hovered, bool focused)
{
    // The order of the tests is the priority: a pressed button that is also hovered and focused
    // looks Down.
    if (!enabled)
        return ButtonLook::Disabled;
    if (down)
        return ButtonLook::Down;
    if (hovered)
        return ButtonLook::Hover;
    return focused ? ButtonLook::Focused : ButtonLook::Normal;
}

QImage TransparentByCorner(const QImage &picture)
{
    if (picture.isNull())
        return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    // Alpha is ignored when comparing. Every pixel of this colour becomes transparent, including
    // those inside the picture that do not touch the corner.
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] | 0xFF000000u) == key)
                line[x] = 0;
    }
    return out;
}

void ColorizePicture(QImage &picture, TColor skinColor)
{
    if (picture.isNull() || !picture.hasAlphaChannel()) {
        ColorizeBitmap(picture, skinColor);
        return;
    }
    // The alpha must be saved before colouring, which loses it; the loop then joins the new
    // colours with the old alpha.
    const QImage alpha = picture.convertToFormat(QImage::Format_ARGB32);
    ColorizeBitmap(picture, skinColor);
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto *out = reinterpret_cast<QRgb *>(picture.scanLine(y));
        const auto *in = reinterpret_cast<const QRgb *>(alpha.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            out[x] = qRgba(qRed(out[x]), qGreen(out[x]), qBlue(out[x]), qAlpha(in[x]));
    }
}

QString ControlCopyRight(const char *control)
{
    return QStringLiteral("Zamtrel %1. Copyright (C) the Zamtrel developers.").arg(QLatin1String(control));
}

} // namespace zam
