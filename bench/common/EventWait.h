#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <functional>

namespace zambench {

// Sleeps in the event loop until an event comes (a frame handed over by a receive thread), as the program's own loop
// does, so the waiting costs the peers no processor time; a timer wakes it every tickMs to check the condition, the
// deadline and to take a sample.
inline bool waitInEventLoop(const std::function<bool()> &done, int ms, const std::function<void()> &sample = {},
                            int tickMs = 20)
{
    QDeadlineTimer deadline(ms);
    QTimer tick;
    tick.start(tickMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (sample)
            sample();
    }
    return true;
}

} // namespace zambench
