#pragma once

#include "base/TickClock.h"
#include "client/core/Housekeeping.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// Moves a manual protocol clock on by ms while the main thread serves the housekeeping threads' steps. The clock never
// jumps past the tick a running housekeeping thread sleeps until, and waits while one is between sleeps, so every
// pass of every thread sees the time it expects, however slow the machine. Returns whether until came true (or true
// at the end when there is no until).
inline bool driveClock(zam::ManualTickClock &clock, uint32_t ms,
                       const std::function<std::vector<THousekeeping *>()> &threads,
                       const std::function<bool()> &until = {})
{
    const uint32_t end = clock.ticks() + ms;
    QElapsedTimer guard;
    guard.start();
    while (int32_t(end - clock.ticks()) > 0 && guard.elapsed() < 120000) {
        QCoreApplication::processEvents();
        if (until && until())
            return true;
        bool allWaiting = true;
        bool any = false;
        uint32_t next = end;
        const uint32_t now = clock.ticks();
        for (THousekeeping *hk : threads()) {
            if (!hk || !hk->Running())
                continue;
            any = true;
            const std::optional<uint32_t> w = hk->WaitingUntil();
            if (!w || int32_t(*w - now) <= 0) {
                allWaiting = false;
                break;
            }
            if (int32_t(*w - next) < 0)
                next = *w;
        }
        if (allWaiting)
            clock.advance(any ? next - now : std::min<uint32_t>(20, end - now));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    QCoreApplication::processEvents();
    return until ? until() : true;
}
