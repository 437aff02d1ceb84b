#pragma once

#include "gfx/TColor.h"

#include <QImage>
#include <QString>

// What the picture buttons share: the five looks of a button and where their pictures come from.
namespace zam {

enum class ButtonLook { Normal, Hover, Down, Disabled, Focused };
inline constexpr int ButtonLookCount = 5;

// "Normal", "Hover", ... as the picture files of a button are named.
QString ButtonLookName(ButtonLook look);

// The look a picture button shows: a disabled button its disabled set, the pressed one its down set, the hovered
// one its hover set, a focused (or, with defaultLooksFocused, default) one its focused set.
ButtonLook ChooseButtonLook(bool enabled, bool down, bool hovered, bool focused);

// The picture with its bottom-left pixel's colour cut out, as transparent pictures of the forms are drawn.
QImage TransparentByCorner(const QImage &picture);

// ColorizeBitmap that keeps the picture's transparency (the colour routine itself makes pictures opaque).
void ColorizePicture(QImage &picture, TColor skinColor);

// The fixed notice of our own controls.
QString ControlCopyRight(const char *control);

} // namespace zam
