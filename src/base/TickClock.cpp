#include "base/TickClock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zam {

uint32_t SystemTickClock::ticks()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemTickClock::sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct ManualTickClock::State
{
    std::atomic<uint32_t> now{0};
    bool autoAdvance = true;
};

ManualTickClock::ManualTickClock(uint32_t start, bool autoAdvance)
    : d(std::make_shared<State>())
{
    d->now = start;
    d->autoAdvance = autoAdvance;
}

uint32_t ManualTickClock::ticks()
{
    return d->now.load();
}

void ManualTickClock::sleep(uint32_t ms)
{
    if (d->autoAdvance) {
        d->now.fetch_add(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    // Without auto advance, wait (in real time) until the test has moved the clock far enough.
    const uint32_t start = d->now.load();
    while (d->now.load() - start < ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void ManualTickClock::advance(uint32_t ms)
{
    d->now.fetch_add(ms);
}

void ManualTickClock::set(uint32_t ticks)
{
    d->now = ticks;
}

namespace {
std::mutex g_clockMutex;
std::shared_ptr<TickClock> g_clock;
// Raw pointer read on every tick without the lock; the shared_ptr keeps the object alive.
std::atomic<TickClock *> g_clockRaw{nullptr};
} // namespace

TickClock &tickClock()
{
    TickClock *c = g_clockRaw.load(std::memory_order_acquire);
    if (c)
        return *c;
    std::lock_guard lock(g_clockMutex);
    if (!g_clock) {
        g_clock = std::make_shared<SystemTickClock>();
        g_clockRaw.store(g_clock.get(), std::memory_order_release);
    }
    return *g_clock;
}

void setTickClock(std::shared_ptr<TickClock> clock)
{
    std::lock_guard lock(g_clockMutex);
    if (!clock)
        clock = std::make_shared<SystemTickClock>();
    // Old clocks are kept alive: a thread may be inside ticks() or sleep() of the clock being replaced.
    static std::vector<std::shared_ptr<TickClock>> retired;
    if (g_clock)
        retired.push_back(g_clock);
    g_clock = std::move(clock);
    g_clockRaw.store(g_clock.get(), std::memory_order_release);
}

} // namespace zam
