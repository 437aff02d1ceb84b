#include "client/net/StreamReceiver.h"

#include "base/Logging.h"
#include "client/net/SendQueue.h"
#include "client/net/SocketUtil.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace zam {

StreamReceiver::StreamReceiver(int socket, int bufferSize)
    : m_socket(socket)
    , m_buffer(qMax(bufferSize, 1), '\0')
    , m_sendTimeoutMs(SendQueue::DefaultTimeoutMs)
{
}

StreamReceiver::~StreamReceiver()
{
    if (m_mainThreadReader) {
        // The notifier belongs to the main thread, and this may run inside its own signal: it goes in a later turn
        // of the main thread's loop, and the handle is closed after it, so it never watches a closed one. An
        // application already gone took the notifier with it.
        QCoreApplication *app = QCoreApplication::instance();
        if (app && m_notifier) {
            QMetaObject::invokeMethod(
                app, [notifier = m_notifier, fd = m_socket]() mutable {
                    delete notifier.data();
                    closeSocket(fd);
                },
                Qt::QueuedConnection);
            return;
        }
    }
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

qint64 StreamReceiver::PendingBytes() const
{
    std::lock_guard lock(m_inboxMutex);
    return m_inboxBytes;
}

std::shared_ptr<SendQueue> StreamReceiver::output()
{
    std::lock_guard lock(m_sendMutex);
    if (!m_attached)
        return nullptr;
    if (!m_output) {
        m_output = std::make_shared<SendQueue>(m_socket, std::weak_ptr<const void>(shared_from_this()));
        m_output->SetTimeout(m_sendTimeoutMs);
    }
    return m_output;
}

bool StreamReceiver::queueSend(QByteArray bytes, const std::function<void(char *, int)> &transform)
{
    const std::shared_ptr<SendQueue> out = output();
    return out && out->Push(std::move(bytes), transform);
}

std::shared_ptr<SendQueue> StreamReceiver::corkSend()
{
    std::shared_ptr<SendQueue> out = output();
    if (out)
        out->Cork();
    return out;
}

void StreamReceiver::setSendTimeout(int ms)
{
    std::lock_guard lock(m_sendMutex);
    m_sendTimeoutMs = qMax(ms, 1);
    if (m_output)
        m_output->SetTimeout(m_sendTimeoutMs);
}

qsizetype StreamReceiver::QueuedBytes() const
{
    std::lock_guard lock(m_sendMutex);
    return m_output ? m_output->Queued() : 0;
}

void StreamReceiver::startReceiving(const QByteArray &initial)
{
    if (m_mainThreadReader) {
        runOnMainThread([self = shared_from_this(), initial] { self->startMainThreadReading(initial); }, m_gate);
        return;
    }
    std::thread([self = shared_from_this(), initial] {
        if (!initial.isEmpty()) {
            self->m_bytesRead += initial.size();
            if (!self->accept(initial)) {
                self->postEnd();
                return;
            }
        }
        run(self);
    }).detach();
}

void StreamReceiver::detach()
{
    std::shared_ptr<SendQueue> out;
    {
        std::lock_guard lock(m_sendMutex);
        if (m_attached.exchange(false)) {
            // Wakes a blocked recv; what is queued to send still leaves, then the writer closes the sending side.
            // The handle itself stays open until the last reference goes.
            ::shutdown(m_socket, SHUT_RD);
            out = m_output;
            if (!out)
                ::shutdown(m_socket, SHUT_WR);
        }
    }
    if (out)
        out->Close();
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.clear();
        m_inboxBytes = 0;
        m_inboxCv.notify_all();
    }
    m_gate.release();
}

void StreamReceiver::postDrain()
{
    {
        std::lock_guard lock(m_inboxMutex);
        if (m_drainPosted)
            return;
        m_drainPosted = true;
    }
    runOnMainThread([self = shared_from_this()] { self->drain(); }, m_gate);
}

bool StreamReceiver::accept(const QByteArray &chunk)
{
    // Never waits for the main thread: while it delivers (perhaps inside a nested event loop) the chunk is queued.
    if (std::unique_lock lock(m_deliveryMutex, std::try_to_lock); lock.owns_lock()) {
        if (!m_attached)
            return false;
        bool queued;
        {
            std::lock_guard inbox(m_inboxMutex);
            queued = !m_inbox.empty();
        }
        // Delivery on this thread, in order: only when nothing waits for the main thread.
        if (!queued && !synchronizeEvents()) {
            const bool ok = deliverBytes(chunk.constData(), int(chunk.size()));
            return ok && m_attached;
        }
    }
    {
        std::lock_guard lock(m_inboxMutex);
        m_inbox.push_back(chunk);
        m_inboxBytes += chunk.size();
    }
    postDrain();
    const qint64 bound = qint64(MaxPendingBuffers) * m_buffer.size();
    std::unique_lock lock(m_inboxMutex);
    m_inboxCv.wait(lock, [&] { return m_inboxBytes < bound || !m_attached; });
    return m_attached;
}

void StreamReceiver::postEnd()
{
    if (!m_attached)
        return;
    {
        std::lock_guard lock(m_inboxMutex);
        m_ended = true;
    }
    postDrain();
}

bool StreamReceiver::deliverBytes(const char *bytes, int count)
{
    int pos = 0;
    while (pos < count && m_attached) {
        const int room = int(m_buffer.size()) - m_available;
        if (room <= 0)
            return false; // a full buffer that nobody consumes can never make progress
        const int n = qMin(room, count - pos);
        std::memcpy(m_buffer.data() + m_available, bytes + pos, size_t(n));
        m_available += n;
        m_lastCount = n;
        pos += n;
        runGuarded("receive handler", [&] { deliverReceive(n); });
    }
    return true;
}

void StreamReceiver::endOnMainThread()
{
    if (m_attached)
        runGuarded("end of connection", [&] { receiveEnded(); });
}

void StreamReceiver::drain()
{
    {
        std::lock_guard lock(m_inboxMutex);
        m_drainPosted = false;
    }
    // The guard against re-entry: a handler of this connection that opened a nested event loop is still running; it
    // picks up what arrived meanwhile when it returns.
    if (m_dispatching)
        return;
    auto keep = shared_from_this();
    std::lock_guard delivery(m_deliveryMutex);
    m_dispatching = true;
    struct Reset
    {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_dispatching};
    while (m_attached) {
        QByteArray chunk;
        bool ended = false;
        {
            std::lock_guard lock(m_inboxMutex);
            m_drainPosted = false;
            if (m_inbox.empty()) {
                ended = m_ended;
                if (!ended)
                    return;
            } else {
                chunk = std::move(m_inbox.front());
                m_inbox.pop_front();
                m_inboxBytes -= chunk.size();
                m_inboxCv.notify_all();
            }
        }
        if (ended) {
            endOnMainThread();
            return;
        }
        if (!deliverBytes(chunk.constData(), int(chunk.size()))) {
            endOnMainThread();
            return;
        }
    }
}

void StreamReceiver::startMainThreadReading(const QByteArray &initial)
{
    if (!m_attached || m_notifier)
        return;
    auto keep = shared_from_this();
    if (!initial.isEmpty()) {
        m_bytesRead += initial.size();
        std::lock_guard delivery(m_deliveryMutex);
        if (!deliverBytes(initial.constData(), int(initial.size()))) {
            endOnMainThread();
            return;
        }
        if (!m_attached)
            return;
    }
    m_notifier = new QSocketNotifier(m_socket, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                     [weak = weak_from_this()] {
                         if (auto self = weak.lock())
                             self->readOnMainThread();
                     });
}

void StreamReceiver::stopMainThreadReading()
{
    if (!m_notifier)
        return;
    // Not deleted here: this may run inside the notifier's own signal. The handle stays open until the last
    // reference goes, and the destructor closes it after the notifier is gone.
    m_notifier->setEnabled(false);
}

void StreamReceiver::readOnMainThread()
{
    if (!m_attached) {
        stopMainThreadReading();
        return;
    }
    // A handler of this connection runs a nested event loop: what arrives waits until it returns.
    if (m_dispatching) {
        m_notifier->setEnabled(false);
        m_rearm = true;
        return;
    }
    auto keep = shared_from_this();
    bool ended = false;
    {
        std::lock_guard delivery(m_deliveryMutex);
        m_dispatching = true;
        struct Reset
        {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_dispatching};
        // A few buffers' worth per wake-up, so one busy link cannot hold up the other sockets and the windows. The
        // bytes go straight into the free end of the buffer: no copy, and no scratch buffer to clear per arrival.
        for (int round = 0; round < 4 && m_attached; ++round) {
            const int room = int(m_buffer.size()) - m_available;
            if (room <= 0) {
                // A full buffer that nobody consumes can never make progress; bytes still waiting end the link.
                ended = round == 0;
                break;
            }
            const ssize_t n = ::recv(m_socket, m_buffer.data() + m_available, size_t(room), MSG_DONTWAIT);
            if (n < 0) {
                const int err = errno;
                if (err == EINTR)
                    continue;
                if (err == EAGAIN || err == EWOULDBLOCK)
                    break;
                ended = true;
                break;
            }
            if (n == 0) {
                ended = true;
                break;
            }
            m_bytesRead += n;
            m_available += int(n);
            m_lastCount = int(n);
            if (!m_attached)
                break;
            runGuarded("receive handler", [&] { deliverReceive(int(n)); });
            if (n < room)
                break;
        }
    }
    if (ended || !m_attached) {
        stopMainThreadReading();
        if (ended)
            endOnMainThread();
        return;
    }
    if (m_rearm) {
        m_rearm = false;
        m_notifier->setEnabled(true);
    }
}

void StreamReceiver::run(std::shared_ptr<StreamReceiver> self)
{
    std::vector<char> chunk(size_t(self->m_buffer.size()));
    while (self->m_attached) {
        const ssize_t n = ::recv(self->m_socket, chunk.data(), chunk.size(), 0);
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
        self->m_bytesRead += n;
        if (!self->accept(QByteArray(chunk.data(), qsizetype(n))))
            break;
    }
    self->postEnd();
}

} // namespace zam
