/*
 * Sizes, places and paints an icon with a caption on one of its four sides. IconRect places the
 * icon by the layout and TextRect puts the caption beside it, while sizeHint adds up the same
 * parts with margins of its own, so the three have to be changed together. Setters that affect the
 * size go through fitSize before they ask for a repaint. Hovering arrives through event(),
 * pressing is the base class's down state, and either brings up the frame.
 */
#include "controls/buttons/ZamtrelSpeedButton.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QEvent>
#include <QPainter>

namespace zam {

TZamtrelSpeedButton::TZamtrelSpeedButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus); // a speed button never takes the focus from the editor
}

QString TZamtrelSpeedButton::CopyRight() const
{
    return ControlCopyRight("speed button");
}

void TZamtrelSpeedButton::SetLayout(TButtonLayout Value)
{
    m_layout = Value;
    fitSize();
    update();
}

void TZamtrelSpeedButton::SetIcon(const QImage &Value)
{
    m_icon = Value;
    // This overrides a size given earlier to SetIconSize, so a custom size has to be set after the
    // icon. A null image gives 0 x 0.
    m_iconWidth = Value.width();
    m_iconHeight = Value.height();
    fitSize();
    update();
}

void TZamtrelSpeedButton::SetDisabledIcon(const QImage &Value)
{
    // No refit is needed, as this image is scaled into the same IconRect as the normal icon.
    m_disabledIcon = Value;
    update();
}

void TZamtrelSpeedButton::SetIconSize(int Width, int Height)
{
    m_iconWidth = Width;
    m_iconHeight = Height;
    fitSize();
    update();
}

void TZamtrelSpeedButton::SetShowBorder(bool Value)
{
    m_showBorder = Value;
    update();
}

void TZamtrelSpeedButton::SetTransparent(bool Value)
{
    m_transparent = Value;
    // The attribute promises Qt that paintEvent covers every pixel, which holds only when it fills
    // the background. Left on for a transparent button, it would let old pixels show through.
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    update();
}

void TZamtrelSpeedButton::SetAutoSize(bool Value)
{
    m_autoSize = Value;
    fitSize();
    update();
}

void TZamtrelSpeedButton::ChangeSkinColor(TColor Color)
{
    m_borderLight = ColorizeColor(m_borderLight, Color);
    m_borderDark = ColorizeColor(m_borderDark, Color);
    m_hoverColor = ColorizeColor(m_hoverColor, Color);
    update();
}

QSize TZamtrelSpeedButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // A caption 30 wide and 14 high with a 16 x 16 icon gives 51 x 22 side by side and 35 x 38
    // stacked.
    const int tw = fm.horizontalAdvance(text()), th = fm.height();
    if (m_layout == blGlyphLeft || m_layout == blGlyphRight)
        return {tw + m_iconWidth + 5, qMax(th, m_iconHeight) + 6};
    return {qMax(tw, m_iconWidth) + 5, th + m_iconHeight + 8};
}

void TZamtrelSpeedButton::fitSize()
{
    updateGeometry();
    // Auto-size follows the content in width only: a height the button already has is kept, and
    // the hint's height serves just when there is none.
    if (m_autoSize)
        resize(sizeHint().width(), height() > 0 ? height() : sizeHint().height());
}

QRect TZamtrelSpeedButton::IconRect() const
{
    const int W = width(), H = height();
    // The icon stays 2 pixels off its own side and is centred on the other axis. In a 60 x 22
    // button a 16 x 16 icon on the right starts at x = 60 - 16 - 2 = 42 and y = 3.
    switch (m_layout) {
    case blGlyphLeft:
        return {2, (H - m_iconHeight) / 2, m_iconWidth, m_iconHeight};
    case blGlyphRight:
        return {W - m_iconWidth - 2, (H - m_iconHeight) / 2, m_iconWidth, m_iconHeight};
    case blGlyphTop:
        return {(W - m_iconWidth) / 2, 2, m_iconWidth, m_iconHeight};
    case blGlyphBottom:
        return {(W - m_iconWidth) / 2, H - m_iconHeight - 2, m_iconWidth, m_iconHeight};
    }
    return {};
}

QRect TZamtrelSpeedButton::TextRect() const
{
    const int W = width(), H = height();
    const int TH = QFontMetrics(font()).height();
    const QRect icon = IconRect();
    switch (m_layout) {
    case blGlyphLeft:
        // A QRect made from two points includes both, hence the - 1: with H = 22 and TH = 14 the
        // caption takes rows 4 to 17, which is 14 rows.
        return QRect(QPoint(m_iconWidth + 4, (H - TH) / 2), QPoint(W - 2, (H - TH) / 2 + TH - 1));
    case blGlyphRight:
        return QRect(QPoint(2, (H - TH) / 2), QPoint(icon.x() - 2, (H - TH) / 2 + TH - 1));
    case blGlyphTop:
        return QRect(QPoint(2, m_iconHeight + 4), QPoint(W - 2, m_iconHeight + 4 + TH - 1));
    case blGlyphBottom:
        // With the icon at y = 22 and TH = 14 the caption takes rows 6 to 19, leaving two free
        // above the icon.
        return QRect(QPoint(2, icon.y() - 2 - TH), QPoint(W - 2, icon.y() - 3));
    }
    return {};
}

void TZamtrelSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_transparent)
        p.fillRect(rect(), palette().window());
    const bool pressed = isDown();
    if (m_showBorder && isEnabled() && (m_hovered || pressed)) {
        p.fillRect(QRect(QPoint(1, 1), QPoint(width() - 2, height() - 2)), TColorToQColor(m_hoverColor));
        // Swapping the light and dark edges while pressed makes the face look sunken.
        const QColor topLeft = TColorToQColor(pressed ? m_borderDark : m_borderLight);
        const QColor bottomRight = TColorToQColor(pressed ? m_borderLight : m_borderDark);
        const int r = width() - 1, b = height() - 1;
        p.setPen(topLeft);
        // The lines stop one pixel short of the corners, and the face starts at 1, so the four
        // corner pixels keep the background.
        p.drawLine(0, 1, 0, b - 1);
        p.drawLine(1, 0, r - 1, 0);
        p.setPen(bottomRight);
        p.drawLine(r, 1, r, b - 1);
        p.drawLine(1, b, r - 1, b);
    }
    const QImage &icon = !isEnabled() && !m_disabledIcon.isNull() ? m_disabledIcon : m_icon;
    if (!icon.isNull())
        p.drawImage(IconRect(), icon);
    p.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : QColor(0x80, 0x80, 0x80));
    // Set after the icon is drawn, so it cuts only a caption too long for its rectangle.
    p.setClipRect(TextRect());
    p.drawText(TextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text());
}

bool TZamtrelSpeedButton::event(QEvent *e)
{
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        m_hovered = e->type() == QEvent::HoverEnter;
        update();
    }
    return QAbstractButton::event(e);
}

void TZamtrelSpeedButton::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::EnabledChange)
        fitSize();
    QAbstractButton::changeEvent(e);
}

} // namespace zam
