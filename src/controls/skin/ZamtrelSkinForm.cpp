/*
 * Draws a frameless top-level window whose title bar, edges and buttons come from a skin, and does
 * the moving, sizing and button handling that a native frame would do. A skin passes through
 * applySkin into rebuild, which composes the frame pictures and the window's shape for the current
 * size and state; painting then only copies those pictures and adds the changed buttons. Composing
 * also sets the button and caption rectangles that HitTest reads, so mouse handling depends on an
 * up-to-date build. Mouse events turn a HitTest result into hover, a pending press, or a drag run
 * by the window system or by hand.
 */
#include "controls/skin/ZamtrelSkinForm.h"

#include "base/Exception.h"
#include "base/Logging.h"
#include "controls/skin/CaptionText.h"
#include "controls/skin/SkinArt.h"
#include "gfx/SkinColor.h"

#include <QApplication>
#include <QCursor>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace zam {

namespace {

// The icon with its transparent colour cut out, ready to be drawn over the title bar.
QImage keyedIcon(const QImage &bmp, TColor transparent)
{
    QImage icon = bmp.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(icon.scanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            // Packs the pixel as TColor does, with red in the low byte: red 255, green 0, blue 255
            // gives 255 + 255 * 65536 = 0x00FF00FF, the default key. Comparing the QRgb directly
            // would swap red and blue and include alpha.
            const TColor c = TColor(qRed(line[x])) + TColor(qGreen(line[x])) * 256 + TColor(qBlue(line[x])) * 65536;
            if (c == transparent)
                line[x] = 0;
        }
    }
    return icon;
}

// Empty pieces are skipped here because QPainter::drawImage can take a non-positive source size to
// mean the rest of the picture.
void copyPart(QPainter &p, int dx, int dy, const QImage &src, int sx, int sy, int w, int h)
{
    if (w > 0 && h > 0)
        p.drawImage(QPoint(dx, dy), src, QRect(sx, sy, w, h));
}

// A narrow window can leave a stretched middle with a negative width; the check drops it, so
// callers need not test for it.
void stretchPart(QPainter &p, const QRect &target, const QImage &src, const QRect &source)
{
    if (target.width() > 0 && target.height() > 0 && source.width() > 0 && source.height() > 0)
        p.drawImage(target, src, source);
}

} // namespace

TZamtrelSkinForm::TZamtrelSkinForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_language(this)
{
    // Without tracking, Qt sends move events only while a button is held, and hover and resize
    // cursors would not follow the pointer.
    setMouseTracking(true);
    m_hoverTimer.setInterval(500);
    // Checks a lit button against the real pointer position, so a hover ends at the next tick even
    // if no leave event came. It only keeps or clears the current hover; lighting another button
    // is left to mouseMoveEvent.
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] {
        const QPoint p = mapFromGlobal(QCursor::pos());
        HitCode still = HitCode::Client;
        if (m_minBtnHover && m_minBtnRect.contains(p))
            still = HitCode::MinButton;
        else if (m_maxBtnHover && m_maxBtnRect.contains(p))
            still = HitCode::MaxButton;
        else if (m_closeBtnHover && m_closeBtnRect.contains(p))
            still = HitCode::CloseButton;
        setButtonHover(still);
    });
    try {
        SetSkin(QString::fromLatin1(DefaultSkinName));
    } catch (const Exception &e) {
        // A window must open even when the skin folder is gone or damaged: fall back to the default drawn in code.
        qCWarning(lcUi) << "default skin not loaded, using the built-in one:" << e.message();
        m_skinName = QString::fromLatin1(DefaultSkinName);
        applySkin(BuiltInDefaultSkin());
        m_builtInSkin = true;
    }
    // Both builders return early until this is set, so the rebuild inside applySkin above is not
    // enough and one more is needed here.
    m_skinLoaded = true;
    rebuild();
}

TZamtrelSkinForm::~TZamtrelSkinForm()
{
    m_skinLoaded = false;
}

// Loading comes first because it can raise: on failure the name, the flag and the current skin
// stay as they were.
void TZamtrelSkinForm::SetSkin(const QString &SkinName)
{
    TSkinData data = LoadSkinConfig(SkinFolder(SkinName));
    m_skinName = SkinName;
    m_builtInSkin = false;
    applySkin(std::move(data));
}

// Shared by skins from a folder and the built-in one. It resets the form colour and the bitmaps,
// so colour changes made by ChangeSkinColor to the frame do not carry over to the new skin.
void TZamtrelSkinForm::applySkin(TSkinData data)
{
    m_skin = std::move(data);
    m_formColor = m_skin.FormColor;
    m_icon = keyedIcon(m_skin.BmpIcon, m_skin.TransparentColor);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, TColorToQColor(m_skin.TextColor));
    setPalette(pal);
    // Child widgets and layouts keep inside the frame.
    setContentsMargins(m_skin.LeftWidth, m_skin.CaptionHeight, m_skin.RightWidth, m_skin.BottomHeight);
    rebuild();
}

// Remembers the size it built for, so that paintEvent and showEvent can tell when the pictures are
// stale. The builders run before update, so the repaint finds matching pictures and rectangles.
void TZamtrelSkinForm::rebuild()
{
    m_builtSize = size();
    BuildCaptionBitmap();
    BuildWindowRegion();
    update();
}

void TZamtrelSkinForm::SetSizeable(bool Value)
{
    m_sizeable = Value;
    rebuild();
}

void TZamtrelSkinForm::SetShowCloseButton(bool Value)
{
    m_showCloseButton = Value;
    rebuild();
}

// The language is named by its file without folder and last suffix: "lang/English.xml" gives
// "English".
QString TZamtrelSkinForm::Language() const
{
    return QFileInfo(m_language.FileName()).completeBaseName();
}

QString TZamtrelSkinForm::CopyRight() const
{
    return QStringLiteral("Zamtrel skinned form. Copyright (C) the Zamtrel developers.");
}

// A blank or all-space value brings back the window title, as BuildCaptionBitmap tests the trimmed
// text. A non-blank one is shown as given, with its spaces.
void TZamtrelSkinForm::SetCustomCaption(const QString &Value)
{
    m_customCaption = Value;
    rebuild();
}

void TZamtrelSkinForm::ApplyLanguage(const QString &FileName)
{
    m_language.LoadLanguage(FileName);
}

// Colours start from the current ones, not from the skin's originals, so repeated calls build on
// each other; SetSkin loads the originals again. The skin decides through its two flags whether
// the form colour, the frame bitmaps, both or neither change. The icon is not recoloured, and the
// window's shape needs no rebuild because the region pictures are untouched.
void TZamtrelSkinForm::ChangeSkinColor(TColor Color)
{
    if (m_skin.AllowChangeFormColor) {
        m_formColor = ColorizeColor(m_formColor, Color);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, TColorToQColor(m_formColor));
        setPalette(pal);
    }
    if (m_skin.AllowChangeSkinColor && m_skinLoaded) {
        for (QImage *bmp : {&m_skin.BmpLeft, &m_skin.BmpCaption, &m_skin.BmpRight, &m_skin.BmpBottom, &m_skin.BmpClose,
                            &m_skin.BmpMin, &m_skin.BmpMax, &m_skin.BmpRestore})
            ColorizeBitmap(*bmp, Color);
        BuildCaptionBitmap();
    }
    update();
}

bool TZamtrelSkinForm::IsActiveLook() const
{
    return isActiveWindow();
}

bool TZamtrelSkinForm::hasOwnIcon() const
{
    // Without an icon of its own a window reports the application's; only an own icon replaces the skin's.
    const QIcon icon = windowIcon();
    return !icon.isNull() && icon.cacheKey() != QApplication::windowIcon().cacheKey();
}

bool TZamtrelSkinForm::isMaximizedLike() const
{
    return isMaximized() || isFullScreen();
}

// Both strips are cut with MaxBtnWidth and MaxBtnHeight, so callers can swap them freely;
// ParseSkinConfig checks that the restore strip is large enough.
const QImage &TZamtrelSkinForm::maxButtonStrip() const
{
    return isMaximizedLike() ? m_skin.BmpRestore : m_skin.BmpMax;
}

// Composes the four frame pictures for the current size and active state, and sets the rectangles
// that HitTest and the button drawing use. It must run again whenever the size, title, icon, font,
// skin or active state changes.
void TZamtrelSkinForm::BuildCaptionBitmap()
{
    if (!m_skinLoaded)
        return;
    const TSkinData &s = m_skin;
    const int cw = width();
    const int ch = height();
    const bool active = IsActiveLook();
    // A skin that does not allow deactivation keeps its active look in the background; only the
    // caption's text colour then shows the change. Otherwise state 1 selects the second half of
    // the edge bitmaps and frame 3 the inactive button frames.
    if (!active && s.AllowDeactivateSkin) {
        m_skinState = 1;
        m_buttonFrameBase = 3;
    } else {
        m_skinState = 0;
        m_buttonFrameBase = 0;
    }
    const int state = m_skinState;

    // Title bar.
    m_composedCaption = QImage(std::max(cw, 1), std::max(s.CaptionHeight, 1), QImage::Format_RGB32);
    m_composedCaption.fill(TColorToQColor(m_formColor));
    {
        QPainter p(&m_composedCaption);
        // Title-bar states lie one above the other, side states next to each other. With
        // CaptionHeight 30 and LeftWidth 8, state 1 reads BmpCaption from row 30 but BmpLeft from
        // column 8.
        const int srcY = state * s.CaptionHeight;
        copyPart(p, 0, 0, s.BmpLeft, state * s.LeftWidth, 0, s.LeftWidth, s.CaptionHeight);
        if (s.LeftCaptionWidth > 0)
            copyPart(p, s.LeftWidth, 0, s.BmpCaption, 0, srcY, s.LeftCaptionWidth, s.CaptionHeight);
        const int midLeft = s.LeftWidth + s.LeftCaptionWidth;
        const int midRight = cw - s.RightWidth - s.RightCaptionWidth;
        // Only the middle stretches; the end pieces keep their size. For a width of 300, sides of
        // 8 and end pieces of 50 and 100, it runs from x = 58 to 192, so 134 pixels. In a window
        // too narrow for the ends it is not drawn.
        stretchPart(p, QRect(midLeft, 0, midRight - midLeft, s.CaptionHeight), s.BmpCaption,
                    QRect(s.LeftCaptionWidth, srcY, s.BmpCaption.width() - s.LeftCaptionWidth - s.RightCaptionWidth,
                          s.CaptionHeight));
        copyPart(p, cw - s.RightWidth, 0, s.BmpRight, state * s.RightWidth, 0, s.RightWidth, s.CaptionHeight);
        if (s.RightCaptionWidth > 0)
            copyPart(p, cw - s.RightWidth - s.RightCaptionWidth, 0, s.BmpCaption,
                     s.BmpCaption.width() - s.RightCaptionWidth, srcY, s.RightCaptionWidth, s.CaptionHeight);

        // Icon: the window's own one, else the skin's.
        if (hasOwnIcon()) {
            windowIcon().paint(&p, QRect(s.LeftWidth + 2, (s.CaptionHeight - 16) / 2, 16, 16));
        } else {
            p.drawImage(QPoint(s.ImageIconLeft, s.ImageIconTop), m_icon);
            m_iconRect = QRect(s.ImageIconLeft, s.ImageIconTop, m_icon.width(), m_icon.height());
        }

        // Caption text.
        QFont font = this->font();
        font.setPointSize(s.CaptionFontSize);
        p.setFont(font);
        p.setPen(TColorToQColor(active ? s.CaptionActiveColor : s.CaptionDeActiveColor));
        const QString caption = m_customCaption.trimmed().isEmpty() ? windowTitle() : m_customCaption;
        // The text has to end 2 pixels before the minimize button's place, also when that button
        // is hidden. Width 400, MinBtnRight 60, MinBtnWidth 25 and CaptionTextLeft 30 leave 400 -
        // 60 - 25 - 2 - 30 = 283 pixels.
        const int available = cw - s.MinBtnRight - s.MinBtnWidth - 2 - s.CaptionTextLeft;
        const QFontMetrics fm(font);
        m_shownCaption =
            FitCaptionText(caption, available, [&fm](const QString &t) { return fm.horizontalAdvance(t); });
        // With CaptionHeight 30, font size 9 and CaptionTop 4 this is 21 / 2 = 10, minus 1, plus
        // 2: the text starts at y = 11.
        const int textY = (s.CaptionHeight - s.CaptionFontSize) / 2 - 1 + s.CaptionTop / 2;
        const QRect textRect(QPoint(s.CaptionTextLeft, textY), fm.size(Qt::TextSingleLine, m_shownCaption));
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_shownCaption);

        // Starts 4 pixels below CaptionTop to leave a strip above it for resizing at the top edge.
        m_captionDragRect =
            QRect(QPoint(s.LeftWidth, s.CaptionTop + 4), QPoint(cw - s.RightWidth - 1, s.CaptionHeight - 1));

        // Caption buttons in their normal frame; hover and press are drawn over them when painting.
        if (m_showCloseButton) {
            // Buttons are placed from the right edge, so they follow it when the width changes:
            // width 400, CloseBtnRight 6 and CloseBtnWidth 40 give x = 354 and leave 6 pixels
            // free.
            m_closeBtnRect =
                QRect(cw - s.CloseBtnRight - s.CloseBtnWidth, s.CloseBtnTop, s.CloseBtnWidth, s.CloseBtnHeight);
            copyPart(p, m_closeBtnRect.x(), m_closeBtnRect.y(), s.BmpClose, m_buttonFrameBase * s.CloseBtnWidth, 0,
                     s.CloseBtnWidth, s.CloseBtnHeight);
        }
        if (m_sizeable) {
            m_maxBtnRect = QRect(cw - s.MaxAndRestoreBtnRight - s.MaxBtnWidth, s.MaxAndRestoreBtnTop, s.MaxBtnWidth,
                                 s.MaxBtnHeight);
            copyPart(p, m_maxBtnRect.x(), m_maxBtnRect.y(), maxButtonStrip(), m_buttonFrameBase * s.MaxBtnWidth, 0,
                     s.MaxBtnWidth, s.MaxBtnHeight);
            m_minBtnRect = QRect(cw - s.MinBtnRight - s.MinBtnWidth, s.MinBtnTop, s.MinBtnWidth, s.MinBtnHeight);
            copyPart(p, m_minBtnRect.x(), m_minBtnRect.y(), s.BmpMin, m_buttonFrameBase * s.MinBtnWidth, 0,
                     s.MinBtnWidth, s.MinBtnHeight);
        }
    }

    // Left and right edges: the row under the title bar stretched, the bottom corner at the end.
    const int edgeHeight = std::max(ch - s.CaptionHeight, 1);
    auto composeEdge = [&](const QImage &bmp, int edgeWidth) {
        QImage img(std::max(edgeWidth, 1), edgeHeight, QImage::Format_RGB32);
        img.fill(TColorToQColor(m_formColor));
        QPainter p(&img);
        // The single source row at CaptionHeight is neither title bar nor corner, as the parser's
        // height check ensures. It is stretched over the whole edge first, and the corner then
        // covers the lower end.
        stretchPart(p, QRect(0, 0, edgeWidth, edgeHeight), bmp,
                    QRect(state * edgeWidth, s.CaptionHeight, edgeWidth, 1));
        copyPart(p, 0, edgeHeight - s.BottomHeight, bmp, state * edgeWidth, bmp.height() - s.BottomHeight, edgeWidth,
                 s.BottomHeight);
        return img;
    };
    m_composedLeft = composeEdge(s.BmpLeft, s.LeftWidth);
    m_composedRight = composeEdge(s.BmpRight, s.RightWidth);

    // Bottom edge between the two corners.
    const int bottomWidth = std::max(cw - s.LeftWidth - s.RightWidth, 1);
    m_composedBottom = QImage(bottomWidth, std::max(s.BottomHeight, 1), QImage::Format_RGB32);
    m_composedBottom.fill(TColorToQColor(m_formColor));
    {
        QPainter p(&m_composedBottom);
        const int srcY = state * s.BottomHeight;
        // One column is stretched here, the first after the left piece. It exists because the
        // parser demands a bottom bitmap wider than both end pieces together.
        stretchPart(p,
                    QRect(s.LeftBottomWidth, 0, bottomWidth - s.LeftBottomWidth - s.RightBottomWidth, s.BottomHeight),
                    s.BmpBottom, QRect(s.LeftBottomWidth, srcY, 1, s.BottomHeight));
        if (s.LeftBottomWidth > 0)
            copyPart(p, 0, 0, s.BmpBottom, 0, srcY, s.LeftBottomWidth, s.BottomHeight);
        if (s.RightBottomWidth > 0)
            copyPart(p, bottomWidth - s.RightBottomWidth, 0, s.BmpBottom, s.BmpBottom.width() - s.RightBottomWidth,
                     srcY, s.RightBottomWidth, s.BottomHeight);
    }
}

// Builds the window's shape as a union: bitmap regions where the skin can have cut-outs, plain
// rectangles for the solid parts. It reads the Region pictures, whose colours still match the key
// after a recolouring. The pieces must lie where BuildCaptionBitmap draws theirs, or parts of the
// frame would be clipped away.
void TZamtrelSkinForm::BuildWindowRegion()
{
    if (!m_skinLoaded)
        return;
    const TSkinData &s = m_skin;
    const int cw = width();
    const int ch = height();
    const TColor key = s.TransparentColor;
    QRegion r;
    // Right and bottom are exclusive, while a QRect built from two points includes both, hence the
    // - 1. rect(0, 30, 8, 392) covers x 0 to 7 and y 30 to 391; empty or reversed spans add
    // nothing.
    auto rect = [&r](int left, int top, int right, int bottom) {
        if (right > left && bottom > top)
            r += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    r += CreateRegionFromBitmap(0, 0, s.RegionLeft, key);
    if (s.LeftCaptionWidth > 0)
        r += CreateRegionFromBitmap(s.LeftWidth, 0, s.RegionCaption.copy(0, 0, s.LeftCaptionWidth, s.CaptionHeight),
                                    key);
    // Begins at CaptionTop, not at 0, so the rows above it stay outside the shape between the two
    // end pieces.
    rect(s.LeftWidth + s.LeftCaptionWidth, s.CaptionTop, cw - s.RightWidth - s.RightCaptionWidth, s.CaptionHeight);
    // The end pieces only: the whole title-bar picture would reach into the cut-out middle of a narrow window.
    if (s.RightCaptionWidth > 0)
        r += CreateRegionFromBitmap(cw - s.RightWidth - s.RightCaptionWidth, 0,
                                    s.RegionCaption.copy(s.RegionCaption.width() - s.RightCaptionWidth, 0,
                                                         s.RightCaptionWidth, s.CaptionHeight),
                                    key);
    r += CreateRegionFromBitmap(cw - s.RightWidth, 0, s.RegionRight, key);
    rect(0, s.CaptionHeight, s.LeftWidth, ch - s.BottomHeight);
    // The whole side picture is added a second time, aligned to the bottom, to bring in the lower
    // corner: 60 rows in a window 400 high start at y = 340. In a tall enough window its upper
    // rows fall on the edge already filled above.
    r += CreateRegionFromBitmap(0, ch - s.RegionLeft.height(), s.RegionLeft, key);
    rect(cw - s.RightWidth, s.CaptionHeight, cw, ch - s.BottomHeight);
    r += CreateRegionFromBitmap(cw - s.RightWidth, ch - s.RegionRight.height(), s.RegionRight, key);
    if (s.LeftBottomWidth > 0)
        r += CreateRegionFromBitmap(s.LeftWidth, ch - s.BottomHeight,
                                    s.RegionBottom.copy(0, 0, s.LeftBottomWidth, s.BottomHeight), key);
    if (s.RightBottomWidth > 0)
        r += CreateRegionFromBitmap(
            cw - s.RightWidth - s.RightBottomWidth, ch - s.BottomHeight,
            s.RegionBottom.copy(s.RegionBottom.width() - s.RightBottomWidth, 0, s.RightBottomWidth, s.BottomHeight),
            key);
    rect(s.LeftWidth + s.LeftBottomWidth, ch - s.BottomHeight, cw - s.RightWidth - s.RightBottomWidth, ch);
    rect(s.LeftWidth, s.CaptionHeight, cw - s.RightWidth, ch - s.BottomHeight);
    // Nothing outside the window counts.
    m_region = r & QRegion(0, 0, cw, ch);
    // Platforms without window shapes (offscreen rendering) only warn about masks.
    static const bool shapes = QGuiApplication::platformName() != QLatin1String("offscreen") &&
                               QGuiApplication::platformName() != QLatin1String("minimal");
    // The comparison avoids setting an equal mask again, since rebuild also runs for changes that
    // leave the shape alone, such as a new title.
    if (shapes && !m_region.isEmpty() && mask() != m_region)
        setMask(m_region);
}

// Gives the frame's index in the button's strip, or -1 for a button that is not shown. From the
// base 0 (active) or 3 (inactive), 1 is added for pressed and 2 for hover: a hovered button in an
// inactive look is frame 5. Pressed wins over hover.
int TZamtrelSkinForm::ButtonFrame(HitCode button) const
{
    bool hover = false;
    switch (button) {
    case HitCode::MinButton:
        if (!m_sizeable)
            return -1;
        hover = m_minBtnHover;
        break;
    case HitCode::MaxButton:
        if (!m_sizeable)
            return -1;
        hover = m_maxBtnHover;
        break;
    case HitCode::CloseButton:
        if (!m_showCloseButton)
            return -1;
        hover = m_closeBtnHover;
        break;
    default:
        return -1;
    }
    if (m_pressed == button)
        return m_buttonFrameBase + 1;
    return m_buttonFrameBase + (hover ? 2 : 0);
}

void TZamtrelSkinForm::drawButtonFrame(QPainter &p, HitCode button, int frame) const
{
    const TSkinData &s = m_skin;
    switch (button) {
    case HitCode::MinButton:
        copyPart(p, m_minBtnRect.x(), m_minBtnRect.y(), s.BmpMin, frame * s.MinBtnWidth, 0, s.MinBtnWidth,
                 s.MinBtnHeight);
        break;
    case HitCode::MaxButton:
        copyPart(p, m_maxBtnRect.x(), m_maxBtnRect.y(), maxButtonStrip(), frame * s.MaxBtnWidth, 0, s.MaxBtnWidth,
                 s.MaxBtnHeight);
        break;
    case HitCode::CloseButton:
        copyPart(p, m_closeBtnRect.x(), m_closeBtnRect.y(), s.BmpClose, frame * s.CloseBtnWidth, 0, s.CloseBtnWidth,
                 s.CloseBtnHeight);
        break;
    default:
        break;
    }
}

void TZamtrelSkinForm::paintEvent(QPaintEvent *)
{
    // A hidden window gets no resize events: catch up with its size here.
    if (m_builtSize != size())
        rebuild();
    QPainter p(this);
    const TSkinData &s = m_skin;
    p.fillRect(rect(), TColorToQColor(m_formColor));
    p.drawImage(QPoint(0, 0), m_composedCaption);
    p.drawImage(QPoint(0, s.CaptionHeight), m_composedLeft);
    p.drawImage(QPoint(width() - s.RightWidth, s.CaptionHeight), m_composedRight);
    p.drawImage(QPoint(s.LeftWidth, height() - s.BottomHeight), m_composedBottom);
    // The base frame is already part of the composed title bar, so only pressed or hovered buttons
    // are drawn again; hidden ones give -1 and are skipped. Hover changes thus need a repaint but
    // no rebuild.
    for (HitCode b : {HitCode::MinButton, HitCode::MaxButton, HitCode::CloseButton}) {
        const int frame = ButtonFrame(b);
        if (frame >= 0 && frame != m_buttonFrameBase)
            drawButtonFrame(p, b, frame);
    }
}

void TZamtrelSkinForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

// The size may have changed while the window was hidden, so the shape is brought up to date before
// the first paint.
void TZamtrelSkinForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_builtSize != size())
        rebuild();
}

bool TZamtrelSkinForm::event(QEvent *event)
{
    // The base class runs first, so the rebuild sees the state after the change, for example the
    // new font.
    const bool result = QWidget::event(event);
    // Not all of these reach changeEvent (the icon change never does): the frame is rebuilt here.
    switch (event->type()) {
    case QEvent::ActivationChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
    case QEvent::WindowIconChange:
    case QEvent::FontChange:
        rebuild();
        break;
    default:
        break;
    }
    return result;
}

// The order of the tests decides where zones overlap: icon, buttons and the title bar come before
// the resize borders. With LeftWidth 8 and CaptionTop 0, the point (10, 10) is Caption while
// caption dragging is on and TopLeft when it is off; (10, 2) lies above the drag area and is
// TopLeft either way.
TZamtrelSkinForm::HitCode TZamtrelSkinForm::HitTest(const QPoint &P) const
{
    const TSkinData &s = m_skin;
    const int x = P.x();
    const int y = P.y();
    const int cw = width();
    const int ch = height();
    if (m_iconRect.contains(P))
        return HitCode::Caption;
    if (m_sizeable && m_minBtnRect.contains(P))
        return HitCode::MinButton;
    if (m_sizeable && m_maxBtnRect.contains(P))
        return HitCode::MaxButton;
    if (m_showCloseButton && m_closeBtnRect.contains(P))
        return HitCode::CloseButton;
    if (m_captionDrag && m_captionDragRect.contains(P))
        return HitCode::Caption;
    // A window of fixed size has no resize zones, so whatever is left counts as client area.
    if (!m_sizeable)
        return HitCode::Client;
    // Corners come before the edges, whose zones they overlap; tested later, they could not be
    // reached along the sides.
    if ((x < s.LeftWidth + 6 && y < 20) || (x < s.LeftWidth + 20 && y < 4))
        return HitCode::TopLeft;
    if ((x > cw - s.RightWidth - 6 && y < 20) || (x > cw - s.RightWidth - 20 && y < 4))
        return HitCode::TopRight;
    if ((x < s.LeftWidth && y > ch - 20) || (x < s.LeftWidth + 20 && y > ch - s.BottomHeight))
        return HitCode::BottomLeft;
    if ((x > cw - s.RightWidth - 6 && y > ch - 20) || (x > cw - s.RightWidth - 20 && y > ch - s.BottomHeight))
        return HitCode::BottomRight;
    if (x < s.LeftWidth)
        return HitCode::Left;
    if (x > cw - s.RightWidth - 8)
        return HitCode::Right;
    if (y < s.CaptionTop + 4)
        return HitCode::Top;
    if (y > ch - s.BottomHeight)
        return HitCode::Bottom;
    return HitCode::Client;
}

// Takes any hit code; one that is not a button clears the hover. Repainting happens only on a
// change, but the timer is restarted on each call while a button is lit, so its check comes 500 ms
// after the last pointer movement.
void TZamtrelSkinForm::setButtonHover(HitCode hit)
{
    const bool minHover = hit == HitCode::MinButton;
    const bool maxHover = hit == HitCode::MaxButton;
    const bool closeHover = hit == HitCode::CloseButton;
    if (minHover != m_minBtnHover || maxHover != m_maxBtnHover || closeHover != m_closeBtnHover) {
        m_minBtnHover = minHover;
        m_maxBtnHover = maxHover;
        m_closeBtnHover = closeHover;
        update(m_minBtnRect | m_maxBtnRect | m_closeBtnRect);
    }
    if (m_minBtnHover || m_maxBtnHover || m_closeBtnHover)
        m_hoverTimer.start();
    else
        m_hoverTimer.stop();
}

void TZamtrelSkinForm::updateCursor(HitCode hit)
{
    switch (hit) {
    case HitCode::TopLeft:
    case HitCode::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case HitCode::TopRight:
    case HitCode::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case HitCode::Left:
    case HitCode::Right:
        setCursor(Qt::SizeHorCursor);
        break;
    case HitCode::Top:
    case HitCode::Bottom:
        setCursor(Qt::SizeVerCursor);
        break;
    default:
        unsetCursor();
        break;
    }
}

// Starts a move for Caption and a resize for the border codes. When the window system takes over,
// m_drag stays None and mouseMoveEvent does no geometry work; otherwise the start point and
// geometry are kept for it.
void TZamtrelSkinForm::startDrag(HitCode hit, const QPoint &pressGlobal)
{
    Qt::Edges edges;
    switch (hit) {
    case HitCode::TopLeft:
        edges = Qt::TopEdge | Qt::LeftEdge;
        break;
    case HitCode::TopRight:
        edges = Qt::TopEdge | Qt::RightEdge;
        break;
    case HitCode::BottomLeft:
        edges = Qt::BottomEdge | Qt::LeftEdge;
        break;
    case HitCode::BottomRight:
        edges = Qt::BottomEdge | Qt::RightEdge;
        break;
    case HitCode::Left:
        edges = Qt::LeftEdge;
        break;
    case HitCode::Right:
        edges = Qt::RightEdge;
        break;
    case HitCode::Top:
        edges = Qt::TopEdge;
        break;
    case HitCode::Bottom:
        edges = Qt::BottomEdge;
        break;
    default:
        break;
    }
    QWindow *window = windowHandle();
    const bool move = hit == HitCode::Caption;
    if (isMaximizedLike())
        return; // a maximized window neither moves nor resizes
    // The window system moves and sizes the window (with its snapping and outlines); by hand only where it cannot.
    const bool handled = window && (move ? window->startSystemMove() : window->startSystemResize(edges));
    if (handled)
        return;
    m_drag = move ? Drag::Move : Drag::Resize;
    m_dragEdges = edges;
    m_dragStartGlobal = pressGlobal;
    m_dragStartGeometry = geometry();
}

void TZamtrelSkinForm::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag != Drag::None) {
        // Measured from the press in global coordinates and applied to the starting geometry.
        // Window coordinates would shift with the window itself, and adding up single steps would
        // let the clamping below gather errors.
        const QPoint delta = event->globalPosition().toPoint() - m_dragStartGlobal;
        if (m_drag == Drag::Move) {
            move(m_dragStartGeometry.topLeft() + delta);
        } else {
            QRect g = m_dragStartGeometry;
            const QSize minimum = minimumSizeHint().expandedTo(minimumSize()).expandedTo(QSize(1, 1));
            // The edge opposite to the dragged one stays put when the minimum is reached. With
            // left 100, right 499 and a minimum width of 200, the left edge stops at 499 - 200 + 1
            // = 300, which leaves exactly 200 pixels.
            if (m_dragEdges & Qt::LeftEdge)
                g.setLeft(std::min(g.left() + delta.x(), g.right() - minimum.width() + 1));
            if (m_dragEdges & Qt::RightEdge)
                g.setRight(std::max(g.right() + delta.x(), g.left() + minimum.width() - 1));
            if (m_dragEdges & Qt::TopEdge)
                g.setTop(std::min(g.top() + delta.y(), g.bottom() - minimum.height() + 1));
            if (m_dragEdges & Qt::BottomEdge)
                g.setBottom(std::max(g.bottom() + delta.y(), g.top() + minimum.height() - 1));
            setGeometry(g);
        }
        return;
    }
    // A title-bar press becomes a move only after the pointer has travelled the drag distance, so
    // a click or double-click with a slight shake does not move the window.
    if (m_movePending && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_movePending = false;
        // The drag is counted from the press, not from the current position, so the grabbed point
        // stays under the pointer.
        startDrag(HitCode::Caption, mapToGlobal(m_pressPos));
        // In a move by hand this same event is handled again, now in the drag branch, to make up
        // for the distance already travelled. It cannot recurse further, because that branch
        // returns.
        if (m_drag != Drag::None)
            mouseMoveEvent(event);
        return;
    }
    const HitCode hit = HitTest(event->position().toPoint());
    // With a button held, hover and cursor stay as they are, so a pressed button does not light up
    // its neighbours.
    if (event->buttons() == Qt::NoButton) {
        setButtonHover(hit);
        updateCursor(hit);
    }
    QWidget::mouseMoveEvent(event);
}

void TZamtrelSkinForm::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const HitCode hit = HitTest(event->position().toPoint());
    switch (hit) {
    case HitCode::MinButton:
    case HitCode::MaxButton:
    case HitCode::CloseButton:
        // Only remembers the button; the action follows in mouseReleaseEvent, so the user can
        // still cancel by releasing elsewhere.
        m_pressed = hit;
        update(m_minBtnRect | m_maxBtnRect | m_closeBtnRect);
        return;
    case HitCode::Client:
        QWidget::mousePressEvent(event);
        return;
    case HitCode::Caption:
        // The move is not started yet: once the window system runs it, the release and a
        // double-click might not reach this window.
        m_movePending = true;
        m_pressPos = event->position().toPoint();
        return;
    default:
        startDrag(hit, event->globalPosition().toPoint());
        return;
    }
}

void TZamtrelSkinForm::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_drag = Drag::None;
    m_movePending = false;
    // Client stands for "no button pressed". The value is copied and the member cleared before
    // acting, so the button returns to its normal look even when the release is elsewhere or the
    // action closes the window.
    const HitCode pressed = m_pressed;
    if (pressed == HitCode::Client) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = HitCode::Client;
    update(m_minBtnRect | m_maxBtnRect | m_closeBtnRect);
    // A button acts only when the press and the release are both on it.
    if (HitTest(event->position().toPoint()) != pressed)
        return;
    switch (pressed) {
    case HitCode::MinButton:
        if (m_minimizeCloses)
            close();
        else
            showMinimized();
        break;
    case HitCode::MaxButton:
        toggleMaximized();
        break;
    case HitCode::CloseButton:
        close();
        break;
    default:
        break;
    }
}

// HitTest reports the icon as Caption too, so it is excluded by its own rectangle. The base
// handler treats other double-clicks as a press, which lets a quick second click on a button
// count.
void TZamtrelSkinForm::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_sizeable && HitTest(event->position().toPoint()) == HitCode::Caption &&
        !m_iconRect.contains(event->position().toPoint())) {
        toggleMaximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

// Either full screen or maximized goes back to normal, whichever way it was entered;
// m_fullScreenMaximize only chooses how to enlarge.
void TZamtrelSkinForm::toggleMaximized()
{
    if (isMinimized())
        return;
    if (isMaximizedLike())
        showNormal();
    else if (m_fullScreenMaximize)
        showFullScreen();
    else
        showMaximized();
}

void TZamtrelSkinForm::leaveEvent(QEvent *event)
{
    // Client matches none of the buttons, so this clears the hover and stops the timer.
    setButtonHover(HitCode::Client);
    QWidget::leaveEvent(event);
}

} // namespace zam
