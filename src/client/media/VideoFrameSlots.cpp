/*
 * Cuts an encoded picture into chunks with Split and puts it together again with Add, which keeps
 * one slot for each frame number and hands the picture out when its last missing chunk arrives, in
 * whatever order they came.
 */
#include "client/media/VideoFrameSlots.h"

#include <cstring>

namespace zam::media {

TVideoFrameSlots::TVideoFrameSlots()
{
    Reset();
}

void TVideoFrameSlots::Reset()
{
    // The buffers get their full size here, which is why Add can copy into them without growing
    // them.
    for (auto &slot : m_slots) {
        slot.data.assign(SlotBytes, 0);
        slot.frameBytes = slot.chunkCount = slot.receivedCount = 0;
        slot.receivedMask = 0;
    }
}

TVideoFrameSlots::Result TVideoFrameSlots::Add(const Chunk &c, QByteArray &frame)
{
    const int length = int(c.bytes.size());
    // Rounded up: 10000 bytes need (10000 + 4095) / 4096 = 3 chunks, the last holding 1808 bytes
    // at offset 8192.
    const int expectedChunks = (c.frameBytes + ChunkBytes - 1) / ChunkBytes;
    if (c.frameNumber < 0 || c.frameNumber >= Slots || c.frameBytes <= 0 || c.frameBytes > SlotBytes ||
        c.chunkCount != expectedChunks || c.index < 0 || c.index >= c.chunkCount || length <= 0 || length > ChunkBytes)
        return Result::Dropped;
    const bool last = c.index == c.chunkCount - 1;
    // Every chunk but the last is full; the last holds the rest.
    if (last ? length != c.frameBytes - c.index * ChunkBytes : length != ChunkBytes)
        return Result::Dropped;
    const int offset = last ? c.frameBytes - length : c.index * length;
    if (offset < 0 || offset + length > c.frameBytes)
        return Result::Dropped;

    Slot &slot = m_slots[size_t(c.frameNumber)];
    // The slot's number comes round again a hundred frames later, or a frame was lost half-way: start it afresh.
    if (slot.frameBytes != c.frameBytes || slot.chunkCount != c.chunkCount) {
        slot.frameBytes = c.frameBytes;
        slot.chunkCount = c.chunkCount;
        slot.receivedMask = 0;
        slot.receivedCount = 0;
    }
    // SlotBytes allows 8 chunks at most, so the index fits the 32-bit mask.
    const uint32_t bit = 1u << c.index;
    if (slot.receivedMask & bit)
        return Result::Stored;
    std::memcpy(slot.data.data() + offset, c.bytes.constData(), size_t(length));
    slot.receivedMask |= bit;
    if (++slot.receivedCount < slot.chunkCount)
        return Result::Stored;
    frame = QByteArray(slot.data.data(), slot.frameBytes);
    // No valid chunk has frameBytes 0, so the next one starts this slot afresh even when its
    // picture has the same size.
    slot.frameBytes = slot.chunkCount = slot.receivedCount = 0;
    slot.receivedMask = 0;
    return Result::Frame;
}

std::vector<TVideoFrameSlots::Chunk> TVideoFrameSlots::Split(const QByteArray &frame, int frameNumber)
{
    std::vector<Chunk> chunks;
    const int size = int(frame.size());
    const int count = (size + ChunkBytes - 1) / ChunkBytes;
    for (int i = 0; i < count; ++i)
        chunks.push_back({size, count, i, frameNumber, frame.mid(qsizetype(i) * ChunkBytes, ChunkBytes)});
    return chunks;
}

} // namespace zam::media
