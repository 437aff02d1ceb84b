#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zam {

// The outgoing side of one connection: callers queue whole frames and return; one writer thread per connection
// writes them in order. While nothing waits in the queue, a frame is first offered to the socket without waiting
// (most frames leave at once, without waking the writer); only what the socket does not take is queued. A peer that
// stops reading never holds a caller: a write that makes no progress for the send time-out, or a queue that stays full
// that long, ends the connection (both directions are shut down, so the connection's receive thread reports the end the
// usual way).
class SendQueue : public std::enable_shared_from_this<SendQueue>
{
public:
    // Bytes that may wait unsent before a caller has to wait for room.
    static constexpr qsizetype DefaultLimit = 8 * 1024 * 1024;
    static constexpr int DefaultTimeoutMs = 30000;

    // fd stays owned by the caller, who keeps it open while keepAlive lives; the writer thread holds it while it
    // runs (until Close or a failure).
    SendQueue(int fd, std::weak_ptr<const void> keepAlive);
    ~SendQueue();
    SendQueue(const SendQueue &) = delete;
    SendQueue &operator=(const SendQueue &) = delete;

    void SetTimeout(int ms);
    void SetLimit(qsizetype bytes);

    // Runs transform on the bytes (the scrambler: frames are transformed in the order they are queued), then queues
    // them. A caller off the main thread waits up to the time-out while the queue is full; the main thread never
    // waits. False, and the connection ended, when the bytes cannot be queued.
    bool Push(QByteArray bytes, const std::function<void(char *, int)> &transform);
    // Between Cork and the matching Uncork (they nest) pushed bytes are held, in order, and leave together in one
    // write at the last Uncork: a burst of small frames goes out as a few large segments instead of one each. Hold a
    // cork only while pushing a burst, never across a wait. Uncork is false when the held bytes could not be queued.
    void Cork();
    bool Uncork();
    // No more bytes are taken; what is queued still leaves (bounded by the time-out), then the sending side closes.
    void Close();
    bool Failed() const;
    qsizetype Queued() const;

private:
    void run(const std::shared_ptr<const void> &keepAlive);
    // Called under the lock with an empty queue: writes what the socket takes without waiting. The count written,
    // or -1 (and *err set) on a hard error.
    qsizetype sendNow(const char *data, qsizetype size, int *err);
    // Called under the lock with room checked: writes or queues the (transformed) bytes.
    bool queueLocked(QByteArray bytes, std::unique_lock<std::mutex> &lock);
    void fail();

    const int m_fd;
    std::weak_ptr<const void> m_keepAlive;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<QByteArray> m_queue;
    qsizetype m_queued = 0;
    qsizetype m_limit = DefaultLimit;
    int m_timeoutMs = DefaultTimeoutMs;
    bool m_closed = false;
    bool m_failed = false;
    bool m_writerStarted = false;
    int m_corks = 0;
    QByteArray m_held; // pushed while corked
};

// Uncorks a queue taken corked (CorkSend of a connection) when it goes; nil holds nothing.
class SendCorkGuard
{
public:
    explicit SendCorkGuard(std::shared_ptr<SendQueue> queue)
        : m_queue(std::move(queue))
    {
    }
    ~SendCorkGuard()
    {
        if (m_queue)
            m_queue->Uncork();
    }
    SendCorkGuard(const SendCorkGuard &) = delete;
    SendCorkGuard &operator=(const SendCorkGuard &) = delete;

private:
    std::shared_ptr<SendQueue> m_queue;
};

} // namespace zam
