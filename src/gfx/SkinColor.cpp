/*
 * Recolours single colours and whole images by way of hue, saturation and lightness, and adds
 * frame drawing, picture loading and region building for skinned controls. Colours enter through
 * SplitColor and leave through MakeColor; between them RGBToHSL and HSLToRGB do the work, with one
 * part swapped or moved on the way. Image routines that edit pixels first force the 32-bit RGB32
 * layout, because they then treat scan lines as arrays of QRgb. Nothing is kept between calls.
 */
#include "gfx/SkinColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zam {

namespace {

// Nearest integer, halves to the even neighbour (the default IEEE rounding mode).
int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// Must run before a scan line is cast to QRgb *, since other formats may use a different pixel
// size or channel order.
void ensure24Bit(QImage &image)
{
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Greys (largest equals smallest channel) skip the division by d and report hue 0 and saturation
// 0. For (255, 0, 128) h starts as -0.502, becomes -0.084 after the division by 6 and 0.916 after
// adding 1, so H is about 329.9. That wrap keeps H inside the range HSLToRGB accepts.
void RGBToHSL(int R, int G, int B, double &H, double &S, double &L)
{
    const double r = R / 255.0;
    const double g = G / 255.0;
    const double b = B / 255.0;
    const double mx = std::max({r, g, b});
    const double mn = std::min({r, g, b});
    double l = (mx + mn) / 2;
    double s = 0;
    double h = 0;
    if (mx != mn) {
        const double d = mx - mn;
        s = l >= 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (r == mx)
            h = (g - b) / d;
        else if (g == mx)
            h = 2 + (b - r) / d;
        else
            h = 4 + (r - g) / d;
        h = h / 6;
        if (h < 0)
            h = h + 1;
    }
    H = h * 360;
    S = s * 100;
    L = l * 100;
}

// Works in three stages, each rounded before the next: the pure hue, a pull towards 128 for
// missing saturation, then a pull towards 0 or 255 for lightness. H 30, S 50, L 75 gives (255,
// 128, 0), then (192, 128, 64), then (224, 192, 160). Joining the stages into one formula would
// change the rounding and so the colours.
void HSLToRGB(int &R, int &G, int &B, double H, double S, double L)
{
    R = G = B = 0;
    // Written as a negated "in range" test so that NaN also ends here, with the black set above.
    if (!(H >= 0 && H < 360 && S >= 0 && S <= 100 && L >= 0 && L <= 100))
        return;
    constexpr double step = 255.0 / 60.0;
    double c[3];
    if (H <= 60) {
        c[0] = 255;
        c[1] = roundEven(step * H);
        c[2] = 0;
    } else if (H <= 120) {
        c[0] = roundEven(255 - step * (H - 60));
        c[1] = 255;
        c[2] = 0;
    } else if (H <= 180) {
        c[0] = 0;
        c[1] = 255;
        c[2] = roundEven(step * (H - 120));
    } else if (H <= 240) {
        c[0] = 0;
        c[1] = roundEven(255 - step * (H - 180));
        c[2] = 255;
    } else if (H <= 300) {
        c[0] = roundEven(step * (H - 240));
        c[1] = 0;
        c[2] = 255;
    } else {
        c[0] = 255;
        c[1] = 0;
        c[2] = roundEven(255 - step * (H - 300));
    }
    // k is 0 at full saturation, leaving the hue alone, and 1 at none, where all channels become
    // 128.
    const double k = std::fabs((S - 100) / 100);
    for (double &v : c)
        v = roundEven(v - (v - 128) * k);
    const double f = (L - 50) / 50;
    if (f < 0) {
        for (double &v : c)
            v = roundEven(v + v * f);
    } else if (f > 0) {
        for (double &v : c)
            v = roundEven(v + (255 - v) * f);
    }
    R = int(c[0]);
    G = int(c[1]);
    B = int(c[2]);
}

// The colour's own hue and saturation are computed but dropped; its lightness alone goes on. Mid
// grey (128, 128, 128) with a pure red skin has L 50.2 and becomes (255, 1, 1).
TColor ColorizeColor(TColor Color, TColor SkinColor)
{
    const RgbTriple skin = SplitColor(SkinColor);
    const RgbTriple own = SplitColor(Color);
    double sh, ss, sl, h, s, l;
    RGBToHSL(skin.r, skin.g, skin.b, sh, ss, sl);
    RGBToHSL(own.r, own.g, own.b, h, s, l);
    int r, g, b;
    HSLToRGB(r, g, b, sh, ss, l);
    return MakeColor(r, g, b);
}

// The skin is converted once, outside the loops. The result matches ColorizeColor pixel by pixel,
// because HSLToRGB gets the same three inputs.
void ColorizeBitmap(QImage &Bitmap, TColor SkinColor)
{
    if (Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0)
        return;
    const RgbTriple skin = SplitColor(SkinColor);
    double sh, ss, sl;
    RGBToHSL(skin.r, skin.g, skin.b, sh, ss, sl);
    ensure24Bit(Bitmap);
    // A pixel's lightness depends only on its largest and smallest channel, so the result does too: remember each
    // (max, min) pair's result instead of converting every pixel.
    std::vector<QRgb> memo(256 * 256, 0);
    // Marks which memo entries have been computed; the zeros in memo are mere placeholders.
    std::vector<bool> known(256 * 256, false);
    for (int y = 0; y < Bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(Bitmap.scanLine(y));
        for (int x = 0; x < Bitmap.width(); ++x) {
            const int pr = qRed(line[x]), pg = qGreen(line[x]), pb = qBlue(line[x]);
            // The largest key is 255 * 256 + 255 = 65535, the last index of both tables.
            const int key = std::max({pr, pg, pb}) * 256 + std::min({pr, pg, pb});
            if (!known[key]) {
                double h, s, l;
                RGBToHSL(pr, pg, pb, h, s, l);
                int r, g, b;
                HSLToRGB(r, g, b, sh, ss, l);
                memo[key] = qRgb(r, g, b);
                known[key] = true;
            }
            line[x] = memo[key];
        }
    }
}

TColor AdjustColorLightness(TColor Color, int Delta)
{
    const RgbTriple c = SplitColor(Color);
    double h, s, l;
    RGBToHSL(c.r, c.g, c.b, h, s, l);
    // Without the clamp, an overshoot such as 101 would make HSLToRGB return black instead of
    // white.
    l = std::clamp(l + Delta, 0.0, 100.0);
    int r, g, b;
    HSLToRGB(r, g, b, h, s, l);
    return MakeColor(r, g, b);
}

void GrayscaleBitmap(QImage &Bitmap)
{
    if (Bitmap.isNull())
        return;
    ensure24Bit(Bitmap);
    for (int y = 0; y < Bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(Bitmap.scanLine(y));
        for (int x = 0; x < Bitmap.width(); ++x) {
            // The weights add up to 256, so white stays 255 and v cannot leave 0..255. Pure green
            // gives 255 * 151 >> 8 = 150.
            const int v = (qRed(line[x]) * 77 + qGreen(line[x]) * 151 + qBlue(line[x]) * 28) >> 8;
            line[x] = qRgb(v, v, v);
        }
    }
}

void DrawFrame3D(QPainter &Canvas, TColor FlatColor, TColor LightColor, TColor DarkColor, const QRect &Rect, int Style,
                 int Offset)
{
    // Built from x and width because QRect::right() and bottom() name the last pixel inside, one
    // less than the exclusive edges used here.
    const int left = Rect.x();
    const int top = Rect.y() + Offset;
    const int right = Rect.x() + Rect.width();
    const int bottom = Rect.y() + Rect.height() + Offset;
    QColor leftTop, rightBottom;
    switch (Style) {
    case 0:
        leftTop = TColorToQColor(DarkColor);
        rightBottom = TColorToQColor(LightColor);
        break;
    case 1:
        leftTop = TColorToQColor(LightColor);
        rightBottom = TColorToQColor(DarkColor);
        break;
    default:
        leftTop = rightBottom = TColorToQColor(FlatColor);
        break;
    }
    // Spans are inclusive: the edges leave the four corner pixels out.
    const int vLen = bottom - 2 - (top + 1) + 1;
    // A 10 x 6 rectangle at (0, 0) gets side edges of 4 pixels and top and bottom edges of 8. At a
    // width or height of 2 or less the length is not positive and those edges are skipped.
    const int hLen = right - 2 - (left + 1) + 1;
    if (vLen > 0) {
        Canvas.fillRect(QRect(left, top + 1, 1, vLen), leftTop);
        Canvas.fillRect(QRect(right - 1, top + 1, 1, vLen), rightBottom);
    }
    if (hLen > 0) {
        Canvas.fillRect(QRect(left + 1, top, hLen, 1), leftTop);
        Canvas.fillRect(QRect(left + 1, bottom - 1, hLen, 1), rightBottom);
    }
}

QImage LoadPictureAsBitmap(const QString &FileName, int Width, int Height, bool KeepAspect)
{
    QImage picture;
    if (!picture.load(FileName) || picture.isNull() || Width <= 0 || Height <= 0)
        return {};
    const int w = picture.width();
    const int h = picture.height();
    // Both sides must be smaller; a picture that equals the target in either one goes through the
    // scaling below.
    if (KeepAspect && w < Width && h < Height)
        return picture.convertToFormat(QImage::Format_RGB32);
    QImage result(Width, Height, QImage::Format_RGB32);
    // White shows in the margins beside a fitted picture and through its transparent pixels.
    result.fill(Qt::white);
    QRect target(0, 0, Width, Height);
    if (KeepAspect) {
        if (w <= h) {
            // A 300 x 600 picture in a 100 x 100 target gets tw 50 and starts at x 25.
            const int tw = roundEven(double(w) / h * Height);
            target = QRect((Width - tw) / 2, 0, tw, Height);
        } else {
            const int th = roundEven(double(h) / w * Width);
            target = QRect(0, (Height - th) / 2, Width, th);
        }
    }
    QPainter p(&result);
    p.fillRect(target, Qt::white);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, picture);
    return result;
}

QRegion CreateRegionFromBitmap(int X, int Y, const QImage &Bitmap, TColor TransparentColor)
{
    QRegion region;
    if (Bitmap.isNull())
        return region;
    const QImage image =
        Bitmap.format() == QImage::Format_RGB32 ? Bitmap : Bitmap.convertToFormat(QImage::Format_RGB32);
    // Runs of opaque pixels per row; rows with the same runs are merged into one band, which is the banded form
    // that QRegion::setRects expects.
    auto opaque = [&](const QRgb *line, int i) {
        // The packed value has a zero top byte, so a system colour or clNone as TransparentColor
        // matches no pixel and the whole bitmap becomes the region.
        const TColor c = TColor(qRed(line[i])) + TColor(qGreen(line[i])) * 256 + TColor(qBlue(line[i])) * 65536;
        return c != TransparentColor;
    };
    std::vector<QRect> rects;
    std::vector<std::pair<int, int>> bandRuns;
    int bandStart = 0;
    int bandFirstRect = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        std::vector<std::pair<int, int>> runs;
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && !opaque(line, x))
                ++x;
            const int start = x;
            while (x < image.width() && opaque(line, x))
                ++x;
            if (x > start)
                runs.emplace_back(start, x - start);
        }
        // A repeated row stretches the current band's rectangles instead of adding new ones: three
        // rows with the run (2, 5) end as one rectangle 5 wide and 3 high. An empty row ends the
        // band, so equal runs below a gap start a new one.
        if (y > 0 && runs == bandRuns && !runs.empty()) {
            for (size_t i = bandFirstRect; i < rects.size(); ++i)
                rects[i].setHeight(y - bandStart + 1);
            continue;
        }
        bandRuns = runs;
        bandStart = y;
        // Rectangles from this index on belong to the current band; those before it are finished
        // and must keep their height.
        bandFirstRect = int(rects.size());
        for (const auto &[start, width] : runs)
            rects.emplace_back(X + start, Y + y, width, 1);
    }
    if (!rects.empty())
        region.setRects(rects.data(), int(rects.size()));
    return region;
}

} // namespace zam
