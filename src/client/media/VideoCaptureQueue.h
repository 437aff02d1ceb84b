#pragma once

#include "base/TickClock.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace zam::media {

// Camera pictures waiting for the encoder, and the encoder's quantiser that follows how far the sender falls behind:
// while the queue stays short the picture gets finer (one step a second at most), while it is full and pictures are
// dropped it gets coarser (one step in three seconds at most). The camera thread pushes, the sender thread takes;
// both under one lock. Time comes from the given clock.
class TVideoCaptureQueue
{
public:
    static constexpr int MaxFrames = 20;
    static constexpr uint32_t FinerAfterMs = 1000;
    static constexpr uint32_t CoarserAfterMs = 3000;

    explicit TVideoCaptureQueue(zam::TickClock &clock);

    // Queues a copy of one picture of exactly VideoFormat::FrameBytes; false when it was dropped.
    bool Push(const uint8_t *data, int length);
    std::optional<QByteArray> Take();
    int Quant() const;
    int Size() const;
    // Empties the queue and starts the quantiser afresh (a new call).
    void Reset();

private:
    zam::TickClock &m_clock;
    mutable std::mutex m_lock;
    std::deque<QByteArray> m_frames;
    int m_quant;
    uint32_t m_lastChange = 0;
};

} // namespace zam::media
