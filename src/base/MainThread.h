#pragma once

#include <functional>
#include <memory>

class QObject;

// Synchronised calls onto the Qt main thread: how socket, connect and worker threads hand their results over.
namespace zam {

// The one "still alive" token for work that crosses threads. The owner of a worker thread (a socket, a client, a box)
// holds a gate; calls the worker hands to the main thread carry it. While it is open, posted calls run and blocking
// calls wait for the main thread; release() ends every wait at once and drops every call not yet started, so a main
// thread that tears the owner down never waits on a worker that waits on it, and no late call touches a freed owner.
// Receivers that are QObjects use themselves as the context instead (Qt drops the call with the object).
class SyncGate
{
public:
    SyncGate();
    ~SyncGate();
    SyncGate(const SyncGate &) = delete;
    SyncGate &operator=(const SyncGate &) = delete;

    void release();
    bool isReleased() const;

    struct State;
    std::shared_ptr<State> state() const { return d; }

    // What a callback carries to check its owner is still there, on any thread.
    class Watch
    {
    public:
        bool alive() const;

    private:
        friend class SyncGate;
        std::weak_ptr<State> m_state;
    };
    Watch watch() const;

private:
    std::shared_ptr<State> d;
};

bool isMainThread();

// Queues fn to run on the main thread, in order per context. fn is dropped when its context is destroyed (a QObject)
// or released (a gate) before it runs. What fn throws is caught and logged here: nothing reaches the event loop.
void runOnMainThread(std::function<void()> fn, QObject *context);
void runOnMainThread(std::function<void()> fn, const SyncGate &context);

// Runs fn on the main thread and waits for it (directly when called on the main thread). Returns true when fn ran;
// false when the gate was released before fn started, or the application went away. Only for the connect and
// reconnect steps that need an answer; never call it while holding a lock the main thread may want.
bool runOnMainThreadBlocking(const SyncGate &gate, std::function<void()> fn);

// Runs fn on a thread of Qt's global pool. The job crosses through a queue of our own under a standard mutex, so
// everything written before the call is visible to it, also to ThreadSanitizer, which cannot see the pool's own
// hand-over (Qt's locks are not instrumented) and would otherwise report the job's captures as a race.
void runPooled(std::function<void()> fn);

// Runs fn, catching and logging what it throws (where: a short name of the caller for the log).
void runGuarded(const char *where, const std::function<void()> &fn);

} // namespace zam
