#include "base/MainThread.h"

#include "base/Logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <type_traits>

namespace zam {

namespace {
struct Call
{
    enum Phase { Pending, Running, Done, Cancelled };
    std::mutex m;
    std::condition_variable cv;
    Phase phase = Pending;
};
} // namespace

struct SyncGate::State
{
    std::mutex m;
    bool released = false;
    std::list<std::weak_ptr<Call>> calls;
};

SyncGate::SyncGate()
    : d(std::make_shared<State>())
{
}

SyncGate::~SyncGate()
{
    release();
}

void SyncGate::release()
{
    std::list<std::weak_ptr<Call>> calls;
    {
        std::lock_guard lock(d->m);
        d->released = true;
        calls.swap(d->calls);
    }
    for (auto &w : calls) {
        if (auto c = w.lock()) {
            std::lock_guard lock(c->m);
            // A call already running on the main thread finishes; its waiter sees Done.
            if (c->phase == Call::Pending)
                c->phase = Call::Cancelled;
            c->cv.notify_all();
        }
    }
}

SyncGate::Watch SyncGate::watch() const
{
    Watch w;
    w.m_state = d;
    return w;
}

bool SyncGate::Watch::alive() const
{
    auto s = m_state.lock();
    if (!s)
        return false;
    std::lock_guard lock(s->m);
    return !s->released;
}

bool SyncGate::isReleased() const
{
    std::lock_guard lock(d->m);
    return d->released;
}

bool isMainThread()
{
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {
// A post and the call it queues meet only inside Qt's lock on the posted-event list, which the thread sanitizer cannot
// see (Qt is not built with it). This mutex of ours stands in for it: the poster holds it around the whole post, and
// the receiving side takes it before it touches the call (running it or destroying it unrun), so everything the
// poster wrote before posting, the call's captures included, is ordered before the receiver's reads, also for the
// sanitizer. Queued calls never run inside the post, so nothing of ours runs while it is held.
std::mutex postMutex;
// Set while this thread posts: a call Qt destroys inside the post (its receiver's thread already gone) is on the
// poster's own thread and needs no hand-over; taking the mutex again there would deadlock.
thread_local bool postingHere = false;

void receiveHandOver()
{
    if (postingHere)
        return;
    std::lock_guard lock(postMutex);
}

// The queued functor: takes the hand-over before it runs and before its captures are destroyed.
template <class F>
class HandedOver
{
public:
    explicit HandedOver(F fn)
        : m_fn(std::move(fn))
    {
    }
    HandedOver(const HandedOver &) = default;
    HandedOver(HandedOver &&) = default;
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;
    ~HandedOver() { receiveHandOver(); }

    void operator()()
    {
        receiveHandOver();
        m_fn();
    }

private:
    F m_fn;
};

template <class F>
void postQueued(QObject *target, F &&functor)
{
    struct Posting
    {
        Posting() { postingHere = true; }
        ~Posting() { postingHere = false; }
    };
    std::lock_guard lock(postMutex);
    Posting posting;
    QMetaObject::invokeMethod(target, HandedOver<std::decay_t<F>>(std::forward<F>(functor)), Qt::QueuedConnection);
}

std::mutex pooledMutex;
std::deque<std::function<void()>> pooledJobs;

// Takes the oldest job; every pool task takes exactly one, so each job runs once.
void runOnePooled()
{
    std::function<void()> job;
    {
        std::lock_guard lock(pooledMutex);
        if (pooledJobs.empty())
            return;
        job = std::move(pooledJobs.front());
        pooledJobs.pop_front();
    }
    runGuarded("pooled job", job);
}
} // namespace

void runPooled(std::function<void()> fn)
{
    {
        std::lock_guard lock(pooledMutex);
        pooledJobs.push_back(std::move(fn));
    }
    // The task itself carries nothing: what the job needs came through the queue above.
    QThreadPool::globalInstance()->start(&runOnePooled);
}

void runGuarded(const char *where, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        qCWarning(lcBase) << where << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcBase) << where << "failed";
    }
}

void runOnMainThread(std::function<void()> fn, QObject *context)
{
    Q_ASSERT(context);
    if (!QCoreApplication::instance() || !context)
        return;
    postQueued(context, [fn = std::move(fn)] { runGuarded("queued call", fn); });
}

void runOnMainThread(std::function<void()> fn, const SyncGate &context)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return;
    std::weak_ptr<SyncGate::State> gate = context.state();
    postQueued(app, [gate, fn = std::move(fn)] {
        auto g = gate.lock();
        if (!g)
            return;
        {
            std::lock_guard lock(g->m);
            if (g->released)
                return;
        }
        runGuarded("queued call", fn);
    });
}

namespace {
// Marks the call cancelled if the queued functor is destroyed without running (the application quit with the event
// still queued), so the waiter does not wait forever.
struct CallGuard
{
    explicit CallGuard(std::shared_ptr<Call> c)
        : call(std::move(c))
    {
    }
    CallGuard(const CallGuard &) = delete;
    CallGuard &operator=(const CallGuard &) = delete;
    std::shared_ptr<Call> call;
    ~CallGuard()
    {
        std::lock_guard lock(call->m);
        if (call->phase == Call::Pending) {
            call->phase = Call::Cancelled;
            call->cv.notify_all();
        }
    }
};
} // namespace

bool runOnMainThreadBlocking(const SyncGate &gate, std::function<void()> fn)
{
    auto gs = gate.state();
    if (isMainThread()) {
        if (gate.isReleased())
            return false;
        fn();
        return true;
    }
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;

    auto call = std::make_shared<Call>();
    {
        std::lock_guard lock(gs->m);
        if (gs->released)
            return false;
        gs->calls.push_back(call);
    }
    auto guard = std::make_shared<CallGuard>(call);
    postQueued(app, [guard, fn = std::move(fn)]() {
        auto &c = *guard->call;
        {
            std::lock_guard lock(c.m);
            if (c.phase != Call::Pending)
                return;
            c.phase = Call::Running;
        }
        // Exceptions never cross into the event loop.
        runGuarded("synchronised call", fn);
        std::lock_guard lock(c.m);
        c.phase = Call::Done;
        c.cv.notify_all();
    });
    guard.reset();

    bool ran;
    {
        std::unique_lock lock(call->m);
        call->cv.wait(lock, [&] { return call->phase == Call::Done || call->phase == Call::Cancelled; });
        ran = call->phase == Call::Done;
    }
    std::lock_guard lock(gs->m);
    gs->calls.remove_if([&](const std::weak_ptr<Call> &w) {
        auto c = w.lock();
        return !c || c == call;
    });
    return ran;
}

} // namespace zam
