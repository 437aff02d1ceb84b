// The colour routines against values worked out by hand from their rules.
#include "gfx/SkinColor.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zam;

namespace {

QRgb px(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

} // namespace

TEST(TColorSplit, DigitPositionsOfTheHexText)
{
    struct Case
    {
        TColor color;
        RgbTriple rgb;
    };
    const Case cases[] = {
        {0x00332211u, {0x11, 0x22, 0x33}},
        {0x000000FFu, {255, 0, 0}},
        // System colours are not RGB values: eight digits split at the same positions.
        {clBtnFace, {0, 0, 255}},
        {clWindowText, {0, 0, 255}},
        // Seven digits: "100000F".
        {0x0100000Fu, {0, 0, 0x10}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitColor(c.color), c.rgb) << std::hex << c.color;
    EXPECT_EQ(MakeColor(0x11, 0x22, 0x33), 0x00332211u);
}

TEST(TColorSplit, StrToIntReadsDecimalAndHex)
{
    struct Case
    {
        const char *text;
        bool ok;
        qint32 value;
    };
    const Case cases[] = {
        {"12", true, 12},
        {" -5 ", true, -5},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"$FF00000F", true, qint32(0xFF00000Fu)},
        {"2147483647", true, 2147483647},
        {"2147483648", false, 0},
        {"$1FFFFFFFF", false, 0},
        {"", false, 0},
        {"$", false, 0},
        {"12a", false, 0},
        {"abc", false, 0},
        {"1 2", false, 0},
    };
    for (const Case &c : cases) {
        qint32 v = 0;
        EXPECT_EQ(StrToInt(QString::fromLatin1(c.text), &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(HslConversion, RgbToHslByHand)
{
    struct Case
    {
        int r, g, b;
        double h, s, l;
    };
    const Case cases[] = {
        {255, 0, 0, 0, 100, 50},
        {0, 0, 255, 240, 100, 50},
        {255, 0, 255, 300, 100, 50},
        // r = 64/255, g = 128/255, b = 192/255: L = 128/255, S = d / (2 - max - min), h = 4 + (r - g) / d = 3.5.
        {64, 128, 192, 210, 100.0 * (128.0 / 255) / (2 - 256.0 / 255), 100.0 * 128 / 255},
        // Below half lightness: S = d / (max + min).
        {0, 0, 100, 240, 100, 100.0 * 50 / 255},
        {100, 100, 100, 0, 0, 100.0 * 100 / 255},
    };
    for (const Case &c : cases) {
        double h, s, l;
        RGBToHSL(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(s, c.s, 1e-9) << c.r << "," << c.g << "," << c.b;
        EXPECT_NEAR(l, c.l, 1e-9) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(HslConversion, HslToRgbOwnRuleAndRounding)
{
    struct Case
    {
        double h, s, l;
        RgbTriple rgb;
    };
    const Case cases[] = {
        {0, 100, 50, {255, 0, 0}},
        {0, 0, 50, {128, 128, 128}},
        // 4.25 x 10 = 42.5 and 4.25 x 30 = 127.5: halves go to the even neighbour.
        {10, 100, 50, {255, 42, 0}},
        {30, 100, 50, {255, 128, 0}},
        // Hue (0, 127.5 -> 128, 255); saturation k = 0.5 gives (64, 128, 191.5 -> 192); lightness f = -0.5 halves.
        {210, 50, 25, {32, 64, 96}},
        // Towards white: 0 + 255 x 0.5 = 127.5 -> 128.
        {120, 100, 75, {128, 255, 128}},
        {300, 100, 50, {255, 0, 255}},
        {359, 100, 50, {255, 0, 4}},
        {0, 100, 0, {0, 0, 0}},
        {200, 30, 100, {255, 255, 255}},
        // Out of range: black.
        {360, 100, 50, {0, 0, 0}},
        {-1, 100, 50, {0, 0, 0}},
        {0, 101, 50, {0, 0, 0}},
        {0, 100, 100.5, {0, 0, 0}},
        {0, -0.1, 50, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        RgbTriple got;
        HSLToRGB(got.r, got.g, got.b, c.h, c.s, c.l);
        EXPECT_EQ(got, c.rgb) << c.h << "/" << c.s << "/" << c.l << " gave " << got.r << "," << got.g << "," << got.b;
    }
}

TEST(ColorRoutines, ColorizeAndAdjustLightness)
{
    // Grey 128 has L = 128/255 = 50.196 %: towards white by f = 1/255, so the zero channels become 1.
    EXPECT_EQ(ColorizeColor(0x00808080u, 0x000000FFu), 0x000101FFu);
    // A grey skin colour has no saturation: every colour becomes grey of its own lightness.
    EXPECT_EQ(ColorizeColor(0x000000FFu, 0x00808080u), 0x00808080u);
    // clBtnFace reads as pure blue (L = 50), so it takes the skin's pure hue.
    EXPECT_EQ(ColorizeColor(clBtnFace, 0x0000FF00u), 0x0000FF00u);

    struct Case
    {
        TColor color;
        int delta;
        TColor expected;
    };
    const Case cases[] = {
        {0x00FFFFFFu, 10, 0x00FFFFFFu}, // white stays white: L is clamped to 100
        {0x00000000u, -10, 0x00000000u},
        {0x000000FFu, 25, 0x008080FFu},  // red at L 75: (255, 127.5 -> 128, 127.5 -> 128)
        {0x000000FFu, -25, 0x00000080u}, // red at L 25: 255 x 0.5 = 127.5 -> 128
        {0x000000FFu, 60, 0x00FFFFFFu},
        {clBtnFace, 0, 0x00FF0000u}, // pure blue, not the button face colour
    };
    for (const Case &c : cases)
        EXPECT_EQ(AdjustColorLightness(c.color, c.delta), c.expected) << std::hex << c.color << " " << c.delta;
}

TEST(ColorRoutines, ColorizeBitmapKeepsLightnessAndCanBeRepeated)
{
    QImage img(3, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(128, 128, 128, 255));
    img.setPixel(1, 0, qRgba(0, 0, 0, 255));
    img.setPixel(2, 0, qRgba(255, 255, 255, 0));
    ColorizeBitmap(img, 0x000000FFu); // red
    EXPECT_EQ(img.format(), QImage::Format_RGB32);
    EXPECT_EQ(px(img, 0, 0), qRgb(255, 1, 1) & 0xFFFFFF);
    EXPECT_EQ(px(img, 1, 0), 0u);
    EXPECT_EQ(px(img, 2, 0), qRgb(255, 255, 255) & 0xFFFFFF);
    // Recolouring replaces hue and saturation again: the first pixel's L is (255 + 1) / 2 / 255 = 50.196 %.
    ColorizeBitmap(img, 0x00FF0000u); // blue
    EXPECT_EQ(px(img, 0, 0), qRgb(1, 1, 255) & 0xFFFFFF);

    QImage empty;
    ColorizeBitmap(empty, 0x000000FFu);
    EXPECT_TRUE(empty.isNull());
}

TEST(ColorRoutines, GrayscaleWeights)
{
    QImage img(4, 1, QImage::Format_RGB888);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 255, 0));
    img.setPixel(2, 0, qRgb(0, 0, 255));
    img.setPixel(3, 0, qRgb(255, 255, 255));
    GrayscaleBitmap(img);
    const int expected[] = {76, 150, 27, 255}; // 255 x 77 >> 8, 255 x 151 >> 8, 255 x 28 >> 8, 255 x 256 >> 8
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(px(img, x, 0), qRgb(expected[x], expected[x], expected[x]) & 0xFFFFFF) << x;
}

TEST(ColorRoutines, DrawFrame3DEdgesLeaveCornersOut)
{
    const TColor flat = 0x000000FFu, light = 0x0000FF00u, dark = 0x00FF0000u;
    const QRgb white = 0xFFFFFF, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    struct Case
    {
        int style;
        QRgb leftTop, rightBottom;
    };
    const Case cases[] = {{0, blue, green}, {1, green, blue}, {2, red, red}};
    for (const Case &c : cases) {
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            // Left 1, top 0, right 6, bottom 4 (exclusive), moved down by 1: edges at x 1 and 5, y 1 and 4.
            DrawFrame3D(p, flat, light, dark, QRect(1, 0, 5, 4), c.style, 1);
        }
        for (int y = 2; y <= 3; ++y) {
            EXPECT_EQ(px(img, 1, y), c.leftTop) << "left " << c.style;
            EXPECT_EQ(px(img, 5, y), c.rightBottom) << "right " << c.style;
        }
        for (int x = 2; x <= 4; ++x) {
            EXPECT_EQ(px(img, x, 1), c.leftTop) << "top " << c.style;
            EXPECT_EQ(px(img, x, 4), c.rightBottom) << "bottom " << c.style;
        }
        for (QPoint corner : {QPoint(1, 1), QPoint(5, 1), QPoint(1, 4), QPoint(5, 4), QPoint(3, 0), QPoint(3, 2)})
            EXPECT_EQ(px(img, corner.x(), corner.y()), white) << corner.x() << "," << corner.y();
    }
}

TEST(ColorRoutines, RegionLeavesTransparentPixelsOut)
{
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(qRgb(10, 20, 30));
    img.setPixel(0, 0, qRgb(255, 0, 255));
    img.setPixel(2, 1, qRgb(255, 0, 255));
    const QRegion r = CreateRegionFromBitmap(10, 20, img, 0x00FF00FFu);
    EXPECT_FALSE(r.contains(QPoint(10, 20)));
    EXPECT_TRUE(r.contains(QPoint(11, 20)));
    EXPECT_TRUE(r.contains(QPoint(12, 20)));
    EXPECT_TRUE(r.contains(QPoint(10, 21)));
    EXPECT_TRUE(r.contains(QPoint(11, 21)));
    EXPECT_FALSE(r.contains(QPoint(12, 21)));
    EXPECT_FALSE(r.contains(QPoint(13, 20)));
    // A system colour never equals a pixel: the whole picture is in.
    EXPECT_TRUE((CreateRegionFromBitmap(0, 0, img, clBtnFace) ^ QRegion(0, 0, 3, 2)).isEmpty());
    // Rows with the same runs, then a different row: the region is exactly the opaque pixels.
    QImage tall(4, 5, QImage::Format_RGB32);
    tall.fill(qRgb(255, 0, 255));
    for (int y = 0; y < 3; ++y)
        tall.setPixel(1, y, qRgb(0, 0, 0));
    tall.setPixel(3, 4, qRgb(0, 0, 0));
    const QRegion expected = QRegion(1, 0, 1, 3) + QRegion(3, 4, 1, 1);
    EXPECT_TRUE((CreateRegionFromBitmap(0, 0, tall, 0x00FF00FFu) ^ expected).isEmpty());
    EXPECT_TRUE(CreateRegionFromBitmap(0, 0, QImage(), 0).isEmpty());
}

TEST(ColorRoutines, LoadPictureFitsOrCopies)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("wide.PNG");
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(file, "PNG"));

    const QImage small = LoadPictureAsBitmap(file, 100, 100, true);
    EXPECT_EQ(small.size(), QSize(40, 20));

    // Wider than high: full width, height 20 / 40 x 10 = 5, centred at (10 - 5) div 2 = 2.
    const QImage fitted = LoadPictureAsBitmap(file, 10, 10, true);
    ASSERT_EQ(fitted.size(), QSize(10, 10));
    EXPECT_EQ(px(fitted, 5, 1), 0xFFFFFFu);
    EXPECT_EQ(px(fitted, 5, 2), 0xFF0000u);
    EXPECT_EQ(px(fitted, 5, 6), 0xFF0000u);
    EXPECT_EQ(px(fitted, 5, 7), 0xFFFFFFu);

    const QImage stretched = LoadPictureAsBitmap(file, 10, 10, false);
    EXPECT_EQ(px(stretched, 5, 0), 0xFF0000u);
    EXPECT_EQ(px(stretched, 5, 9), 0xFF0000u);

    EXPECT_TRUE(LoadPictureAsBitmap(dir.filePath("missing.bmp"), 10, 10, true).isNull());
    QFile junk(dir.filePath("junk.bmp"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("BM not a picture");
    junk.close();
    EXPECT_TRUE(LoadPictureAsBitmap(junk.fileName(), 10, 10, true).isNull());
}
