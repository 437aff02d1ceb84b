/*
 * Provides the time and the event-serving waits of the system clock and of a clock moved by its
 * own pauses, and holds the pointer that decides which clock toolClock returns.
 */
#include "toolkit/ToolClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace zam::tools {

namespace {
void serveEventsFor(int realMs)
{
    QEventLoop loop;
    QTimer::singleShot(realMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts at the first call, so only differences between readings mean anything.
QElapsedTimer &monotonic()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

ToolClock *g_clock = nullptr;
} // namespace

QDateTime SystemToolClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemToolClock::monotonicMs() const
{
    return monotonic().elapsed();
}

void SystemToolClock::pause(int ms)
{
    serveEventsFor(qMax(0, ms));
}

DrivenToolClock::DrivenToolClock(const QDateTime &start, int speedup)
    : m_start(start)
    , m_speedup(qMax(1, speedup))
{
}

QDateTime DrivenToolClock::now() const
{
    return m_start.addMSecs(m_elapsed);
}

void DrivenToolClock::pause(int ms)
{
    ms = qMax(0, ms);
    // At speedup 20, a pause of 100 takes 5 real ms and one of 10 takes 1 instead of 0. The clock
    // moves by the full ms afterwards, so handlers served here still see the old time.
    serveEventsFor(qMax(1, ms / m_speedup));
    m_elapsed += ms;
}

ToolClock &toolClock()
{
    static SystemToolClock systemClock;
    return g_clock ? *g_clock : systemClock;
}

void setToolClock(ToolClock *clock)
{
    // The clock is not owned and must outlive its use; nullptr brings back the system clock.
    g_clock = clock;
}

} // namespace zam::tools
