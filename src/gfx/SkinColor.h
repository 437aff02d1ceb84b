#pragma once

#include "gfx/TColor.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

class QPainter;

// The colour routines with which every skinned control follows the user's skin colour: a hue-and-saturation
// colourising that keeps each pixel's lightness. The numbers are part of the look users know, so the conversions
// keep their own rules and rounding (nearest, halves to even) rather than the textbook ones.
namespace zam {

// H in degrees (0..360), S and L in percent (0..100).
void RGBToHSL(int R, int G, int B, double &H, double &S, double &L);

// Black for H outside [0, 360) or S, L outside [0, 100].
void HSLToRGB(int &R, int &G, int &B, double H, double S, double L);

// The hue and saturation of SkinColor with the lightness of Color.
TColor ColorizeColor(TColor Color, TColor SkinColor);

// ColorizeColor for every pixel, in place; the image becomes 24-bit (RGB32 without alpha). Empty images are left.
void ColorizeBitmap(QImage &Bitmap, TColor SkinColor);

// Lightness moved by Delta percentage points, kept within 0..100.
TColor AdjustColorLightness(TColor Color, int Delta);

// Every pixel becomes (R x 77 + G x 151 + B x 28) >> 8 on all three channels; the image becomes 24-bit.
void GrayscaleBitmap(QImage &Bitmap);

// One-pixel frame without its four corner pixels. Rect is read like a Windows rectangle: right and bottom are
// exclusive (Rect.x() + Rect.width(), Rect.y() + Rect.height()). Style 0 sunken, 1 raised, 2 flat.
// The rectangle is moved down by Offset first.
void DrawFrame3D(QPainter &Canvas, TColor FlatColor, TColor LightColor, TColor DarkColor, const QRect &Rect, int Style,
                 int Offset);

// A Width x Height picture of the file; with KeepAspect a smaller picture is copied at its own size and a larger
// one is fitted and centred. A null image when the file cannot be read.
QImage LoadPictureAsBitmap(const QString &FileName, int Width, int Height, bool KeepAspect);

// The pixels of Bitmap that differ from TransparentColor, as a region placed at (X, Y).
QRegion CreateRegionFromBitmap(int X, int Y, const QImage &Bitmap, TColor TransparentColor);

} // namespace zam
