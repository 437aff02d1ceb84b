#pragma once

#include "base/MainThread.h"

#include <QByteArray>
#include <QPointer>

class QSocketNotifier;

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zam {

class SendQueue;

// One TCP connection with its receive buffer, receive thread and send queue. The connection owns its socket handle
// and closes it only when the last reference goes, so a thread never reads a handle that a later connection of the
// same owner got. The owner detaches a connection on disconnect; a detached connection ends at its next turn without
// calling its owner again.
//
// Delivery on the main thread is posted, never a blocking round trip: the receive thread queues a copy of what it
// read and goes on reading; it waits only while MaxPendingBuffers buffers' worth of bytes are undelivered (or until
// the connection is detached). The main thread moves the chunks into the buffer in order and calls the owner. A nested
// event loop opened inside a handler (a modal dialog) never re-enters this connection's delivery: what arrives
// meanwhile waits its turn and is delivered when the handler returns; other connections go on.
class StreamReceiver : public std::enable_shared_from_this<StreamReceiver>
{
public:
    static constexpr int MaxPendingBuffers = 64;

    StreamReceiver(int socket, int bufferSize);
    virtual ~StreamReceiver();
    StreamReceiver(const StreamReceiver &) = delete;
    StreamReceiver &operator=(const StreamReceiver &) = delete;

    // Bytes held at the front of the buffer.
    int Available() const { return m_available; }
    // Byte count of the last delivery.
    int LastCount() const { return m_lastCount; }
    // Copies count bytes from offset on; nothing is consumed. False (and nothing copied) when the range is not held.
    bool PeekData(void *dest, int offset, int count) const;
    // Copies count bytes from offset on, then drops the first offset + count bytes. False when the range is not held.
    bool ReadData(void *dest, int offset, int count);
    // The held bytes, for readers that cut frames in place.
    const char *data() const { return m_buffer.constData(); }
    // Drops the first count bytes (clamped to what is held).
    void consume(int count);

    int socket() const { return m_socket; }
    bool isAttached() const { return m_attached.load(); }
    // Bytes the receive thread has taken off the socket so far (any thread).
    qint64 BytesRead() const { return m_bytesRead.load(); }
    // Bytes read but not yet delivered (any thread).
    qint64 PendingBytes() const;
    // Read on the main thread, where the owner handles what arrives, instead of on a receive thread: one wake-up per
    // arrival instead of two. Only for owners that deliver on the main thread; set before receiving starts.
    void setReadOnMainThread(bool on) { m_mainThreadReader = on; }

    // Queues bytes for the writer thread (any thread); transform runs under the queue's lock, in queue order.
    // False when the connection cannot send any more (it is being ended).
    bool queueSend(QByteArray bytes, const std::function<void(char *, int)> &transform);
    // Holds what is queued from now on until Uncork on the returned queue, then writes it at once (see
    // SendQueue::Cork). Nil, and nothing held, when the connection is being ended.
    std::shared_ptr<SendQueue> corkSend();
    // How long a write may make no progress (and a full queue may stay full) before the connection ends.
    void setSendTimeout(int ms);
    // Bytes queued and not yet written.
    qsizetype QueuedBytes() const;

protected:
    // Starts the receive thread; bytes already held (a proxy's early tunnel bytes) are delivered first.
    void startReceiving(const QByteArray &initial = {});
    // Marks the connection detached, wakes its receive thread, lets the writer finish what is queued and releases
    // every wait on the main thread. Safe from any thread, idempotent.
    void detach();
    // Waits until no delivery runs, then forgets the owner: called by a dying owner.
    template <typename F> void forgetOwner(F &&clear)
    {
        detach();
        std::lock_guard lock(m_deliveryMutex);
        clear();
    }

    // Asked for every chunk while attached: deliver on the main thread?
    virtual bool synchronizeEvents() = 0;
    // Delivers n new bytes to the owner; called only while attached.
    virtual void deliverReceive(int n) = 0;
    // The peer closed or a hard error happened: runs on the main thread while attached.
    virtual void receiveEnded() = 0;

private:
    static void run(std::shared_ptr<StreamReceiver> self);
    // Receive thread: hands one chunk over; false when the connection is to end.
    bool accept(const QByteArray &chunk);
    // Receive thread: the end of the stream follows the chunks already queued.
    void postEnd();
    void postDrain();
    // Main thread: delivers the queued chunks in order.
    void drain();
    // Appends what fits of bytes and delivers it; false when a full buffer can make no progress.
    bool deliverBytes(const char *bytes, int count);
    void endOnMainThread();
    // Main-thread reading: the socket's notifier is made on the main thread, reads what is there when it fires and
    // delivers it at once; it pauses while a delivery of this connection runs (a nested event loop) and goes on after.
    void startMainThreadReading(const QByteArray &initial);
    void readOnMainThread();
    void stopMainThreadReading();
    // The send queue, made on first use; nil once detached.
    std::shared_ptr<SendQueue> output();

    int m_socket;
    QByteArray m_buffer;
    int m_available = 0;
    int m_lastCount = 0;
    std::atomic<bool> m_attached{true};
    std::atomic<qint64> m_bytesRead{0};
    SyncGate m_gate;
    std::recursive_mutex m_deliveryMutex;

    mutable std::mutex m_inboxMutex;
    std::condition_variable m_inboxCv;
    std::deque<QByteArray> m_inbox;
    qint64 m_inboxBytes = 0;
    bool m_ended = false;
    bool m_drainPosted = false;
    bool m_dispatching = false; // main thread: a delivery of this connection is running

    bool m_mainThreadReader = false;
    // Main thread only. A child of the application, so one whose deletion was still queued when the application ended
    // goes with it.
    QPointer<QSocketNotifier> m_notifier;
    bool m_rearm = false;                  // main thread: the notifier paused during a nested delivery

    mutable std::mutex m_sendMutex;
    std::shared_ptr<SendQueue> m_output;
    int m_sendTimeoutMs;
};

} // namespace zam
