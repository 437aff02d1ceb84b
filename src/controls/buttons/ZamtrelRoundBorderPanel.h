/*
 * Declares a painted panel that can be retinted through the skin interface and serves as a base
 * for other panels.
 */
#pragma once

#include "gfx/ISkinColorTarget.h"

#include <QWidget>

namespace zam {

// A panel drawn as a rounded rectangle in BorderColor around BackColor.
class TZamtrelRoundBorderPanel : public QWidget, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    explicit TZamtrelRoundBorderPanel(QWidget *parent = nullptr);

    // Virtual so that a derived panel can give its own text, also when it is read through the
    // property.
    virtual QString CopyRight() const;
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor Value);
    TColor BackColor() const { return m_backColor; }
    void SetBackColor(TColor Value);
    unsigned RoundValue() const { return m_roundValue; }
    void SetRoundValue(unsigned Value);

    void ChangeSkinColor(TColor Color) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor m_borderColor = 0x000000, m_backColor = 0xFFFFFF;
    // Width of the corner's ellipse; painting halves it, so 6 gives a radius of 3.
    unsigned m_roundValue = 6;
};

} // namespace zam
