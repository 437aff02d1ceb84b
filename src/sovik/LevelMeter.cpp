/*
 * Paints a two-row level bar that rises at once and falls gradually. SetLevel turns peaks into
 * scale positions and merges them into m_shown; paintEvent only reads m_shown, so whatever changes
 * it must call update().
 */
#include "sovik/LevelMeter.h"

#include "sovik/AudioLevel.h"

#include <QPainter>

#include <algorithm>

namespace zam::sovik {

namespace {

constexpr int SpotWidth = 5;
constexpr int SpotGap = 1;
// How far a bar may fall per buffer: a ninth of the scale.
constexpr double DecayStep = 1.0 / 9;

} // namespace

LevelMeter::LevelMeter(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelMeter::SetLevel(double left, double right)
{
    const double in[2] = {LogScalePosition(left, RangeDb), LogScalePosition(right, RangeDb)};
    // A shown 0.80 followed by silence becomes about 0.69; the new position is at least 0, so the
    // bar cannot go negative.
    for (int c = 0; c < 2; ++c)
        m_shown[c] = std::max(in[c], m_shown[c] - DecayStep);
    update();
}

void LevelMeter::Reset()
{
    m_shown[0] = m_shown[1] = 0;
    update();
}

void LevelMeter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const int rowHeight = (inner.height() - 1) / 2;
    // The last spot needs no gap after it, hence the added SpotGap: a width of 313 leaves 309
    // inside, and 310 / 6 gives 51 spots.
    const int spots = std::max(1, (inner.width() + SpotGap) / (SpotWidth + SpotGap));
    for (int c = 0; c < 2; ++c) {
        const int y = inner.top() + c * (rowHeight + 1);
        const int lit = int(m_shown[c] * spots + 0.5);
        for (int i = 0; i < spots; ++i) {
            const double at = (i + 0.5) / spots;
            QColor color = at < YellowFrom ? QColor(0, 255, 0) : at < RedFrom ? QColor(255, 255, 0) : QColor(255, 0, 0);
            if (i >= lit)
                color = Qt::white; // unlit spots vanish into the white ground
            p.fillRect(inner.left() + i * (SpotWidth + SpotGap), y, SpotWidth, rowHeight, color);
        }
    }
}

} // namespace zam::sovik
