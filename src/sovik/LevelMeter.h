#pragma once

#include <QWidget>

namespace zam::sovik {

// The microphone level: one bar per channel on a logarithmic scale, drawn in spots; lime up to half the scale,
// yellow up to 85 %, red above. A louder buffer shows at once, a quieter one lets the bar fall back step by step.
class LevelMeter : public QWidget
{
    Q_OBJECT

public:
    static constexpr double RangeDb = 35.0;
    static constexpr double YellowFrom = 0.50;
    static constexpr double RedFrom = 0.85;

    explicit LevelMeter(QWidget *parent = nullptr);

    // Peaks 0..1 of the last buffer.
    void SetLevel(double left, double right);
    void Reset();
    // The shown positions 0..1 on the scale.
    double ShownLeft() const { return m_shown[0]; }
    double ShownRight() const { return m_shown[1]; }

    QSize sizeHint() const override { return {313, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_shown[2] = {0, 0};
};

} // namespace zam::sovik
