#pragma once

#include "controls/buttons/ButtonState.h"
#include "gfx/ISkinColorTarget.h"

#include <QAbstractButton>
#include <QImage>

#include <array>

namespace zam {

// A button drawn from one picture per look that fills it, with a smaller bitmap per look centred on it and the
// caption on top (in DisabledColor while disabled).
class TZamtrelSingleImageButton : public QAbstractButton, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString CopyRight READ CopyRight)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)

public:
    explicit TZamtrelSingleImageButton(QWidget *parent = nullptr);

    QString CopyRight() const;
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    TColor DisabledColor() const { return m_disabledColor; }
    void SetDisabledColor(TColor Value);

    QImage Picture(ButtonLook look) const { return m_pictures[int(look)]; }
    void SetPicture(ButtonLook look, const QImage &picture);
    QImage Bitmap(ButtonLook look) const { return m_bitmaps[int(look)]; }
    void SetBitmap(ButtonLook look, const QImage &bitmap);
    // Reads "Picture<Look>.png" and "Bitmap<Look>.png" from a folder.
    void LoadPictures(const QString &folder);

    ButtonLook CurrentLook() const;
    void ChangeSkinColor(TColor Color) override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    std::array<QImage, ButtonLookCount> m_pictures;
    std::array<QImage, ButtonLookCount> m_bitmaps;
    TColor m_disabledColor = 0x808080;
    bool m_transparent = true;
    bool m_hovered = false;
};

} // namespace zam
