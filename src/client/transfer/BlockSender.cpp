#include "client/transfer/BlockSender.h"

#include "base/Logging.h"

#include <algorithm>

namespace zam::transfer {

TBlockSender::TBlockSender(QFile *file, const TBlockTable &table, BuildFrame build, SendFrame send)
    : m_file(file)
    , m_table(table)
    , m_build(std::move(build))
    , m_send(std::move(send))
{
    m_done.assign(m_table.Count(), 0);
    m_sentAt.assign(m_table.Count(), Clock::time_point());
    for (uint32_t i = 0; i < m_table.FirstOpen(); ++i)
        m_done[i] = 1;
    m_nextNew = m_table.FirstOpen();
    m_openCount = m_table.Count() - m_table.FirstOpen();
    m_acked = m_table.DoneBytes();
}

TBlockSender::~TBlockSender()
{
    Stop();
}

void TBlockSender::Start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void TBlockSender::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

bool TBlockSender::AllAcknowledged() const
{
    std::lock_guard lock(m_mutex);
    return m_openCount == 0;
}

bool TBlockSender::HandleAck(uint32_t index)
{
    std::unique_lock lock(m_mutex);
    // An acknowledgement of a block never sent is a stale one (an earlier file of a folder on the same ids): taking it
    // would mark bytes done that never left.
    if (index >= m_table.Count() || m_done[index] || m_sentAt[index] == Clock::time_point())
        return false;
    m_done[index] = 1;
    --m_openCount;
    if (m_sentAt[index] != Clock::time_point()) {
        const double sample = std::chrono::duration<double, std::milli>(Clock::now() - m_sentAt[index]).count();
        m_srttMs = m_srttMs == 0 ? sample : m_srttMs * 0.875 + sample * 0.125;
    }
    auto it = std::find(m_inFlight.begin(), m_inFlight.end(), index);
    if (it != m_inFlight.end())
        m_inFlight.erase(it);
    m_acked += m_table.Length(index);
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
    std::vector<char> buffer(m_table.BlockSize());
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_openCount > 0) {
        // Which block to send: the oldest overdue one first, then a new one while credits are free.
        uint32_t index = UINT32_MAX;
        const auto now = Clock::now();
        const auto resendAfter = resendAfterLocked();
        Clock::time_point nextDue = Clock::time_point::max();
        for (uint32_t b : m_inFlight) {
            const auto due = m_sentAt[b] + resendAfter;
            if (due <= now) {
                index = b;
                break;
            }
            nextDue = std::min(nextDue, due);
        }
        if (index == UINT32_MAX && int(m_inFlight.size()) < SendCredits) {
            while (m_nextNew < m_table.Count() && m_done[m_nextNew])
                ++m_nextNew;
            if (m_nextNew < m_table.Count()) {
                index = m_nextNew++;
                m_inFlight.push_back(index);
            }
        }
        if (index == UINT32_MAX) {
            if (nextDue == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, nextDue);
            continue;
        }
        if (m_sentAt[index] != Clock::time_point()) {
            // A resend goes to the back of the order so the others get their turn.
            auto it = std::find(m_inFlight.begin(), m_inFlight.end(), index);
            m_inFlight.erase(it);
            m_inFlight.push_back(index);
        }
        m_sentAt[index] = now;
        lock.unlock();
        const bool ok = sendBlock(index, buffer);
        lock.lock();
        if (!ok) {
            m_broken = true;
            break;
        }
    }
}

bool TBlockSender::sendBlock(uint32_t index, std::vector<char> &buffer)
{
    const int length = m_table.Length(index);
    if (!m_file->seek(m_table.Offset(index)) || m_file->read(buffer.data(), length) != length) {
        qCWarning(lcTransfer) << "reading block" << index << "failed:" << m_file->errorString();
        return false;
    }
    ++m_sends;
    return m_send(m_build(index, buffer.data(), length));
}

} // namespace zam::transfer
