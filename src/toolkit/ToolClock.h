#pragma once

#include <QDateTime>

// Time and pauses of the tool programs. A pause serves the program's events while it lasts, so timers, downloads and
// clicks go on inside it; it is the only way the tool programs wait.
namespace zam::tools {

class ToolClock
{
public:
    virtual ~ToolClock() = default;
    // Local wall-clock time (stamps written to INI files and reports).
    virtual QDateTime now() const = 0;
    // Milliseconds of a monotonic counter (speeds, watchdogs, time-outs).
    virtual qint64 monotonicMs() const = 0;
    // Waits ms milliseconds of this clock's time while serving events.
    virtual void pause(int ms) = 0;
};

// The real clock: a pause runs a local event loop until a timer fires.
class SystemToolClock final : public ToolClock
{
public:
    QDateTime now() const override;
    qint64 monotonicMs() const override;
    void pause(int ms) override;
};

// The tests' clock: time moves only by pauses (and advance). A pause of ms serves events for ms / speedup real
// milliseconds (at least one), so loopback peers and child processes still get their turn while long waits of the
// programs pass quickly.
class DrivenToolClock final : public ToolClock
{
public:
    explicit DrivenToolClock(const QDateTime &start = QDateTime::currentDateTime(), int speedup = 20);
    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_elapsed; }
    void pause(int ms) override;
    void advance(qint64 ms) { m_elapsed += ms; }

private:
    QDateTime m_start;
    qint64 m_elapsed = 0;
    int m_speedup;
};

// The process-wide clock of a tool program (a SystemToolClock unless replaced).
ToolClock &toolClock();
void setToolClock(ToolClock *clock);

// The responsive pause: WaitUntil(100) waits 100 ms of the clock.
inline void WaitUntil(int ms, ToolClock &clock = toolClock())
{
    clock.pause(ms);
}

} // namespace zam::tools
