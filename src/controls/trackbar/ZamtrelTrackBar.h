#pragma once

#include "gfx/ISkinColorTarget.h"

#include <QWidget>

#include <functional>

namespace zam {

// A level bar with a draggable thumb: the thumb shows a value (a volume), the bar behind it a live level (the
// owner sets PeakValue) in green, yellow past the middle and red past four fifths. Arrow keys, Page Up/Down, Home
// and End move the thumb as well.
class TZamtrelTrackBar : public QWidget, public ISkinColorTarget
{
    Q_OBJECT
    Q_INTERFACES(zam::ISkinColorTarget)
    Q_PROPERTY(QString CopyRight READ CopyRight)

public:
    explicit TZamtrelTrackBar(QWidget *parent = nullptr);

    QString CopyRight() const;

    int Position() const { return m_position; }
    // Fires OnChange when the value differs from the stored one.
    void SetPosition(int Value);
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int Value);
    int MinValue() const { return m_minValue; }
    void SetMinValue(int Value);
    int PeakValue() const { return m_peakValue; }
    // Ignored while disabled.
    void SetPeakValue(int Value);
    bool ShowTrackBar() const { return m_showTrackBar; }
    void SetShowTrackBar(bool Value);
    int PeakWidth() const { return m_thumbWidth; }
    void SetPeakWidth(int Value);
    int PeekGridWidth() const { return m_gridWidth; }
    void SetPeekGridWidth(int Value);
    TColor BorderColor() const { return m_borderColor; }
    void SetBorderColor(TColor Value);
    TColor BarColor() const { return m_barColor; }
    void SetBarColor(TColor Value);
    TColor PeekColor() const { return m_peekColor; }
    void SetPeekColor(TColor Value);
    TColor PeekMiddleColor() const { return m_peekMiddleColor; }
    void SetPeekMiddleColor(TColor Value);
    TColor PeekHighColor() const { return m_peekHighColor; }
    void SetPeekHighColor(TColor Value);

    // Where the level ends and where the thumb is, in the current size.
    int LevelEnd() const;
    QRect ThumbRect() const;
    bool Dragging() const { return m_dragging; }

    void ChangeSkinColor(TColor Color) override;

    std::function<void(QObject *Sender)> OnChange;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int range() const { return m_maxValue - m_minValue; }

    bool m_showTrackBar = true;
    int m_maxValue = 65535, m_minValue = 0, m_position = 0, m_peakValue = 0;
    int m_gridWidth = 3, m_thumbWidth = 8;
    TColor m_borderColor = 0xBBBBBB, m_barColor = 0xF0F0F0;
    TColor m_peekColor = 0x00FF00, m_peekMiddleColor = 0x00FFFF, m_peekHighColor = 0x0000FF;
    bool m_dragging = false;
    int m_dragStartX = -1;
    int m_dragStartThumb = 0;
};

} // namespace zam
