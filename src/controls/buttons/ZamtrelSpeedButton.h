#pragma once

#include "gfx/ISkinColorTarget.h"

#include <QAbstractButton>
#include <QImage>

namespace zam {

// The flat icon button of the tool bars: an icon and a caption placed by Layout, with a one-pixel 3D frame on a
// light face while hovered or pressed.
class TZamtrelSpeedButton : public QAbstractButton, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

    explicit TZamtrelSpeedButton(QWidget *parent = nullptr);

    QString CopyRight() const;
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout Value);
    // Setting the icon takes its size as IconWidth x IconHeight.
    QImage Icon() const { return m_icon; }
    void SetIcon(const QImage &Value);
    QImage DisabledIcon() const { return m_disabledIcon; }
    void SetDisabledIcon(const QImage &Value);
    int IconWidth() const { return m_iconWidth; }
    int IconHeight() const { return m_iconHeight; }
    void SetIconSize(int Width, int Height);
    bool ShowBorder() const { return m_showBorder; }
    void SetShowBorder(bool Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    bool Hovered() const { return m_hovered; }
    bool Pressed() const { return isDown(); }

    TColor BorderLightColor() const { return m_borderLight; }
    TColor BorderDarkColor() const { return m_borderDark; }
    TColor HoverColor() const { return m_hoverColor; }
    void ChangeSkinColor(TColor Color) override;

    QSize sizeHint() const override;
    // Where the icon and the caption go in the current size.
    QRect IconRect() const;
    QRect TextRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitSize();

    TButtonLayout m_layout = blGlyphRight;
    QImage m_icon, m_disabledIcon;
    int m_iconWidth = 0, m_iconHeight = 0;
    bool m_hovered = false;
    TColor m_borderLight = 0xC0C0C0, m_borderDark = 0x808080, m_hoverColor = 0xEFEFEF;
    bool m_transparent = true, m_showBorder = true, m_autoSize = false;
};

} // namespace zam
