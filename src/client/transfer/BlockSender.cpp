#include "client/transfer/BlockSender.h"

#include "base/Logging.h"
#include "base/MainThread.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace zam::transfer {

TBlockSender::TBlockSender(QFile *file, const TBlockTable &table, BuildFrame build, SendFrame send, OpenBurst burst)
    : m_file(file)
    , m_table(table)
    , m_build(std::move(build))
    , m_send(std::move(send))
    , m_burst(std::move(burst))
{
    m_windowBits = std::min(m_table.Count() - m_table.FirstOpen(), SendWindowBlocks);
    m_window.assign((size_t(m_windowBits) + 63) / 64, 0);
    m_inFlight.reserve(SendCredits);
    m_prefix = m_table.FirstOpen();
    m_nextNew = m_table.FirstOpen();
    m_openCount = m_table.Count() - m_table.FirstOpen();
    m_acked = m_table.DoneBytes();
    m_batch.reserve(SendCredits);
    m_aheadBlocks = std::max<uint32_t>(1, ReadAheadBytes / std::max<int>(1, m_table.BlockSize()));
    m_ahead.resize(size_t(m_aheadBlocks) * m_table.BlockSize());
}

TBlockSender::~TBlockSender()
{
    Stop();
}

void TBlockSender::Start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started)
            return;
        m_started = true;
    }
    m_thread = std::thread([this] { run(); });
}

void TBlockSender::Stop()
{
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        // A burst on another thread (an acknowledgement's) still reads the file: the caller closes it after us.
        if (m_pumpingThread != std::this_thread::get_id())
            m_wake.wait(lock, [this] { return !m_pumping; });
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool TBlockSender::AllAcknowledged() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount == 0;
}

size_t TBlockSender::TableBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_window.capacity() * sizeof(uint64_t) + m_inFlight.capacity() * sizeof(InFlight);
}

bool TBlockSender::doneLocked(uint32_t index) const
{
    if (index < m_prefix)
        return true;
    if (int64_t(index) >= int64_t(m_prefix) + m_windowBits)
        return false;
    const uint32_t bit = index % m_windowBits;
    return (m_window[bit / 64] >> (bit % 64)) & 1;
}

void TBlockSender::markDoneLocked(uint32_t index)
{
    auto flip = [this](uint32_t i) {
        const uint32_t bit = i % m_windowBits;
        m_window[bit / 64] ^= uint64_t(1) << (bit % 64);
    };
    flip(index);
    // The prefix moves over what is acknowledged and frees those bits for the blocks after the window.
    while (m_prefix < m_table.Count() && doneLocked(m_prefix)) {
        flip(m_prefix);
        ++m_prefix;
    }
}

bool TBlockSender::HandleAck(uint32_t index)
{
    std::unique_lock lock(m_mutex);
    // An acknowledgement of a block never sent is a stale one (an earlier file of a folder on the same ids): taking it
    // would mark bytes done that never left. Every block sent and not yet acknowledged is in flight.
    if (index >= m_table.Count() || index >= m_nextNew || doneLocked(index))
        return false;
    const auto it =
        std::find_if(m_inFlight.begin(), m_inFlight.end(), [index](const InFlight &f) { return f.index == index; });
    if (it == m_inFlight.end())
        return false;
    const double sample = std::chrono::duration<double, std::milli>(Clock::now() - it->sentAt).count();
    m_srttMs = m_srttMs == 0 ? sample : m_srttMs * 0.875 + sample * 0.125;
    m_inFlight.erase(it);
    markDoneLocked(index);
    --m_openCount;
    m_acked += m_table.Length(index);
    if (m_openCount > 0 && m_started && !m_stop && !isMainThread()) {
        pump(lock);
        return true;
    }
    lock.unlock();
    m_wake.notify_all();
    return true;
}

std::chrono::milliseconds TBlockSender::resendAfterLocked() const
{
    const int ms = m_srttMs == 0 ? 1000 : int(m_srttMs * 2.5);
    return std::chrono::milliseconds(std::clamp(ms, MinResendMs, MaxResendMs));
}

void TBlockSender::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop && !m_broken && m_openCount > 0) {
        pump(lock);
        if (m_stop || m_broken || m_openCount == 0)
            break;
        // Sleep until the oldest block in flight is overdue, or an acknowledgement of the main thread wakes us.
        const auto resendAfter = resendAfterLocked();
        Clock::time_point nextDue = Clock::time_point::max();
        for (const InFlight &f : m_inFlight)
            nextDue = std::min(nextDue, f.sentAt + resendAfter);
        if (nextDue == Clock::time_point::max())
            m_wake.wait(lock);
        else
            m_wake.wait_until(lock, nextDue);
    }
}

void TBlockSender::pump(std::unique_lock<std::mutex> &lock)
{
    if (m_pumping)
        return; // that thread looks again for free credits before it stops
    m_pumping = true;
    m_pumpingThread = std::this_thread::get_id();
    while (!m_stop && !m_broken) {
        // The oldest overdue blocks first (to the back of the order, so the others get their turn), then new ones
        // while credits are free.
        m_batch.clear();
        const auto now = Clock::now();
        const auto resendAfter = resendAfterLocked();
        for (size_t i = 0; i < m_inFlight.size() && m_batch.size() < size_t(SendCredits);) {
            if (m_inFlight[i].sentAt + resendAfter <= now) {
                m_batch.push_back(m_inFlight[i].index);
                m_inFlight.erase(m_inFlight.begin() + qsizetype(i));
            } else {
                ++i;
            }
        }
        for (uint32_t b : m_batch)
            m_inFlight.push_back({b, now});
        // New blocks while credits are free, never past the window: a block that is not acknowledged holds the
        // rest back until it is.
        while (int(m_inFlight.size()) < SendCredits && m_nextNew < m_table.Count() &&
               int64_t(m_nextNew) < int64_t(m_prefix) + m_windowBits) {
            m_inFlight.push_back({m_nextNew, now});
            m_batch.push_back(m_nextNew++);
        }
        if (m_batch.empty())
            break;
        lock.unlock();
        QString readError;
        const bool ok = sendBatch(readError);
        lock.lock();
        if (!ok) {
            m_broken = true;
            // A file that cannot be read stays so: the transfer ends now, with the reason, rather than by the
            // silence of a stalled stream.
            if (!readError.isEmpty() && m_readError.isEmpty()) {
                m_readError = readError;
                if (m_onReadFailed)
                    m_onReadFailed(m_readError);
            }
        }
    }
    m_pumping = false;
    m_pumpingThread = std::thread::id();
    // Only Stop waits for the end of a burst; the loop's own thread needs no wake-up (it would find nothing to do).
    if (m_stop || m_broken)
        m_wake.notify_all();
}

QString TBlockSender::ReadError() const
{
    std::lock_guard lock(m_mutex);
    return m_readError;
}

QString ReadFailedText(const QString &reason)
{
    return QStringLiteral("读取文件失败：%1").arg(reason);
}

QString SourceCutShortText()
{
    return ReadFailedText(QStringLiteral("文件在发送中变短了"));
}

bool TBlockSender::readRange(int64_t offset, int64_t length, char *into, QString &error)
{
    const int fd = m_file->handle();
    if (fd < 0) {
        // Not a plain file (a resource): through QFile.
        if (!m_file->seek(offset)) {
            error = ReadFailedText(m_file->errorString());
            return false;
        }
        const qint64 n = m_file->read(into, length);
        if (n < 0)
            error = ReadFailedText(m_file->errorString());
        else if (n < length)
            error = SourceCutShortText();
        return n == length;
    }
    // pread: no shared file position, and one call for a whole run of blocks.
    for (int64_t done = 0; done < length;) {
        const ssize_t n = ::pread(fd, into + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = ReadFailedText(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (n == 0) {
            // The end of the file before the size that was offered: someone truncated it.
            error = SourceCutShortText();
            return false;
        }
        done += n;
    }
    return true;
}

const char *TBlockSender::blockData(uint32_t index, QString &error)
{
    if (index < m_aheadFirst || index >= m_aheadFirst + m_aheadCount) {
        // Read ahead: the next new blocks come from the same read.
        const uint32_t count = std::min<uint32_t>(m_aheadBlocks, m_table.Count() - index);
        const int64_t offset = m_table.Offset(index);
        const int64_t length = m_table.Offset(index + count - 1) + m_table.Length(index + count - 1) - offset;
        m_aheadCount = 0;
        if (!readRange(offset, length, m_ahead.data(), error)) {
            qCWarning(lcTransfer) << "reading block" << index << "failed:" << error;
            return nullptr;
        }
        m_aheadFirst = index;
        m_aheadCount = count;
    }
    return m_ahead.data() + (m_table.Offset(index) - m_table.Offset(m_aheadFirst));
}

bool TBlockSender::sendBatch(QString &readError)
{
    const std::shared_ptr<void> burst = m_burst ? m_burst() : nullptr;
    for (uint32_t b : m_batch) {
        const char *data = blockData(b, readError);
        if (!data)
            return false;
        ++m_sends;
        if (!m_send(m_build(b, data, m_table.Length(b))))
            return false;
    }
    return true;
}

} // namespace zam::transfer
