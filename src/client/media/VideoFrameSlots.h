#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace zam::media {

// Reassembly of the peer's encoded pictures from video chunks. A picture of F bytes comes in C chunks of at most 4096
// bytes under a frame number 0..99; the last chunk sits at F − L, the others at index × 4096. Chunks whose number,
// count, index, length or place do not fit their frame are dropped before anything is copied, and a chunk that comes
// twice is counted once.
class TVideoFrameSlots
{
public:
    static constexpr int Slots = 101;
    static constexpr int SlotBytes = 30001;
    static constexpr int ChunkBytes = 4096;
    static constexpr int MaxFrameBytes = 24000; // what a sender puts on the wire

    struct Chunk
    {
        int frameBytes = 0; // F
        int chunkCount = 0; // C
        int index = 0;
        int frameNumber = 0;
        QByteArray bytes;
    };

    enum class Result { Dropped, Stored, Frame };

    TVideoFrameSlots();
    // After Frame: `frame` holds the whole encoded picture.
    Result Add(const Chunk &chunk, QByteArray &frame);
    void Reset();

    // The sender's side: the chunks of one encoded picture.
    static std::vector<Chunk> Split(const QByteArray &frame, int frameNumber);

private:
    struct Slot
    {
        std::vector<char> data;
        int frameBytes = 0;
        int chunkCount = 0;
        uint32_t receivedMask = 0;
        int receivedCount = 0;
    };
    std::array<Slot, Slots> m_slots;
};

} // namespace zam::media
