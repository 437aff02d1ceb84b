/*
 * Draws the built-in skins from code: a Style holds the colours and measures, the draw functions
 * turn it into pictures, and configText writes the matching skin description. DrawBuiltInSkin
 * bundles both, and the bundle either goes to disk through WriteSkinFolder or, for the default
 * skin, straight to ParseSkinConfig without touching a file. The edges, the caption and the button
 * backgrounds take their title-bar colours from captionPixel, so the pieces join without a seam.
 * Pictures and description agree only as long as both come from the same Style.
 */
#include "controls/skin/SkinArt.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zam {

namespace {

const QRgb kCut = qRgb(255, 0, 255); // the transparent colour of both skins

// In the colour pairs, index 0 is the active window and 1 the inactive one. The TColor fields keep
// red in the lowest byte, unlike QRgb: 0x0024A0F2 is (242, 160, 36).
struct Style
{
    QString name;
    QColor capTop[2], capBottom[2], border[2], edge[2], accent[2], glyph[2];
    QColor hover, press, closeHover, closePress;
    int radius = 0;    // rounded top corners
    int edgeWidth = 5; // LeftWidth and RightWidth
    int captionHeight = 30;
    int bottomHeight = 5;
    int captionTop = 0; // rows above it are cut out of the middle of the title bar
    int earWidth = 0;   // LeftCaptionWidth and RightCaptionWidth
    QSize closeSize, buttonSize;
    int buttonTop = 0; // as written in the file; CaptionTop is added when loading
    int closeRight = 0, maxRight = 0, minRight = 0;
    TColor captionActive = 0, captionInactive = 0, textColor = 0, formColor = 0;
    QString captionFont;
    int captionFontSize = 9;
    int iconLeft = 0, iconTop = 0, textLeft = 0;
    QColor iconColor;
};

// The button offsets follow from the sizes: 4 + 32 = 36 and 36 + 26 = 62, so the three buttons
// adjoin. A change to closeSize or buttonSize has to be carried into them.
Style vistaStyle()
{
    Style s;
    s.name = QStringLiteral("Vista");
    s.capTop[0] = QColor(110, 160, 222);
    s.capBottom[0] = QColor(46, 96, 170);
    s.capTop[1] = QColor(190, 202, 218);
    s.capBottom[1] = QColor(150, 164, 186);
    s.border[0] = QColor(28, 58, 104);
    s.border[1] = QColor(112, 122, 140);
    s.edge[0] = QColor(60, 112, 186);
    s.edge[1] = QColor(160, 172, 192);
    s.accent[0] = s.capTop[0].lighter(120);
    s.accent[1] = s.capTop[1].lighter(110);
    s.glyph[0] = QColor(255, 255, 255);
    s.glyph[1] = QColor(236, 240, 246);
    s.hover = QColor(140, 190, 245);
    s.press = QColor(30, 70, 130);
    s.closeHover = QColor(224, 72, 60);
    s.closePress = QColor(160, 36, 28);
    s.radius = 5;
    s.edgeWidth = 5;
    s.captionHeight = 30;
    s.bottomHeight = 5;
    s.captionTop = 0;
    s.earWidth = 0;
    s.closeSize = QSize(32, 20);
    s.buttonSize = QSize(26, 20);
    s.buttonTop = 1;
    s.closeRight = 4;
    s.maxRight = 36;
    s.minRight = 62;
    s.captionActive = 0x00FFFFFFu;
    s.captionInactive = 0x00F6F0ECu;
    s.textColor = 0x00000000u;
    s.formColor = 0x00FAF2ECu; // light blue-grey (236, 242, 250)
    s.captionFont = QString::fromUtf8("宋体");
    s.captionFontSize = 9;
    s.iconLeft = 8;
    s.iconTop = 7;
    s.textLeft = 30;
    s.iconColor = QColor(64, 168, 72);
    return s;
}

// Square corners, and a middle part that starts three rows below the ears. The button offsets
// leave one pixel between neighbours: 6 + 26 + 1 = 33 and 33 + 24 + 1 = 58.
Style graphiteStyle()
{
    Style s;
    s.name = QStringLiteral("Graphite");
    s.capTop[0] = QColor(84, 84, 90);
    s.capBottom[0] = QColor(40, 40, 44);
    s.capTop[1] = QColor(150, 150, 154);
    s.capBottom[1] = QColor(118, 118, 122);
    s.border[0] = QColor(16, 16, 18);
    s.border[1] = QColor(90, 90, 94);
    s.edge[0] = QColor(52, 52, 56);
    s.edge[1] = QColor(128, 128, 132);
    s.accent[0] = QColor(242, 140, 36);
    s.accent[1] = QColor(196, 170, 140);
    s.glyph[0] = QColor(240, 240, 240);
    s.glyph[1] = QColor(216, 216, 216);
    s.hover = QColor(110, 110, 118);
    s.press = QColor(24, 24, 26);
    s.closeHover = QColor(242, 140, 36);
    s.closePress = QColor(190, 96, 16);
    s.radius = 0;
    s.edgeWidth = 6;
    s.captionHeight = 28;
    s.bottomHeight = 6;
    s.captionTop = 3;
    s.earWidth = 14;
    s.closeSize = QSize(26, 18);
    s.buttonSize = QSize(24, 18);
    s.buttonTop = 4;
    s.closeRight = 6;
    s.maxRight = 33;
    s.minRight = 58;
    s.captionActive = 0x0024A0F2u; // orange (242, 160, 36)
    s.captionInactive = 0x00E0E0E0u;
    s.textColor = 0x00202020u;
    s.formColor = 0x00DCE0E0u; // warm light grey (224, 224, 220)
    s.captionFont = QString::fromUtf8("微软雅黑");
    s.captionFontSize = 10;
    s.iconLeft = 10;
    s.iconTop = 9;
    s.textLeft = 32;
    s.iconColor = QColor(242, 140, 36);
    return s;
}

// Linear blend, a at t = 0 and b at t = 1, rounded per channel; alpha is not carried over, so the
// result is opaque.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)),
                  int(std::lround(a.green() + (b.green() - a.green()) * t)),
                  int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
}

// The title bar's colour at row y; ears (the end pieces and corners) reach up to row 0, the middle only to
// CaptionTop.
QRgb captionPixel(const Style &s, int state, int y, bool ear)
{
    // The order of the tests matters: cut rows, border row, accent, then the gradient. With
    // captionTop 3, an ear has its border in row 0 and its accent in rows 1 to 3, while the middle
    // has its border in row 3 and its accent in row 4.
    const int top = ear ? 0 : s.captionTop;
    if (y < top)
        return kCut;
    if (y == top)
        return s.border[state].rgb();
    if (ear && s.captionTop > 0 && y <= s.captionTop)
        return s.accent[state].rgb();
    if (y == top + 1)
        return s.accent[state].rgb();
    // Reaches 1 on the last title-bar row whatever top is, so ears and middle end in the same
    // colour. For a height of 28 and captionTop 3, that row gives 23 / 23 in the middle and 26 /
    // 26 in an ear. The max avoids a division by zero.
    const double t = double(y - top - 1) / std::max(1, s.captionHeight - top - 2);
    return mix(s.capTop[state], s.capBottom[state], t).rgb();
}

// Left edge: [active column | inactive column]; rows: title-bar corner, the stretched row, bottom corner.
QImage drawEdge(const Style &s, bool right)
{
    const int w = s.edgeWidth;
    const int h = s.captionHeight + 1 + s.bottomHeight;
    QImage img(2 * w, h, QImage::Format_RGB32);
    for (int state = 0; state < 2; ++state) {
        for (int y = 0; y < h; ++y) {
            for (int lx = 0; lx < w; ++lx) {
                // Drawn as the left edge; the right edge is its mirror.
                QRgb c;
                if (y < s.captionHeight) {
                    c = lx == 0 ? s.border[state].rgb() : captionPixel(s, state, y, true);
                    if (y == 0)
                        c = s.border[state].rgb();
                    if (s.radius > 0 && lx < s.radius && y < s.radius) {
                        // Distance from the pixel's centre to the centre of the corner circle at
                        // (radius, radius). For radius 5, pixel (0, 0) is 6.4 away and is cut, (1,
                        // 1) is 4.95 away and becomes border, (2, 2) is 3.5 away and keeps its
                        // title-bar colour.
                        const double dx = s.radius - lx - 0.5, dy = s.radius - y - 0.5;
                        const double d = std::sqrt(dx * dx + dy * dy);
                        if (d > s.radius)
                            c = kCut;
                        else if (d > s.radius - 1.2)
                            c = s.border[state].rgb();
                    }
                } else {
                    const int by = y - s.captionHeight - 1; // -1 on the stretched row
                    c = lx == 0 ? s.border[state].rgb() : s.edge[state].rgb();
                    if (lx == w - 1 && by < s.bottomHeight - 1)
                        c = s.edge[state].darker(115).rgb(); // inner line next to the client area
                    if (by == s.bottomHeight - 1)
                        c = s.border[state].rgb();
                    if (s.radius > 0 && lx == 0 && by == s.bottomHeight - 1)
                        c = kCut; // softened bottom corner
                }
                // Mirrored inside its own state column, so the active half stays on the left in
                // both pictures; for a width of 5, lx 0 lands on x 4 in the right edge.
                const int x = right ? w - 1 - lx : lx;
                img.setPixel(state * w + x, y, c);
            }
        }
    }
    return img;
}

QImage drawCaption(const Style &s)
{
    // The ears are part of this picture, at both ends; the 64 columns between them are all alike.
    // The active rows are on top, the inactive ones below.
    const int w = 64 + 2 * s.earWidth;
    QImage img(w, 2 * s.captionHeight, QImage::Format_RGB32);
    for (int state = 0; state < 2; ++state)
        for (int y = 0; y < s.captionHeight; ++y)
            for (int x = 0; x < w; ++x) {
                const bool ear = x < s.earWidth || x >= w - s.earWidth;
                img.setPixel(x, state * s.captionHeight + y, captionPixel(s, state, y, ear));
            }
    return img;
}

QImage drawBottom(const Style &s)
{
    QImage img(16, 2 * s.bottomHeight, QImage::Format_RGB32);
    for (int state = 0; state < 2; ++state)
        for (int y = 0; y < s.bottomHeight; ++y)
            for (int x = 0; x < 16; ++x) {
                QColor c = y == s.bottomHeight - 1 ? s.border[state] : s.edge[state];
                if (y == 0)
                    c = s.edge[state].darker(115);
                img.setPixel(x, state * s.bottomHeight + y, c.rgb());
            }
    return img;
}

enum class Glyph { Min, Max, Restore, Close };

void drawGlyph(QPainter &p, Glyph glyph, const QRect &r, const QColor &color)
{
    p.save();
    // Only the cross has slanted lines; the other glyphs are filled on whole pixels and stay sharp
    // without smoothing.
    p.setRenderHint(QPainter::Antialiasing, glyph == Glyph::Close);
    const QPoint c = r.center();
    switch (glyph) {
    case Glyph::Min:
        p.fillRect(QRect(c.x() - 4, c.y() + 3, 9, 2), color);
        break;
    case Glyph::Max:
        p.fillRect(QRect(c.x() - 5, c.y() - 4, 11, 2), color);
        p.fillRect(QRect(c.x() - 5, c.y() - 4, 1, 9), color);
        p.fillRect(QRect(c.x() + 5, c.y() - 4, 1, 9), color);
        p.fillRect(QRect(c.x() - 5, c.y() + 4, 11, 1), color);
        break;
    case Glyph::Restore:
        p.fillRect(QRect(c.x() - 2, c.y() - 5, 8, 2), color);
        p.fillRect(QRect(c.x() + 5, c.y() - 5, 1, 7), color);
        p.fillRect(QRect(c.x() - 5, c.y() - 2, 8, 2), color);
        p.fillRect(QRect(c.x() - 5, c.y() - 2, 1, 7), color);
        p.fillRect(QRect(c.x() + 2, c.y() - 2, 1, 7), color);
        p.fillRect(QRect(c.x() - 5, c.y() + 4, 8, 1), color);
        break;
    case Glyph::Close: {
        QPen pen(color, 2.2);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        // The ends lie 4 either side of c + 0.5, the middle of the centre pixel, so the cross is
        // symmetrical about that pixel.
        p.drawLine(QPointF(c.x() - 3.5, c.y() - 3.5), QPointF(c.x() + 4.5, c.y() + 4.5));
        p.drawLine(QPointF(c.x() + 4.5, c.y() - 3.5), QPointF(c.x() - 3.5, c.y() + 4.5));
        break;
    }
    }
    p.restore();
}

// Six frames: normal, pressed, hover of an active window, then the same for an inactive one. Each frame's
// background is the title bar at the rows where the button sits, so the frame can be copied over it.
QImage drawButtonStrip(const Style &s, Glyph glyph, QSize size)
{
    QImage img(size.width() * 6, size.height(), QImage::Format_RGB32);
    // For Graphite 4 + 3 = 7. In both styles the sum lies below the cut rows, so captionPixel puts
    // no transparent colour into the strip.
    const int top = s.buttonTop + s.captionTop;
    for (int frame = 0; frame < 6; ++frame) {
        const int state = frame / 3;
        const int kind = frame % 3; // 0 normal, 1 pressed, 2 hover
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(frame * size.width() + x, y, captionPixel(s, state, top + y, false));
        QPainter p(&img);
        const QRect r(frame * size.width(), 0, size.width(), size.height());
        if (kind != 0) {
            QColor bg =
                glyph == Glyph::Close ? (kind == 1 ? s.closePress : s.closeHover) : (kind == 1 ? s.press : s.hover);
            if (state == 1)
                bg = mix(bg, s.capBottom[1], 0.5);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(bg.darker(130), 1));
            p.setBrush(bg);
            // The inset of 1.5 puts the one-pixel outline on pixel centres and leaves one pixel of
            // title bar free all round.
            p.drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        }
        drawGlyph(p, glyph, r.translated(kind == 1 ? 1 : 0, kind == 1 ? 1 : 0), s.glyph[state]);
    }
    return img;
}

// A small speech bubble on the transparent colour; drawn pixel by pixel so no edge blends into magenta.
QImage drawIcon(const Style &s)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(kCut);
    const QRect body(1, 2, 14, 10);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The body covers columns 1 to 14 and rows 2 to 11; the tail below narrows from three
            // pixels in row 12 to one in row 14.
            bool in = body.contains(x, y);
            // Round the body's corners by one pixel.
            if ((x == body.left() || x == body.right()) && (y == body.top() || y == body.bottom()))
                in = false;
            // The tail under the bubble.
            if (y >= 12 && y <= 14 && x >= 4 && x <= 4 + (14 - y))
                in = true;
            if (in)
                img.setPixel(x, y, s.iconColor.rgb());
        }
    // Three dots, two pixels wide, start at columns 4, 7 and 10, which leaves three body columns
    // free on either side.
    for (int dot = 0; dot < 3; ++dot) {
        img.setPixel(4 + dot * 3, 7, qRgb(255, 255, 255));
        img.setPixel(5 + dot * 3, 7, qRgb(255, 255, 255));
    }
    return img;
}

// Writes the TColor byte order unchanged, blue first, padded to six digits: 0x0024A0F2 becomes
// $24A0F2 and black $000000.
QString hexColor(TColor c)
{
    return QLatin1Char('$') + QString::number(c, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

// Values go in without XML escaping, so strings in a Style must not contain markup characters such
// as & or <. ParseSkinConfig reads this text back for the default skin, so element names and
// number formats have to stay in step with it.
QByteArray configText(const Style &s)
{
    QString x;
    auto el = [&x](const char *key, const QString &value) {
        x += QStringLiteral("    <%1>%2</%1>\n").arg(QLatin1String(key), value);
    };
    auto num = [&el](const char *key, int v) { el(key, QString::number(v)); };
    auto flag = [&x](const char *key, bool v) {
        x += QStringLiteral("    <%1 Value=\"%2\"/>\n").arg(QLatin1String(key), v ? "True" : "False");
    };
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    x += QStringLiteral("<!-- Skin \"%1\", written by the skin generator (tools/skingen). -->\n").arg(s.name);
    x += QStringLiteral("<SkinConfig>\n  <Bitmaps>\n");
    // These file names are the keys under which DrawBuiltInSkin stores the pictures; a name
    // changed in one place only would make the lookup in BuiltInDefaultSkin return a null image.
    el("BmpIcon", QStringLiteral("Icon.bmp"));
    el("BmpLeft", QStringLiteral("Left.bmp"));
    el("BmpCaption", QStringLiteral("Caption.bmp"));
    el("BmpRight", QStringLiteral("Right.bmp"));
    el("BmpBottom", QStringLiteral("Bottom.bmp"));
    el("BmpMin", QStringLiteral("Min.bmp"));
    el("BmpRestore", QStringLiteral("Restore.bmp"));
    el("BmpMax", QStringLiteral("Max.bmp"));
    el("BmpClose", QStringLiteral("Close.bmp"));
    x += QStringLiteral("  </Bitmaps>\n  <Colors>\n");
    el("CaptionActiveColor", hexColor(s.captionActive));
    el("CaptionDeActiveColor", hexColor(s.captionInactive));
    el("TextColor", hexColor(s.textColor));
    el("FormColor", hexColor(s.formColor));
    // Magenta reads the same in TColor and QRgb order, so this matches kCut.
    el("TransparentColor", hexColor(0x00FF00FFu));
    x += QStringLiteral("  </Colors>\n  <Fonts>\n");
    el("CaptionFont", s.captionFont);
    num("CaptionFontSize", s.captionFontSize);
    x += QStringLiteral("  </Fonts>\n  <Layout>\n");
    num("ImageIconLeft", s.iconLeft);
    num("ImageIconTop", s.iconTop);
    num("CaptionTextLeft", s.textLeft);
    num("CaptionTop", s.captionTop);
    num("LeftCaptionWidth", s.earWidth);
    num("RightCaptionWidth", s.earWidth);
    num("LeftBottomWidth", 0);
    num("RightBottomWidth", 0);
    flag("AllowChangeSkinColor", true);
    flag("AllowChangeFormColor", true);
    flag("AllowDeactivateSkin", true);
    x += QStringLiteral("  </Layout>\n  <Buttons>\n");
    // Written without captionTop, which drawButtonStrip adds itself when it picks the background
    // rows.
    num("CloseBtnTop", s.buttonTop);
    num("CloseBtnRight", s.closeRight);
    num("MaxAndRestoreBtnTop", s.buttonTop);
    num("MaxAndRestoreBtnRight", s.maxRight);
    num("MinBtnTop", s.buttonTop);
    num("MinBtnRight", s.minRight);
    x += QStringLiteral("  </Buttons>\n</SkinConfig>\n");
    // The XML header declares UTF-8 and the font names contain Chinese characters, so the encoding
    // has to match.
    return x.toUtf8();
}

} // namespace

// A skin added here also needs a branch in DrawBuiltInSkin, or it would be drawn as Vista.
QStringList BuiltInSkinNames()
{
    return {QStringLiteral("Vista"), QStringLiteral("Graphite")};
}

// Only Graphite is looked for, in upper or lower case; any other name, the empty one included,
// gives Vista without an error. art.name tells which skin was really drawn.
SkinArtwork DrawBuiltInSkin(const QString &name)
{
    const Style s = name.compare(QLatin1String("Graphite"), Qt::CaseInsensitive) == 0 ? graphiteStyle() : vistaStyle();
    SkinArtwork art;
    art.name = s.name;
    art.config = configText(s);
    art.images.insert(QStringLiteral("Icon.bmp"), drawIcon(s));
    art.images.insert(QStringLiteral("Left.bmp"), drawEdge(s, false));
    art.images.insert(QStringLiteral("Caption.bmp"), drawCaption(s));
    art.images.insert(QStringLiteral("Right.bmp"), drawEdge(s, true));
    art.images.insert(QStringLiteral("Bottom.bmp"), drawBottom(s));
    art.images.insert(QStringLiteral("Min.bmp"), drawButtonStrip(s, Glyph::Min, s.buttonSize));
    art.images.insert(QStringLiteral("Restore.bmp"), drawButtonStrip(s, Glyph::Restore, s.buttonSize));
    art.images.insert(QStringLiteral("Max.bmp"), drawButtonStrip(s, Glyph::Max, s.buttonSize));
    art.images.insert(QStringLiteral("Close.bmp"), drawButtonStrip(s, Glyph::Close, s.closeSize));
    return art;
}

// Stops at the first failure and leaves what was already written. The config is written last, so
// when a picture fails, a config already in the folder stays as it was.
bool WriteSkinFolder(const SkinArtwork &art, const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (auto it = art.images.cbegin(); it != art.images.cend(); ++it) {
        // RGB32 without alpha is written as a 24-bit BMP.
        if (!it.value().convertToFormat(QImage::Format_RGB32).save(QDir(folder).filePath(it.key()), "BMP"))
            return false;
    }
    QFile f(QDir(folder).filePath(QString::fromLatin1(SkinConfigFileName)));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(art.config) == art.config.size();
}

// Built on the first call and kept for the rest of the program; C++ lets just one thread run the
// initialisation, and an exception from it leaves the next call to try again. The inner lambda
// holds art by reference, so ParseSkinConfig must be done with it when it returns. An unknown file
// name yields a null image.
const TSkinData &BuiltInDefaultSkin()
{
    static const TSkinData skin = [] {
        const SkinArtwork art = DrawBuiltInSkin(QString::fromLatin1(DefaultSkinName));
        return ParseSkinConfig(art.config, [&art](const QString &file) { return art.images.value(file); });
    }();
    return skin;
}

} // namespace zam
