/*
 * Holds camera pictures in order under one lock and moves the quantiser by one step at a time
 * inside Push, judging by the queue's length; Take only removes pictures and has no say in it.
 */
#include "client/media/VideoCaptureQueue.h"

#include "client/media/XvidCodec.h"

namespace zam::media {

TVideoCaptureQueue::TVideoCaptureQueue(zam::TickClock &clock)
    : m_clock(clock)
    , m_quant(TXvidEncoder::StartQuant)
{
}

bool TVideoCaptureQueue::Push(const uint8_t *data, int length)
{
    const uint32_t now = m_clock.ticks();
    std::lock_guard lock(m_lock);
    if (int(m_frames.size()) < MaxFrames) {
        const bool whole = length == VideoFormat::FrameBytes;
        if (whole)
            m_frames.emplace_back(reinterpret_cast<const char *>(data), length);
        // Fewer than two after the push means that nothing was waiting before it. Both directions
        // share m_lastChange, so a step to coarser also puts off the next finer one.
        if (m_frames.size() < 2 && m_quant > TXvidEncoder::MinQuant && tickDiff(m_lastChange, now) > FinerAfterMs) {
            --m_quant;
            m_lastChange = now;
        }
        return whole;
    }
    // A full queue keeps its 20 older pictures and drops the new one.
    if (tickDiff(m_lastChange, now) > CoarserAfterMs && m_quant < TXvidEncoder::MaxQuant) {
        ++m_quant;
        m_lastChange = now;
    }
    return false;
}

std::optional<QByteArray> TVideoCaptureQueue::Take()
{
    std::lock_guard lock(m_lock);
    if (m_frames.empty())
        return std::nullopt;
    QByteArray frame = std::move(m_frames.front());
    m_frames.pop_front();
    return frame;
}

int TVideoCaptureQueue::Quant() const
{
    std::lock_guard lock(m_lock);
    return m_quant;
}

int TVideoCaptureQueue::Size() const
{
    std::lock_guard lock(m_lock);
    return int(m_frames.size());
}

void TVideoCaptureQueue::Reset()
{
    std::lock_guard lock(m_lock);
    m_frames.clear();
    m_quant = TXvidEncoder::StartQuant;
    m_lastChange = 0;
}

} // namespace zam::media
