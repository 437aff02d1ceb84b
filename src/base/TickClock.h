#pragma once

#include <cstdint>
#include <memory>

// Millisecond tick counter, 32 bits and wrapping like the system tick count. Every timer of the protocol client takes
// its time from here, so tests can run minutes of protocol time in milliseconds.
namespace zam {

class TickClock
{
public:
    virtual ~TickClock() = default;
    virtual uint32_t ticks() = 0;
    // Waits ms milliseconds of this clock's time.
    virtual void sleep(uint32_t ms) = 0;
};

// The real clock: milliseconds of the monotonic system clock.
class SystemTickClock : public TickClock
{
public:
    uint32_t ticks() override;
    void sleep(uint32_t ms) override;
};

// A clock for tests: time moves only when told, or, with autoAdvance, when someone sleeps on it (a sleep then takes
// about a millisecond of real time, so threads still interleave).
class ManualTickClock : public TickClock
{
public:
    explicit ManualTickClock(uint32_t start = 0, bool autoAdvance = true);
    uint32_t ticks() override;
    void sleep(uint32_t ms) override;
    void advance(uint32_t ms);
    void set(uint32_t ticks);

private:
    struct State;
    std::shared_ptr<State> d;
};

// The process-wide clock; defaults to SystemTickClock.
TickClock &tickClock();
void setTickClock(std::shared_ptr<TickClock> clock);

// GetTickCount of the protocol client: the process-wide clock's ticks.
inline uint32_t GetTickCount() { return tickClock().ticks(); }

// Milliseconds from `from` to `to` across a wrap of the counter.
inline uint32_t tickDiff(uint32_t from, uint32_t to) { return to - from; }

} // namespace zam
