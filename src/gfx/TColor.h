#pragma once

#include "gfx/VclColors.h"

#include <QString>
#include <QtGlobal>

// How the colour routines and the skin files split and read colours (TColor values laid out as 0x00BBGGRR, with
// the system colours 0xFF0000nn; see VclColors.h for names and the conversion to Qt colours).
namespace zam {

// The system colours the skins and the colour routines name.
constexpr TColor clActiveCaption = clSystemColor | 2u;
constexpr TColor clInactiveCaption = clSystemColor | 3u;
constexpr TColor clWindow = clSystemColor | 5u;
constexpr TColor clWindowText = clSystemColor | 8u;
constexpr TColor clCaptionText = clSystemColor | 9u;
constexpr TColor clHighlight = clSystemColor | 13u;
constexpr TColor clBtnFace = clSystemColor | 15u;
constexpr TColor clBtnShadow = clSystemColor | 16u;
constexpr TColor clInactiveCaptionText = clSystemColor | 19u;
constexpr TColor clBtnHighlight = clSystemColor | 20u;

struct RgbTriple
{
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const RgbTriple &, const RgbTriple &) = default;
};

// Splits a colour the way the colour routines always have: the colour as hexadecimal text of at least six digits,
// digits 1-2 blue, 3-4 green, 5-6 red. For RGB colours this is the byte split; a system colour such as clBtnFace
// ("FF00000F") reads as pure blue.
RgbTriple SplitColor(TColor color);

// "$" + blue, green, red in two hex digits each, read back as a number.
TColor MakeColor(int r, int g, int b);

// Reads an integer the way the skin and language files write them: decimal or hexadecimal after "$" or "0x",
// optional sign; 32 bits, hexadecimal values wrap like the original (so "$FF00000F" is a system colour).
bool StrToInt(const QString &text, qint32 *value);

} // namespace zam
