/*
 * Delivers repeating ticks through fire(), whether the Qt timer or a caller triggers them, so both
 * pass the same active check.
 */
#include "controls/contacts/Pacer.h"

namespace zam {

namespace {
bool s_manual = false;
}

Pacer::Pacer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
}

void Pacer::start(int intervalMs)
{
    m_interval = intervalMs;
    m_active = true;
    // Without the timer the pacer still counts as active, which is what lets fire() through.
    if (!s_manual)
        m_timer.start(intervalMs);
}

void Pacer::stop()
{
    m_active = false;
    m_timer.stop();
}

void Pacer::fire()
{
    if (!m_active)
        return;
    // A copy: the handler may replace or clear itself.
    const auto tick = OnTick;
    if (tick)
        tick();
}

void Pacer::SetManual(bool manual)
{
    s_manual = manual;
}

bool Pacer::Manual()
{
    return s_manual;
}

} // namespace zam
