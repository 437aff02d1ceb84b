#pragma once

#include "gfx/ISkinColorTarget.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace zam {

// A 24 x 24 picture button: the bitmap's bottom-left colour is transparent, a lighter copy shows while the cursor is
// over a visible pixel, and the picture moves by one pixel while down (latching buttons stay down).
class TBitmapButton : public QWidget, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)

public:
    explicit TBitmapButton(QWidget *parent = nullptr);

    QImage Bitmap() const { return m_bitmap; }
    // Takes the bitmap's size and rebuilds the hot copy.
    void SetBitmap(const QImage &Value);
    QImage HotBitmap() const { return m_hotBitmap; }
    bool Hot() const { return m_hot; }
    bool Latching() const { return m_latching; }
    void SetLatching(bool Value);
    bool Down() const { return m_down; }
    // Only a latching button can be down.
    void SetDown(bool Value);
    bool HotTrack() const { return m_hotTrack; }
    void SetHotTrack(bool Value);

    void ChangeSkinColor(TColor Color) override;

    std::function<void(QObject *Sender)> OnClick;
    std::function<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnmouseDown;
    std::function<void(QObject *Sender, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)> OnMouseUp;
    std::function<void(QObject *Sender, Qt::KeyboardModifiers, int X, int Y)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRgb transparentColor() const;
    QImage cutOut(const QImage &img) const;

    QImage m_bitmap, m_hotBitmap;
    bool m_hot = false, m_latching = false, m_down = false, m_hotTrack = true;
    bool m_pressed = false;
};

} // namespace zam
