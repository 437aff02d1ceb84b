/*
 * Paints a rounded rectangle from two colours and a corner size, with setters that store a value
 * and ask for a repaint.
 */
#include "controls/buttons/ZamtrelRoundBorderPanel.h"

#include "controls/buttons/ButtonState.h"
#include "gfx/SkinColor.h"

#include <QPainter>

namespace zam {

TZamtrelRoundBorderPanel::TZamtrelRoundBorderPanel(QWidget *parent)
    : QWidget(parent)
{
}

QString TZamtrelRoundBorderPanel::CopyRight() const
{
    return ControlCopyRight("round border panel");
}

void TZamtrelRoundBorderPanel::SetBorderColor(TColor Value)
{
    m_borderColor = Value;
    update();
}

void TZamtrelRoundBorderPanel::SetBackColor(TColor Value)
{
    m_backColor = Value;
    update();
}

void TZamtrelRoundBorderPanel::SetRoundValue(unsigned Value)
{
    m_roundValue = Value;
    update();
}

void TZamtrelRoundBorderPanel::ChangeSkinColor(TColor Color)
{
    // The result replaces the stored colour, so a second skin change starts from the tinted
    // colours.
    m_borderColor = ColorizeColor(m_borderColor, Color);
    m_backColor = ColorizeColor(m_backColor, Color);
    update();
}

void TZamtrelRoundBorderPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(TColorToQColor(m_borderColor));
    p.setBrush(TColorToQColor(m_backColor));
    // The corner's ellipse is RoundValue wide, so its radius is half of that.
    const qreal r = m_roundValue / 2.0;
    // The half-pixel inset centres the one-pixel pen on pixel centres: a panel 186 wide is
    // outlined from 0.5 to 185.5, which keeps the frame sharp and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace zam
