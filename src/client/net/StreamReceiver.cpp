#include "client/net/StreamReceiver.h"

#include "client/net/SocketUtil.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace zam {

StreamReceiver::StreamReceiver(int socket, int bufferSize)
    : m_socket(socket)
    , m_buffer(qMax(bufferSize, 1), '\0')
{
}

StreamReceiver::~StreamReceiver()
{
    closeSocket(m_socket);
}

bool StreamReceiver::PeekData(void *dest, int offset, int count) const
{
    if (offset < 0 || count < 0 || qint64(offset) + count > m_available)
        return false;
    if (count > 0)
        std::memcpy(dest, m_buffer.constData() + offset, size_t(count));
    return true;
}

bool StreamReceiver::ReadData(void *dest, int offset, int count)
{
    if (!PeekData(dest, offset, count))
        return false;
    consume(offset + count);
    return true;
}

void StreamReceiver::consume(int count)
{
    count = qBound(0, count, m_available);
    if (count == 0)
        return;
    char *b = m_buffer.data();
    std::memmove(b, b + count, size_t(m_available - count));
    m_available -= count;
}

void StreamReceiver::startReceiving(const QByteArray &initial)
{
    const int n = int(qMin<qsizetype>(initial.size(), m_buffer.size()));
    if (n > 0) {
        std::memcpy(m_buffer.data(), initial.constData(), size_t(n));
    }
    std::thread([self = shared_from_this(), n] {
        if (n > 0 && !self->deliver(n)) {
            self->m_attached = false;
            return;
        }
        run(self);
    }).detach();
}

void StreamReceiver::detach()
{
    if (m_attached.exchange(false)) {
        // Wakes a blocked recv; the handle itself stays open until the last reference goes.
        ::shutdown(m_socket, SHUT_RDWR);
    }
    m_gate.release();
}

bool StreamReceiver::deliver(int n)
{
    m_lastCount = n;
    m_available += n;
    std::unique_lock lock(m_deliveryMutex);
    if (!m_attached)
        return false;
    if (synchronizeEvents()) {
        lock.unlock();
        auto self = shared_from_this();
        runOnMainThreadBlocking(m_gate, [self, n] {
            if (self->m_attached)
                self->deliverReceive(n);
        });
    } else {
        try {
            deliverReceive(n);
        } catch (...) {
            // A failing handler never stops the receive loop.
        }
    }
    return m_attached;
}

void StreamReceiver::run(std::shared_ptr<StreamReceiver> self)
{
    while (self->m_attached) {
        const int room = int(self->m_buffer.size()) - self->m_available;
        if (room <= 0)
            break; // a full buffer that nobody consumes can never make progress
        const ssize_t n = ::recv(self->m_socket, self->m_buffer.data() + self->m_available, size_t(room), 0);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            if (isTransientSocketError(err)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            break;
        }
        if (n == 0)
            break;
        if (!self->deliver(int(n)))
            break;
    }
    if (self->m_attached) {
        runOnMainThreadBlocking(self->m_gate, [self] {
            if (self->m_attached) {
                try {
                    self->receiveEnded();
                } catch (...) {
                }
            }
        });
    }
}

} // namespace zam
