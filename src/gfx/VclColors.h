#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

// Colours as the stored texts write them: a 32-bit value 0x00BBGGRR, or a system colour 0xFF0000nn (nn the index of
// the system colour), clNone 0x1FFFFFFF and clDefault 0x20000000; as text, a colour name of the standard table or
// "$" with eight hexadecimal digits.
namespace zam {

using TColor = uint32_t;

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clSystemColor = 0xFF000000;

// The table name of a colour ("clBlack", "clBtnFace"), else "$" and eight uppercase hexadecimal digits.
QString ColorToString(TColor color);

// Reads a table name (any letter case), "$hex", "0xhex" or a decimal number; false for anything else.
bool StringToColor(const QString &text, TColor &color);

// Conversions to and from Qt colours. A system colour becomes the matching colour of the application palette;
// clNone and clDefault become an invalid QColor, and an invalid QColor becomes clNone.
QColor TColorToQColor(TColor color);
TColor QColorToTColor(const QColor &color);

} // namespace zam
