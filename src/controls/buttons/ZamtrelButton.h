#pragma once

#include "controls/buttons/ButtonState.h"
#include "gfx/ISkinColorTarget.h"

#include <QImage>
#include <QPushButton>

#include <array>

namespace zam {

// The three-piece picture button of the forms: a left cap, a stretched middle and a right cap per look, with the
// caption centred on top. A default button always shows its focused look. Its accelerator ("&S") is a mnemonic, so
// it clicks the button only together with Alt; a bare letter typed in the window never does.
class TZamtrelButton : public QPushButton, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString CopyRight READ CopyRight)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    enum Piece { Left, Middle, Right };

    explicit TZamtrelButton(QWidget *parent = nullptr);
    explicit TZamtrelButton(const QString &caption, QWidget *parent = nullptr);

    QString CopyRight() const;
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value);

    QImage Picture(ButtonLook look, Piece piece) const { return m_pictures[index(look, piece)]; }
    void SetPicture(ButtonLook look, Piece piece, const QImage &picture);
    // Reads "<Left|Middle|Right><Normal|Hover|Down|Disabled|Focused>.png" (or .bmp) from a folder; missing files
    // leave their pictures empty.
    void LoadPictures(const QString &folder);

    // The look shown now.
    ButtonLook CurrentLook() const;
    void ChangeSkinColor(TColor Color) override;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    static int index(ButtonLook look, Piece piece) { return int(look) * 3 + int(piece); }
    QImage shown(ButtonLook look, Piece piece) const;

    std::array<QImage, 15> m_pictures;
    bool m_transparent = false;
    bool m_wordWrap = false;
    bool m_hovered = false;
};

} // namespace zam
