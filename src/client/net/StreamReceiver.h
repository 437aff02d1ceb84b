#pragma once

#include "base/MainThread.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>

namespace zam {

// One TCP connection with its receive buffer and receive thread. The connection owns its socket handle and closes it
// only when the last reference goes, so a thread never reads a handle that a later connection of the same owner got.
// The owner detaches a connection on disconnect; a detached connection ends at its next turn without calling its
// owner again.
class StreamReceiver : public std::enable_shared_from_this<StreamReceiver>
{
public:
    StreamReceiver(int socket, int bufferSize);
    virtual ~StreamReceiver();
    StreamReceiver(const StreamReceiver &) = delete;
    StreamReceiver &operator=(const StreamReceiver &) = delete;

    // Bytes held at the front of the buffer.
    int Available() const { return m_available; }
    // Byte count of the last receive call.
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

protected:
    // Starts the receive thread; bytes already held (a proxy's early tunnel bytes) are delivered first.
    void startReceiving(const QByteArray &initial = {});
    // Marks the connection detached, wakes its thread and releases every wait on the main thread. Safe from any
    // thread, idempotent.
    void detach();
    // Waits until no direct delivery runs on the receive thread, then forgets the owner: called by a dying owner.
    template <typename F> void forgetOwner(F &&clear)
    {
        detach();
        std::lock_guard lock(m_deliveryMutex);
        clear();
    }

    // Asked under the delivery lock while attached: deliver on the main thread?
    virtual bool synchronizeEvents() = 0;
    // Delivers n new bytes to the owner; called only while attached.
    virtual void deliverReceive(int n) = 0;
    // The peer closed or a hard error happened: runs on the main thread while attached.
    virtual void receiveEnded() = 0;

private:
    static void run(std::shared_ptr<StreamReceiver> self);
    bool deliver(int n);

    int m_socket;
    QByteArray m_buffer;
    int m_available = 0;
    int m_lastCount = 0;
    std::atomic<bool> m_attached{true};
    SyncGate m_gate;
    std::recursive_mutex m_deliveryMutex;
};

} // namespace zam
