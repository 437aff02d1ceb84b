/*
 * Sends frames directly while the queue is empty and hands leftovers to a detached writer thread.
 * Push transforms a frame, then either holds it under a cork or passes it to queueLocked, which
 * tries sendNow and queues the rest for run. One mutex guards the shared state, and one condition
 * variable wakes both the writer and callers waiting for room. The object must be owned by a
 * shared_ptr, because the writer keeps it alive through shared_from_this.
 */
#include "client/net/SendQueue.h"

#include "base/Logging.h"
#include "base/MainThread.h"
#include "client/net/SocketUtil.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zam {

SendQueue::SendQueue(int fd, std::weak_ptr<const void> keepAlive)
    : m_fd(fd)
    , m_keepAlive(std::move(keepAlive))
{
}

SendQueue::~SendQueue() = default;

void SendQueue::SetTimeout(int ms)
{
    std::lock_guard lock(m_mutex);
    // At least 1, because a zero SO_SNDTIMEO would mean no limit. The writer reads the value once
    // when it starts; later changes reach only the waits in Push.
    m_timeoutMs = qMax(ms, 1);
}

void SendQueue::SetLimit(qsizetype bytes)
{
    std::lock_guard lock(m_mutex);
    m_limit = qMax<qsizetype>(bytes, 1);
}

bool SendQueue::Failed() const
{
    std::lock_guard lock(m_mutex);
    return m_failed;
}

qsizetype SendQueue::Queued() const
{
    std::lock_guard lock(m_mutex);
    return m_queued;
}

bool SendQueue::Push(QByteArray bytes, const std::function<void(char *, int)> &transform)
{
    if (bytes.isEmpty())
        return true;
    std::unique_lock lock(m_mutex);
    if (m_closed || m_failed)
        return false;
    // A frame larger than the whole limit still goes once the queue is empty.
    auto room = [&] { return m_queued == 0 || m_queued + bytes.size() <= m_limit || m_closed || m_failed; };
    // With a limit of 100 and 95 bytes queued, a 5-byte frame fits and a 6-byte one waits. Closing
    // or failing also ends the wait, hence the second look at both flags.
    if (!room()) {
        const bool waited = !isMainThread() && m_cv.wait_for(lock, std::chrono::milliseconds(m_timeoutMs), room) &&
                            !m_closed && !m_failed;
        if (!waited) {
            if (!m_failed && !m_closed) {
                qCWarning(lcNet) << "send queue full for" << m_timeoutMs << "ms; connection closed";
                // fail() takes the same non-recursive mutex.
                lock.unlock();
                fail();
            }
            return false;
        }
    }
    // Runs after the room check and under the lock, so a transform with running state sees frames
    // in sending order and is not advanced by a refused one. It must not call back into this
    // queue.
    if (transform)
        transform(bytes.data(), int(bytes.size()));
    if (m_corks > 0) {
        // Already transformed, but not counted in m_queued until the last Uncork.
        m_held += bytes;
        return true;
    }
    return queueLocked(std::move(bytes), lock);
}

void SendQueue::Cork()
{
    std::lock_guard lock(m_mutex);
    ++m_corks;
}

bool SendQueue::Uncork()
{
    std::unique_lock lock(m_mutex);
    // The zero test comes first, so an unmatched Uncork does not drive the count negative.
    if (m_corks == 0 || --m_corks > 0 || m_held.isEmpty())
        return !m_failed;
    QByteArray bytes = std::move(m_held);
    m_held = QByteArray();
    if (m_closed || m_failed)
        return false;
    return queueLocked(std::move(bytes), lock);
}

bool SendQueue::queueLocked(QByteArray bytes, std::unique_lock<std::mutex> &lock)
{
    // An empty queue also proves that no write is in progress, since run removes a frame only
    // after sending it.
    if (m_queue.empty()) {
        // Nothing queued means the writer is idle: what the socket takes at once leaves from here, without the
        // writer's wake-up, and never waits. The rest (if any) is queued behind it, so the order stays.
        int err = 0;
        const qsizetype sent = sendNow(bytes.constData(), bytes.size(), &err);
        if (sent < 0) {
            lock.unlock();
            qCInfo(lcNet) << "send failed (error" << err << "); connection closed";
            fail();
            return false;
        }
        if (sent == bytes.size())
            return true;
        // If the socket took 600 of 1000 bytes, the remaining 400 are queued and counted.
        bytes.remove(0, sent);
    }
    m_queued += bytes.size();
    m_queue.push_back(std::move(bytes));
    if (!m_writerStarted) {
        auto keep = m_keepAlive.lock();
        if (!keep)
            return false;
        m_writerStarted = true;
        std::thread([self = shared_from_this(), keep] { self->run(keep); }).detach();
    }
    m_cv.notify_all();
    return true;
}

qsizetype SendQueue::sendNow(const char *data, qsizetype size, int *err)
{
    // The connection's handle stays open while its owner lives; an owner already gone takes nothing more.
    const auto keep = m_keepAlive.lock();
    if (!keep)
        return 0;
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::send(m_fd, data + done, size_t(size - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket buffer is no error: the count so far is returned and the caller queues the
        // rest.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        *err = n == 0 ? ECONNRESET : errno;
        return -1;
    }
    return done;
}

void SendQueue::Close()
{
    bool writer;
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        m_closed = true;
        // A running writer drains the queue and shuts the sending side itself; doing it here would
        // cut off queued frames.
        writer = m_writerStarted && !m_failed;
        m_cv.notify_all();
    }
    if (!writer)
        ::shutdown(m_fd, SHUT_WR);
}

void SendQueue::fail()
{
    {
        std::lock_guard lock(m_mutex);
        // Only the first failure acts, whichever thread reports it.
        if (m_failed)
            return;
        m_failed = true;
        m_queue.clear();
        m_queued = 0;
        m_cv.notify_all();
    }
    // Both directions: the receive thread wakes and reports the end of the connection to its owner.
    ::shutdown(m_fd, SHUT_RDWR);
}

void SendQueue::run(const std::shared_ptr<const void> &)
{
    int timeout;
    {
        std::lock_guard lock(m_mutex);
        timeout = m_timeoutMs;
    }
    // A blocked write returns after this long without progress.
    timeval tv{};
    tv.tv_sec = timeout / 1000;
    // 1500 ms becomes 1 s and 500000 µs.
    tv.tv_usec = (timeout % 1000) * 1000;
    ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    for (;;) {
        QByteArray next;
        {
            std::unique_lock lock(m_mutex);
            m_cv.wait(lock, [&] { return !m_queue.empty() || m_closed || m_failed; });
            if (m_failed)
                return;
            if (m_queue.empty())
                break; // closed and everything written
            // The frame stays at the front while it is written, so it still counts towards the
            // limit and no Push can send past it. The copy keeps the bytes valid if fail() clears
            // the queue meanwhile.
            next = m_queue.front();
        }
        int err = 0;
        if (!sendAll(m_fd, next.constData(), next.size(), &err)) {
            qCInfo(lcNet) << "send failed or timed out (error" << err << "); connection closed";
            fail();
            return;
        }
        std::lock_guard lock(m_mutex);
        // fail() may have emptied the queue during the unlocked write.
        if (!m_queue.empty()) {
            m_queued -= m_queue.front().size();
            m_queue.pop_front();
        }
        m_cv.notify_all();
    }
    ::shutdown(m_fd, SHUT_WR);
}

} // namespace zam
