#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "gfx/VclColors.h"

// The font text that travels with every chat message and is stored in the history:
//     "宋体", 9, [Bold|Underline], [clBlack]
// (name in quotes, size in points, styles, and the colour part). The format has no escapes: a font name holding a
// comma or a double quote cannot be written faithfully.
namespace zam {

// "Bold", "Italic", "Underline", "Strikeout" of the styles that are set, in this order, joined by "|".
QString FontStyleToString(const QFont &font);

QString FontToString(const QFont &font, TColor color, bool withColor);
QString FontToString(const QFont &font, const QColor &color, bool withColor);

// Reads a font text into font (and color). Never raises: the first part that does not fit ends the reading, and
// what was read before it stays set (the name, then the size); without a colour part, style and colour stay as they
// were. Returns true when the whole text was read.
bool StringToFont(const QString &text, QFont &font, TColor &color, bool withColor);
bool StringToFont(const QString &text, QFont &font, QColor &color, bool withColor);

} // namespace zam
