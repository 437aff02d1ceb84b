#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace zam {

// A repeating timer that tests can drive by hand: the flashes, the hint delay and the scroll bar's auto-repeat all
// run on these, so a test steps seven seconds of blinking without waiting for them. In manual mode start() only
// marks the pacer active and fire() delivers a tick.
class Pacer : public QObject
{
public:
    explicit Pacer(QObject *parent = nullptr);

    std::function<void()> OnTick;

    void start(int intervalMs);
    void stop();
    bool isActive() const { return m_active; }
    int interval() const { return m_interval; }
    // One tick now, as if the interval had passed (only while active).
    void fire();

    // Process-wide switch for tests: pacers started afterwards wait for fire().
    static void SetManual(bool manual);
    static bool Manual();

private:
    QTimer m_timer;
    bool m_active = false;
    int m_interval = 0;
};

} // namespace zam
