#pragma once

#include <functional>
#include <memory>

class QObject;

// Synchronised calls onto the Qt main thread: how socket, connect and worker threads hand their results over.
namespace zam {

// Held by the owner of a worker thread (a socket, a client). While it is open, the worker's blocking calls wait for the
// main thread; release() ends every wait at once and makes later calls return false without running, so a main thread
// that tears the owner down never waits on a worker that waits on it.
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

private:
    std::shared_ptr<State> d;
};

bool isMainThread();

// Queues fn to run on the main thread. When context is given, fn is dropped if context is destroyed first.
void runOnMainThread(std::function<void()> fn, QObject *context = nullptr);

// Runs fn on the main thread and waits for it (directly when called on the main thread). Returns true when fn ran;
// false when the gate was released before fn started, or the application went away.
bool runOnMainThreadBlocking(const SyncGate &gate, std::function<void()> fn);

} // namespace zam
